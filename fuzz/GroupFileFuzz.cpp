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

void ReadAll(CGroupFile& group, const CGroupFile::tDirectory& root, const std::string& base) {
    std::vector<uint8_t> data;
    std::vector<std::pair<const CGroupFile::tDirectory*, std::string>> stack{{&root, base}};
    while (!stack.empty()) {
        auto [dir, prefix] = stack.back();
        stack.pop_back();
        for (const CGroupFile::tFileEntry& entry : dir->files) {
            (void)group.ReadEntry(entry, entry.name.text, data);
            // The same entry through the path lookup the game uses.
            (void)group.ReadFile(prefix + "\\" + entry.name.text, data);
            uint32_t offset = 0, size = 0;
            (void)group.LocateFile(prefix + "/" + entry.name.text, offset, size);
        }
        for (const CGroupFile::tDirectory* sub = dir->GetFirstChild(); sub; sub = sub->GetNextSibling())
            stack.emplace_back(sub, prefix + "\\" + sub->name.text);
    }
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
        ReadAll(group, *group.GetRoot(), folder);
        std::vector<std::string> models;
        group.ListModelFiles(folder, models, "*.x", true);
    }
    CGroupFile::DestroyInstance();
    return 0;
}
