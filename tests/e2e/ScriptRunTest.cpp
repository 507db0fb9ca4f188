// The built game running scripted enemies: the boss's second phase and its sound, a longer run of
// every scripted enemy, scripts that fail or never return ending the game in order with exit
// code 1, and a script that rebuilds its whole tree every tick.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

// Fixture over GameRunTest that adds two helpers: reading back the whole debug log of a run, and
// writing a one-entity scene around a test script.
class ScriptRun : public GameRunTest {
protected:
    // Every log file of the run in order (a file holds 1000 lines).
    std::string Log() const {
        // Files are read from index 0 upward, and reading stops at the first index whose file is
        // missing. A gap in the numbering therefore ends the log there, and a run with no
        // Debug0000.log gives an empty string.
        std::string log;
        for (int index = 0;; ++index) {
            char name[40];
            // %04d pads the index to four digits, so index 3 reads DebugLogs/Debug0003.log.
            std::snprintf(name, sizeof name, "DebugLogs/Debug%04d.log", index);
            if (!game.Has(name))
                return log;
            log += game.ReadText(name);
        }
    }
    // Scene "<name>.xml" holds one entity whose machine runs `script`, loose beside the group
    // file as "Scripts/<name>.lub" (the game's own scripts are left out).
    void WriteScriptScene(const std::string& name, const std::string& script) {
        std::filesystem::remove(std::filesystem::path(game.Host()) / "Scripts");
        // The entity names its script with the .lua extension while the file written is .lub; the
        // error lines the tests expect name it as scripts\<name>.lub.
        WriteXmlAsLbm(game, "Entities/Test/" + name + ".xml",
                      "<Entity Name=\"" + name + "\"><AIList><PrefixAIList><AI Name=\"CAIFSM\" sScriptSource=\"" +
                          name + ".lua\"/></PrefixAIList><AIPhysics Name=\"CAINoPhysics\"/></AIList></Entity>");
        // The scene points at the entity as Test\<name>.xml, the same path the entity was written
        // to under Entities, with a backslash separator.
        WriteXmlAsLbm(game, "Scenes/" + name + ".xml",
                      "<Scene><AllEntities><Entity FileName=\"Test\\" + name + ".xml\"/></AllEntities></Scene>");
        game.WriteText("Scripts/" + name + ".lub", script);
    }
};

// The same scene runs twice. At 10 ticks the discharge sound must not appear in the log, and at 12
// it must follow the scene load, which places the phase switch between those two tick counts.
TEST_F(ScriptRun, BossEntersItsSecondPhaseAfterTenTicksWithASound) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    // The trailing newline ties the match to the end of a log line, so only a line ending in this
    // path counts.
    const std::string sound = "\\Sound\\enemy_discharge.wav\n";
    ASSERT_EQ(Run("--headless --fixed-step --ticks 10 /scene Scripted.xml"), 0) << game.ReadText("out.txt");
    EXPECT_EQ(Log().find(sound), std::string::npos) << Log();
    ASSERT_EQ(Run("--headless --fixed-step --ticks 12 /scene Scripted.xml"), 0) << game.ReadText("out.txt");
    ExpectInOrder(Log(), {"Load scene: Scripted.xml.", "Created Sound Sample from grouped file: ", sound});
}

// 400 ticks let every scripted enemy in the scene run its script. The run must end with exit code
// 0 and leave no error text in the log.
TEST_F(ScriptRun, EveryScriptedEnemyRunsWithoutErrors) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    ASSERT_EQ(Run("--headless --fixed-step --ticks 400 /scene Scripted.xml"), 0) << game.ReadText("out.txt");
    const std::string log = Log();
    // These are plain substring searches, so each word also matches inside a longer line. "Lua
    // script" is how the script error lines in the other tests begin.
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua script"), std::string::npos) << log;
    // The carrier launched its escorts, the strafer fired and left.
    ExpectInOrder(log, {"\\Sound\\rocket_launch.wav\n"});
    ExpectInOrder(log, {"\\Sound\\enemy_lazer.wav\n"});
    ExpectInOrder(log, {"Entity \"Strafer\" was killed."});
}

TEST_F(ScriptRun, FailingScriptsEndTheGameInOrderWithExitCode1) {
    // One failing script: the body of EnterCondition, the body of Tick, and the log line the run
    // must write.
    struct tCase {
        const char* enter;
        const char* tick;
        const char* line;
    };
    // The error lines say fatal.lub:5 because Tick is the fifth line of the generated script:
    // class, __init, EnterCondition, ExitCondition, then Tick. The third case has an empty Tick
    // and fails in EnterCondition, which returns a number where a bool is wanted.
    const tCase cases[] = {
        {"return true", "local file = io.open('written.txt', 'w') file:write('x')",
         "Lua script has caused an error: scripts\\fatal.lub:5: attempt to index global 'io' (a nil value)"},
        {"return true", "print('written')",
         "Lua script has caused an error: scripts\\fatal.lub:5: attempt to call global 'print' (a nil value)"},
        {"return 1", "",
         "Lua script has caused an error: the lua function's return value could not be converted. Value: 1. "
         "Type Name: bool."},
    };
    // The test's own scripts, entity and scene sit loose beside the group file.
    std::filesystem::remove(std::filesystem::path(game.Host()) / "Scripts");
    WriteXmlAsLbm(game, "Entities/Test/Fatal.xml",
                  R"(<Entity Name="Fatal"><AIList><PrefixAIList><AI Name="CAIFSM" sScriptSource="Fatal.lua"/>)"
                  R"(</PrefixAIList><AIPhysics Name="CAINoPhysics"/></AIList></Entity>)");
    WriteXmlAsLbm(game, "Scenes/Fatal.xml",
                  R"(<Scene><AllEntities><Entity FileName="Test\Fatal.xml"/></AllEntities></Scene>)");
    // This path is relative to the game folder. It is deleted before each run, so the Has check
    // afterwards proves that this run wrote it.
    const std::string options = "data/Quillon Games/VoidLancer/1.0/Options.lbm";
    // The entity and scene are written once; each case only rewrites Fatal.lub before it runs.
    for (const tCase& test : cases) {
        game.WriteText("Scripts/Fatal.lub", std::string("class 'Fatal' (CAIFSMState)\n"
                                                        "function Fatal:__init() CAIFSMState.__init(self) end\n"
                                                        "function Fatal:EnterCondition() ") +
                                                test.enter +
                                                " end\n"
                                                "function Fatal:ExitCondition() return false end\n"
                                                "function Fatal:Tick() " +
                                                test.tick + " end\nfunction CreateFSM(root) root:AddChild(Fatal()) end\n");
        std::filesystem::remove(game.HostFile(options));
        EXPECT_EQ(Run("--headless --fixed-step --ticks 30 /scene Fatal.xml"), 1) << game.ReadText("out.txt");
        // The lone "\n" item must come after the error line, so it matches the end of that line
        // before the termination banner.
        ExpectInOrder(Log(), {"=========== Program Started ============", test.line, "\n", "Terminating program abnormally.\n",
                              "=========== Program Finished ==========="});
        EXPECT_NE(game.ReadText("out.txt").find("ERROR"), std::string::npos) << game.ReadText("out.txt");
        EXPECT_TRUE(game.Has(options)) << "options are saved as in a normal close";
        // With io unset, the first case cannot create the file its Tick tries to write.
        EXPECT_FALSE(game.Has("written.txt"));
    }
}

TEST_F(ScriptRun, AStateThatReplacesTheWholeTreeEveryTickRunsOn) {
    // Each state clears the root from its tick and puts a new one in its place; the next state's
    // condition makes garbage, so the collector finalises the states that left.
    WriteScriptScene("Swap", R"(
class 'Swap' (CAIFSMState)
function Swap:__init() CAIFSMState.__init(self) end
function Swap:EnterCondition()
    local junk = {}
    for i = 1, 200 do junk[i] = {i} end
    return true
end
function Swap:ExitCondition() return false end
function Swap:Tick()
    local root = self:GetParent()
    root:Clear()
    root:AddChild(Swap())
end
function CreateFSM(root) root:AddChild(Swap()) end
)");
    // 300 ticks of clearing and refilling the root must end with exit code 0 and log no script
    // error.
    ASSERT_EQ(Run("--headless --fixed-step --ticks 300 /scene Swap.xml"), 0) << game.ReadText("out.txt");
    EXPECT_EQ(Log().find("Lua script"), std::string::npos) << Log();
}

TEST_F(ScriptRun, AnEndlessLoopEndsTheGameInOrderWithExitCode1) {
    WriteScriptScene("Spin", R"(
class 'Spin' (CAIFSMState)
function Spin:__init() CAIFSMState.__init(self) end
function Spin:EnterCondition() return true end
function Spin:ExitCondition() return false end
function Spin:Tick()
    while true do end
end
function CreateFSM(root) root:AddChild(Spin()) end
)");
    // The clock covers the whole run, startup included: the endless loop must be cut off and the
    // game closed within 5 seconds.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("--headless --fixed-step --ticks 30 /scene Spin.xml"), 1) << game.ReadText("out.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ExpectInOrder(Log(), {"Lua script has caused an error: scripts\\spin.lub:7: the script ran too long",
                          "Terminating program abnormally.\n", "=========== Program Finished ==========="});
    EXPECT_TRUE(game.Has("data/Quillon Games/VoidLancer/1.0/Options.lbm")) << "options are saved as in a normal close";
}

} // namespace
