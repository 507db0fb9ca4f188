// The built game plays the shipped first world: a scene's entity posts the new-game messages,
// episode 1 of world 1 scrolls and hatches its enemies, completes once they are gone, and the
// ship visits the trader.

#include <cstdio>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

class EpisodeRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
        WriteNewGameScene();
    }
};

TEST_F(EpisodeRun, FirstEpisodeRunsToTheTrader) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 2600 /scene NewGame.xml"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    ExpectInOrder(log, {"Load scene: NewGame.xml.", "Reset scene.", "Load scene: Game.xml.",
                        "Load scene: WorldInvariants.xml.", "Load level: World 1, Episode 1",
                        "Load scene: NewLevel.xml.", "\\Music\\action_world1.ogg", "Load scene: Vendor.xml.",
                        "\\Music\\pad_world1.ogg"});
    EXPECT_EQ(std::string::npos, log.find("Failed to load level")) << "the shipped levels load";
    EXPECT_EQ(std::string::npos, log.find("Can't create entity by name"))
        << "every egg names a catalogue entity";
}

} // namespace
