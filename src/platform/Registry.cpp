/*
 * Stores named unsigned 32-bit values per key path in a sectioned text file of Name=decimal lines.
 * The constructor reads the file once and keeps the values of the section whose header matches the
 * key path, ignoring case. QueryDword and SetDword then work only in memory, matching names
 * without case while keeping their first spelling. Flush reads the file again, replaces or appends
 * this key's section, and writes the whole file to a temporary name before renaming it over the
 * original, so the other keys' sections stay and an interrupted write leaves the old file intact.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A file larger than this is not ours; it reads as empty rather than being parsed.
constexpr std::streamoff kMaxFileSize = 64 * 1024;

// ASCII-only lowering; bytes outside A to Z pass through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Carriage returns are trimmed too, so files with CRLF line ends parse the same.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise the folder goes under HOME,
// or under /tmp when HOME is unset or empty.
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/VoidLancer";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.config/VoidLancer";
}

// One section per key path: "[SOFTWARE\...\1.7]", then "Name=decimal" lines.
using Sections = std::vector<std::pair<std::string, std::map<std::string, uint32_t>>>;

// Accepts plain decimal digits only: "4294967295" passes, while "4294967296", "-1", "+5" and ""
// fail. The 10-character cap keeps strtoull far from its own overflow.
bool ParseValue(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

Sections ReadFile(const std::string& path) {
    Sections sections;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return sections;
    in.seekg(0, std::ios::end);
    if (in.tellg() > kMaxFileSize)
        return sections;
    in.seekg(0);
    std::string line;
    std::map<std::string, uint32_t>* current = nullptr;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        // Headers that differ only in case share one section, so duplicates merge into the first
        // and a later line with the same name overwrites the earlier value.
        if (t.front() == '[' && t.back() == ']' && t.size() > 2) {
            const std::string key = t.substr(1, t.size() - 2);
            current = nullptr;
            for (auto& s : sections)
                if (Lower(s.first) == Lower(key))
                    current = &s.second;
            if (!current) {
                sections.emplace_back(key, std::map<std::string, uint32_t>{});
                current = &sections.back().second;
            }
            continue;
        }
        const size_t eq = t.find('=');
        uint32_t value = 0;
        // Lines before any header, lines without a name, and lines whose value fails ParseValue
        // are skipped.
        if (!current || eq == std::string::npos || eq == 0 || !ParseValue(Trim(t.substr(eq + 1)), value))
            continue; // damaged line: as if the value were missing
        (*current)[Trim(t.substr(0, eq))] = value;
    }
    return sections;
}

bool MakeFolders(const std::string& path) {
    // Creates each prefix ending at a '/' and the full path, starting after the first character so
    // the root is not created. E.g. "/a/b" makes "/a" then "/a/b". A folder that already exists
    // counts as success.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

} // namespace

CRegistryKey::CRegistryKey(std::string_view keyPath) : m_keyPath(keyPath) {
    // ReadFile has already merged sections that differ only in case, so at most one section
    // matches here.
    for (auto& section : ReadFile(GetFilePath()))
        if (Lower(section.first) == Lower(m_keyPath))
            m_values = std::move(section.second);
}

std::string CRegistryKey::GetFilePath() {
    return ConfigFolder() + "/Registry.ini";
}

bool CRegistryKey::QueryDword(std::string_view name, uint32_t& value) const {
    const std::string lname = Lower(name);
    // The map is keyed by the original spelling, so finding a name without case needs a linear
    // scan.
    for (const auto& [n, v] : m_values) {
        if (Lower(n) == lname) {
            value = v;
            return true;
        }
    }
    return false;
}

void CRegistryKey::SetDword(std::string_view name, uint32_t value) {
    const std::string lname = Lower(name);
    for (auto& [n, v] : m_values) {
        if (Lower(n) == lname) {
            v = value;
            return;
        }
    }
    // Only a name new in every spelling is added; otherwise the existing entry keeps its spelling.
    m_values.emplace(std::string(name), value);
}

bool CRegistryKey::Flush() const {
    const std::string folder = ConfigFolder();
    if (!MakeFolders(folder))
        return false;
    const std::string path = GetFilePath();
    Sections sections = ReadFile(path);
    bool found = false;
    for (auto& s : sections) {
        if (Lower(s.first) == Lower(m_keyPath)) {
            // The in-memory values replace the whole section, so names removed from disk by others
            // since the constructor ran are not restored, while other keys' sections are kept as
            // read.
            s.second = m_values;
            found = true;
        }
    }
    if (!found)
        sections.emplace_back(m_keyPath, m_values);

    std::ostringstream text;
    for (const auto& [key, values] : sections) {
        text << '[' << key << "]\n";
        for (const auto& [name, value] : values)
            text << name << '=' << value << '\n';
    }
    const std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!(out << text.str()) || !out.flush())
            return false;
    }
    // On failure the temporary file is removed and the old file is left as it was.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}
