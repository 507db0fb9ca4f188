#include "script/Scriptable.h"

#include <cstdint>
#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <vector>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

namespace {

bool g_failurePending = false;

// The count hook runs every kHookInterval instructions; a call owns its whole nest of calls into
// any script state, and its steps start again only when the outermost one begins.
constexpr int kHookInterval = 1000;
constexpr int kBudgetSteps = kScriptCallBudget / kHookInterval;
int g_callDepth = 0;
int g_stepsThisCall = 0;

// Marks a call into a script for the instruction budget.
class tBudgetedCall {
public:
    tBudgetedCall() noexcept {
        if (g_callDepth++ == 0)
            g_stepsThisCall = 0;
    }
    ~tBudgetedCall() { --g_callDepth; }
    tBudgetedCall(const tBudgetedCall&) = delete;
    tBudgetedCall& operator=(const tBudgetedCall&) = delete;
};

// An endless loop would hang the game for good: past the budget the running call fails with an
// error that names the script and line, as any other script error does. Code the game runs
// outside a call (none but tests) has no budget.
void CountHook(lua_State* state, lua_Debug* record) {
    if (g_callDepth == 0 || ++g_stepsThisCall <= kBudgetSteps)
        return;
    lua_getinfo(state, "Sl", record);
    lua_pushfstring(state, "%s:%d: the script ran too long (more than %d instructions in one call)",
                    record->short_src, record->currentline, kScriptCallBudget);
    lua_error(state);
}

void OpenLibrary(lua_State* state, const char* name, lua_CFunction open) {
    luaL_requiref(state, name, open, 1);
    lua_pop(state, 1);
}

// Reports a failed load or run with the script's message and leaves the stack as it was: to the
// script's own `_ALERT` function when it defines one, else on standard error, and always in the log.
void ReportLoadFailure(lua_State* state, const std::string& path) {
    const std::string message = ScriptValueText(state, -1);
    lua_pop(state, 1);
    CDebugLog::GetInstance().WriteLevel(1, "Error! Failed to load script \"%s\": %s", path.c_str(),
                                        message.c_str());
    lua_getglobal(state, "_ALERT");
    if (lua_isfunction(state, -1)) {
        lua_pushlstring(state, message.data(), message.size());
        const tBudgetedCall call;
        if (lua_pcall(state, 1, 0, 0) == LUA_OK)
            return;
        // A broken _ALERT must not swallow the message it was given.
    }
    lua_pop(state, 1);
    std::fprintf(stderr, "%s\n", message.c_str());
}

void Terminate(const std::string& boxText, const std::string& logLine) {
    g_failurePending = true;
    MessageBox::Show(MessageBox::Kind::Error, "ERROR", boxText);
    CDebugLog& log = CDebugLog::GetInstance();
    log.WriteLevel(1, "%s", logLine.c_str());
    log.WriteLevel(1, "Terminating program abnormally.");
}

} // namespace

CScriptable::CScriptable() : m_state(luaL_newstate()) {
    OpenLibrary(m_state, "math", luaopen_math);
    OpenLibrary(m_state, "string", luaopen_string);
    OpenLibrary(m_state, "table", luaopen_table);
    luabind::open(m_state);
    lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookInterval);
}

CScriptable::~CScriptable() {
    lua_close(m_state);
}

int CScriptable::LoadScript(std::string_view path) {
    const std::string file = ScriptFilePath(path);
    std::vector<uint8_t> text;
    int status = LUA_ERRFILE;
    if (!FileSystem::ReadFile(file, text)) {
        lua_pushfstring(m_state, "cannot open %s", file.c_str());
    } else {
        // Lua does not verify bytecode, so only source text is accepted ("t").
        const std::string chunkName = "@" + file;
        status = luaL_loadbufferx(m_state, reinterpret_cast<const char*>(text.data()), text.size(),
                                  chunkName.c_str(), "t");
        if (status == LUA_OK) {
            const tBudgetedCall call;
            status = lua_pcall(m_state, 0, 0, 0);
        }
    }
    if (status != LUA_OK)
        ReportLoadFailure(m_state, file);
    OnScriptLoaded();
    return status;
}

std::string ScriptFilePath(std::string_view path) {
    const size_t folderEnd = path.find_last_of("\\/");
    const size_t nameStart = folderEnd == std::string_view::npos ? 0 : folderEnd + 1;
    const size_t dot = path.rfind('.');
    std::string result(path.substr(0, dot != std::string_view::npos && dot >= nameStart ? dot : path.size()));
    result += ".lub";
    return result;
}

std::string ScriptValueText(lua_State* state, int index) {
    switch (lua_type(state, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) ? "true" : "false";
    case LUA_TNUMBER: {
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", static_cast<double>(lua_tonumber(state, index)));
        return text;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return std::string(text, length);
    }
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "%s: %p", lua_typename(state, lua_type(state, index)),
                      lua_topointer(state, index));
        return text;
    }
    }
}

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

bool RunGuarded(void (*invoke)(void*), void* context) {
    if (g_failurePending)
        return false;
    const tBudgetedCall call;
    try {
        invoke(context);
        return true;
    } catch (const luabind::cast_failed& failure) {
        // The converter has popped the value by now; only its expected type is known here.
        ScriptFailure::ReportCastFailed("(unavailable)", failure.info().name());
    } catch (const luabind::error& failure) {
        lua_State* state = failure.state();
        const std::string message = ScriptValueText(state, -1);
        lua_pop(state, 1);
        ScriptFailure::ReportError(message);
    } catch (const std::exception& failure) {
        // Conversions inside luabind may throw others (a bad cast of an argument).
        ScriptFailure::ReportError(failure.what());
    }
    return false;
}

namespace ScriptFailure {

void ReportError(const std::string& message) {
    Terminate("Lua script has caused an error:\n" + message + "\nTerminating program abnormally.",
              "Lua script has caused an error: " + message);
}

void ReportCastFailed(const std::string& valueText, const std::string& typeName) {
    Terminate("Lua script has caused an error: the lua function's return value could not be converted.\nValue: " +
                  valueText + "\nType Name: " + typeName + "\nTerminating program abnormally.",
              "Lua script has caused an error: the lua function's return value could not be converted. Value: " +
                  valueText + ". Type Name: " + typeName + ".");
}

bool IsPending() noexcept {
    return g_failurePending;
}

void Reset() noexcept {
    g_failurePending = false;
}

} // namespace ScriptFailure
