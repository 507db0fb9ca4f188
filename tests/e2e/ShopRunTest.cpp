// The built game plays its first episode into the shop; there the player buys the next level of
// the first laser and one straight rocket, and the ship leaves with them for episode 2.

#include <string>

#include <gtest/gtest.h>

#include "data/Xml.h"
#include "data/XmlCache.h"
#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

class ShopRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
        // Loose files beside the group file. The start: a player's name (an edit box bound to it
        // writes it at once), then what the new-game dialog posts.
        WriteXmlAsLbm(game, "Entities/Test/Starter.xml", R"X(<Entity Name="Starter" iHitPoints="1"><AIList>
            <PrefixAIList><AI Name="CAIEditBox" sBrokerPath="Profile\sPlayerName" sText="Tester"/></PrefixAIList>
            <AILifeTime Name="CAIDetonatorLifeTime" iTimer="2">
                <sDeathMessage Value="ResetScene"/>
                <sDeathMessage Value="LoadScene(Game.xml)"/>
                <sDeathMessage Value="LoadScene(WorldInvariants.xml)"/>
                <sDeathMessage Value="LoadLevel(1,1)"/>
                <sDeathMessage Value="MusicStart(action_world1.ogg,CrossFade)"/>
            </AILifeTime></AIList></Entity>)X");
        WriteXmlAsLbm(game, "Scenes/NewGame.xml",
                      R"(<Scene><AllEntities><Entity FileName="Test\Starter.xml"/></AllEntities></Scene>)");
        // The shop scene as shipped, plus a shopper who presses three of its buttons once the
        // ship has landed and the screen is up.
        WriteXmlAsLbm(game, "Entities/Test/Shopper.xml", R"X(<Entity Name="Shopper" iHitPoints="1"><AIList>
            <AILifeTime Name="CAIDetonatorLifeTime" iTimer="100">
                <sDeathMessage Value="ButtonPressed(Shop\Laser1\Buy)"/>
                <sDeathMessage Value="ButtonPressed(Shop\Rocket1+)"/>
                <sDeathMessage Value="ButtonPressed(Shop\Buy)"/>
            </AILifeTime></AIList></Entity>)X");
        WriteXmlAsLbm(game, "Scenes/Vendor.xml", R"(<Scene><AllEntities><Entity Name="Vendor Keeper"/>
            <Entity Name="Shop"/><Entity FileName="Test\Shopper.xml"/></AllEntities></Scene>)");
    }
};

TEST_F(ShopRun, AnEpisodeEndsInTheShopAndTheShipLeavesWithWhatWasBought) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 1700 /scene NewGame.xml"), 0) << game.ReadText("out.txt");
    ExpectInOrder(ReadAllLogs(), {"Load level: World 1, Episode 1", "Load scene: Vendor.xml.",
                                  "Load level: World 1, Episode 2", "Load scene: NewLevel.xml."});
    // The game saved on the way into episode 2 holds the ship as it left the shop.
    XmlCache::DestroyInstance();
    enXml profiles;
    ASSERT_TRUE(profiles.LoadFromFile(game.Engine() + "\\data\\Quillon Games\\VoidLancer\\1.0\\Profiles\\Profiles.xml"));
    const enXml* record = profiles.GetFirstChild();
    ASSERT_NE(record, nullptr);
    int value = 0;
    EXPECT_TRUE(record->GetIntAttribute("iEpisode", value));
    EXPECT_EQ(value, 2);
    const struct {
        const char* path;
        int value;
    } expected[] = {{"State\\Lasers\\Laser1\\iLevel", 2},
                    {"Weapons\\iLaserLevel", 1},
                    {"State\\Rockets\\Rocket1\\iNumber", 11}}; // ten at the start of a Pilot's game
    for (const auto& e : expected) {
        value = -1;
        EXPECT_TRUE(record->GetIntSubParameter(e.path, value)) << e.path;
        EXPECT_EQ(value, e.value) << e.path;
    }
}

} // namespace
