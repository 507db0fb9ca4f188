// Entity files under hostile bytes, created and ticked through the entity manager. The input is
// "Entities\Fuzz.lbm" (trailer fixed up, so that mutations reach the entity reader); beside it
// stands "Entities\Ring.lbm", which includes Fuzz.xml, so an input that includes itself or
// Ring.xml closes a ring of sub-entity includes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/BinaryXml.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/XmlCache.h"
#include "data/XmlNamePool.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

void WriteFile(const std::filesystem::path& path, std::vector<uint8_t> body) {
    const uint64_t checksum = BinaryXml::ComputeChecksum(body.data(), body.size());
    for (int i = 0; i < 8; ++i)
        body.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// <Entity Name="Ring"><SubEntityList><SubEntity FileName="Fuzz.xml"/></SubEntityList><AIList/></Entity>
std::vector<uint8_t> RingEntity() {
    std::vector<uint8_t> out = {0x80, 0x00, 0x01, 0x02, 0x81};
    AppendText(out, "Ring");
    out.insert(out.end(), {0x8B, 0x00, 0x00, 0x01, 0x8C, 0x00, 0x01, 0x00, 0x82});
    AppendText(out, "Fuzz.xml");
    out.insert(out.end(), {0x85, 0x00, 0x00, 0x00});
    return out;
}

// One scratch game folder per fuzzing process.
const std::filesystem::path& GameFolder() {
    static const std::filesystem::path folder = [] {
        std::random_device random;
        const auto host =
            std::filesystem::temp_directory_path() / ("vl-entityfuzz-" + std::to_string(random()));
        std::filesystem::create_directories(host / "Entities");
        std::filesystem::create_directories(host / "DebugLogs");
        WriteFile(host / "Entities" / "Ring.lbm", RingEntity());
        FileSystem::OverrideExecutableFolder(FileSystem::FromHostPath(host.string()));
        return host;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = GameFolder();
    WriteFile(folder / "Entities" / "Fuzz.lbm", std::vector<uint8_t>(data, data + size));
    enEntityManager& manager = enEntityManager::GetInstance();
    const std::string entities = FileSystem::FromHostPath((folder / "Entities").string());
    (void)manager.CreateEntityFromFile(entities + "\\Fuzz.xml");
    (void)manager.CreateEntityFromFile(entities + "\\Ring.xml");
    for (int tick = 0; tick < 4; ++tick)
        manager.Tick();
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    CBroker::DestroyInstance();
    XmlCache::DestroyInstance();
    CDebugLog::DestroyInstance();
    // No tree is left: a fresh pool keeps hostile names from piling up over millions of runs.
    CXmlNamePool::DestroyInstance();
    return 0;
}
