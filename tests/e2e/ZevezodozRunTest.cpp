// A new game flown headless from recorded input: the ship glides in, fires its laser and a
// rocket, is rammed by enemies until it dies, comes back with one life fewer each time and, with
// no life left, the game over scene is loaded. A recording of that flight, made by the game
// itself, replays to the same log.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One frame step of input: the keys held (scan codes) and the pointer over a 640 x 480 window.
struct tFrame {
    std::vector<uint8_t> keys;
    int32_t x = 320, y = 400;
};

std::string MakeRecording(const std::vector<tFrame>& frames) {
    std::string out = "VLINPUT1";
    for (const tFrame& frame : frames) {
        out.push_back(4); // pointer valid
        for (int32_t value : {frame.x, frame.y, 640, 480})
            PutLittleEndian(out, static_cast<uint32_t>(value), 4);
        PutLittleEndian(out, 0, 2); // typed text
        PutLittleEndian(out, static_cast<uint32_t>(frame.keys.size()), 2);
        for (uint8_t key : frame.keys) {
            PutLittleEndian(out, key, 2);
            out.push_back(static_cast<char>(0x80));
        }
        PutLittleEndian(out, 0, 2); // mouse
        PutLittleEndian(out, 0, 2); // joystick
    }
    return out;
}

constexpr uint8_t kScanLeftControl = 29; // Shoot
constexpr uint8_t kScanSpace = 57;       // ShootRocket

class ZevezodozRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
        WriteCatalogueWith(R"(<Entity Name="Test Rammer" FileName="Test\Rammer.xml"/>
            <Entity Name="Test Spawner" FileName="Test\Spawner.xml"/>)");
        // Starts a new game the way the menu does, then brings rammers in, one a second.
        WriteXmlAsLbm(game, "Scenes/TestNewGame.xml",
                      R"(<Scene><AllEntities><Entity FileName="Test\NewGame.xml"/></AllEntities></Scene>)");
        WriteXmlAsLbm(game, "Entities/Test/NewGame.xml", R"X(<Entity Name="New Game" iHitPoints="1">
            <AIList><AILifeTime Name="CAIDetonatorLifeTime" iTimer="1">
                <sDeathMessage Value="ResetScene"/>
                <sDeathMessage Value="LoadScene(Game.xml)"/>
                <sDeathMessage Value="LoadScene(WorldInvariants.xml)"/>
                <sDeathMessage Value="LoadLevel(1,1)"/>
                <sDeathMessage Value="LoadScene(Cursor.xml)"/>
                <sDeathMessage Value="LoadScene(TestRammers.xml)"/>
            </AILifeTime></AIList></Entity>)X");
        WriteXmlAsLbm(game, "Scenes/TestRammers.xml",
                      R"(<Scene><AllEntities><Entity Name="Test Spawner"/></AllEntities></Scene>)");
        WriteXmlAsLbm(game, "Entities/Test/Spawner.xml", R"(<Entity Name="Test Spawner">
            <AIList><AILifeTime Name="CAIExplosivePartLifeTime" iLifeTime="30" sDeathParticles="Test Rammer;Test Spawner"/>
            </AIList></Entity>)");
        // The first episode: one egg so far ahead that the episode lasts the whole run; no
        // scenery.
        WriteXmlAsLbm(game, "Levels/e1l1.xml", R"(<Level><EggList>
            <Egg sEntityName="Test Rammer" p3Position="0,-5000,0" p3Rotation="0,0,0"/></EggList></Level>)");
        for (const char* scenery : {"Levels/e1land_fog.xml", "Levels/e1land_planets.xml"})
            WriteXmlAsLbm(game, scenery, "<Level><EggList/></Level>");
        // A heavy block flying at the ship's spot from far ahead.
        WriteXmlAsLbm(game, "Entities/Test/Rammer.xml", R"(<Entity Name="Rammer" sHitGroup="Enemy"
                sHitsWith="Zevezodoz;Zevezodoz Laser;Zevezodoz Rocket" iHitPoints="100000">
            <Model FileName="Crate.xml"/>
            <AIList><PrefixAIList>
                <AI Name="CAIPosition" p3Position="0,-30,0"/>
                <AI Name="CAIMoveByVector" p3Vector="0,1,0" fSpeed="30"/>
            </PrefixAIList><AILifeTime Name="CAIDefaultLifeTime" fTimeToLive="2"/></AIList></Entity>)");
    }

    // The whole log of the run, every file in order, without the times.
    std::string Log() const {
        std::vector<stdfs::path> files;
        for (const auto& entry : stdfs::directory_iterator(game.HostFile("DebugLogs")))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::string log;
        for (const stdfs::path& file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            log += text.str();
        }
        // The command line (which names the recording) is the one line that may differ.
        log = std::regex_replace(log, std::regex(R"(\(\d\d:\d\d:\d\d\.\d\d\d\))"), "");
        return std::regex_replace(log, std::regex(R"(\d+ : CommandLine: [^\n]*\n)"), "");
    }

    static size_t Count(const std::string& log, const std::string& text) {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // A short flight: lasers held, a rocket, the ship steered left and right under the pointer.
    static std::vector<tFrame> Flight(int frames) {
        std::vector<tFrame> flight(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            tFrame& frame = flight[static_cast<size_t>(i)];
            if (i >= 60 && i % 90 < 60)
                frame.keys.push_back(kScanLeftControl);
            if (i >= 70 && i < 80)
                frame.keys.push_back(kScanSpace);
            frame.x = 320 + ((i / 45) % 2 ? 16 : -16);
        }
        return flight;
    }
};

TEST_F(ZevezodozRun, NewGameFliesFiresDiesRespawnsAndEndsInTheGameOver) {
    std::ofstream(here.HostFile("flight.vlin"), std::ios::binary) << MakeRecording(Flight(900));
    stdfs::copy(game.HostFile("data"), game.HostFile("data.before"), stdfs::copy_options::recursive);
    ASSERT_EQ(Run("--headless --fixed-step --ticks 900 --replay flight.vlin --record again.vlin /scene TestNewGame.xml"),
              0)
        << game.ReadText("out.txt");
    const std::string log = Log();
    EXPECT_NE(log.find("Load level: World 1, Episode 1"), std::string::npos);
    // Shots and a rocket flew and burnt out.
    EXPECT_GT(Count(log, "Entity \"Laser Bolt 1\" was killed."), 10u);
    EXPECT_GE(Count(log, "Entity \"Rocket Strait\" was killed."), 2u);
    // Rammed to death four times: three lives, then the game over.
    EXPECT_EQ(4u, Count(log, "Entity \"Zevezodoz\" was killed."));
    EXPECT_EQ(1u, Count(log, "Load scene: GameOver.xml."));
    EXPECT_EQ(log.find("Failed to create"), std::string::npos);
    // The last ship saved the broker when it went: no life left.
    const stdfs::path vltool = stdfs::path(std::getenv("VL_GAME_DIR")).parent_path() / "bin" / "vltool";
    ASSERT_EQ(std::system(("'" + vltool.string() + "' lbm2xml '" + game.HostFile("Broker.lbm") + "' '" +
                           game.HostFile("Broker.txt") + "' > /dev/null 2>&1")
                              .c_str()),
              0);
    const std::string broker = game.ReadText("Broker.txt");
    EXPECT_NE(broker.find(R"(<iLives Value="0"/>)"), std::string::npos) << broker;

    // The game's own recording of that run replays to the same log.
    // The second run starts from where the first did: without the model metrics caches, the
    // profiles, the high scores and the log the first one left.
    for (const char* left : {"Models", "Broker.lbm", "DebugLogs", "data"})
        stdfs::remove_all(game.HostFile(left));
    stdfs::create_directory(game.HostFile("DebugLogs"));
    stdfs::rename(game.HostFile("data.before"), game.HostFile("data"));
    ASSERT_EQ(Run("--headless --fixed-step --ticks 900 --replay again.vlin /scene TestNewGame.xml"), 0)
        << game.ReadText("out.txt");
    EXPECT_EQ(log, Log());
}

} // namespace
