// The built game with the shipped worlds: every episode and scenery list of the five worlds loads
// and builds every entity it names, a world's scenery repeats with the period of its rows, and a
// boss that is not beaten withdraws, so that no episode can last for ever.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

class WorldsRun : public GameRunTest {
protected:
    // A loose scene whose one entity posts `messages` two ticks in.
    void WriteStarterScene(const std::string& messages) {
        WriteXmlAsLbm(game, "Entities/Test/Starter.xml",
                      R"(<Entity Name="Starter" iHitPoints="1"><AIList>)"
                      R"(<AILifeTime Name="CAIDetonatorLifeTime" iTimer="2">)" +
                          messages + R"(</AILifeTime></AIList></Entity>)");
        WriteXmlAsLbm(game, "Scenes/Start.xml",
                      R"(<Scene><AllEntities><Entity FileName="Test\Starter.xml"/></AllEntities></Scene>)");
    }

    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t count = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }
};

// Loading a level builds each entity it names once in advance, so loading all fifty (one message
// a tick) builds every enemy, boss, pick-up and their scripts and models; the level manager and
// the entity manager say so in the log when a file, a name or a model is wrong.
TEST_F(WorldsRun, EveryEpisodeAndSceneryListLoadsAndBuildsItsEntities) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="2"/></Options>)");
    std::string messages;
    for (int world = 1; world <= 5; ++world)
        for (int episode = 1; episode <= 10; ++episode)
            messages += "<sDeathMessage Value=\"LoadLevel(" + std::to_string(world) + "," + std::to_string(episode) +
                        ")\"/>";
    WriteStarterScene(messages);
    ASSERT_EQ(Run("--headless --fixed-step --ticks 70 /scene Start.xml"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    EXPECT_EQ(50u, Count(log, "Load level: World ")) << log;
    ExpectInOrder(log, {"Load level: World 1, Episode 1", "Load level: World 5, Episode 10"});
    for (const char* fault : {"Failed", "Error", "Warning", "Can't", "insufficience", "Lua script"})
        EXPECT_EQ(std::string::npos, log.find(fault)) << fault << "\n" << log;
}

// A scenery list repeats with its span: five rows of four ground tiles are 100 units, and the
// field scrolls 0.1 a tick, so after the first screenful one row of tiles hatches every 200 ticks:
// five rows in a thousand ticks.
TEST_F(WorldsRun, GroundRowsFollowEachOtherWithoutGapsOrOverlaps) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="4"/></Options>)");
    WriteStarterScene(R"X(<sDeathMessage Value="LoadLevel(2,-1)"/>)X");
    const std::string tile = "Spawned entity \"Ground 2\" from the Egg.";
    ASSERT_EQ(Run("--headless --fixed-step --ticks 60 /scene Start.xml"), 0) << game.ReadText("out.txt");
    const std::size_t first = Count(ReadAllLogs(), tile);
    ASSERT_EQ(Run("--headless --fixed-step --ticks 1060 /scene Start.xml"), 0) << game.ReadText("out.txt");
    EXPECT_EQ(first + 5u * 4u, Count(ReadAllLogs(), tile));
}

// Nobody fights the boss: after two minutes it leaves the field and is gone.
TEST_F(WorldsRun, ABossNotBeatenWithdraws) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    WriteXmlAsLbm(game, "Scenes/Boss.xml",
                  R"(<Scene><AllEntities><Entity Name="Enemy Boss 5"/></AllEntities></Scene>)");
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3800 /scene Boss.xml"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    EXPECT_NE(std::string::npos, log.find("Entity \"Boss 5\" was killed."));
    EXPECT_EQ(std::string::npos, log.find("Lua script")) << log;
}

} // namespace
