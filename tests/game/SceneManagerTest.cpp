/*
 * Tests the scene manager against scene files written into a temporary game folder. It covers
 * which entity elements a scene turns into entities, how a missing or entity-free scene is
 * reported, and how posted text messages are carried out across ticks. Before and after each test
 * the fixture destroys the singletons it uses, so no world, queue or log carries over. The
 * catalogue names only Rock, while entity files exist for Rock, Ship and Star. World reads the
 * entity manager back, and Log reads the first debug log.
 */
#include "game/SceneManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

// Counts calls of the exit handler set in the messages test; SetUp puts it back to zero for each
// test.
int s_exitRequests = 0;

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.PointGameHere();
        FileSystem::CreateFolders(CDebugLog::GetLogFolder());
        // Runs after the game is pointed at the temporary folder, so singletons created again on
        // first use afterwards read from it.
        DestroyAll();
        CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
        s_exitRequests = 0;
        // Only Rock is in the catalogue, so a scene can reach Ship and Star only through a
        // FileName attribute.
        WriteXmlAsLbm(m_folder, "AllEntities.xml",
                      R"(<AllEntities><Entity Name="Rock" FileName="Rock.xml"/></AllEntities>)");
        for (const char* name : {"Rock", "Ship", "Star"})
            WriteXmlAsLbm(m_folder, std::string("Entities/") + name + ".xml",
                          std::string(R"(<Entity Name=")") + name + R"("><AIList/></Entity>)");
    }
    void TearDown() override { DestroyAll(); }

    static void DestroyAll() {
        CSceneManager::DestroyInstance();
        enEntityManager::DestroyInstance();
        enHitManager::DestroyInstance();
        CMessagesBroker::DestroyInstance();
        XmlCache::DestroyInstance();
        CGroupFile::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CDebugLog::DestroyInstance();
    }

    void WriteScene(const std::string& name, const std::string& xml) const {
        WriteXmlAsLbm(m_folder, "Scenes/" + name, xml);
    }

    // Names of every entity, active then new.
    static std::vector<std::string> World() {
        std::vector<std::string> names;
        const enEntityManager& manager = enEntityManager::GetInstance();
        // Active entities come before new ones, so an entity created since the manager's last tick
        // still shows, at the end.
        for (const auto* list : {&manager.GetActiveEntities(), &manager.GetNewEntities()})
            for (const CEntity* entity : *list)
                names.push_back(entity->Name);
        return names;
    }

    [[nodiscard]] std::string Log() const { return m_folder.ReadText("DebugLogs/Debug0000.log"); }

    TempFolder m_folder;
};

// Three entities come out. The Star inside Other and the one in the second AllEntities add
// nothing, so only the first AllEntities element is read. The empty, missing-file and unknown-name
// entries yield nothing and do not fail the load.
TEST_F(SceneManagerTest, EntitiesComeFromFilesOrCatalogueNamesInDocumentOrder) {
    WriteScene("Mixed.xml", R"(<Whatever>
        <Other><Entity FileName="Star.xml"/></Other>
        <AllEntities>
            <Entity FileName="Ship.xml" Name="Rock"/>
            <entity Name="rock"/>
            <Entities FileName="Star.xml"/>
            <Entity/>
            <Entity FileName="Missing.xml"/>
            <Entity Name="NoSuchName"/>
            <Entity FileName="Star.xml"/>
        </AllEntities>
        <AllEntities><Entity FileName="Star.xml"/></AllEntities>
    </Whatever>)");
    CSceneManager& scenes = CSceneManager::GetInstance();
    EXPECT_TRUE(scenes.LoadScene("Mixed.xml"));
    EXPECT_EQ((std::vector<std::string>{"Ship", "Rock", "Star"}), World());
    EXPECT_NE(std::string::npos, Log().find("Load scene: Mixed.xml."));
    // Scenes add up.
    EXPECT_TRUE(scenes.LoadScene("Mixed.xml"));
    EXPECT_EQ(6u, World().size());
}

// Nothing.xml is never written, so its load fails. The lowercase allentities tag is not taken as
// AllEntities, which brings the warning, yet the load still returns true with nothing created.
TEST_F(SceneManagerTest, MissingFileFailsAndSceneWithoutEntitiesCountsAsLoaded) {
    WriteScene("Empty.xml", R"(<Scene><allentities><Entity FileName="Ship.xml"/></allentities></Scene>)");
    CSceneManager& scenes = CSceneManager::GetInstance();
    EXPECT_FALSE(scenes.LoadScene("Nothing.xml"));
    EXPECT_TRUE(scenes.LoadScene("Empty.xml"));
    EXPECT_TRUE(World().empty());
    EXPECT_NE(std::string::npos,
              Log().find("Warning: Scene Empty.xml does not contain entities -- tag AllEntities not found."));
}

// All four messages are queued before any tick, and each scene tick carries out one. Tick 0 resets
// and clears B's Star, tick 1 loads Ship, tick 2 adds Star, and tick 3 calls the exit handler once
// and leaves the world as it was.
TEST_F(SceneManagerTest, MessagesActOneTickAtATimeInPostingOrder) {
    WriteScene("A.xml", R"(<Scene><AllEntities><Entity FileName="Ship.xml"/></AllEntities></Scene>)");
    WriteScene("B.xml", R"(<Scene><AllEntities><Entity FileName="Star.xml"/></AllEntities></Scene>)");
    CSceneManager& scenes = CSceneManager::GetInstance();
    // B is loaded first, so the reset on tick 0 has an entity to clear.
    ASSERT_TRUE(scenes.LoadScene("B.xml"));
    scenes.SetExitHandler([] { ++s_exitRequests; });
    CMessagesBroker& messages = CMessagesBroker::GetInstance();
    messages.PostText("ResetScene");
    messages.PostText("LoadScene(A.xml)");
    messages.PostText("LoadScene(B.xml)");
    messages.PostText("ExitApplication");
    enEntityManager& manager = enEntityManager::GetInstance();
    std::vector<std::vector<std::string>> worlds;
    for (int tick = 0; tick < 4; ++tick) {
        manager.Tick();
        scenes.Tick();
        worlds.push_back(World());
    }
    EXPECT_EQ((std::vector<std::vector<std::string>>{{}, {"Ship"}, {"Ship", "Star"}, {"Ship", "Star"}}),
              worlds);
    EXPECT_EQ(1, s_exitRequests);
    const std::string log = Log();
    EXPECT_LT(log.find("Reset scene."), log.find("Load scene: A.xml."));
}

} // namespace
