#pragma once

// The content archive "VoidLancer.grp" next to the executable. Little-endian: a 32-bit version
// (1), then the root directory record; a directory record is name length + name, file count +
// file entries (name length + name, offset, size), subdirectory count + directory records.
// Names are stored without a terminator, at most 259 bytes. The file stays open for the run and
// data is read on demand.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Singleton.h"
#include "core/Tree.h"

class CGroupFile : public tmSingleton<CGroupFile> {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kMaxNameLength = 259;

    // A name as read from the file, normalised (lower case, '\'), with its hash for quick
    // comparison. Kept here rather than in the XML name pool so that a hostile archive cannot
    // grow a process-wide table.
    struct tName {
        std::string text;
        uint32_t hash = 0;
    };
    struct tFileEntry {
        tName name;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    // One folder of the archive; subfolders are its children, in stored order.
    class tDirectory : public tmTree<tDirectory> {
    public:
        tName name;
        std::vector<tFileEntry> files;

        [[nodiscard]] tDirectory* FindSubdirectory(std::string_view normalisedName) const;
        [[nodiscard]] const tFileEntry* FindFile(std::string_view normalisedName) const;
    };

    CGroupFile();
    ~CGroupFile();
    CGroupFile(const CGroupFile&) = delete;
    CGroupFile& operator=(const CGroupFile&) = delete;

    // Opens the archive (`path` made full against the folder of the executable) and reads its
    // directory. A file that cannot be opened or has the wrong version is logged; a truncated or
    // malformed directory fails silently. Any earlier archive is closed first.
    bool Open(std::string_view path);
    void Close();
    [[nodiscard]] bool IsOpen() const noexcept { return m_file != nullptr; }

    // Reads the entry for `fullPath` (a path under the folder of the executable) into `out`.
    // This is the "grouped" half of every content lookup, the XML cache's included.
    [[nodiscard]] bool ReadFile(std::string_view fullPath, std::vector<uint8_t>& out);
    // Reads one entry found by walking GetRoot() (the content tool); `pathForLog` names it in
    // the error lines.
    [[nodiscard]] bool ReadEntry(const tFileEntry& entry, std::string_view pathForLog,
                                 std::vector<uint8_t>& out);
    // Where the entry lies inside the archive, without reading it (music streams from here).
    [[nodiscard]] bool LocateFile(std::string_view fullPath, uint32_t& offset, uint32_t& size) const;
    // Full paths (folder path, '\', name) of the ".x" entries in `folderPath` and, with
    // `recursive`, below it: a folder's files before its subfolders. Only "*.x" is served.
    void ListModelFiles(std::string_view folderPath, std::vector<std::string>& out, std::string_view pattern,
                        bool recursive) const;

    // Full path of the archive as opened (engine form).
    [[nodiscard]] const std::string& GetPath() const noexcept { return m_path; }
    // Root folder (the folder of the executable); nullptr when no archive is open.
    [[nodiscard]] const tDirectory* GetRoot() const noexcept { return m_root.get(); }

    [[nodiscard]] static tName MakeName(std::string_view text);

private:
    struct FileCloser {
        void operator()(FILE* file) const noexcept { std::fclose(file); }
    };
    struct DirectoryDeleter {
        void operator()(tDirectory* root) const noexcept;
    };

    [[nodiscard]] bool ReadDirectoryTree(FILE* file, uint64_t fileSize);
    // Folder of the archive for `fullPath`'s components; `keepLast` leaves the last component
    // (a file name) to the caller.
    [[nodiscard]] const tDirectory* WalkToFolder(std::string_view fullPath, bool keepLast,
                                                 std::string& lastComponent) const;
    [[nodiscard]] const tFileEntry* FindEntry(std::string_view fullPath) const;

    std::unique_ptr<FILE, FileCloser> m_file;
    std::unique_ptr<tDirectory, DirectoryDeleter> m_root;
    std::string m_path;
    uint64_t m_fileSize = 0;
};

// Walks `start` and, with `recursive`, everything below it in stored order: a folder's files,
// then its subfolders. `visit(folder, entry, path)` is called for each file (entry set) and for
// each folder below `start` (entry null); `path` is `prefix` followed by '\' and the names on the
// way. Iterative with one shared path buffer, so a deep (possibly hostile) archive costs neither
// call stack nor quadratic copying. Stops, returning false, when `visit` returns false.
template <class Visit>
bool WalkGroupDirectory(const CGroupFile::tDirectory& start, std::string_view prefix, bool recursive,
                        Visit&& visit) {
    std::string path(prefix);
    std::vector<std::pair<const CGroupFile::tDirectory*, size_t>> pending{{&start, path.size()}};
    while (!pending.empty()) {
        const auto [dir, parentLength] = pending.back();
        pending.pop_back();
        path.resize(parentLength);
        if (dir != &start) {
            path += '\\';
            path += dir->name.text;
            if (!visit(*dir, static_cast<const CGroupFile::tFileEntry*>(nullptr), path))
                return false;
        }
        const size_t dirLength = path.size();
        for (const CGroupFile::tFileEntry& entry : dir->files) {
            path.resize(dirLength);
            path += '\\';
            path += entry.name.text;
            if (!visit(*dir, &entry, path))
                return false;
        }
        if (!recursive)
            break;
        for (const CGroupFile::tDirectory* child = dir->GetLastChild(); child;
             child = child->GetPrevSibling())
            pending.emplace_back(child, dirLength);
    }
    return true;
}

enum class eContentSource { None, Generic, Grouped };

// The lookup every content loader follows: `path` is made full against the folder of the
// executable; a loose file there wins ("generic"), else the main group file's entry for the same
// path is read ("grouped"). Returns where `out` came from; None leaves `out` empty. Loaders that
// must also fall back when a loose file is unusable (data files that do not parse) call
// CGroupFile::ReadFile themselves after that.
[[nodiscard]] eContentSource ReadContentFile(std::string_view path, std::vector<uint8_t>& out);
