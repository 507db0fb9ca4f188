#pragma once

// Reading one value of an INI file ("[Section]" lines, "Key=Value" lines, ';' comments), the way
// picture lists and similar small settings files are kept. Section and key names are compared
// without regard to case; surrounding blanks are dropped.

#include <string>
#include <string_view>

namespace IniFile {

// The value of `key` in `section` of the file at `path` (engine path), at most `maxLength`
// characters; false when the file, the section or the key is missing.
[[nodiscard]] bool ReadString(std::string_view path, std::string_view section, std::string_view key,
                              std::string& value, size_t maxLength = 260);

} // namespace IniFile
