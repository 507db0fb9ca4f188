// A player's games are kept as replays and watched from the menus: the autopilot plays until
// its ship is lost, then a run driven by keys alone opens the replays menu, sets 4x and watches
// the newest replay, which must play the very same episodes to the very same score.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Input.h"
#include "support/GameRun.h"
#include "support/KeyRecording.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kUserFolder = "data/Quillon Games/VoidLancer/1.0";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The episodes of the last game of a stats file that ended in a game over, in order.
std::vector<std::string> LastLostGame(const std::vector<std::string>& episodes) {
    std::vector<std::string> game, last;
    for (const std::string& line : episodes) {
        game.push_back(line);
        if (line.find("\"end\":\"game over\"") != std::string::npos) {
            last = game;
            game.clear();
        } else if (line.find("\"end\":\"stopped\"") != std::string::npos) {
            game.clear();
        }
    }
    return last;
}

std::string Field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    const size_t end = line.find_first_of(",}", at + key.size());
    return line.substr(at + key.size(), end - at - key.size());
}

class ReplaysRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="2"/></Options>)");
        // Episodes 1 and 2 as shipped; the game ends in a game over in episode 3.
        WriteEpisodeThatTakesEveryShip("Levels/e1l3.xml");
    }

    [[nodiscard]] std::string ReplaysFolder() const { return game.Host() + "/" + kUserFolder + "/Replays"; }
    [[nodiscard]] std::vector<stdfs::path> Replays() const {
        std::vector<stdfs::path> files;
        std::error_code ec;
        for (const auto& entry : stdfs::directory_iterator(ReplaysFolder(), ec))
            if (entry.path().extension() == ".vlr")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Skips the intro clip and both pictures, waits for the main menu, opens the replays.
    static KeyRecording& ToReplays(KeyRecording& keys) {
        keys.Wait(10).Tap(kScanSpace, "", 10).Tap(kScanSpace, "", 10).Tap(kScanSpace, "", 10).Wait(40);
        for (int i = 0; i < 4; ++i)
            keys.Tap(kScanDown, "", 5);
        return keys.Tap(kScanEnter, "", 30);
    }
    // A field of a replay file's head.
    [[nodiscard]] static std::string HeadField(const stdfs::path& file, const std::string& name) {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line) && !line.empty();)
            if (line.rfind(name + "=", 0) == 0)
                return line.substr(name.size() + 1);
        return "0";
    }
    [[nodiscard]] std::string Slurp(const std::string& relative) const {
        return game.Has(relative) ? game.ReadText(relative) : std::string();
    }
};

TEST_F(ReplaysRun, AnAutopilotGameIsKeptAndWatchedByKeysAt4xToTheSameEpisodesAndScore) {
    ASSERT_EQ(Run("--headless --fixed-step --autopilot --ticks 9000 --stats a.jsonl"), 0) << game.ReadText("out.txt");
    const std::vector<std::string> played = LastLostGame(Lines(here.ReadText("a.jsonl")));
    ASSERT_GE(played.size(), 3u) << "the game reaches episode 3: " << here.ReadText("a.jsonl");
    ASSERT_FALSE(Replays().empty()) << ReadAllLogs();
    const std::string recordedLog = ReadAllLogs();
    EXPECT_NE(recordedLog.find("[Replays]: Kept "), std::string::npos);
    const std::string scores = Slurp(std::string(kUserFolder) + "/HighScores/HighScores.lbm");
    const std::string profiles = Slurp(std::string(kUserFolder) + "/Profiles/Profiles.lbm");

    // Keys alone: the replays menu, the speed button twice (2x, 4x), back to Watch, watch it.
    KeyRecording keys;
    ToReplays(keys).Tap(kScanRight, "", 5).Tap(kScanEnter, "", 5).Tap(kScanEnter, "", 5);
    keys.Tap(kScanLeft, "", 5).Tap(kScanEnter, "", 5);
    const int watchFrom = keys.Frames();
    // During the watch each frame step runs four steps of the replay and takes four of these.
    const int steps = std::stoi(HeadField(Replays().back(), "steps"));
    keys.Wait(steps + 400);
    keys.Save(here.HostFile("watch.vlin"));
    // Frame steps enough for the menus and a quarter of the replay's steps, not for more.
    ASSERT_EQ(Run("--headless --fixed-step --replay watch.vlin --stats b.jsonl --ticks " +
                  std::to_string(watchFrom + steps / 4 + 100)),
              0)
        << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    const std::vector<std::string> watched = Lines(here.ReadText("b.jsonl"));
    EXPECT_EQ(watched, played);

    const std::string score = Field(played.back(), "score");
    const std::string world = Field(played.back(), "world");
    const std::string episode = Field(played.back(), "episode");
    ExpectInOrder(log, {"[Replays]: Watching ", "at 4x.",
                        "[Replays]: The replay ends (game over): world " + world + ", episode " + episode + ", score " +
                            score + " (recorded: world " + world + ", episode " + episode + ", score " + score + ").",
                        "Load scene: StartUp.xml."});
    EXPECT_EQ(log.find("[NewGame]"), std::string::npos) << "no game of the player's was started";
    // Someone's game played again is no game of the player's: the saves are as they were.
    EXPECT_EQ(Slurp(std::string(kUserFolder) + "/HighScores/HighScores.lbm"), scores);
    EXPECT_EQ(Slurp(std::string(kUserFolder) + "/Profiles/Profiles.lbm"), profiles);
}

// A replay whose content checksum was edited is refused, from the menu and from the command
// line, with its message; nothing of it is played.
TEST_F(ReplaysRun, AReplayOfOtherGameDataIsRefusedWithItsMessage) {
    // A short game: lost in its first episode.
    WriteEpisodeThatTakesEveryShip("Levels/e1l1.xml");
    ASSERT_EQ(Run("--headless --fixed-step --autopilot --ticks 1500"), 0) << game.ReadText("out.txt");
    const std::vector<stdfs::path> files = Replays();
    ASSERT_FALSE(files.empty()) << ReadAllLogs();
    for (const stdfs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = bytes.find("\ncontent=");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + 9, 16, "0123456789abcdef");
        std::ofstream(file, std::ios::binary) << bytes;
    }

    KeyRecording keys;
    ToReplays(keys).Tap(kScanEnter, "", 60);
    keys.Save(here.HostFile("watch.vlin"));
    ASSERT_EQ(Run("--headless --fixed-step --replay watch.vlin --ticks " + std::to_string(keys.Frames())), 0)
        << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    EXPECT_NE(log.find("[Replays]: Refused "), std::string::npos) << log;
    EXPECT_EQ(log.find("[Replays]: Watching "), std::string::npos);
    EXPECT_EQ(log.find("Load scene: Game.xml."), std::string::npos);

    stdfs::copy_file(files.front(), here.HostFile("edited.vlr"));
    EXPECT_EQ(Run("--headless --fixed-step --replay edited.vlr --ticks 100"), 2);
    EXPECT_NE(game.ReadText("out.txt").find("This replay was recorded with other game data."), std::string::npos)
        << game.ReadText("out.txt");
}

} // namespace
