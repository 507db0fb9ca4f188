/*
 * Loads the content archive's directory into an in-memory tree of folders and file entries, then
 * serves reads from the file it keeps open. Open checks the version, and ReadDirectoryTree drives
 * DirectoryReader through every record with an explicit stack. The tree is stored only when the
 * whole directory parses, so m_file and m_root are set together on success and cleared together by
 * Close. A lookup normalises a full path, strips the executable's folder and walks subfolders by
 * hash and text. It then reads the bytes (ReadEntry), reports where they lie (LocateFile) or lists
 * entries through WalkGroupDirectory.
 */
#include "data/GroupFile.h"

#include <utility>

#include "core/Hash.h"
#include "data/Paths.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

// Smallest possible directory record and file entry: three, respectively one, 32-bit fields
// around an empty name. Used to refuse counts the rest of the file cannot hold.
constexpr uint64_t kMinDirectoryBytes = 12;
constexpr uint64_t kMinFileEntryBytes = 12;

// Reads the directory part of an archive field by field; every read is checked, and the
// position is tracked so that counts can be compared with the bytes left.
class DirectoryReader {
public:
    // `fileSize` is the size of the whole archive, and the stream must already stand just past the
    // four version bytes that Open consumed, matching the starting position of 4.
    DirectoryReader(FILE* file, uint64_t fileSize) : m_file(file), m_fileSize(fileSize) {}

    [[nodiscard]] bool ReadU32(uint32_t& value) {
        uint8_t bytes[4];
        if (!ReadBytes(bytes, 4))
            return false;
        // Builds the value little-endian whatever the host byte order: the bytes 01 00 00 00 give
        // 1.
        value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        return true;
    }

    [[nodiscard]] bool ReadName(CGroupFile::tName& name) {
        uint32_t length = 0;
        // The length is checked before anything is read into the fixed buffer, so at most
        // kMaxNameLength bytes ever land in `text`. A length of zero reads nothing and gives an
        // empty name.
        if (!ReadU32(length) || length > CGroupFile::kMaxNameLength)
            return false;
        char text[CGroupFile::kMaxNameLength];
        if (!ReadBytes(text, length))
            return false;
        // Names are normalised and hashed once, here, so every later lookup compares against
        // ready-made text and hash.
        name = CGroupFile::MakeName(std::string_view(text, length));
        return true;
    }

    [[nodiscard]] bool Fits(uint64_t count, uint64_t minBytesEach) const {
        // Divides the bytes left instead of multiplying the count, so a huge count cannot
        // overflow. With 100 bytes left and a minimum of 12, at most 8 records fit, and a count of
        // 9 is refused.
        return count <= (m_fileSize - m_position) / minBytesEach;
    }

private:
    bool ReadBytes(void* out, size_t size) {
        // A zero-size read succeeds without touching the stream, which empty names rely on.
        if (size == 0)
            return true;
        if (std::fread(out, 1, size, m_file) != size)
            return false;
        // Only bytes actually read advance the position, which keeps Fits in step with the stream.
        m_position += size;
        return true;
    }

    FILE* m_file;
    uint64_t m_fileSize;
    uint64_t m_position = 4; // after the version
};

// Name, file entries and the subdirectory count of one directory record.
bool ReadDirectoryHead(DirectoryReader& reader, CGroupFile::tDirectory& dir, uint32_t& subdirectoryCount) {
    uint32_t fileCount = 0;
    if (!reader.ReadName(dir.name) || !reader.ReadU32(fileCount) ||
        !reader.Fits(fileCount, kMinFileEntryBytes))
        return false;
    // The resize is bounded because Fits has just limited fileCount by the bytes remaining.
    dir.files.resize(fileCount);
    for (CGroupFile::tFileEntry& entry : dir.files) {
        if (!reader.ReadName(entry.name) || !reader.ReadU32(entry.offset) || !reader.ReadU32(entry.size))
            return false;
    }
    // The subdirectory count gets the same check before the caller queues that many records.
    return reader.ReadU32(subdirectoryCount) && reader.Fits(subdirectoryCount, kMinDirectoryBytes);
}

bool SameName(const CGroupFile::tName& name, std::string_view normalised, uint32_t hash) {
    // The hash is compared first as a cheap filter, and the text comparison settles collisions.
    return name.hash == hash && name.text == normalised;
}

} // namespace

CGroupFile::tDirectory* CGroupFile::tDirectory::FindSubdirectory(std::string_view normalisedName) const {
    const uint32_t hash = HashString(normalisedName);
    for (tDirectory* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (SameName(child->name, normalisedName, hash))
            return child;
    return nullptr;
}

const CGroupFile::tFileEntry* CGroupFile::tDirectory::FindFile(std::string_view normalisedName) const {
    const uint32_t hash = HashString(normalisedName);
    for (const tFileEntry& entry : files)
        if (SameName(entry.name, normalisedName, hash))
            return &entry;
    return nullptr;
}

// Deletes leaves first so that a deep (possibly hostile) tree never recurses in destructors.
void CGroupFile::DirectoryDeleter::operator()(tDirectory* root) const noexcept {
    tDirectory* node = root;
    // Descends through last children until it reaches a leaf, deletes that leaf and climbs back to
    // its parent. The loop ends back at the root once the root has no children, so stack use stays
    // constant however deep the tree is.
    while (node != root || root->HasChildren()) {
        if (tDirectory* child = node->GetLastChild()) {
            node = child;
            continue;
        }
        tDirectory* parent = node->GetParent();
        // Detaching before deleting keeps the parent's child list valid for the next GetLastChild
        // call.
        node->Detach();
        delete node;
        node = parent;
    }
    delete root;
}

CGroupFile::CGroupFile() = default;
CGroupFile::~CGroupFile() = default;

CGroupFile::tName CGroupFile::MakeName(std::string_view text) {
    tName name;
    name.text = NormalisePath(text);
    name.hash = HashString(name.text);
    return name;
}

void CGroupFile::Close() {
    m_root.reset();
    m_file.reset();
    m_fileSize = 0;
}

bool CGroupFile::Open(std::string_view path) {
    // Closing first means a failed Open leaves no archive open rather than the previous one.
    // m_path, however, keeps the new path.
    Close();
    m_path = MakeFullPath(path);
    std::unique_ptr<FILE, FileCloser> file(FileSystem::Open(m_path, "rb"));
    const int64_t fileSize = file ? FileSystem::FileSize(m_path) : -1;
    if (!file || fileSize < 0) {
        CDebugLog::GetInstance().WriteLevel(1, "Failed to open group file %s.", m_path.c_str());
        return false;
    }
    uint8_t bytes[4];
    // A file too short to hold the version fails without a log line.
    if (std::fread(bytes, 1, 4, file.get()) != 4)
        return false;
    const uint32_t version = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (version != kVersion) {
        CDebugLog::GetInstance().WriteLevel(1, "Wrong version of the group file %u. Must be %u.", version,
                                            kVersion);
        return false;
    }
    // The stream and size are stored only after the whole directory has parsed, so IsOpen stays
    // false for a malformed archive.
    if (!ReadDirectoryTree(file.get(), static_cast<uint64_t>(fileSize)))
        return false;
    m_file = std::move(file);
    m_fileSize = static_cast<uint64_t>(fileSize);
    return true;
}

bool CGroupFile::ReadDirectoryTree(FILE* file, uint64_t fileSize) {
    DirectoryReader reader(file, fileSize);
    // The root belongs to a unique_ptr with DirectoryDeleter from the start, and each child is
    // attached before its record is read, so any early return frees the partial tree.
    std::unique_ptr<tDirectory, DirectoryDeleter> root(new tDirectory);
    // Iterative walk: each frame is a directory and the number of its subdirectories still to read.
    std::vector<std::pair<tDirectory*, uint32_t>> pending;
    uint32_t count = 0;
    if (!ReadDirectoryHead(reader, *root, count))
        return false;
    pending.emplace_back(root.get(), count);
    // Records are stored depth-first: a subdirectory's whole subtree follows its head before its
    // next sibling. For a root with subfolders A (holding A1) and B, the records come as root, A,
    // A1, B. The stack goes [root:2], [root:1, A:1], [root:1, A:0, A1:0], then pops back to root
    // for B.
    while (!pending.empty()) {
        // These references point into `pending` and must not be used after the emplace_back below,
        // which can reallocate.
        auto& [dir, remaining] = pending.back();
        if (remaining == 0) {
            pending.pop_back();
            continue;
        }
        --remaining;
        auto* child = new tDirectory;
        dir->AddChild(child);
        if (!ReadDirectoryHead(reader, *child, count))
            return false;
        pending.emplace_back(child, count);
    }
    m_root = std::move(root);
    return true;
}

const CGroupFile::tDirectory* CGroupFile::WalkToFolder(std::string_view fullPath, bool keepLast,
                                                       std::string& lastComponent) const {
    if (!m_root)
        return nullptr;
    const std::string folder = NormalisePath(GetModuleFolder());
    std::string path = NormalisePath(fullPath);
    // Without keepLast the path names a folder, so a final separator is ensured and a folder path
    // compares the same with or without one.
    if (!keepLast && (path.empty() || path.back() != '\\'))
        path += '\\';
    // The path must start with the executable's folder. With keepLast it must also be longer,
    // since a file name has to follow.
    if (path.size() < folder.size() || (keepLast && path.size() == folder.size()) ||
        path.compare(0, folder.size(), folder) != 0)
        return nullptr;
    // Only the part below the executable's folder is walked, because the archive root stands for
    // that folder.
    std::vector<std::string_view> parts = SplitPathComponents(std::string_view(path).substr(folder.size()));
    if (keepLast) {
        if (parts.empty())
            return nullptr;
        lastComponent = parts.back();
        parts.pop_back();
    }
    const tDirectory* dir = m_root.get();
    for (std::string_view part : parts) {
        dir = dir->FindSubdirectory(part);
        if (!dir)
            return nullptr;
    }
    return dir;
}

const CGroupFile::tFileEntry* CGroupFile::FindEntry(std::string_view fullPath) const {
    std::string name;
    const tDirectory* dir = WalkToFolder(fullPath, true, name);
    return dir ? dir->FindFile(name) : nullptr;
}

bool CGroupFile::ReadFile(std::string_view fullPath, std::vector<uint8_t>& out) {
    // `out` is emptied first, so every failure leaves it empty.
    out.clear();
    if (!m_file)
        return false;
    const tFileEntry* entry = FindEntry(fullPath);
    return entry && ReadEntry(*entry, fullPath, out);
}

bool CGroupFile::ReadEntry(const tFileEntry& entry, std::string_view pathForLog, std::vector<uint8_t>& out) {
    out.clear();
    if (!m_file)
        return false;
    const std::string path(pathForLog);
    // The offset is bounded before the subtraction below, so `m_fileSize - entry.offset` cannot
    // wrap.
    if (entry.offset > m_fileSize ||
        std::fseek(m_file.get(), static_cast<long>(entry.offset), SEEK_SET) != 0) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Error in group file! Failed to seek to position %u for reading file %s!", entry.offset,
            path.c_str());
        return false;
    }
    // The size is checked against the archive before allocating: a damaged entry must not ask for gigabytes.
    if (entry.size > m_fileSize - entry.offset) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Error in group file! Failed to read file %s! (Position %u, size %u).", path.c_str(),
            entry.offset, entry.size);
        return false;
    }
    // At this point the entry lies inside the archive. For a 1000-byte archive, an entry at offset
    // 900 may be at most 100 bytes long, and a size of 200 was refused above.
    out.resize(entry.size);
    if (entry.size != 0 && std::fread(out.data(), 1, entry.size, m_file.get()) != entry.size) {
        // A short read clears the partly filled buffer.
        out.clear();
        CDebugLog::GetInstance().WriteLevel(
            1, "Error in group file! Failed to read file %s! (Position %u, size %u).", path.c_str(),
            entry.offset, entry.size);
        return false;
    }
    return true;
}

bool CGroupFile::LocateFile(std::string_view fullPath, uint32_t& offset, uint32_t& size) const {
    if (!m_file)
        return false;
    const tFileEntry* entry = FindEntry(fullPath);
    if (!entry)
        return false;
    offset = entry->offset;
    size = entry->size;
    return true;
}

void CGroupFile::ListModelFiles(std::string_view folderPath, std::vector<std::string>& out,
                                std::string_view pattern, bool recursive) const {
    out.clear();
    // The pattern is normalised before the comparison, so "*.X" is served as well; any other
    // pattern returns an empty list.
    if (NormalisePath(pattern) != "*.x")
        return;
    std::string unused;
    const tDirectory* start = WalkToFolder(folderPath, false, unused);
    if (!start)
        return;
    std::string_view base = folderPath;
    // Trailing separators are dropped so the walker's '\' joins do not double them: "Models\"
    // gives "Models\ship.x".
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.remove_suffix(1);
    WalkGroupDirectory(*start, base, recursive,
                       [&out](const tDirectory&, const tFileEntry* entry, const std::string& path) {
                           // Folder visits (entry null) are skipped. The suffix test looks at the
                           // normalised stored name, since that is what ends the path.
                           if (entry && path.size() >= 2 && path.compare(path.size() - 2, 2, ".x") == 0)
                               out.push_back(path);
                           return true;
                       });
}

eContentSource ReadContentFile(std::string_view path, std::vector<uint8_t>& out) {
    const std::string fullPath = MakeFullPath(path);
    // A loose file that exists but cannot be read falls through to the group file rather than
    // failing.
    if (FileExists(fullPath) && FileSystem::ReadFile(fullPath, out))
        return eContentSource::Generic;
    if (CGroupFile::GetInstance().ReadFile(fullPath, out))
        return eContentSource::Grouped;
    return eContentSource::None;
}
