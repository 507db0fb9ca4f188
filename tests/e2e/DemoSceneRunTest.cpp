// The built game started on the demo scene from the command line: the scene replaces the intro,
// its entities tick, meet and die as their data says, and the log tells it in order.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

class DemoSceneRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    }
};

TEST_F(DemoSceneRun, SceneFromTheCommandLineRunsItsEntities) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 150 /scene Demo.xml"), 0) << game.ReadText("out.txt");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    ExpectInOrder(log, {"Load scene: Intro.xml.", "Reset scene.", "Load scene: Demo.xml.",
                        "Found Hit between \"Probe\" and \"Drone\".", "\"Probe\": OHG = 0x10 and CHG = 0x2.",
                        "\"Drone\": OHG = 0x2 and CHG = 0x11.", "Entity \"Probe\" was killed.",
                        "Entity \"Drone\" was killed.", "Entity \"Carrier\" was killed.",
                        "Active Entities:", "\tTitle (visible)"});
    // The courier collects the beacon: it flashes, its explosion plays, and its death message
    // starts the music of the first world.
    ExpectInOrder(log, {"Load scene: Demo.xml.", "Found Hit between \"Beacon\" and \"Courier\".",
                        "Entity \"Beacon\" was killed.", "Created Sound Sample from grouped file: ",
                        "\\Sound\\explosion_small.wav\n", "Entity \"Flash\" was killed.",
                        "Created Music Stream from grouped file: ", "\\Music\\action_world1.ogg\n"});
    EXPECT_EQ(log.find("Failed to create"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
}

} // namespace
