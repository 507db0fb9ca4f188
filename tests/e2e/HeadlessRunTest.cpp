// The built game, run headless on its real game folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

// Reads a text file into lines without their newlines; a missing or unreadable file gives an empty
// vector, because the stream fails and the loop never runs.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The size check comes first so that s.size() - tail.size() cannot wrap below zero; for "abc" and
// "bc" it compares the two characters from index 1.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using HeadlessRun = GameRunTest;

// Log lines may carry a clock before their text, so only their endings are compared with the start
// and finish banners.
TEST_F(HeadlessRun, NinetyFixedTicksStartAndFinishTheLog) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 90"), 0) << game.ReadText("out.txt");
    const std::vector<std::string> lines = ReadLines(game.Host() + "/DebugLogs/Debug0000.log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines.front(), "=========== Program Started ============")) << lines.front();
    EXPECT_TRUE(EndsWith(lines.back(), "=========== Program Finished ===========")) << lines.back();
    EXPECT_FALSE(game.Has("config/VoidLancer/Registry.ini"))
        << "a run without a window keeps no window settings";
}

// A word the game does not know is not a usage error: the run still exits with 0 and only logs a
// warning naming the word.
TEST_F(HeadlessRun, GameSwitchesAreReadAndStrayWordsLogged) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3 bogus"), 0) << game.ReadText("out.txt");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_NE(log.find("Warning. Wrong command line switch found: \"bogus\". Skipping."), std::string::npos)
        << log;
}

// A bad option value exits with 2, while --help and --version exit with 0; rfind with position 0
// checks that the output starts with the game's name.
TEST_F(HeadlessRun, BadOptionsAndHelp) {
    EXPECT_EQ(Run("--ticks zero"), 2);
    EXPECT_NE(game.ReadText("out.txt").find("--ticks needs a positive number"), std::string::npos);
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(game.ReadText("out.txt").find("--fixed-step"), std::string::npos);
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(game.ReadText("out.txt").rfind("Void Lancer ", 0), 0u);
}

// A plain file is written so that --screenshot has a path that exists but is not a folder.
TEST_F(HeadlessRun, BadPathsForOurSwitchesAreUsageErrors) {
    here.WriteText("notes.txt", "not a folder");
    const std::pair<const char*, const char*> cases[] = {
        {"--record nowhere/run.vlin", "--record: the folder nowhere does not exist"},
        {"--screenshot nowhere/shots", "--screenshot: the folder nowhere does not exist"},
        {"--screenshot notes.txt", "--screenshot: notes.txt is not a folder"},
        {"--replay missing.vlin", "--replay: there is no file missing.vlin"},
    };
    // Each bad path must exit with 2 and print its own message, so every case is checked on its
    // own output.
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(Run(std::string("--headless --fixed-step --ticks 1 ") + arguments), 2) << arguments;
        EXPECT_NE(game.ReadText("out.txt").find(message), std::string::npos) << game.ReadText("out.txt");
    }
    // A screenshot folder that does not exist yet is made, where the user stood rather than in
    // the game's folder.
    EXPECT_EQ(Run("--headless --fixed-step --ticks 1 --screenshot shots --every 1"), 0)
        << game.ReadText("out.txt");
    // With --ticks 1 and --every 1, the single picture is named after tick 1, padded to six
    // digits.
    EXPECT_TRUE(here.Has("shots/Shot000001.png"));
    EXPECT_FALSE(game.Has("shots"));
}

// The exit status is ignored here because only the two messages on standard error are checked.
TEST_F(HeadlessRun, AMissingGroupFileAndUnsavedOptionsAreToldOnStandardError) {
    // The options cannot be written: a folder stands where their file should be.
    std::filesystem::create_directories(game.HostFile("data/Quillon Games/VoidLancer/1.0/Options.lbm"));
    std::filesystem::remove(game.HostFile("VoidLancer.grp"));
    (void)Run("--headless --fixed-step --ticks 1");
    const std::string out = game.ReadText("out.txt");
    EXPECT_NE(out.find("VoidLancer: the group file " + game.HostFile("VoidLancer.grp") +
                       " is missing, empty or damaged"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("VoidLancer: Failed to save options to " +
                       game.HostFile("data/Quillon Games/VoidLancer/1.0/Options.lbm") + ": Is a directory"),
              std::string::npos)
        << out;

    // An empty group file is reported with the same message as a missing one.
    game.WriteText("VoidLancer.grp", "");
    (void)Run("--headless --fixed-step --ticks 1");
    EXPECT_NE(game.ReadText("out.txt").find("is missing, empty or damaged"), std::string::npos);
}

// Without a display, a windowed run exits with 1 and points to --headless, yet the log still ends
// with its finish banner.
TEST_F(HeadlessRun, WithoutADisplayAWindowedRunFailsAndSaysWhy) {
    EXPECT_EQ(Run("--ticks 5"), 1);
    const std::string out = game.ReadText("out.txt");
    EXPECT_NE(out.find("Could not initialize Direct3D."), std::string::npos) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    const std::vector<std::string> lines = ReadLines(game.Host() + "/DebugLogs/Debug0000.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(EndsWith(lines.back(), "=========== Program Finished ===========")) << lines.back();
    EXPECT_FALSE(game.Has("config/VoidLancer/Registry.ini")) << "no window, no window size to keep";
}

} // namespace
