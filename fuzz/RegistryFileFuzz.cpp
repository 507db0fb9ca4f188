// The registry file under hostile bytes: reading never fails hard, and whatever the file held,
// a value written and flushed reads back, and the other keys of the file are kept.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/Registry.h"

namespace {

constexpr const char* kKeyPath = "SOFTWARE\\Quillon Games\\Void Lancer\\1.7";

// One scratch configuration folder per fuzzing process; the file is rewritten for every input.
const std::string& RegistryFile() {
    static const std::string path = [] {
        std::random_device random;
        const auto folder =
            std::filesystem::temp_directory_path() / ("vl-regfuzz-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return CRegistryKey::GetFilePath();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = RegistryFile();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    uint32_t before = 0;
    const bool hadOther = CRegistryKey("Other").QueryDword("Kept", before);
    {
        CRegistryKey key(kKeyPath);
        uint32_t value = 0;
        for (const char* name : {"Width", "Height", "FullScreen", ""})
            (void)key.QueryDword(name, value);
        key.SetDword("Width", 1234);
        if (!key.Flush())
            return 0;
    }
    uint32_t width = 0;
    if (!CRegistryKey(kKeyPath).QueryDword("width", width) || width != 1234)
        std::abort();
    uint32_t after = 0;
    if (hadOther && (!CRegistryKey("Other").QueryDword("Kept", after) || after != before))
        std::abort();
    return 0;
}
