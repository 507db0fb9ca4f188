// Input recordings under hostile bytes, replayed through the device manager as a run would:
// every frame step reads, however the file is damaged.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "input/InputDeviceManager.h"
#include "input/InputRecording.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

// One scratch game folder per fuzzing process; the recording is rewritten for every input.
const std::string& RecordingFile() {
    static const std::string path = [] {
        std::random_device random;
        const auto folder =
            std::filesystem::temp_directory_path() / ("vl-inputfuzz-" + std::to_string(random()));
        std::filesystem::create_directories(folder / "DebugLogs");
        FileSystem::OverrideExecutableFolder(FileSystem::FromHostPath(folder.string()));
        return (folder / "run.vlinput").string();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = RecordingFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (StartInputDevices("", path) == 0) {
        CInputDeviceManager& devices = CInputDeviceManager::GetInstance();
        for (int frame = 0; frame < 64; ++frame)
            devices.UpdateAll();
    }
    CInputDeviceManager::DestroyInstance();
    CDebugLog::DestroyInstance();
    return 0;
}
