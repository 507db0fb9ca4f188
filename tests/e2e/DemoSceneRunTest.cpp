// The built game started on the demo scene from the command line: the scene replaces the intro,
// its entities tick, meet and die as their data says, and the log tells it in order.

#include <cstdlib>
#include <dirent.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

class DemoSceneRun : public ::testing::Test {
protected:
    // The executable copied into a private game folder (logs are written beside it), the rest of
    // the built folder linked, and options in the per-user folder asking for the full log.
    void SetUp() override {
        const char* source = std::getenv("VL_GAME_DIR");
        ASSERT_NE(source, nullptr) << "VL_GAME_DIR is not set";
        DIR* dir = opendir(source);
        ASSERT_NE(dir, nullptr) << source;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "DebugLogs" || name == "VoidLancer")
                continue;
            ASSERT_EQ(symlink((std::string(source) + "/" + name).c_str(), (game.Host() + "/" + name).c_str()),
                      0);
        }
        closedir(dir);
        ASSERT_EQ(mkdir((game.Host() + "/DebugLogs").c_str(), 0755), 0);
        ASSERT_EQ(std::system(("cp '" + std::string(source) + "/VoidLancer' '" + game.Host() + "'").c_str()),
                  0);
        WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/Options.xml",
                      R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    }

    int Run(const std::string& arguments) {
        const std::string command = "cd '" + game.Host() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + game.Host() +
                                    "/config' XDG_DATA_HOME='" + game.Host() + "/data' ./VoidLancer " +
                                    arguments + " > '" + game.Host() + "/out.txt' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static void ExpectInOrder(const std::string& log, std::initializer_list<const char*> lines) {
        std::size_t at = 0;
        for (const char* line : lines) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
            at = found;
        }
    }

    TempFolder game;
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
