/*
 * Implements the cache lookup: a path becomes a normalised ".lbm" key, entries are searched by
 * hash and then by full key, and a hit moves to the front of the list. A miss loads the loose
 * file, falling back to the group file, and stores the tree under its key.
 */
#include "data/XmlCache.h"

#include <vector>

#include "core/Hash.h"
#include "data/BinaryXml.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

XmlCache::~XmlCache() = default;

std::string XmlCache::MakeKey(std::string_view path) {
    if (path.size() < 3)
        return {};
    // Replaces the last three characters: "a/b.xml" becomes "a/b.lbm".
    std::string withExtension(path.substr(0, path.size() - 3));
    withExtension += "lbm";
    return NormalisePath(MakeFullPath(withExtension));
}

const enXml* XmlCache::Get(std::string_view path) {
    const std::string key = MakeKey(path);
    // A key too short to exist returns null without the failure line.
    if (key.empty())
        return nullptr;
    const uint32_t hash = HashString(key);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->hash == hash && it->path == key) {
            // splice moves the list node itself, so tree pointers handed out earlier stay valid.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->tree.get();
        }
    }

    CDebugLog::GetInstance().WriteLevel(3, "XML Cache miss with %s", key.c_str());
    std::unique_ptr<enXml> tree = Load(key);
    if (!tree) {
        // Copied for c_str(), since a string_view need not end in a zero byte.
        const std::string caller(path);
        CDebugLog::GetInstance().Write("Failed to load XML: %s", caller.c_str());
        return nullptr;
    }
    ++m_parseCount;
    tree->SetSourcePath(key);
    m_entries.push_front({key, std::move(tree), hash});
    return m_entries.front().tree.get();
}

std::unique_ptr<enXml> XmlCache::Load(const std::string& key) {
    std::vector<uint8_t> bytes;
    // A loose file that is missing or does not parse (bad trailer, bad content) falls back to
    // the group file's copy.
    bool looseDamaged = false;
    if (FileSystem::ReadFile(key, bytes)) {
        if (std::unique_ptr<enXml> tree = ParseBinaryXml(bytes.data(), bytes.size()))
            return tree;
        // Only a loose file that exists but fails to parse is flagged for the warning.
        looseDamaged = true;
    }
    if (!CGroupFile::GetInstance().ReadFile(key, bytes))
        return nullptr;
    std::unique_ptr<enXml> tree = ParseBinaryXml(bytes.data(), bytes.size());
    // A modder's edit that does not show must say why.
    if (tree && looseDamaged)
        CDebugLog::GetInstance().WriteLevel(
            1, "Warning: loose file %s is damaged (bad checksum or content) -- using the group file's copy.",
            key.c_str());
    return tree;
}
