// The game's own demo content, converted as the content build does, runs as authored: the shot
// meets the drone, lifetimes end in order, the carrier takes its escorts along.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "game/SceneManager.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

class DemoSceneTest : public ::testing::Test {
protected:
    // SetUp needs VL_SOURCE_DIR and points the game at a temp folder. It converts every XML file
    // under content/Entities and content/Scenes, plus AllEntities.xml, the way the content build
    // does, so scenes load what the game ships.
    void SetUp() override {
        const char* source = std::getenv("VL_SOURCE_DIR");
        ASSERT_NE(nullptr, source) << "VL_SOURCE_DIR names the source tree";
        m_folder.PointGameHere();
        FileSystem::CreateFolders(CDebugLog::GetLogFolder());
        const std::filesystem::path content = std::filesystem::path(source) / "content";
        for (const char* folder : {"Entities", "Scenes"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(content / folder))
                Convert(content, entry.path());
        Convert(content, content / "AllEntities.xml");
        // The first test reads load, hit and kill lines from the log, so the debug level is raised
        // before anything loads.
        CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
    }
    // Every singleton the tests touch is destroyed, so the next test builds its managers again
    // over its own folder.
    void TearDown() override {
        CSceneManager::DestroyInstance();
        enEntityManager::DestroyInstance();
        enHitManager::DestroyInstance();
        CMessagesBroker::DestroyInstance();
        XmlCache::DestroyInstance();
        CGroupFile::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CDebugLog::DestroyInstance();
    }

    // Files that are not XML are skipped. Each kept file takes its path relative to content,
    // written with forward slashes, inside the game folder.
    void Convert(const std::filesystem::path& content, const std::filesystem::path& file) const {
        if (file.extension() != ".xml")
            return;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        WriteXmlAsLbm(m_folder, std::filesystem::relative(file, content).generic_string(), text.str());
    }

    // This is the first debug log of the run, in the temp folder.
    [[nodiscard]] std::string Log() const { return m_folder.ReadText("DebugLogs/Debug0000.log"); }

    TempFolder m_folder;
};

TEST_F(DemoSceneTest, ShotHitsDroneAndLifetimesEndInOrder) {
    CSceneManager& scenes = CSceneManager::GetInstance();
    ASSERT_TRUE(scenes.LoadScene("Demo.xml"));
    enEntityManager& manager = enEntityManager::GetInstance();
    // Eight entities exist after the load and before any tick, among them the carrier with its two
    // escorts.
    EXPECT_EQ(8u, manager.GetNewEntities().size());
    const CEntity* carrier = manager.FindEntityByName("Carrier");
    ASSERT_NE(nullptr, carrier);
    ASSERT_EQ(2, carrier->CountChildren());
    // The entity manager ticks before the scene manager, and hits are expected in tick 6 alone.
    for (int tick = 1; tick <= 6; ++tick) {
        manager.Tick();
        scenes.Tick();
        // The shot meets the drone and the courier the beacon, both in tick 6.
        ASSERT_EQ(tick == 6 ? 2u : 0u, enHitManager::GetInstance().GetHits().size()) << "tick " << tick;
    }
    // The escorts follow the carrier's sway and turn.
    const Vec3 escortOffset = carrier->GetFirstChild()->GetWorldPosition() - carrier->GetWorldPosition();
    // Each escort keeps a distance of 2 from the carrier.
    EXPECT_NEAR(2.0f, Length(escortOffset), 1e-4f);
    for (int tick = 7; tick <= 150; ++tick) {
        manager.Tick();
        scenes.Tick();
    }
    // By tick 150 every lifetime except the title's has ended.
    ASSERT_EQ(1u, manager.GetActiveEntities().size());
    EXPECT_EQ("Title", manager.GetActiveEntities().front()->Name);

    const std::string log = Log();
    // A missing line gives npos, the largest size_t, which fails the comparison after it. So every
    // expected line must be present and in this order.
    const size_t load = log.find("Load scene: Demo.xml.");
    const size_t hit = log.find("Found Hit between \"Probe\" and \"Drone\".");
    const size_t probe = log.find("Entity \"Probe\" was killed.");
    const size_t drone = log.find("Entity \"Drone\" was killed.");
    const size_t carrierKilled = log.find("Entity \"Carrier\" was killed.");
    ASSERT_NE(std::string::npos, carrierKilled);
    EXPECT_LT(load, hit);
    EXPECT_LT(hit, probe);
    EXPECT_LT(probe, drone);
    EXPECT_LT(drone, carrierKilled);
    // None of these error phrases may appear anywhere in the log.
    for (const char* fault : {"Failed to create", "wrong tag", "Error", "Can't create", "Unknown font flag"})
        EXPECT_EQ(std::string::npos, log.find(fault)) << fault;
}

TEST_F(DemoSceneTest, IntroLoadsItsClipAndTheClipsSceneItsPictureSequence) {
    // Each scene must load and bring its named entity.
    const std::pair<const char*, const char*> scenes[] = {{"Intro.xml", "Intro Clip"}, {"IntroPictures.xml", "Intro"}};
    for (const auto& [scene, entity] : scenes) {
        EXPECT_TRUE(CSceneManager::GetInstance().LoadScene(scene)) << scene;
        EXPECT_NE(nullptr, enEntityManager::GetInstance().FindEntityByName(entity)) << scene;
    }
}

} // namespace
