/*
 * Tests lifetime behaviours through what they leave in the world: entity presence, spawned
 * entities, messages posted to the broker, the log, and mixed audio. SetUp writes three spawnable
 * entities and two constant-level sounds. It then starts audio with manual output, so the test
 * itself pulls mixed samples. Helpers read the newly spawned names, the single current message,
 * the first mixed sample and where sample loads appear in the log. A last test covers
 * AppendNameList, which splits the attribute lists.
 */
#include "entities/behaviours/Lifetime.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EntityWorldFixture.h"
#include "data/MessageQueue.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "platform/Audio.h"
#include "sound/MusicManager.h"
#include "support/WavFixture.h"

namespace {

class LifetimeTest : public EntityWorldTest {
protected:
    void SetUp() override {
        EntityWorldTest::SetUp();
        WriteFile("AllEntities.xml", R"(<AllEntities>
            <Entity Name="Spark" FileName="Spark.xml"/>
            <Entity Name="Debris" FileName="Debris.xml"/>
            <Entity Name="Bonus" FileName="Bonus.xml"/>
        </AllEntities>)");
        for (const char* name : {"Spark", "Debris", "Bonus"})
            WriteEntity(std::string(name) + ".xml", EntityXml(std::string("Name=\"") + name + "\""));
        WriteFile("Sound/AllSounds.xml", R"(<AllSounds>
            <Sound Name="Boom" FileName="boom.wav"/><Sound Name="Chime" FileName="chime.wav"/>
        </AllSounds>)");
        // Constant samples: the mixed output shows whether anything plays.
        for (const char* file : {"Sound/boom.wav", "Sound/chime.wav"}) {
            // Each sample file holds 4410 stereo frames at 44100 Hz, every value 8000, which is a
            // tenth of a second. Any playing sound therefore makes the first mixed sample
            // non-zero.
            const std::vector<uint8_t> wav = MakeWav(44100, 2, std::vector<int16_t>(2 * 4410, 8000));
            m_folder.WriteBytes(file, wav.data(), wav.size());
        }
        // With manual output, audio is produced only when MixedLevel calls Audio::Mix.
        GetMusicManager().InitAudio(Audio::EOutput::Manual);
    }
    void TearDown() override {
        CMusicManager::DestroyInstance();
        EntityWorldTest::TearDown();
    }

    static void Tick() { enEntityManager::GetInstance().Tick(); }

    // Names and places of the entities spawned since the last tick, in creation order.
    static std::vector<std::string> NewNames() {
        std::vector<std::string> names;
        for (const CEntity* e : enEntityManager::GetInstance().GetNewEntities())
            names.push_back(e->Name);
        return names;
    }
    // Returns "Type(arguments)" only when exactly one message is current. Otherwise it returns a
    // count such as "<0 messages>".
    static std::string Current() {
        const tMessageList& current = CMessagesBroker::GetInstance().GetCurrentMessages();
        if (current.size() != 1)
            return "<" + std::to_string(current.size()) + " messages>";
        return std::string(CMessagesBroker::GetTypeName(current.front().type)) + "(" +
               current.front().arguments + ")";
    }
    // Mixes 64 stereo frames into 128 floats and returns only the first sample, which is 0 when
    // nothing plays.
    static float MixedLevel() {
        std::vector<float> out(2 * 64);
        EXPECT_TRUE(Audio::Mix(out.data(), 64));
        return out[0];
    }
    // Positions in the log of the sample loads, which happen on first play.
    size_t LoadedAt(const std::string& file) const { return Log().find("\\Sound\\" + file); }
};

// In "Spark;;Debris," the empty parts are dropped, so Spark and Debris spawn, followed by the
// Bonus added through AddBonus. Chime loads before Boom, in list order. Both the upper-case and
// the mixed-case death-message tags are posted, while the Other tag is not, which gives two
// pending messages.
TEST_F(LifetimeTest, EnemyDiesTheTickAfterItsHitPointsRunOutAndLeavesEverythingBehindInOrder) {
    WriteEntity("Enemy.xml", R"X(<Entity Name="Enemy" iHitPoints="10"><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="5,6,7"/></PrefixAIList>
        <AILifeTime Name="CAIEnemyLifeTime" sDeathParticles="Spark;;Debris," sDeathSounds="Chime,Boom" iScore="100">
            <SDEATHMESSAGE Value="MusicStart(a.ogg,CrossFade)"/>
            <Other Value="StopGame"/>
            <sDeathMessage Value="TextMessage(Hello)"/>
        </AILifeTime></AIList></Entity>)X");
    CEntity* enemy = Create("Enemy.xml");
    ASSERT_NE(nullptr, enemy);
    auto* lifetime = dynamic_cast<CAIEnemyLifeTime*>(enemy->GetLifeTimeAI());
    ASSERT_NE(nullptr, lifetime);
    EXPECT_EQ(100, lifetime->GetScore());
    lifetime->AddBonus("Bonus");
    enEntityManager& manager = enEntityManager::GetInstance();

    Tick();
    // 9 of 10 hit points leave the enemy alive after the tick, with nothing spawned and silence in
    // the mix.
    manager.ApplyDamage(enemy, 9, 0x10);
    Tick();
    ASSERT_TRUE(manager.IsEntityPresent(enemy));
    EXPECT_TRUE(NewNames().empty());
    EXPECT_EQ(0.0f, MixedLevel());

    manager.ApplyDamage(enemy, 1, 0x10);
    EXPECT_TRUE(manager.IsEntityPresent(enemy)); // damage alone does not kill
    // The tick after the last hit point goes, the enemy dies.
    Tick();
    EXPECT_FALSE(manager.IsEntityPresent(enemy));
    EXPECT_EQ(1, CountInLog("Entity \"Enemy\" was killed."));
    EXPECT_EQ((std::vector<std::string>{"Spark", "Debris", "Bonus"}), NewNames());
    // Every spawned entity appears at the enemy's CAIPosition, 5,6,7.
    for (const CEntity* spawned : manager.GetNewEntities())
        EXPECT_EQ((Vec3{5, 6, 7}), spawned->localMatrix.GetTranslation()) << spawned->Name;
    ASSERT_NE(std::string::npos, LoadedAt("chime.wav"));
    EXPECT_LT(LoadedAt("chime.wav"), LoadedAt("boom.wav"));
    EXPECT_GT(MixedLevel(), 0.0f);

    // Posted in document order, delivered one per tick.
    EXPECT_EQ(2u, CMessagesBroker::GetInstance().GetPendingCount());
    // The broker delivers one message per tick, in the order posted.
    Tick();
    EXPECT_EQ("MusicStart(a.ogg,CrossFade)", Current());
    Tick();
    EXPECT_EQ("TextMessage(Hello)", Current());
    Tick();
    EXPECT_EQ("<0 messages>", Current());
}

// The hull's death waits until its turret also has no hit points left. Rock has no iHitPoints, so
// 50 damage does not kill it. Plain is a plain CEntity, and its lifetime logs an error on every
// one of the six ticks.
TEST_F(LifetimeTest, PartsDieTogetherUndamageableNeverDiesAndAPlainEntityOnlyComplains) {
    WriteEntity("Hull.xml", R"(<Entity Name="Hull" iHitPoints="5">
        <SubEntityList><SubEntity FileName="Turret.xml"/></SubEntityList>
        <AIList><AILifeTime Name="CAIEnemyLifeTime" sDeathParticles="Spark"/></AIList></Entity>)");
    WriteEntity("Turret.xml", R"(<Entity Name="Turret" iHitPoints="5"><AIList/></Entity>)");
    WriteEntity("Rock.xml",
                R"(<Entity Name="Rock"><AIList><AILifeTime Name="CAIEnemyLifeTime"/></AIList></Entity>)");
    WriteEntity("Plain.xml", R"(<Entity Name="Plain" sClassID="CEntity" iHitPoints="1"><AIList>
        <AILifeTime Name="CAIEnemyLifeTime"/></AIList></Entity>)");
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* hull = Create("Hull.xml");
    CEntity* rock = Create("Rock.xml");
    CEntity* plain = Create("Plain.xml");
    ASSERT_TRUE(hull && rock && plain && hull->HasChildren());
    CEntity* turret = hull->GetFirstChild();
    Tick();

    // Both are dealt damage in the same step. Only the hull has all of its own hit points taken.
    manager.ApplyDamage(hull, 5, 0x1);
    manager.ApplyDamage(rock, 50, 0x1);
    Tick();
    EXPECT_TRUE(manager.IsEntityPresent(hull)) << "the turret still has its hit points";
    manager.ApplyDamage(turret, 5, 0x1);
    Tick();
    EXPECT_FALSE(manager.IsEntityPresent(hull));
    EXPECT_EQ(std::vector<std::string>{"Spark"}, NewNames());
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(manager.IsEntityPresent(rock));
    EXPECT_TRUE(manager.IsEntityPresent(plain));
    EXPECT_EQ(6, CountInLog("Error! CAIEnemyLifeTime works only with CVLEntity. (Plain)"));
}

// Only a toucher whose hit groups are exactly "Zevezodoz" takes the pick-up. Adding Platform, or
// touching as a laser or an enemy, leaves it in place, silent and without a message.
TEST_F(LifetimeTest, PickUpIsTakenOnlyByATouchWhoseGroupsAreTheShipAlone) {
    InstallFakeRendering();
    DefineModel("Cube.xml", {{-1, -1, -1}, {1, 1, 1}});
    WriteEntity("PickUp.xml", R"(<Entity Name="PickUp" sHitGroup="Bonus" sHitsWith="All">
        <Model FileName="Cube.xml"/><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="1,2,0"/></PrefixAIList>
        <AILifeTime Name="CAIPickUpLifeTime" sDeathParticles="Spark" sDeathSounds="Boom">
            <sDeathMessage Value="BonusLife"/></AILifeTime></AIList></Entity>)");
    struct Case {
        const char* toucherGroups;
        bool takes;
    } cases[] = {
        {"Zevezodoz", true},
        {"Zevezodoz,Platform", false},
        {"Zevezodoz Laser", false},
        {"Enemy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toucherGroups);
        // A file per case: entity files are cached by path.
        const std::string toucherFile = std::string("Toucher") + c.toucherGroups + ".xml";
        WriteEntity(toucherFile, std::string(R"(<Entity Name="Toucher" sHitGroup=")") + c.toucherGroups +
                                     R"(" sHitsWith="Bonus"><Model FileName="Cube.xml"/><AIList/></Entity>)");
        enEntityManager& manager = enEntityManager::GetInstance();
        manager.DeleteAllEntities();
        // A fresh broker makes each case's pending count start at zero.
        CMessagesBroker::DestroyInstance();
        CEntity* pickUp = Create("PickUp.xml");
        CEntity* toucher = Create(toucherFile);
        ASSERT_TRUE(pickUp && toucher);
        Tick(); // joins, then the touch is found
        Tick(); // the pick-up reads it
        EXPECT_EQ(!c.takes, manager.IsEntityPresent(pickUp));
        EXPECT_TRUE(manager.IsEntityPresent(toucher));
        EXPECT_EQ(c.takes ? std::vector<std::string>{"Spark"} : std::vector<std::string>{}, NewNames());
        if (c.takes) {
            EXPECT_EQ((Vec3{1, 2, 0}), manager.GetNewEntities().front()->localMatrix.GetTranslation());
        }
        EXPECT_EQ(c.takes ? 1u : 0u, CMessagesBroker::GetInstance().GetPendingCount());
        EXPECT_EQ(c.takes, MixedLevel() > 0.0f);
        // Boom is stopped so a playing sound from this case cannot raise the next case's mixed
        // level.
        CMusicManager::GetInstance().GetSoundByName("Boom")->Stop();
    }
}

// Flash and Blink end on their first tick. Part, with iLifeTime 2, is present after two ticks and
// gone after three. It spawns Debris and plays Boom but posts no message despite its
// sDeathMessage. Drone, dealt 10 damage on 1 hit point, stays present through three further ticks
// and is never logged as killed.
TEST_F(LifetimeTest, ShortLivesEndOnTimeAndTheDefaultEnemyLivesOn) {
    WriteEntity(
        "Flash.xml",
        R"(<Entity Name="Flash"><AIList><AILifeTime Name="CAISingleTickLifeTime"/></AIList></Entity>)");
    WriteEntity("Blink.xml",
                R"(<Entity Name="Blink"><AIList><AILifeTime Name="CAINFSLifeTime"/></AIList></Entity>)");
    WriteEntity("Part.xml", R"(<Entity Name="Part"><AIList>
        <AILifeTime Name="CAIExplosivePartLifeTime" iLifeTime="2" sDeathParticles="Debris" sDeathSounds="Boom">
            <sDeathMessage Value="StopGame"/></AILifeTime></AIList></Entity>)");
    WriteEntity("Drone.xml", R"(<Entity Name="Drone" iHitPoints="1"><AIList>
        <AILifeTime Name="CAIDefaultEnemyLifeTime"/></AIList></Entity>)");
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* flash = Create("Flash.xml");
    CEntity* blink = Create("Blink.xml");
    CEntity* part = Create("Part.xml");
    CEntity* drone = Create("Drone.xml");
    ASSERT_TRUE(flash && blink && part && drone);
    Tick();
    EXPECT_FALSE(manager.IsEntityPresent(flash));
    EXPECT_FALSE(manager.IsEntityPresent(blink));
    manager.ApplyDamage(drone, 10, 0x1);
    Tick();
    EXPECT_TRUE(manager.IsEntityPresent(part)) << "lives while its count has not passed iLifeTime";
    EXPECT_TRUE(NewNames().empty());
    Tick();
    EXPECT_FALSE(manager.IsEntityPresent(part));
    EXPECT_EQ(std::vector<std::string>{"Debris"}, NewNames());
    EXPECT_GT(MixedLevel(), 0.0f);
    EXPECT_EQ(0u, CMessagesBroker::GetInstance().GetPendingCount()) << "a part tells the game nothing";
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(manager.IsEntityPresent(drone));
    EXPECT_EQ(0, CountInLog("Entity \"Drone\" was killed."));
}

TEST_F(LifetimeTest, MineOnATimerDetonatesInTheTickAfterItRunsOutTakingAllItsHitPoints) {
    WriteEntity("Mine.xml", R"(<Entity Name="Mine" iHitPoints="7" sHitGroup="Enemy"><AIList>
        <AILifeTime Name="CAIDetonatorLifeTime" iTimer="3" sDeathParticles="Spark"/></AIList></Entity>)");
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* mine = Create("Mine.xml");
    ASSERT_NE(nullptr, mine);
    // After three ticks, iTimer 3 has run out but the mine is untouched. The detonation comes on
    // the fourth tick.
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(manager.IsEntityPresent(mine));
    EXPECT_EQ(7, ToVLEntity(mine)->hitPoints);
    Tick();
    EXPECT_FALSE(manager.IsEntityPresent(mine));
    EXPECT_EQ(std::vector<std::string>{"Spark"}, NewNames());
}

// Both sides lose the smaller of the two hit points. Against a 50-point trigger, both lose 5: the
// mine reaches 0 and dies, and the trigger keeps 45. Against a 3-point trigger, both lose 3: the
// trigger reaches 0 but stays present, and the mine keeps 2. Either way the trigger's damage is
// marked with group bits 0x8.
TEST_F(LifetimeTest, TriggeredMineHurtsItselfAndTheTriggerByTheSmallerHitPoints) {
    InstallFakeRendering();
    DefineModel("Cube.xml", {{-1, -1, -1}, {1, 1, 1}});
    WriteEntity("Mine.xml", R"(<Entity Name="Mine" iHitPoints="5" sHitGroup="Meteorit" sHitsWith="Enemy">
        <Model FileName="Cube.xml"/><AIList>
        <AILifeTime Name="CAIDetonatorLifeTime" sDetonateByHitWith="Enemy" sDeathParticles="Spark"/>
        </AIList></Entity>)");
    struct Case {
        int triggerHitPoints;
        bool mineDies;
        int triggerLeft;
    } cases[] = {{50, true, 45}, {3, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triggerHitPoints);
        const std::string file = "Trigger" + std::to_string(c.triggerHitPoints) + ".xml";
        WriteEntity(file, R"(<Entity Name="Trigger" sHitGroup="Enemy" iHitPoints=")" +
                              std::to_string(c.triggerHitPoints) + R"("><Model FileName="Cube.xml"/><AIList>
            <AILifeTime Name="CAIDefaultEnemyLifeTime"/></AIList></Entity>)");
        enEntityManager& manager = enEntityManager::GetInstance();
        manager.DeleteAllEntities();
        CEntity* mine = Create("Mine.xml");
        CEntity* trigger = Create(file);
        ASSERT_TRUE(mine && trigger);
        Tick(); // joins, then the touch is found
        Tick(); // the mine reads it
        EXPECT_EQ(c.mineDies, !manager.IsEntityPresent(mine));
        ASSERT_TRUE(manager.IsEntityPresent(trigger));
        EXPECT_EQ(c.triggerLeft, ToVLEntity(trigger)->hitPoints);
        EXPECT_EQ(0x8u, ToVLEntity(trigger)->lastDamageGroups);
        if (!c.mineDies) {
            EXPECT_EQ(2, ToVLEntity(mine)->hitPoints);
        }
    }
}

// AppendNameList splits at commas and semicolons and appends to the vector without clearing it.
// The empty pieces around ";;" and the trailing "," add nothing, and neither does an empty string.
// A leading blank is kept, as in " B".
TEST(NameListTest, CutsAtCommasAndSemicolonsDropsEmptyPartsKeepsBlanks) {
    std::vector<std::string> names{"First"};
    AppendNameList(";A, B;;C,", names);
    AppendNameList("", names);
    EXPECT_EQ((std::vector<std::string>{"First", "A", " B", "C"}), names);
}

} // namespace
