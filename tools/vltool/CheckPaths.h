#pragma once

// Small text and path helpers of the content check. Paths are relative to the game folder,
// '/' separated; data files write them with '\' and in any letter case, as the game accepts.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Hash.h"

[[nodiscard]] inline std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}

[[nodiscard]] inline bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A name list as behaviours read it: cut at ',' and ';', empty pieces dropped, blanks kept.
[[nodiscard]] inline std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == ',' || c == ';') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

[[nodiscard]] inline bool ParseInt(const std::string& text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || parsed < -100000 || parsed > 100000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// `value` (folders split by '\' or '/') inside `folder`; empty when the value is absolute,
// empty, or climbs out of the game folder.
[[nodiscard]] inline std::string JoinPath(std::string_view folder, std::string_view value) {
    if (value.empty() || value.front() == '\\' || value.front() == '/' || value.find(':') != std::string_view::npos)
        return {};
    std::vector<std::string> parts;
    std::string part;
    const std::string whole = std::string(folder) + "/" + std::string(value);
    for (size_t i = 0; i <= whole.size(); ++i) {
        if (i < whole.size() && whole[i] != '/' && whole[i] != '\\') {
            part += whole[i];
            continue;
        }
        if (part == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string joined;
    for (const std::string& piece : parts)
        joined += (joined.empty() ? "" : "/") + piece;
    return joined;
}

// `value` resolved against the folder of the document `document`.
[[nodiscard]] inline std::string ResolveBeside(std::string_view document, std::string_view value) {
    const size_t slash = document.rfind('/');
    return JoinPath(slash == std::string_view::npos ? std::string_view() : document.substr(0, slash), value);
}

[[nodiscard]] inline std::string ReplaceExtension(const std::string& path, std::string_view extension) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

[[nodiscard]] inline std::string LevelFile(int world, int episode) {
    char name[48];
    std::snprintf(name, sizeof name, "Levels/e%il%i.xml", world, episode);
    return name;
}

[[nodiscard]] inline std::string SceneryFile(int world, const char* kind) {
    char name[48];
    std::snprintf(name, sizeof name, "Levels/e%iland_%s.xml", world, kind);
    return name;
}

[[nodiscard]] inline bool ReadWholeFile(const std::string& hostPath, std::string& text) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return !in.bad();
}
