// The physics scene started from the command line: the ship's laser bolts and homing rockets
// meet the drones and the chaser, enemies show health bars and blow up, and the effects around
// them (sparks, smoke, blasts with their lights, camera shakes, the beacon's chimes) come and go as their
// data says.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

class PhysicsSceneRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    }
    static int Count(const std::string& log, const std::string& text) {
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

TEST_F(PhysicsSceneRun, ShotsAndRocketsBringTheEnemiesDown) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 300 /scene Physics.xml"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    ASSERT_NE(log.find("Load scene: Physics.xml."), std::string::npos);
    // Bolts reach the centre drone; rockets blow up on enemies and their blasts come and go.
    ExpectInOrder(log, {"Load scene: Physics.xml.",
                        "Found Hit between \"Physics Drone Centre\" and \"Physics Shot\".",
                        "Entity \"Physics Rocket\" was killed.", "Entity \"Physics Blast\" was killed."});
    // Every drone and the chaser is destroyed with a big explosion and a camera shake, and its one
    // health bar (however often it was hit) goes with it.
    for (const char* enemy :
         {"Physics Drone Left", "Physics Drone Centre", "Physics Drone Right", "Physics Chaser"})
        EXPECT_EQ(1, Count(log, std::string("Entity \"") + enemy + "\" was killed.")) << enemy;
    EXPECT_EQ(4, Count(log, "Entity \"Physics Shake\" was killed."));
    EXPECT_EQ(4, Count(log, "Entity \"Health Bar\" was killed."));
    // Each blast (of a rocket or of a dying enemy) comes with its light.
    EXPECT_EQ(Count(log, "Entity \"Physics Blast\" was killed."),
              Count(log, "Entity \"Physics Flash\" was killed."));
    ExpectInOrder(log, {"Load scene: Physics.xml.", "\\Sound\\explosion_big.wav\n"});
    // Sparks, smoke and the beacon's two chimes.
    EXPECT_GT(Count(log, "Entity \"Physics Spark\" was killed."), 4);
    EXPECT_GT(Count(log, "Entity \"Physics Smoke\" was killed."), 10);
    ExpectInOrder(log, {"\\Sound\\pickup.wav\n", "\\Sound\\pickup_money.wav\n"});
    // The pick-up blinks on its own; nothing collects it.
    EXPECT_EQ(0, Count(log, "Entity \"Physics Pick Up\" was killed."));
    for (const char* fault : {"Failed to create", "Can't create entity", "unregistered class name", "Error"})
        EXPECT_EQ(0, Count(log, fault)) << fault;
}

} // namespace
