/*
 * Builds a private game folder for each test and runs the game in it as a child process. SetUp
 * fills `game` from the folder named by VL_GAME_DIR: it links most entries, copies Models and the
 * executable, makes an empty DebugLogs, and writes empty profiles and high scores. The Write*
 * helpers then drop loose .lbm files, converted from XML, into `game`. They go in before Run,
 * because the game reads them when it starts. After Run, ReadAllLogs joins the run's debug logs,
 * and ExpectInOrder checks them.
 */
#include "support/GameRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <vector>

#include "support/XmlFixture.h"

namespace stdfs = std::filesystem;

void GameRunTest::SetUp() {
    const char* source = std::getenv("VL_GAME_DIR");
    // An ASSERT_* failure returns from SetUp, and gtest then skips the test body.
    ASSERT_NE(source, nullptr) << "VL_GAME_DIR is not set";
    std::error_code ec;
    // If the folder cannot be opened, the loop runs zero times with ec set, and the check after
    // the loop reports it.
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(source, ec)) {
        const std::string name = entry.path().filename().string();
        // This run gets a fresh DebugLogs below, and the executable is copied rather than linked.
        if (name == "DebugLogs" || name == "VoidLancer")
            continue;
        // The model metrics cache is written back at exit: each run keeps its own copy, so runs
        // never fill the real folder's cache with entries of their temporary folders.
        if (name == "Models")
            stdfs::copy(entry.path(), stdfs::path(game.Host()) / name, stdfs::copy_options::recursive, ec);
        else
            stdfs::create_symlink(entry.path(), stdfs::path(game.Host()) / name, ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
    ASSERT_FALSE(ec) << source << ": " << ec.message();
    // As after an earlier run: lines written early in the start then reach the file.
    ASSERT_TRUE(stdfs::create_directory(stdfs::path(game.Host()) / "DebugLogs"));
    // ec was last written by the loop's final successful step, so it is clear here unless this
    // copy fails.
    stdfs::copy_file(stdfs::path(source) / "VoidLancer", stdfs::path(game.Host()) / "VoidLancer", ec);
    ASSERT_FALSE(ec) << ec.message();
    // A player who has run the game before: the saved games and high scores exist (empty), so a
    // run's log shows no first-start warnings.
    WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/Profiles/Profiles.xml", "<Profiles/>");
    WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/HighScores/HighScores.xml", "<HighScores/>");
}

int GameRunTest::Run(const std::string& arguments) {
    // Each path is single-quoted, but `arguments` is pasted in unquoted, so callers quote their
    // own shell words. Unsetting both display variables starts the game without a display. The two
    // XDG variables put config and data inside `game`, which matches the "data/Quillon Games/..."
    // paths the writers use.
    const std::string command = "cd '" + here.Host() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + game.Host() +
                                "/config' XDG_DATA_HOME='" + game.Host() + "/data' '" + game.Host() +
                                "/VoidLancer' " + arguments + " > '" + game.Host() + "/out.txt' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status: a normal exit(3) gives 3, and death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void GameRunTest::WriteUserOptions(const std::string& xml) {
    WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/Options.xml", xml);
}

void GameRunTest::WriteNewGameScene(const std::string& prefixAIs, const std::string& alsoLoad) {
    // For alsoLoad "Extra.xml" this is one more death message, LoadScene(Extra.xml), posted after
    // the level and music messages.
    const std::string extra = alsoLoad.empty() ? "" : "<sDeathMessage Value=\"LoadScene(" + alsoLoad + ")\"/>";
    // The entity has 1 hit point, and its lifetime of iTimer 2 posts the death messages in the
    // order they are written. The rows in `prefixAIs` come before that lifetime.
    WriteXmlAsLbm(game, "Entities/Test/Starter.xml",
                  R"(<Entity Name="Starter" iHitPoints="1"><AIList><PrefixAIList>)" + prefixAIs +
                      R"X(</PrefixAIList><AILifeTime Name="CAIDetonatorLifeTime" iTimer="2">
                <sDeathMessage Value="ResetScene"/>
                <sDeathMessage Value="LoadScene(Game.xml)"/>
                <sDeathMessage Value="LoadScene(WorldInvariants.xml)"/>
                <sDeathMessage Value="LoadLevel(1,1)"/>
                <sDeathMessage Value="MusicStart(action_world1.ogg,CrossFade)"/>)X" +
                      extra + "</AILifeTime></AIList></Entity>");
    // The entity path uses a backslash, the engine's separator, unlike the host paths given to
    // WriteXmlAsLbm.
    WriteXmlAsLbm(game, "Scenes/NewGame.xml",
                  R"(<Scene><AllEntities><Entity FileName="Test\Starter.xml"/></AllEntities></Scene>)");
}

std::string GameRunTest::ReadAllLogs() const {
    std::vector<std::string> names;
    std::error_code ec;
    // If DebugLogs is missing, ec is set, no names are collected, and the result is an empty
    // string.
    for (const stdfs::directory_entry& entry :
         stdfs::directory_iterator(stdfs::path(game.Host()) / "DebugLogs", ec))
        names.push_back(entry.path().filename().string());
    // Numbered with four digits, so the names sort in the order the files were written.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += game.ReadText("DebugLogs/" + name);
    return text;
}

void GameRunTest::ExpectInOrder(const std::string& log, std::initializer_list<std::string> lines) {
    // Each search starts after the end of the previous match, so two lines cannot share text. For
    // the log "ab", {"a","b"} passes but {"b","a"} fails. An empty line always matches at `at`.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = log.find(line, at);
        // ASSERT returns at the first missing line and prints the whole log.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}

void GameRunTest::WriteEpisodeThatTakesEveryShip(const std::string& levelFile) {
    // Both entities are added to the catalogue so the level's eggs and the death particles can
    // name them.
    WriteCatalogueWith(R"(<Entity Name="Test Reaper" FileName="Test\Reaper.xml"/>
        <Entity Name="Test Blast" FileName="Test\Blast.xml"/>)");
    // The reaper's death particles name both the blast and the reaper, so each reaper that dies
    // brings a blast and a new reaper.
    WriteXmlAsLbm(game, "Entities/Test/Reaper.xml", R"(<Entity Name="Test Reaper" sHitGroup="Enemy"><AIList>
        <AILifeTime Name="CAIExplosivePartLifeTime" iLifeTime="30" sDeathParticles="Test Blast;Test Reaper"/>
        </AIList></Entity>)");
    // The blast is placed at the origin and lives for fTimeToLive 1.
    WriteXmlAsLbm(game, "Entities/Test/Blast.xml", R"(<Entity Name="Test Blast"><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="0,0,0"/></PrefixAIList>
        <AIPhysics Name="CAINukeExplosionPhysics" sMakeDamageToGroup="Zevezodoz" iGroupDamage="2000000" fRiseSpeed="3"/>
        <AILifeTime Name="CAIDefaultLifeTime" fTimeToLive="1"/></AIList></Entity>)");
    // One egg is placed near the start and the other at y -5000, far ahead.
    WriteXmlAsLbm(game, levelFile, R"(<Level><EggList>
        <Egg sEntityName="Test Reaper" p3Position="30,-40.05,0" p3Rotation="0,0,0"/>
        <Egg sEntityName="Test Reaper" p3Position="30,-5000,0" p3Rotation="0,0,0"/></EggList></Level>)");
}

void GameRunTest::WriteCatalogueWith(const std::string& rows) {
    const char* source = std::getenv("VL_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "VL_SOURCE_DIR is not set";
    // If the file is missing, `text` stays empty and rfind fails the assertion below.
    std::ifstream in(stdfs::path(source) / "content" / "AllEntities.xml");
    std::stringstream catalogue;
    catalogue << in.rdbuf();
    std::string text = catalogue.str();
    // rfind finds the last closing tag, so rows go in as the final children. For example,
    // "<AllEntities><E/></AllEntities>" becomes "<AllEntities><E/>ROWS</AllEntities>".
    const size_t end = text.rfind("</AllEntities>");
    ASSERT_NE(end, std::string::npos) << "the shipped catalogue has no end";
    text.insert(end, rows);
    // The result is written as AllEntities.lbm.
    WriteXmlAsLbm(game, "AllEntities.xml", text);
}
