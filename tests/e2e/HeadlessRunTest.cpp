// The built game, run headless on its real game folder.

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

std::string GameDir() {
    const char* dir = std::getenv("VL_GAME_DIR");
    return dir ? dir : "";
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A private game folder: the executable copied (its folder is where it finds content and writes
// its logs), everything else of the real folder linked. Runs in parallel then never share logs.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string source = GameDir();
        ASSERT_FALSE(source.empty()) << "VL_GAME_DIR is not set";
        DIR* dir = opendir(source.c_str());
        ASSERT_NE(dir, nullptr) << source;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "DebugLogs" || name == "VoidLancer")
                continue;
            ASSERT_EQ(symlink((source + "/" + name).c_str(), (game.Host() + "/" + name).c_str()), 0) << name;
        }
        closedir(dir);
        // As after an earlier run: lines written early in the start then reach the file.
        ASSERT_EQ(mkdir((game.Host() + "/DebugLogs").c_str(), 0755), 0);
        const std::string copy = "cp '" + source + "/VoidLancer' '" + game.Host() + "/VoidLancer'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    // Runs the game with `arguments` from its folder, users' settings kept in the temporary one.
    int Run(const std::string& arguments) {
        const std::string command = "cd '" + game.Host() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + game.Host() +
                                    "/config' XDG_DATA_HOME='" + game.Host() + "/data' ./VoidLancer " +
                                    arguments + " > '" + game.Host() + "/out.txt' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempFolder game;
};

TEST_F(HeadlessRun, NinetyFixedTicksStartAndFinishTheLog) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 90"), 0) << game.ReadText("out.txt");
    const std::vector<std::string> lines = ReadLines(game.Host() + "/DebugLogs/Debug0000.log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines.front(), "=========== Program Started ============")) << lines.front();
    EXPECT_TRUE(EndsWith(lines.back(), "=========== Program Finished ===========")) << lines.back();
    EXPECT_FALSE(game.Has("config/VoidLancer/Registry.ini"))
        << "a run without a window keeps no window settings";
}

TEST_F(HeadlessRun, GameSwitchesAreReadAndStrayWordsLogged) {
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3 bogus"), 0) << game.ReadText("out.txt");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_NE(log.find("Warning. Wrong command line switch found: \"bogus\". Skipping."), std::string::npos)
        << log;
}

TEST_F(HeadlessRun, BadOptionsAndHelp) {
    EXPECT_EQ(Run("--ticks zero"), 2);
    EXPECT_NE(game.ReadText("out.txt").find("--ticks needs a positive number"), std::string::npos);
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(game.ReadText("out.txt").find("--fixed-step"), std::string::npos);
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(game.ReadText("out.txt").rfind("Void Lancer ", 0), 0u);
}

TEST_F(HeadlessRun, WithoutADisplayAWindowedRunFailsAndSaysWhy) {
    EXPECT_EQ(Run("--ticks 5"), 1);
    const std::string out = game.ReadText("out.txt");
    EXPECT_NE(out.find("Could not initialize Direct3D."), std::string::npos) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    const std::vector<std::string> lines = ReadLines(game.Host() + "/DebugLogs/Debug0000.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(EndsWith(lines.back(), "=========== Program Finished ===========")) << lines.back();
}

} // namespace
