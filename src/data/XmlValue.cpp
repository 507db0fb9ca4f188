#include "data/XmlValue.h"

#include "data/XmlNamePool.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsLower(char c) noexcept { return c >= 'a' && c <= 'z'; }

struct tPrefix {
    std::string_view text;
    eXmlType type;
};

constexpr tPrefix kPrefixes[] = {
    {"s", eXmlType::String}, {"i", eXmlType::Int},      {"dw", eXmlType::Hex},  {"f", eXmlType::Float},
    {"p3", eXmlType::Vector3}, {"b3", eXmlType::Box3}, {"b", eXmlType::Bool},
};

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

std::string FormatXmlInt(int32_t value) { return std::to_string(value); }

std::string FormatXmlHex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%x", value);
    return buffer;
}

std::string FormatXmlFloat(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

std::string FormatXmlVector3(const Vec3& v) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%g,%g,%g", v.x, v.y, v.z);
    return buffer;
}

std::string FormatXmlBox3(const Box3& b) {
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "%g,%g,%g,%g,%g,%g", b.vMin.x, b.vMin.y, b.vMin.z, b.vMax.x,
                  b.vMax.y, b.vMax.z);
    return buffer;
}

const char* FormatXmlBool(bool value) noexcept { return value ? "true" : "false"; }

int32_t ParseXmlInt(const std::string& text) noexcept {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Out-of-range text saturates instead of wrapping into a surprising value.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ParseXmlHex(const std::string& text, uint32_t& value) noexcept {
    unsigned int scanned = value;
    if (std::sscanf(text.c_str(), "%x", &scanned) == 1)
        value = scanned;
}

float ParseXmlFloat(const std::string& text) noexcept {
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

void ParseXmlVector3(const std::string& text, Vec3& value) noexcept {
    (void)std::sscanf(text.c_str(), "%f,%f,%f", &value.x, &value.y, &value.z);
}

void ParseXmlBox3(const std::string& text, Box3& value) noexcept {
    (void)std::sscanf(text.c_str(), "%f,%f,%f,%f,%f,%f", &value.vMin.x, &value.vMin.y, &value.vMin.z,
                      &value.vMax.x, &value.vMax.y, &value.vMax.z);
}

bool ParseXmlBool(std::string_view text) noexcept { return !EqualsNoCase(text, "false"); }
