// The fight shows in the built game: the autopilot's shots spark where they strike, each enemy
// it destroys bursts and pops the score it earned, and the enemy fire that reaches the ship
// sparks on it. Every effect entity is seen to live and go (the log names each one killed).

#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

class FeedbackRun : public GameRunTest {};

int Count(const std::string& log, const std::string& text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

TEST_F(FeedbackRun, HitsKillsAndTheirScoreShowInPlay) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    ASSERT_EQ(Run("--headless --fixed-step --autopilot pilot --ticks 2400"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    const int scouts = Count(log, "Entity \"Scout\" was killed");
    ASSERT_GT(scouts, 5);
    // Kills burst (those that flew past untouched do not), and the player's pop their score.
    EXPECT_GE(Count(log, "Entity \"Enemy Kill Burst\" was killed"), scouts / 2);
    EXPECT_GE(Count(log, "Entity \"Score Pop\" was killed"), scouts / 2);
    // A spark for every bolt that struck, and more for the hits on the ship.
    EXPECT_GT(Count(log, "Entity \"Hit Spark\" was killed"), scouts);
    EXPECT_EQ(0, Count(log, "Can't create entity by name"));
}

} // namespace
