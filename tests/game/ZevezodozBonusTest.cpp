// Picked-up bonuses, the energy refill and the game start's broker state.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShipFixture.h"
#include "data/MessageQueue.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "game/GameManager.h"
#include "game/ZevezodozBehaviours.h"

namespace {

class ZevezodozBonusTest : public ShipTest {
protected:
    void TearDown() override {
        // The game manager singleton, whose difficulty these tests change, is destroyed before the
        // base fixture's teardown, so a difficulty set in one test is not carried into the next.
        enGameManager::DestroyInstance();
        ShipTest::TearDown();
    }
    CEntity* MakeShip(const std::string& prefix) {
        WriteEntity("Ship.xml", ShipEntityXml(R"(Name="Zevezodoz")", "<PrefixAIList>" + prefix + "</PrefixAIList>"));
        CEntity* ship = Create("Ship.xml");
        // One tick activates the ship's prefix AIs.
        Tick();
        return ship;
    }
    // Posts the message and ticks until it has been the current message.
    static void Deliver(const std::string& text) {
        CMessagesBroker::GetInstance().PostText(text);
        Tick();
    }
    static int Int(const std::string& path) {
        // -12345 marks a path that is absent. GameStartFillsTheShipFromTheDifficultysSection
        // checks for it.
        int value = -12345;
        Broker().GetIntSubParameter(path, value);
        return value;
    }
    static void Set(const std::string& path, int value) { Broker().SetIntSubParameter(path, value); }
};

TEST_F(ZevezodozBonusTest, EachBonusChangesTheShipAndScores) {
    MakeShip(R"(<AI Name="CAIProcessZevezodozMessages"/>)");
    const struct {
        const char* message;
        const char* path;
        int before, after, score;
    } cases[] = {
        {"BonusRestoreHealth(50)", "Zevezodoz\\HitPoints\\iAdditionalHPs", 0, 50, 100},
        {"BonusRestoreHealth", "Zevezodoz\\HitPoints\\iInitialHPs", 0, 800, 100},
        {"BonusRestoreEnergy(30)", "Zevezodoz\\Weapons\\iEnergy", 50, 80, 100},
        {"BonusRestoreEnergy(80)", "Zevezodoz\\Weapons\\iEnergy", 50, 100, 100},
        {"BonusRestoreEnergy", "Zevezodoz\\Weapons\\iEnergy", 50, 100, 100},
        {"BonusImmortal", "Zevezodoz\\State\\iImmortalTimer", 3, 900, 100},
        {"BonusImmortal(45)", "Zevezodoz\\State\\iImmortalTimer", 3, 45, 100},
        {"BonusLife", "Zevezodoz\\State\\iLives", 2, 3, 100},
        {"BonusLife(3)", "Zevezodoz\\State\\iLives", 2, 5, 100},
        {"BonusLife(-3)", "Zevezodoz\\State\\iLives", 2, 3, 100},
        {"BonusMoney(250)", "Zevezodoz\\Score\\iMoney", 1000, 1250, 250},
        {"BonusStrait", "Zevezodoz\\State\\Rockets\\Rocket1\\iNumber", 7, 7, 100},
        {"BonusSmart(4)", "Zevezodoz\\State\\Rockets\\Rocket2\\iNumber", 1, 5, 100},
        {"BonusMedusa(2)", "Zevezodoz\\State\\Rockets\\Rocket3\\iNumber", 0, 2, 100},
        {"BonusSwarm(1)", "Zevezodoz\\State\\Rockets\\Rocket4\\iNumber", 0, 1, 100},
        {"BonusNuke(-10)", "Zevezodoz\\State\\Rockets\\Rocket5\\iNumber", 3, 0, 100},
        {"BonusModificator", "Zevezodoz\\State\\Lasers\\Laser3\\iLevel", 2, 3, 100},
        {"BonusModificator(2)", "Zevezodoz\\State\\Lasers\\Laser3\\iLevel", 2, 4, 100},
        {"BonusModificator(9)", "Zevezodoz\\State\\Lasers\\Laser3\\iLevel", 2, 5, 100},
        {"BonusModificator", "Zevezodoz\\State\\Lasers\\Laser3\\iLevel", 5, 5, 100},
    };
    // These are the limits the cases rely on: full health, the energy cap, and laser type 2, which
    // makes BonusModificator act on Laser3.
    Set("Zevezodoz\\HitPoints\\iTotalMaxHPs", 800);
    Set("Zevezodoz\\Weapons\\iMaxEnergy", 100);
    Set("Zevezodoz\\Weapons\\iLaserType", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Both the target and the score are reset before every message, so each case sees only its
        // own change.
        Set(c.path, c.before);
        Set("Zevezodoz\\Score\\iScore", 0);
        Deliver(c.message);
        EXPECT_EQ(c.after, Int(c.path));
        EXPECT_EQ(c.score, Int("Zevezodoz\\Score\\iScore"));
    }
    // Laser3 ends at owned level 5, published counting from 0 as 4.
    EXPECT_EQ(4, Int("Zevezodoz\\Weapons\\iLaserLevel")); // the last upgrade: level 5 of laser 3
    // The immortal bonuses leave both immortality flags set.
    EXPECT_TRUE(Broker().GetBoolSubParameterDefault("Zevezodoz\\State\\bImmortal", false));
    EXPECT_TRUE(Broker().GetBoolSubParameterDefault("Zevezodoz\\State\\bImmortalSphereVisible", false));
}

TEST_F(ZevezodozBonusTest, HugeAmountsStopAtTheLargestNumber) {
    MakeShip(R"(<AI Name="CAIProcessZevezodozMessages"/>)");
    constexpr int kMax = 2147483647;
    const struct {
        int difficulty;
        const char* message;
        const char* path;
        int before, after, scoreBefore, scoreAfter;
    } cases[] = {
        {1, "BonusLife(2147483647)", "Zevezodoz\\State\\iLives", 2, kMax, 0, 100},
        {1, "BonusMoney(2147483647)", "Zevezodoz\\Score\\iMoney", 1000, kMax, 5, kMax},
        {2, "BonusMoney(1500000000)", "Zevezodoz\\Score\\iMoney", 0, 1500000000, 0, kMax},
        {1, "BonusRestoreEnergy(2147483647)", "Zevezodoz\\Weapons\\iEnergy", 50, 100, 0, 100},
        {1, "BonusModificator(2147483647)", "Zevezodoz\\State\\Lasers\\Laser3\\iLevel", 2, 5, 0, 100},
        {1, "BonusSmart(2147483647)", "Zevezodoz\\State\\Rockets\\Rocket2\\iNumber", 1, kMax, 0, 100},
        {1, "BonusSwarm(1)", "Zevezodoz\\State\\Rockets\\Rocket4\\iNumber", 0, 1, kMax - 50, kMax},
    };
    Set("Zevezodoz\\Weapons\\iMaxEnergy", 100);
    Set("Zevezodoz\\Weapons\\iLaserType", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The difficulty is set per case, because it changes only the score.
        gaGameManager::GetInstance().SetDifficultyLevel(c.difficulty);
        Set(c.path, c.before);
        Set("Zevezodoz\\Score\\iScore", c.scoreBefore);
        Deliver(c.message);
        EXPECT_EQ(c.after, Int(c.path));
        EXPECT_EQ(c.scoreAfter, Int("Zevezodoz\\Score\\iScore"));
    }
}

TEST_F(ZevezodozBonusTest, EnergyBonusWithoutAFullMarkOnlyScores) {
    MakeShip(R"(<AI Name="CAIProcessZevezodozMessages"/>)");
    // iMaxEnergy is never written in this test, so the refill has no cap to fill toward and leaves
    // the energy as it was.
    Set("Zevezodoz\\Weapons\\iEnergy", 10);
    Deliver("BonusRestoreEnergy(5)");
    EXPECT_EQ(10, Int("Zevezodoz\\Weapons\\iEnergy"));
    EXPECT_EQ(100, Int("Zevezodoz\\Score\\iScore"));
}

TEST_F(ZevezodozBonusTest, ARocketBonusSelectsItsTypeWhenTheCurrentOneIsEmpty) {
    MakeShip(R"(<AI Name="CAIProcessZevezodozMessages"/>)");
    Set("Zevezodoz\\Weapons\\iRocketType", 0);
    Set("Zevezodoz\\State\\Rockets\\Rocket1\\iNumber", 2);
    // Type 0 still has rockets, so Medusa only adds to Rocket3 and keeps the selection.
    Deliver("BonusMedusa(3)");
    EXPECT_EQ(0, Int("Zevezodoz\\Weapons\\iRocketType"));
    Set("Zevezodoz\\State\\Rockets\\Rocket1\\iNumber", 0);
    Deliver("BonusMedusa(3)");
    // With type 0 empty, the bonus selects its own type (index 2). Rocket3 now holds 3 + 3.
    EXPECT_EQ(2, Int("Zevezodoz\\Weapons\\iRocketType"));
    EXPECT_EQ(6, Int("Zevezodoz\\State\\Rockets\\Rocket3\\iNumber"));
}

TEST_F(ZevezodozBonusTest, EnergyRefillsByTheDifficultysRate) {
    const struct {
        int difficulty, energy, maxEnergy;
        std::vector<int> after;
    } cases[] = {
        // Normal, 1.0: 1000 / 3000 truncates to 0, so at least 1 a tick.
        {1, 0, 1000, {1, 2, 3}},
        {1, 0, 7500, {2, 4, 6}},
        // Easy, 3.0: 6.1 truncated a tick, never past the full mark.
        {0, 6088, 6100, {6094, 6100, 6100}},
        // High, 0.5.
        {2, 0, 9000, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        gaGameManager::GetInstance().SetDifficultyLevel(c.difficulty);
        Set("Zevezodoz\\Weapons\\iEnergy", c.energy);
        Set("Zevezodoz\\Weapons\\iMaxEnergy", c.maxEnergy);
        // The broker values are set before the ship, and MakeShip's own tick already refills once:
        // the first value read is after one tick, e.g. 0 → 1.
        MakeShip(R"(<AI Name="CAIRestoreZevezodozEnergy" fSpeedEasy="3" fSpeedHigh="0.5"/>)");
        std::vector<int> after{Int("Zevezodoz\\Weapons\\iEnergy")};
        for (int t = 0; t < 2; ++t) {
            Tick();
            after.push_back(Int("Zevezodoz\\Weapons\\iEnergy"));
        }
        EXPECT_EQ(c.after, after);
        // Deleting the ship leaves the next case's ship as the only one refilling.
        enEntityManager::GetInstance().DeleteAllEntities();
    }
    // No full mark: nothing to refill.
    Broker().FindNode("Zevezodoz\\Weapons")->DeleteChildren();
    Set("Zevezodoz\\Weapons\\iEnergy", 5);
    MakeShip(R"(<AI Name="CAIRestoreZevezodozEnergy"/>)");
    EXPECT_EQ(5, Int("Zevezodoz\\Weapons\\iEnergy"));
}

TEST_F(ZevezodozBonusTest, GameStartFillsTheShipFromTheDifficultysSection) {
    WriteEntity("Start.xml", R"(<Entity Name="Start"><AIList><PrefixAIList>
        <AI Name="CAIStartGame">
            <Easy><ZevezodozBroker><State><iLives Value="5"/></State></ZevezodozBroker></Easy>
            <Normal><ZevezodozBroker><State><iLives Value="3"/></State>
                <Weapons><iMaxEnergy Value="1000"/></Weapons></ZevezodozBroker></Normal>
            <High><Other/></High>
        </AI></PrefixAIList></AIList></Entity>)");
    const struct {
        int difficulty;
        int lives;
        bool oldStateKept;
    } cases[] = {{0, 5, false}, {1, 3, false}, {2, -12345, true}, {7, -12345, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        // The true argument creates the node if it is missing. Its children are cleared so every
        // case starts from the same state.
        Broker().FindNode("Zevezodoz", true)->DeleteChildren();
        Set("Zevezodoz\\Score\\iScore", 77);
        Broker().FindNode("Zevezodoz")->SetStringAttribute("sMark", "kept");
        gaGameManager::GetInstance().SetDifficultyLevel(c.difficulty);
        // The carrier is freed in the tick it dies, so it is looked for by id afterwards.
        const int32_t carrier = Create("Start.xml")->id;
        // The section is applied while the entity is created, before any tick.
        EXPECT_EQ(c.lives, Int("Zevezodoz\\State\\iLives"));
        // An applied section replaces the old children, so the score disappears.
        EXPECT_EQ(c.oldStateKept ? 77 : -12345, Int("Zevezodoz\\Score\\iScore"));
        std::string mark;
        // The attribute on the Zevezodoz node itself survives in every case.
        EXPECT_TRUE(Broker().FindNode("Zevezodoz")->GetStringAttribute("sMark", mark));
        Tick();
        // One tick is enough for the game start carrier to be gone.
        EXPECT_FALSE(enEntityManager::GetInstance().IsEntityIdPresent(carrier));
        Tick();
    }
}

} // namespace
