// The built game plays its first episode into the shop; there the player buys the next level of
// the first laser and one straight rocket, and the ship leaves with them for episode 2.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "data/Xml.h"
#include "data/XmlCache.h"
#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

// What the newest saved game holds of the ship.
struct tShip {
    int laser = -1;      // levels of the first laser
    int laserLevel = -1; // the selected laser's level, from 0
    int rockets = -1;    // straight rockets
    int money = -1;
    int episode = -1;
};

class ShopRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
        // The start: a player's name (an edit box bound to it writes it at once), then what the
        // new-game dialog posts.
        WriteNewGameScene(R"(<AI Name="CAIEditBox" sBrokerPath="Profile\sPlayerName" sText="Tester"/>)");
    }
    // The shop scene as shipped, plus a test entity that posts `messages` once the ship has landed
    // and the screen is up, and with `leaveAfter` one that ends the game that many ticks after the
    // shop opened (the game saves as it closes).
    void ShopScene(std::initializer_list<const char*> messages, int leaveAfter) {
        std::string posts;
        for (const char* message : messages)
            posts += std::string("<sDeathMessage Value=\"") + message + "\"/>";
        const auto poster = [&](const char* name, int ticks, const std::string& deaths) {
            WriteXmlAsLbm(game, std::string("Entities/Test/") + name + ".xml",
                          std::string("<Entity Name=\"") + name + R"(" iHitPoints="1"><AIList>)" +
                              R"(<AILifeTime Name="CAIDetonatorLifeTime" iTimer=")" + std::to_string(ticks) + "\">" +
                              deaths + "</AILifeTime></AIList></Entity>");
        };
        poster("Shopper", 100, posts);
        poster("Leaver", leaveAfter, R"(<sDeathMessage Value="ExitApplication"/>)");
        WriteXmlAsLbm(game, "Scenes/Vendor.xml", R"(<Scene><AllEntities><Entity Name="Vendor Keeper"/>
            <Entity Name="Shop"/><Entity FileName="Test\Shopper.xml"/><Entity FileName="Test\Leaver.xml"/>
            </AllEntities></Scene>)");
    }
    [[nodiscard]] tShip Saved() const {
        tShip ship;
        XmlCache::DestroyInstance();
        enXml profiles;
        if (!profiles.LoadFromFile(game.Engine() + "\\data\\Quillon Games\\VoidLancer\\1.0\\Profiles\\Profiles.xml"))
            return ship;
        if (const enXml* record = profiles.GetFirstChild()) {
            (void)record->GetIntSubParameter("State\\Lasers\\Laser1\\iLevel", ship.laser);
            (void)record->GetIntSubParameter("Weapons\\iLaserLevel", ship.laserLevel);
            (void)record->GetIntSubParameter("State\\Rockets\\Rocket1\\iNumber", ship.rockets);
            (void)record->GetIntSubParameter("Score\\iMoney", ship.money);
            (void)record->GetIntAttribute("iEpisode", ship.episode);
        }
        return ship;
    }
};

TEST_F(ShopRun, AnEpisodeEndsInTheShopAndTheShipLeavesWithWhatWasBought) {
    // The ship as it enters the shop: the game is left from the shop's screen.
    ShopScene({}, 100);
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3000 /scene NewGame.xml"), 0) << game.ReadText("out.txt");
    ExpectInOrder(ReadAllLogs(), {"Load level: World 1, Episode 1", "Load scene: Vendor.xml.",
                                  "Closing: Exit was chosen in the menus."});
    const tShip before = Saved();
    ASSERT_EQ(before.episode, 2) << "saved as it entered the shop before episode 2";
    ASSERT_GE(before.laser, 1);

    // The same game again, buying this time, and left a while into episode 2.
    ShopScene({"ButtonPressed(Shop\\Laser1\\Buy)", "ButtonPressed(Shop\\Rocket1+)", "ButtonPressed(Shop\\Buy)"}, 300);
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3000 /scene NewGame.xml"), 0) << game.ReadText("out.txt");
    ExpectInOrder(ReadAllLogs(), {"Load scene: Vendor.xml.", "Load level: World 1, Episode 2",
                                  "Load scene: NewLevel.xml."});
    const tShip after = Saved();
    EXPECT_EQ(after.episode, 2);
    EXPECT_EQ(after.laser, before.laser + 1);
    EXPECT_EQ(after.laserLevel, before.laser);
    EXPECT_EQ(after.rockets, before.rockets + 1);
    EXPECT_LT(after.money, before.money);
}

TEST_F(ShopRun, AShopWhoseKeeperCannotRunLetsTheShipGoOn) {
    WriteXmlAsLbm(game, "Entities/Test/Keeper.xml", R"(<Entity Name="Keeper"><AIList><PrefixAIList>
        <AI Name="CAIFSM" sScriptSource="Missing.lua"/></PrefixAIList></AIList></Entity>)");
    WriteXmlAsLbm(game, "Scenes/Vendor.xml", R"(<Scene><AllEntities><Entity FileName="Test\Keeper.xml"/>
        <Entity Name="Shop"/></AllEntities></Scene>)");
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3000 /scene NewGame.xml"), 0) << game.ReadText("out.txt");
    ExpectInOrder(ReadAllLogs(),
                  {"Load scene: Vendor.xml.", "Error! Failed to create FSM instance (scripts\\missing.lua)",
                   "Load level: World 1, Episode 2", "Load scene: NewLevel.xml."});
}

} // namespace
