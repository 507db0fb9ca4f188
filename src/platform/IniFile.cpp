/*
 * Reads one value from an INI-style file by reading the whole file and scanning it line by line.
 * Section and key names are trimmed and compared case-insensitively, and the first matching key
 * wins.
 */
#include "platform/IniFile.h"

#include <cctype>
#include <vector>

#include "platform/FileSystem.h"

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

namespace IniFile {

// Returns false when the file cannot be read or the key is absent, and `value` is then left as it
// was. Lines split on '\n', and Trim removes a trailing '\r'. Keys above the first section header
// never match.
bool ReadString(std::string_view path, std::string_view section, std::string_view key, std::string& value,
                size_t maxLength) {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(path, bytes))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without ']' ends the current section, and text after ']' is ignored. A
            // later header with the same name enables matching again.
            inSection = close != std::string_view::npos && SameNoCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos || !SameNoCase(Trim(line.substr(0, equals)), key))
            continue;
        // The value is everything after the first '=', trimmed, so further '=' signs stay in it;
        // it is cut to maxLength characters.
        const std::string_view found = Trim(line.substr(equals + 1));
        value.assign(found.substr(0, maxLength));
        return true;
    }
    return false;
}

} // namespace IniFile
