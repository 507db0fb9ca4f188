#pragma once

// The Hungarian type rule of data names and the text forms of typed values: the one place that
// formats and parses them.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Box3.h"
#include "core/Math.h"

// Type codes; the numbers are stored in binary XML value nodes.
enum class eXmlType : uint8_t {
    String = 0,  // "s"
    Int = 1,     // "i"
    Hex = 2,     // "dw"
    Float = 3,   // "f"
    Vector3 = 4, // "p3"
    Box3 = 5,    // "b3"
    Bool = 6,    // "b"
    None = 7,
};

// Type of a data name: at least 2 characters, a lower-case first letter, one of the prefixes
// s, i, dw, f, p3, b3, b (tried in that order) followed by anything but a lower-case letter.
[[nodiscard]] eXmlType GetNameType(std::string_view name) noexcept;

// Writers. The Write forms put the text at `out` (room for kXmlValueTextMax characters, no
// terminator) and return its end: loaders format without building temporary strings.
inline constexpr size_t kXmlValueTextMax = 96;
char* WriteXmlInt(char* out, int32_t value) noexcept;
char* WriteXmlHex(char* out, uint32_t value) noexcept;
char* WriteXmlFloat(char* out, float value) noexcept;
char* WriteXmlVector3(char* out, const Vec3& value) noexcept;
char* WriteXmlBox3(char* out, const Box3& value) noexcept;
[[nodiscard]] std::string FormatXmlInt(int32_t value);
[[nodiscard]] std::string FormatXmlHex(uint32_t value); // "%x"
[[nodiscard]] std::string FormatXmlFloat(float value);  // "%g"
[[nodiscard]] std::string FormatXmlVector3(const Vec3& value);
[[nodiscard]] std::string FormatXmlBox3(const Box3& value);
[[nodiscard]] const char* FormatXmlBool(bool value) noexcept; // "true" / "false"

// Readers, of zero-terminated texts. Int and float take the leading number of the text (0 if
// none); hex scans "%x" and leaves `value` alone when nothing scans; vectors and boxes scan
// comma-separated numbers and keep the previous contents of fields that fail; a boolean is false
// only for "false" in any letter case. Floats are always finite: "nan" reads as 0, out-of-range
// values as +-FLT_MAX.
[[nodiscard]] int32_t ParseXmlInt(const char* text) noexcept;
void ParseXmlHex(const char* text, uint32_t& value) noexcept;
[[nodiscard]] float ParseXmlFloat(const char* text) noexcept;
// The float rule of the readers for a value that arrives in binary: NaN is 0, infinities the
// largest float of their sign.
[[nodiscard]] float FiniteXmlFloat(float value) noexcept;
void ParseXmlVector3(const char* text, Vec3& value) noexcept;
void ParseXmlBox3(const char* text, Box3& value) noexcept;
[[nodiscard]] bool ParseXmlBool(std::string_view text) noexcept;
