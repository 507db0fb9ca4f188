#pragma once

// Process-wide table of parsed data files. Each file is parsed once per run: first from the
// loose file under the folder of the executable, else from the main group file. Entries are
// never removed or refreshed, so a file written during the run reads back as first loaded.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "core/Singleton.h"

class enXml;

class XmlCache : public tmSingleton<XmlCache> {
public:
    XmlCache() = default;
    ~XmlCache();
    XmlCache(const XmlCache&) = delete;
    XmlCache& operator=(const XmlCache&) = delete;

    // The tree of the data file `path` (as callers write it, usually ending ".xml"; the last
    // three characters become "lbm", a relative path is taken under the folder of the
    // executable), or nullptr with a "Failed to load XML: %s" line. The cache owns the tree;
    // callers copy it (enXml::LoadFromFile) and never change it.
    [[nodiscard]] const enXml* Get(std::string_view path);

    // The key of `path`: "lbm" extension, made absolute and normalised. Empty for a path shorter
    // than 3 characters.
    [[nodiscard]] static std::string MakeKey(std::string_view path);

    [[nodiscard]] size_t GetEntryCount() const noexcept { return m_entries.size(); }
    // Number of files parsed so far (misses that produced a tree).
    [[nodiscard]] int GetParseCount() const noexcept { return m_parseCount; }

private:
    struct tEntry {
        std::string path;
        std::unique_ptr<enXml> tree;
        uint32_t hash;
    };

    [[nodiscard]] static std::unique_ptr<enXml> Load(const std::string& key);

    // Most recently used first.
    std::list<tEntry> m_entries;
    int m_parseCount = 0;
};
