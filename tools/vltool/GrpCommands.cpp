// vltool grp: pack a folder tree into a group file, list one, unpack one.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Deeper trees than this are a symbolic-link loop, not content.
constexpr int kMaxPackDepth = 64;

// Messages name files as the user wrote them on the host, not in the engine's Z: form.
std::string Host(const std::string& enginePath) {
    return FileSystem::ToHostPath(enginePath);
}

int Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "vltool grp %s: %s\n", what, detail.c_str());
    return kExitFailure;
}

struct tPackFile {
    std::string name;
    std::string path;
    uint64_t size = 0;
};

struct tPackFolder {
    std::string name;
    std::vector<tPackFile> files;
    std::vector<tPackFolder> folders;
};

bool CollectFolder(const std::string& path, tPackFolder& folder, const std::string& skip, int depth,
                   std::string& error) {
    if (depth > kMaxPackDepth) {
        error = "folders nested too deeply (a link loop?) at " + Host(path);
        return false;
    }
    for (const std::string& name : FileSystem::Enumerate(path, "*", true)) {
        if (name == "." || name == "..")
            continue;
        if (name.size() > CGroupFile::kMaxNameLength) {
            error = "name longer than 259 bytes: " + name;
            return false;
        }
        const std::string child = path + "\\" + name;
        if (FileSystem::IsFolder(child)) {
            folder.folders.push_back({name, {}, {}});
            if (!CollectFolder(child, folder.folders.back(), skip, depth + 1, error))
                return false;
        } else if (NormalisePath(child) != skip) {
            const int64_t size = FileSystem::FileSize(child);
            if (size < 0) {
                error = "cannot read " + Host(child);
                return false;
            }
            folder.files.push_back({name, child, static_cast<uint64_t>(size)});
        }
    }
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutName(std::vector<uint8_t>& out, const std::string& name) {
    PutU32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// Directory record of `folder`; remembers where each file's offset field is, in data order.
void PutFolder(std::vector<uint8_t>& out, const tPackFolder& folder, bool isRoot,
               std::vector<std::pair<size_t, const tPackFile*>>& offsetFields) {
    PutName(out, isRoot ? std::string() : folder.name);
    PutU32(out, static_cast<uint32_t>(folder.files.size()));
    for (const tPackFile& file : folder.files) {
        PutName(out, file.name);
        offsetFields.emplace_back(out.size(), &file);
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(file.size));
    }
    PutU32(out, static_cast<uint32_t>(folder.folders.size()));
    for (const tPackFolder& sub : folder.folders)
        PutFolder(out, sub, false, offsetFields);
}

int Pack(const std::string& folder, const std::string& output) {
    if (!FileSystem::IsFolder(folder))
        return Fail("pack", "not a folder: " + Host(folder));
    tPackFolder root;
    std::string error;
    if (!CollectFolder(folder, root, NormalisePath(output), 0, error))
        return Fail("pack", error);

    std::vector<uint8_t> bytes;
    PutU32(bytes, CGroupFile::kVersion);
    std::vector<std::pair<size_t, const tPackFile*>> offsetFields;
    PutFolder(bytes, root, true, offsetFields);
    std::vector<uint8_t> data;
    for (const auto& [field, file] : offsetFields) {
        if (bytes.size() + file->size > UINT32_MAX)
            return Fail("pack", "the archive would exceed 4 GiB (offsets are 32-bit)");
        if (!FileSystem::ReadFile(file->path, data) || data.size() != file->size)
            return Fail("pack", "cannot read " + Host(file->path));
        PatchU32(bytes, field, static_cast<uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    const size_t slash = output.find_last_of('\\');
    if (slash != std::string::npos)
        FileSystem::CreateFolders(output.substr(0, slash));
    if (!FileSystem::WriteFileAtomic(output, bytes.data(), bytes.size()))
        return Fail("pack", "cannot write " + Host(output));
    std::printf("%s: %zu files, %zu bytes\n", Host(output).c_str(), offsetFields.size(), bytes.size());
    return 0;
}

bool OpenArchive(CGroupFile& group, const char* what, const std::string& path, int& exitCode) {
    if (!FileSystem::Exists(path) || FileSystem::IsFolder(path)) {
        exitCode = Fail(what, "no such file: " + Host(path));
        return false;
    }
    if (!group.Open(path)) {
        exitCode =
            Fail(what, "not a readable group file (wrong version, truncated or damaged): " + Host(path));
        return false;
    }
    return true;
}

int List(const std::string& path) {
    CGroupFile group;
    int exitCode = 0;
    if (!OpenArchive(group, "list", path, exitCode))
        return exitCode;
    std::printf("%10s %10s  %s\n", "offset", "size", "name");
    WalkGroupDirectory(
        *group.GetRoot(), "", true,
        [](const CGroupFile::tDirectory&, const CGroupFile::tFileEntry* entry, const std::string& path) {
            // With the empty prefix every path starts with its separator.
            if (entry)
                std::printf("%10u %10u  %s\n", entry->offset, entry->size, path.c_str() + 1);
            return true;
        });
    return 0;
}

// A name that stays inside its folder: no separators, drives, "." or "..".
bool IsSafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos &&
           std::memchr(name.data(), '\0', name.size()) == nullptr;
}

int Unpack(const std::string& path, const std::string& folder) {
    CGroupFile group;
    int exitCode = 0;
    if (!OpenArchive(group, "unpack", path, exitCode))
        return exitCode;
    // Every name is checked before anything is written: a hostile archive writes nothing at all.
    std::string bad;
    const bool safe = WalkGroupDirectory(
        *group.GetRoot(), "", true,
        [&bad](const CGroupFile::tDirectory& dir, const CGroupFile::tFileEntry* entry, const std::string&) {
            const std::string& name = entry ? entry->name.text : dir.name.text;
            if (IsSafeName(name))
                return true;
            bad = name;
            return false;
        });
    if (!safe)
        return Fail("unpack", "refusing entry name \"" + bad + "\": it would leave " + Host(folder));
    if (!FileSystem::CreateFolders(folder))
        return Fail("unpack", "cannot create " + Host(folder));
    std::vector<uint8_t> data;
    std::string error;
    int count = 0;
    const bool ok = WalkGroupDirectory(
        *group.GetRoot(), folder, true,
        [&](const CGroupFile::tDirectory&, const CGroupFile::tFileEntry* entry, const std::string& target) {
            if (!entry) {
                if (FileSystem::CreateFolders(target))
                    return true;
                error = "cannot create " + Host(target);
                return false;
            }
            if (!group.ReadEntry(*entry, target, data)) {
                error = "damaged entry " + Host(target);
                return false;
            }
            if (!FileSystem::WriteFileAtomic(target, data.data(), data.size())) {
                error = "cannot write " + Host(target);
                return false;
            }
            ++count;
            return true;
        });
    if (!ok)
        return Fail("unpack", error);
    std::printf("%s: %d files\n", Host(folder).c_str(), count);
    return 0;
}

} // namespace

int RunGrp(int argc, char** argv) {
    const std::string action = argc > 1 ? argv[1] : "";
    if (action == "pack" && argc == 4)
        return Pack(HostToEnginePath(argv[2]), HostToEnginePath(argv[3]));
    if (action == "list" && argc == 3)
        return List(HostToEnginePath(argv[2]));
    if (action == "unpack" && argc == 4)
        return Unpack(HostToEnginePath(argv[2]), HostToEnginePath(argv[3]));
    std::fprintf(stderr,
                 "Usage: vltool grp pack DIR OUT.grp | grp list FILE.grp | grp unpack FILE.grp DIR\n");
    return kExitUsage;
}
