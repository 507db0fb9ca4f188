// The built game played by its own autopilot, through the input devices like a player: from a
// first start through the menus into the game, on every difficulty; every game over answered; the
// whole game with the cheat keys, in the sanitizer build too; a recorded run replayed; an hour of
// play watched for memory.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/BinaryXml.h"
#include "data/Xml.h"
#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kUserFolder = "data/Quillon Games/VoidLancer/1.0";

class AutopilotRun : public GameRunTest {
protected:
    // Nothing in the player's folder: a first start.
    void ForgetThePlayer() { stdfs::remove_all(stdfs::path(game.Host()) / "data"); }
    // The log level at which scenes and levels are logged.
    void LogScenesAndLevels() { WriteUserOptions(R"(<Options><iDebugInfoLevel Value="2"/></Options>)"); }

    // A binary file of the game or the player's folder, read back as a tree; null when missing.
    [[nodiscard]] std::unique_ptr<enXml> ReadLbm(const std::string& relative) const {
        if (!game.Has(relative))
            return nullptr;
        const std::string bytes = game.ReadText(relative);
        return ParseBinaryXml(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // The saved game of the autopilot's player, or null.
    [[nodiscard]] const enXml* FindAutopilotProfile(const enXml& profiles) const {
        std::string name;
        for (const enXml* record = profiles.GetFirstChild(); record; record = record->GetNextSibling())
            if (record->GetStringAttribute("Name", name) && name == "Autopilot")
                return record;
        return nullptr;
    }
};

TEST_F(AutopilotRun, AFirstStartGoesThroughTheMenusIntoTheGameAndLeavesASavedProfile) {
    ForgetThePlayer();
    ASSERT_EQ(Run("--headless --fixed-step --autopilot --ticks 30000"), 0) << game.ReadText("out.txt");

    const std::unique_ptr<enXml> profiles = ReadLbm(std::string(kUserFolder) + "/Profiles/Profiles.lbm");
    ASSERT_NE(profiles, nullptr) << "no saved games written";
    const enXml* profile = FindAutopilotProfile(*profiles);
    ASSERT_NE(profile, nullptr) << "no game saved under the name typed in the new-game dialog";
    int world = 0, episode = 0;
    ASSERT_TRUE(profile->GetIntAttribute("iWorld", world) && profile->GetIntAttribute("iEpisode", episode));
    // Progress is recorded on clearing an episode and again on leaving the trader for the
    // next one; past the first episode of the first world means both happened.
    EXPECT_TRUE(world > 1 || episode >= 2) << "world " << world << ", episode " << episode;
    EXPECT_TRUE(game.Has(std::string(kUserFolder) + "/HighScores/HighScores.lbm"));
}

// Honest play on every difficulty: the first episode cleared, the trader visited, the second
// episode begun, without a game over on the way.
TEST_F(AutopilotRun, EveryDifficultyReachesTheSecondEpisodeThroughTheTrader) {
    const struct {
        const char* word;
        int difficulty;
    } cases[] = {{"cadet", 0}, {"pilot", 1}, {"ace", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ForgetThePlayer();
        LogScenesAndLevels();
        ASSERT_EQ(Run(std::string("--headless --fixed-step --ticks 4000 --autopilot ") + c.word), 0)
            << game.ReadText("out.txt");
        const std::string log = ReadAllLogs();
        ExpectInOrder(log, {"Load scene: StartUp.xml.", "Load scene: Game.xml.", "Load level: World 1, Episode 1",
                            "Load scene: Vendor.xml.", "Load level: World 1, Episode 2"});
        const std::size_t second = log.find("Load level: World 1, Episode 2");
        EXPECT_EQ(log.rfind("Load scene: GameOver.xml.", second), std::string::npos) << "lost the game";
        const std::unique_ptr<enXml> profiles = ReadLbm(std::string(kUserFolder) + "/Profiles/Profiles.lbm");
        ASSERT_NE(profiles, nullptr);
        const enXml* profile = FindAutopilotProfile(*profiles);
        ASSERT_NE(profile, nullptr);
        int difficulty = -1;
        EXPECT_TRUE(profile->GetIntAttribute("iDifficulty", difficulty));
        EXPECT_EQ(difficulty, c.difficulty);
    }
}

// A lost game is answered as a player ends one: no replay, the score into the table, and a new
// game from the menus. Here every ship is lost at once: blasts over the whole field, one a
// second, from a field that an egg far ahead keeps from ever ending.
TEST_F(AutopilotRun, EveryGameOverIsAnsweredAndItsScoreRecorded) {
    WriteEpisodeThatTakesEveryShip("Levels/e1l1.xml");
    ForgetThePlayer();
    LogScenesAndLevels();
    ASSERT_EQ(Run("--headless --fixed-step --ticks 6000 --autopilot ace"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();

    // Each game over is followed by the menus' scene and then a new game.
    int gameOvers = 0;
    for (std::size_t at = log.find("Load scene: GameOver.xml."); at != std::string::npos;
         at = log.find("Load scene: GameOver.xml.", at + 1)) {
        ++gameOvers;
        const std::size_t next = log.find("Load scene: GameOver.xml.", at + 1);
        if (next == std::string::npos)
            break; // the run may end at its last prompt
        const std::size_t menus = log.find("Load scene: StartUp.xml.", at);
        EXPECT_LT(menus, log.find("Load scene: Game.xml.", menus)) << "game over " << gameOvers;
        EXPECT_LT(log.find("Load scene: Game.xml.", menus), next)
            << "game over " << gameOvers << " not answered";
    }
    ASSERT_GE(gameOvers, 2) << log;

    const std::unique_ptr<enXml> scores = ReadLbm(std::string(kUserFolder) + "/HighScores/HighScores.lbm");
    ASSERT_NE(scores, nullptr);
    int entries = 0;
    std::string name;
    int difficulty = -1;
    for (const enXml* entry = scores->GetFirstChild(); entry; entry = entry->GetNextSibling()) {
        ASSERT_TRUE(entry->GetStringSubParameter("sName", name) &&
                    entry->GetIntSubParameter("iDifficulty", difficulty));
        EXPECT_EQ(name, "Autopilot");
        EXPECT_EQ(difficulty, 2);
        ++entries;
    }
    // Every game answered by its end made an entry (the table keeps ten).
    const bool lastAnswered = log.rfind("Load scene: StartUp.xml.") > log.rfind("Load scene: GameOver.xml.");
    EXPECT_EQ(entries, std::min(10, lastAnswered ? gameOvers : gameOvers - 1));
}

// Every episode the content ships played in order, ending on the finishing screen when all fifty
// ship; content still missing a level stops the game at that level, and there only. True when
// the game reached its end.
bool ExpectTheShippedGamePlayedInOrder(const std::string& log) {
    const char* source = std::getenv("VL_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    if (!source)
        return false;
    std::size_t at = 0;
    char line[64];
    for (int world = 1; world <= 5; ++world) {
        for (int episode = 1; episode <= 10; ++episode) {
            SCOPED_TRACE(std::to_string(world) + "," + std::to_string(episode));
            std::snprintf(line, sizeof line, "Load level: World %d, Episode %d", world, episode);
            at = log.find(line, at);
            EXPECT_NE(at, std::string::npos) << "not played, or out of order";
            if (at == std::string::npos)
                return false;
            std::snprintf(line, sizeof line, "%s/content/Levels/e%dl%d.xml", source, world, episode);
            const bool missing = !stdfs::exists(line);
            std::snprintf(line, sizeof line, "Error! Failed to load level: World %d, Episode %d.", world, episode);
            const std::size_t failed = log.find(line, at);
            EXPECT_EQ(failed != std::string::npos, missing) << "a shipped level failed to load, or a missing one did not";
            if (missing)
                return false; // the content ends here: nothing further can be played
        }
    }
    EXPECT_NE(log.find("Load scene: GameFinish.xml.", at), std::string::npos) << "the game did not finish";
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build plays the whole game once, with ticks enough for its some 145,000 (the
// other builds' run below plays on into a second game, which costs half an hour here): the cheat
// autopilot to the finishing screen with exit 0 and not one report on the way. A report halts
// the game; it is looked for in the output as well, in case the options let one through.
TEST_F(AutopilotRun, UnderTheSanitizersTheWholeGameIsPlayedWithoutAReport) {
    ForgetThePlayer();
    LogScenesAndLevels();
    const auto start = std::chrono::steady_clock::now();
    const int status = Run("--headless --fixed-step --cheat --ticks 165000");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::string out = game.ReadText("out.txt");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    ExpectTheShippedGamePlayedInOrder(ReadAllLogs());
    std::printf("the whole game under the sanitizers: %.0f s\n", took.count());
}
#else
// The whole game with the cheat keys, ending marked as cheated and kept out of the high scores.
TEST_F(AutopilotRun, WithTheCheatKeysTheWholeShippedGameIsPlayedToItsEnd) {
    ForgetThePlayer();
    LogScenesAndLevels();
    ASSERT_EQ(Run("--headless --fixed-step --cheat --ticks 190000"), 0) << game.ReadText("out.txt");
    if (!ExpectTheShippedGamePlayedInOrder(ReadAllLogs()))
        return;
    const std::unique_ptr<enXml> broker = ReadLbm("Broker.lbm");
    ASSERT_NE(broker, nullptr);
    EXPECT_TRUE(broker->GetBoolSubParameterDefault("Zevezodoz\\State\\bCheater", false));
    const std::unique_ptr<enXml> scores = ReadLbm(std::string(kUserFolder) + "/HighScores/HighScores.lbm");
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->GetFirstChild(), nullptr) << "a cheater's score entered the table";
}
#endif

// A run's own log with the clock taken out of every line.
std::string Untimed(const std::string& log) {
    static const std::regex clock(R"(\(\d\d:\d\d:\d\d\.\d\d\d\): )");
    return std::regex_replace(log, clock, ": ");
}

TEST_F(AutopilotRun, ARecordedRunReplaysToTheSameLogAndTheSameBroker) {
    ForgetThePlayer();
    LogScenesAndLevels();
    ASSERT_EQ(Run("--headless --fixed-step --ticks 2500 --autopilot --record run.vlin"), 0) << game.ReadText("out.txt");
    const std::string recordedLog = Untimed(ReadAllLogs());
    const std::string recordedBroker = game.ReadText("Broker.lbm");
    ASSERT_NE(recordedLog.find("Load scene: Vendor.xml."), std::string::npos) << "the run shows too little";

    ForgetThePlayer();
    LogScenesAndLevels();
    stdfs::remove(game.HostFile("Broker.lbm"));
    ASSERT_EQ(Run("--headless --fixed-step --ticks 2500 --replay run.vlin"), 0) << game.ReadText("out.txt");
    EXPECT_EQ(Untimed(ReadAllLogs()), recordedLog);
    EXPECT_EQ(game.ReadText("Broker.lbm"), recordedBroker);
}

// Headless, only the frames a screenshot is taken of are drawn: a run that takes pictures every
// few ticks plays exactly as one that takes none (the same episodes, fights and saved state).
TEST_F(AutopilotRun, TakingScreenshotsLeavesThePlayAsItIs) {
    auto play = [this](const std::string& extra, const std::string& stats) {
        ForgetThePlayer();
        stdfs::remove(game.HostFile("Broker.lbm"));
        EXPECT_EQ(Run("--headless --fixed-step --ticks 900 --autopilot --stats " + stats + extra), 0)
            << game.ReadText("out.txt");
        return game.ReadText("Broker.lbm");
    };
    const std::string unseen = play("", "unseen.jsonl");
    const std::string pictured = play(" --screenshot shots --every 10", "pictured.jsonl");
    ASSERT_TRUE(here.Has("shots/Shot000900.png")) << "the pictures were taken";
    ASSERT_FALSE(here.ReadText("unseen.jsonl").empty()) << "the run played an episode";
    EXPECT_EQ(here.ReadText("pictured.jsonl"), here.ReadText("unseen.jsonl"));
    EXPECT_EQ(pictured, unseen);
}

// An hour of game time keeps its memory. The runs play the same start (the autopilot is
// deterministic) and say what they hold when their last tick is done. Worlds first reached
// after the first minute bring models, textures and sounds that stay cached until exit, so the
// growth over the first minute is shown, and a leak is looked for where every world the hour
// reaches has been seen: over the second half hour the memory grows by less than a megabyte.
// Not in the sanitizer build: it holds freed blocks back and keeps shadow memory, so its resident
// size says nothing of the game's, and its three runs there take most of an hour.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(AutopilotRun, AnHourOfPlayKeepsItsMemory) {
    auto residentAtTheEnd = [this](int ticks) {
        ForgetThePlayer();
        EXPECT_EQ(Run("--headless --fixed-step --autopilot --ticks " + std::to_string(ticks)), 0);
        const std::string out = game.ReadText("out.txt");
        std::smatch found;
        EXPECT_TRUE(std::regex_search(out, found, std::regex(R"((\d+) KB resident)"))) << out;
        return found.empty() ? 0L : std::stol(found[1]);
    };
    const long minute = residentAtTheEnd(1800);
    const long halfHour = residentAtTheEnd(54000);
    const long hour = residentAtTheEnd(108000);
    std::printf("resident memory: %ld KB after a minute, %ld KB after half an hour, %ld KB after an hour\n",
                minute, halfHour, hour);
    EXPECT_LT(hour - halfHour, 1024) << halfHour << " KB -> " << hour << " KB";
}
#endif

} // namespace
