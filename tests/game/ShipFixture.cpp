/*
 * Supplies the ship fixture: a temporary game folder with its singletons destroyed and freshly set
 * up, eight test sounds, audio set to manual output, and the input controller bound to the
 * fixture's actions. Helpers write XML as lbm files, build a default catalogue, create entities by
 * file, tick the entity manager and read back spawned entities. Other helpers return the debug log
 * and the broker. Each sound is a constant sample of kUnit << index, so one mixed frame is a sum
 * whose bits name the sounds playing. TakeSounds reads that frame and then stops every named
 * sound, so each call sees only sounds started since the last one.
 */
#include "ShipFixture.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/Broker.h"
#include "data/GroupFile.h"
#include "data/Localisation.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "game/SceneManager.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"
#include "platform/Audio.h"
#include "platform/AudioMixer.h"
#include "platform/FileSystem.h"
#include "sound/MusicManager.h"
#include "support/WavFixture.h"
#include "support/XmlFixture.h"

namespace {

// The named sounds of the ship, each a constant of amplitude kUnit << index: the mixed level
// is the sum of the playing ones, read back as a bit mask.
const char* const kSoundNames[] = {"Laser Switch", "Rocket Switch", "No Rockets", "Rocket Auto Switch",
                                   "Health Alert", "Pew",           "Whoosh",     "Boom"};
// With eight sounds the loudest is 100 << 7 = 12800, and all eight together sum to 100 × 255 =
// 25500, still inside the 16-bit range.
constexpr int kUnit = 100;

// Destroys the input managers first and the debug log last.
void DestroyAll() {
    CInputControllerManager::DestroyInstance();
    CInputDeviceManager::DestroyInstance();
    CSceneManager::DestroyInstance();
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CCameraManager::DestroyInstance();
    CMusicManager::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    CBroker::DestroyInstance();
    CLocalisation::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
}

} // namespace

void ShipTest::SetUp() {
    m_folder.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    DestroyAll();
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.iDebugInfoLevel = 5;
    options.iSoundVolume = 100;
    options.bMute = false;
    options.bInactive = false;
    // Restarts entity ids for each test.
    CEntity::ResetIdCounter();

    std::string table = "<AllSounds>";
    int index = 0;
    for (const char* name : kSoundNames) {
        const std::string file = "s" + std::to_string(index) + ".wav";
        table += std::string("<Sound Name=\"") + name + "\" FileName=\"" + file + "\"/>";
        // Every sample holds kUnit << index, so index 2 gives 400 and index 7 gives 12800.
        const std::vector<uint8_t> wav = MakeWav(
            Audio::kOutputRate, 2, std::vector<int16_t>(2 * 44100, static_cast<int16_t>(kUnit << index)));
        m_folder.WriteBytes("Sound/" + file, wav.data(), wav.size());
        ++index;
    }
    WriteFile("Sound/AllSounds.xml", table + "</AllSounds>");
    GetMusicManager().InitAudio(Audio::EOutput::Manual);
    // The test stops here if the input controller cannot be bound to the fixture's actions.
    ASSERT_TRUE(CInputControllerManager::GetInstance().Init(actions));
}

void ShipTest::TearDown() {
    DestroyAll();
}

void ShipTest::WriteFile(const std::string& relative, const std::string& xml) const {
    WriteXmlAsLbm(m_folder, relative, xml);
}

void ShipTest::WriteEntity(const std::string& file, const std::string& xml) const {
    WriteFile("Entities/" + file, xml);
}

// An entity file is written only when no lbm exists yet, so entities written before keep their
// content. The catalogue itself is rewritten on each call.
void ShipTest::WriteCatalogue(const std::vector<std::string>& names) const {
    std::string catalogue = "<AllEntities>";
    for (const std::string& name : names) {
        catalogue += "<Entity Name=\"" + name + "\" FileName=\"" + name + ".xml\"/>";
        if (!m_folder.Has("Entities/" + name + ".lbm"))
            WriteEntity(name + ".xml", ShipEntityXml("Name=\"" + name + "\""));
    }
    WriteFile("AllEntities.xml", catalogue + "</AllEntities>");
}

// A failed creation is recorded against the test, but null is still returned to the caller.
CEntity* ShipTest::Create(const std::string& file) const {
    CEntity* entity =
        enEntityManager::GetInstance().CreateEntityFromFile(m_folder.Engine() + "\\Entities\\" + file);
    EXPECT_NE(nullptr, entity) << file;
    return entity;
}

void ShipTest::Tick() {
    enEntityManager::GetInstance().Tick();
}

// Only entities in the manager's new list, that is, created since its last tick.
std::vector<std::string> ShipTest::Spawned() {
    std::vector<std::string> names;
    for (const CEntity* entity : enEntityManager::GetInstance().GetNewEntities())
        names.push_back(entity->Name);
    return names;
}

std::set<std::string> ShipTest::TakeSounds() {
    float frame[2] = {};
    EXPECT_TRUE(Audio::Mix(frame, 1));
    // The mix bus halves every level (its headroom); all eight together stay below its limiter.
    const long mask = std::lround(frame[0] / CAudioMixer::kHeadroom * 32768.0f / kUnit);
    std::set<std::string> playing;
    int index = 0;
    for (const char* name : kSoundNames) {
        if (mask & (1L << index))
            playing.insert(name);
        // Every named sound found is stopped, whether or not it was heard, so later calls start
        // from silence.
        if (CSoundSample* sample = GetMusicManager().GetSoundByName(name))
            sample->Stop();
        ++index;
    }
    return playing;
}

// Returns an empty string when the log file cannot be read.
std::string ShipTest::Log() const {
    std::vector<uint8_t> raw;
    if (!FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw))
        return {};
    return std::string(raw.begin(), raw.end());
}

enXml& ShipTest::Broker() {
    return GetBroker();
}

// Wraps the given attributes and AI list text in an Entity element, for example Name="Bolt"
// becomes <Entity Name="Bolt"><AIList>…</AIList></Entity>.
std::string ShipEntityXml(const std::string& attributes, const std::string& aiList) {
    return "<Entity " + attributes + "><AIList>" + aiList + "</AIList></Entity>";
}
