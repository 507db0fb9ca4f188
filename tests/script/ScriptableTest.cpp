// The script host: which libraries a script sees, how script files are found and loaded, and
// what a script failure shows and logs.

#include <lua.hpp>

#include "ScriptFixture.h"
#include "script/Scriptable.h"

namespace {

using ScriptableTest = ScriptTest;

TEST_F(ScriptableTest, OnlyMathStringAndTableAreOpen) {
    // A bare host without a machine: only the libraries it opens itself are present.
    CScriptable host;
    // The base functions that reach files, output or the collector are gone, as are tostring and
    // loadstring, while math, string, table and the class helper remain.
    RunLua(host.GetScriptState(), R"(
        missing = tostring == nil and print == nil and io == nil and os == nil and require == nil
            and collectgarbage == nil and dofile == nil and loadstring == nil
        present = math.sqrt(16) == 4 and string.rep("a", 3) == "aaa" and table.concat({"x", "y"}) == "xy"
            and class ~= nil)");
    EXPECT_EQ(LuaGlobal(host.GetScriptState(), "missing"), "true");
    EXPECT_EQ(LuaGlobal(host.GetScriptState(), "present"), "true");
}

TEST_F(ScriptableTest, ScriptPathsTakeTheExtensionLub) {
    // The last extension is replaced by .lub, or .lub is appended when there is none. A dot in a
    // folder name is not taken as an extension, and a path already ending in .lub is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"scripts\\enemy.lua", "scripts\\enemy.lub"},
        {"scripts\\enemy", "scripts\\enemy.lub"},
        {"scripts.v2\\enemy", "scripts.v2\\enemy.lub"},
        {"scripts\\enemy.old.lua", "scripts\\enemy.old.lub"},
        {"Z:\\game\\Scripts\\a.lub", "Z:\\game\\Scripts\\a.lub"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ScriptFilePath(path), expected) << path;
}

TEST_F(ScriptableTest, LoadsTheLubFileOfALuaName) {
    // Both files exist with different contents, so the value of loaded shows which one ran.
    WriteScript("Enemy", "loaded = 'lub'");
    folder.WriteText("Scripts/Enemy.lua", "loaded = 'lua'");
    CScriptable host;
    EXPECT_EQ(host.LoadScript("scripts\\enemy.lua"), 0);
    EXPECT_EQ(LuaGlobal(host.GetScriptState(), "loaded"), "lub");
    // Loading leaves nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(host.GetScriptState()), 0);
}

// Used as the writer for lua_dump: each piece of the chunk is appended to the string, and
// returning 0 lets the dump go on.
int CollectChunk(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

TEST_F(ScriptableTest, FailedLoadsAreLoggedAndWrittenOutWithTheirMessageAndLeaveTheStackClean) {
    // A precompiled chunk of a harmless script: refused, since Lua does not verify bytecode.
    std::string bytecode;
    {
        // The compiling host is scoped, so its state is closed before the tests below.
        CScriptable compiler;
        ASSERT_EQ(luaL_loadstring(compiler.GetScriptState(), "loaded = true"), LUA_OK);
        lua_dump(compiler.GetScriptState(), &CollectChunk, &bytecode);
    }
    // The dump starts with LUA_SIGNATURE, so the file written is really a binary chunk.
    ASSERT_EQ(bytecode.substr(0, 4), LUA_SIGNATURE);
    folder.WriteBytes("Scripts/Compiled.lub", bytecode.data(), bytecode.size());
    WriteScript("Broken", "function (");
    WriteScript("Throws", "local failed = nil\nfailed.top = 1");
    WriteScript("Spins", "local turns = 0\nwhile true do turns = turns + 1 end");

    // Each message must appear on standard error and also in the log after the failure line. The
    // paths in messages are already in their .lub form.
    const std::pair<const char*, const char*> cases[] = {
        {"scripts\\compiled.lua", "attempt to load a binary chunk"},
        {"scripts\\broken.lua", "scripts\\broken.lub:1:"},
        {"scripts\\throws.lua", "scripts\\throws.lub:2: attempt to index local 'failed'"},
        {"scripts\\absent.lua", "cannot open scripts\\absent.lub"},
        {"scripts\\spins.lua", "scripts\\spins.lub:2: the script ran too long"},
    };
    // A fresh host per case keeps loaded unset, and it must still be nil afterwards, so not even
    // the binary chunk ran.
    for (const auto& [path, message] : cases) {
        CScriptable host;
        testing::internal::CaptureStderr();
        EXPECT_NE(host.LoadScript(path), 0) << path;
        const std::string standardError = testing::internal::GetCapturedStderr();
        EXPECT_NE(standardError.find(message), std::string::npos) << path << ": " << standardError;
        EXPECT_EQ(lua_gettop(host.GetScriptState()), 0) << path;
        EXPECT_EQ(LuaGlobal(host.GetScriptState(), "loaded"), "nil") << path;
        // The log line starts with the mapped .lub path; the message is searched only after that
        // point.
        const std::string expected =
            std::string("Error! Failed to load script \"") + ScriptFilePath(path) + "\": ";
        const std::string log = Log();
        const size_t line = log.find(expected);
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.find(message, line), std::string::npos) << log;
    }
    // Load failures neither show a box nor leave a pending failure, unlike ReportError.
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(ScriptFailure::IsPending());
}

TEST_F(ScriptableTest, AScriptsOwnAlertTakesItsLoadFailureInsteadOfStandardError) {
    const struct {
        const char* source;
        const char* alerted;       // the text _ALERT kept, "nil" when it kept none
        const char* standardError; // part of what reached standard error, "" when nothing did
    } cases[] = {
        {"function _ALERT(text) alerted = text end\nlocal failed = nil\nfailed.top = 1",
         "scripts\\alerts.lub:3: attempt to index local 'failed' (a nil value)", ""},
        {"function _ALERT(text) local broken = nil; broken.top = 1; alerted = text end\nlocal failed = nil\n"
         "failed.top = 1",
         "nil", "scripts\\alerts.lub:3: attempt to index local 'failed'"},
        {"_ALERT = 'not a function'\nlocal failed = nil\nfailed.top = 1", "nil",
         "scripts\\alerts.lub:3: attempt to index local 'failed'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        WriteScript("Alerts", c.source);
        CScriptable host;
        testing::internal::CaptureStderr();
        EXPECT_NE(host.LoadScript("scripts\\alerts.lua"), 0);
        const std::string standardError = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LuaGlobal(host.GetScriptState(), "alerted"), c.alerted);
        // An empty expectation means standard error must be entirely empty, not only free of the
        // message.
        if (*c.standardError == '\0')
            EXPECT_EQ(standardError, "");
        else
            EXPECT_NE(standardError.find(c.standardError), std::string::npos) << standardError;
        EXPECT_EQ(lua_gettop(host.GetScriptState()), 0);
    }
}

// Conversion reads the value directly, so nothing in the script runs to produce the text.
TEST_F(ScriptableTest, ValuesBecomeTextWithoutRunningTheScript) {
    CScriptable host;
    lua_State* state = host.GetScriptState();
    const std::pair<const char*, const char*> cases[] = {
        {"nil", "nil"}, {"true", "true"}, {"false", "false"}, {"42", "42"}, {"2.5", "2.5"}, {"'text'", "text"},
    };
    for (const auto& [code, expected] : cases) {
        RunLua(state, std::string("v = ") + code);
        EXPECT_EQ(LuaGlobal(state, "v"), expected) << code;
    }
    RunLua(state, "v = {}");
    // Tables and functions print as their type plus an address, so only the prefix is compared;
    // rfind at 0 tests the start.
    EXPECT_EQ(LuaGlobal(state, "v").rfind("table: ", 0), 0u);
    RunLua(state, "v = string.len");
    EXPECT_EQ(LuaGlobal(state, "v").rfind("function: ", 0), 0u);
}

TEST_F(ScriptableTest, FailuresShowTheErrorBoxAndLogTheirLines) {
    // The first report shows one box titled ERROR, whose text holds the Lua message between the
    // two fixed lines, and marks a failure pending.
    ScriptFailure::ReportError("scripts\\a.lub:3: attempt to call global 'print' (a nil value)");
    ASSERT_TRUE(ScriptFailure::IsPending());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: Lua script has caused an error:\nscripts\\a.lub:3: attempt to call global 'print' "
                        "(a nil value)\nTerminating program abnormally.");
    // A second report still shows a box. In the log, the cast failure goes on one line as "Value:
    // 1. Type Name: bool.".
    ScriptFailure::ReportCastFailed("1", "bool");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "ERROR: Lua script has caused an error: the lua function's return value could not be "
                        "converted.\nValue: 1\nType Name: bool\nTerminating program abnormally.");
    const std::string log = Log();
    // Each find starts where the previous one matched, so the checks also prove the order: first
    // error, its terminating line, second error, its terminating line.
    const size_t first = log.find("Lua script has caused an error: scripts\\a.lub:3: attempt to call global 'print' "
                                  "(a nil value)\n");
    const size_t second = log.find("Terminating program abnormally.\n", first);
    const size_t third = log.find("Lua script has caused an error: the lua function's return value could not be "
                                  "converted. Value: 1. Type Name: bool.\n", second);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_NE(third, std::string::npos) << log;
    EXPECT_NE(log.find("Terminating program abnormally.\n", third), std::string::npos) << log;
}

TEST_F(ScriptableTest, NoScriptRunsAfterAFailure) {
    int runs = 0;
    // The call runs and returns true while no failure is pending. After ReportError the guard
    // returns false without running the function, so runs stays 1.
    EXPECT_TRUE(GuardScriptCall([&] { ++runs; }));
    ScriptFailure::ReportError("failed");
    EXPECT_FALSE(GuardScriptCall([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

} // namespace
