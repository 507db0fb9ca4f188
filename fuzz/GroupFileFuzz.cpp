// Opens arbitrary bytes as a group file and reads everything its directory claims to hold.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/GroupFile.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"

namespace {

// One scratch game folder per fuzzing process; the archive is rewritten for every input.
const std::string& GameFolder() {
    static const std::string folder = [] {
        std::random_device random;
        const auto host = std::filesystem::temp_directory_path() / ("vl-grpfuzz-" + std::to_string(random()));
        std::filesystem::create_directories(host);
        return FileSystem::FromHostPath(host.string());
    }();
    return folder;
}

void ReadAll(CGroupFile& group, const std::string& folder) {
    std::vector<uint8_t> data;
    WalkGroupDirectory(
        *group.GetRoot(), folder, true,
        [&](const CGroupFile::tDirectory&, const CGroupFile::tFileEntry* entry, const std::string& path) {
            if (!entry)
                return true;
            (void)group.ReadEntry(*entry, path, data);
            // The same entry through the path lookups the game uses.
            (void)group.ReadFile(path, data);
            uint32_t offset = 0, size = 0;
            (void)group.LocateFile(path, offset, size);
            return true;
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string& folder = GameFolder();
    FileSystem::OverrideExecutableFolder(folder);
    const std::string path = folder + "\\VoidLancer.grp";
    if (!FileSystem::WriteFileAtomic(path, bytes, size))
        return 0;
    CGroupFile& group = CGroupFile::GetInstance();
    if (group.Open("VoidLancer.grp")) {
        ReadAll(group, folder);
        std::vector<std::string> models;
        group.ListModelFiles(folder, models, "*.x", true);
    }
    CGroupFile::DestroyInstance();
    return 0;
}
