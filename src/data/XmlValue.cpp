#include "data/XmlValue.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/XmlNamePool.h"

namespace {

bool IsLower(char c) noexcept {
    return c >= 'a' && c <= 'z';
}

struct tPrefix {
    std::string_view text;
    eXmlType type;
};

constexpr tPrefix kPrefixes[] = {
    {"s", eXmlType::String},   {"i", eXmlType::Int},   {"dw", eXmlType::Hex}, {"f", eXmlType::Float},
    {"p3", eXmlType::Vector3}, {"b3", eXmlType::Box3}, {"b", eXmlType::Bool},
};

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// printf's "%g" for the common case of a value that prints without an exponent (1e-4 <= |v| <
// 1e6) and is not near a rounding tie; nullptr for everything else. Six digits are scaled out
// in double arithmetic, whose error (far below 1e-7 of a unit) can only matter near a tie.
char* WriteGeneralFast(char* out, float value) noexcept {
    const double a = std::fabs(static_cast<double>(value));
    if (std::signbit(value))
        *out++ = '-';
    if (a == 0.0) {
        *out++ = '0';
        return out;
    }
    if (!(a >= 1e-4 && a < 1e6))
        return nullptr;
    // Whole numbers (most coordinates and counts in data) print as integers.
    // (Truncating conversions stand in for floor: the values are positive and below 1e6.)
    const auto integral = static_cast<uint32_t>(a);
    if (a == static_cast<double>(integral))
        return std::to_chars(out, out + 8, integral).ptr;
    // The decimal exponent: the one that scales |v| into [1e5, 1e6) with an exact power of ten.
    // Below 1 the thresholds are rounded powers; the check after the guess settles the edge.
    int exponent = -4;
    for (double threshold : {1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5})
        exponent += a >= threshold ? 1 : 0;
    double scaled = a * kPow10[5 - exponent];
    if (scaled < 1e5) {
        if (--exponent < -4)
            return nullptr;
        scaled = a * kPow10[5 - exponent];
    }
    const auto whole = static_cast<uint32_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < 1e-7)
        return nullptr;
    uint32_t digits = whole + (fraction > 0.5 ? 1 : 0);
    if (digits >= 1000000) {
        digits /= 10;
        if (++exponent > 5)
            return nullptr;
    }
    char six[6];
    for (int i = 4; i >= 0; i -= 2, digits /= 100)
        std::memcpy(six + i, kTwoDigits + 2 * (digits % 100), 2);
    // Digits before the point, then the fraction without its trailing zeros.
    const int integerDigits = exponent >= 0 ? exponent + 1 : 0;
    int last = 5;
    while (last >= integerDigits && six[last] == '0')
        --last;
    if (integerDigits == 0)
        *out++ = '0';
    for (int i = 0; i < integerDigits; ++i)
        *out++ = six[i];
    if (last >= integerDigits) {
        *out++ = '.';
        for (int i = exponent; i < -1; ++i)
            *out++ = '0';
        for (int i = integerDigits; i <= last; ++i)
            *out++ = six[i];
    }
    return out;
}

// The "%g" form of a float (six significant digits), at most 13 characters. std::to_chars with a
// precision is defined as printf's conversion; the fast path above serves the usual data values.
char* WriteGeneral(char* out, float value) noexcept {
    if (char* end = WriteGeneralFast(out, value))
        return end;
    return std::to_chars(out, out + 16, static_cast<double>(value), std::chars_format::general, 6).ptr;
}

} // namespace

eXmlType GetNameType(std::string_view name) noexcept {
    if (name.size() < 2 || !IsLower(name[0]))
        return eXmlType::None;
    for (const tPrefix& prefix : kPrefixes) {
        if (name.substr(0, prefix.text.size()) != prefix.text)
            continue;
        if (name.size() > prefix.text.size() && IsLower(name[prefix.text.size()]))
            continue;
        return prefix.type;
    }
    return eXmlType::None;
}

char* WriteXmlInt(char* out, int32_t value) noexcept {
    return std::to_chars(out, out + 16, value).ptr;
}

char* WriteXmlHex(char* out, uint32_t value) noexcept {
    return std::to_chars(out, out + 16, value, 16).ptr;
}

char* WriteXmlFloat(char* out, float value) noexcept {
    return WriteGeneral(out, value);
}

char* WriteXmlVector3(char* out, const Vec3& v) noexcept {
    out = WriteGeneral(out, v.x);
    *out++ = ',';
    out = WriteGeneral(out, v.y);
    *out++ = ',';
    return WriteGeneral(out, v.z);
}

char* WriteXmlBox3(char* out, const Box3& b) noexcept {
    out = WriteXmlVector3(out, b.vMin);
    *out++ = ',';
    return WriteXmlVector3(out, b.vMax);
}

namespace {

template <class T> std::string Format(char* (*write)(char*, T) noexcept, T value) {
    char buffer[kXmlValueTextMax];
    return std::string(buffer, write(buffer, value));
}

} // namespace

std::string FormatXmlInt(int32_t value) {
    return Format(WriteXmlInt, value);
}
std::string FormatXmlHex(uint32_t value) {
    return Format(WriteXmlHex, value);
}
std::string FormatXmlFloat(float value) {
    return Format(WriteXmlFloat, value);
}
std::string FormatXmlVector3(const Vec3& value) {
    return Format<const Vec3&>(WriteXmlVector3, value);
}
std::string FormatXmlBox3(const Box3& value) {
    return Format<const Box3&>(WriteXmlBox3, value);
}

const char* FormatXmlBool(bool value) noexcept {
    return value ? "true" : "false";
}

int32_t ParseXmlInt(const char* text) noexcept {
    const long long value = std::strtoll(text, nullptr, 10);
    // Out-of-range text saturates instead of wrapping into a surprising value.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ParseXmlHex(const char* text, uint32_t& value) noexcept {
    unsigned int scanned = value;
    if (std::sscanf(text, "%x", &scanned) == 1)
        value = scanned;
}

namespace {

// Data never brings NaN or infinity into the engine, where one value would poison every matrix
// it touches: "nan" reads as 0, a value beyond the float range as the largest float of its sign.
float FiniteFloat(double value) noexcept {
    if (std::isnan(value))
        return 0.0f;
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

void MakeFinite(Vec3& v) noexcept {
    v = {FiniteFloat(v.x), FiniteFloat(v.y), FiniteFloat(v.z)};
}

} // namespace

float FiniteXmlFloat(float value) noexcept {
    return FiniteFloat(static_cast<double>(value));
}

float ParseXmlFloat(const char* text) noexcept {
    return FiniteFloat(std::strtod(text, nullptr));
}

void ParseXmlVector3(const char* text, Vec3& value) noexcept {
    (void)std::sscanf(text, "%f,%f,%f", &value.x, &value.y, &value.z);
    MakeFinite(value);
}

void ParseXmlBox3(const char* text, Box3& value) noexcept {
    (void)std::sscanf(text, "%f,%f,%f,%f,%f,%f", &value.vMin.x, &value.vMin.y, &value.vMin.z,
                      &value.vMax.x, &value.vMax.y, &value.vMax.z);
    MakeFinite(value.vMin);
    MakeFinite(value.vMax);
}

bool ParseXmlBool(std::string_view text) noexcept {
    return !EqualsNoCase(text, "false");
}
