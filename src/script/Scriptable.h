#pragma once

// The script host: one Lua state with the libraries scripts may use (math, string, table and the
// binding library; no base, io or os library), a loader for script files, and the fatal failure
// path every call into a script goes through.

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

struct lua_State;

class CScriptable {
public:
    // Opens the state and its libraries.
    CScriptable();
    // Closes the state, finalising every script object it still owns. Not virtual: owners never
    // delete through this base.
    ~CScriptable();
    CScriptable(const CScriptable&) = delete;
    CScriptable& operator=(const CScriptable&) = delete;

    // Runs the script file at `path` with its extension replaced by "lub", read as text only
    // (precompiled chunks are refused). Returns 0 on success, the non-zero status of the failed
    // load or run otherwise. The script's message is logged at level 1 and passed to the script's
    // `_ALERT` function, or written on standard error when it has none; the stack stays clean.
    int LoadScript(std::string_view path);
    // Called after every load; nothing to do in this game.
    virtual void OnScriptLoaded() {}

    [[nodiscard]] lua_State* GetScriptState() const noexcept { return m_state; }

private:
    lua_State* m_state;
};

// `path` with its extension (the part after the last '.' of the last component) replaced by
// "lub"; a path without one gets ".lub" appended.
[[nodiscard]] std::string ScriptFilePath(std::string_view path);

// Instructions one call into a script may run (with the calls it makes into scripts) before it
// fails as having run too long. The game's own scripts spend a few hundred at most, so only a
// runaway script meets it, and it still ends within a fraction of a second.
inline constexpr int kScriptCallBudget = 10000000;

// Fatal script failures. The handlers show the error box and write the log lines at once, then
// mark the failure as pending; no script runs after that, and the frame loop ends the process
// with exit code 1 through the normal close (options and profiles saved). The Lua state that
// failed is never closed while it is running.
namespace ScriptFailure {

// A script call failed with `message` (the error value as text).
void ReportError(const std::string& message);
// A script returned `valueText` where the game expected the type named `typeName`.
void ReportCastFailed(const std::string& valueText, const std::string& typeName);
[[nodiscard]] bool IsPending() noexcept;
// Tests start clean.
void Reset() noexcept;

} // namespace ScriptFailure

// The value at `index` as text without calling into the script (no metamethods): nil, booleans,
// numbers and strings as themselves, anything else as its type name and address.
[[nodiscard]] std::string ScriptValueText(lua_State* state, int index);
// A readable name for a C++ type ("bool", "CAIFSMState").
[[nodiscard]] std::string ReadableTypeName(const std::type_info& type);

// Runs `call` (a call into a script through the bindings) unless a fatal failure is pending;
// a luabind error or cast failure goes to ScriptFailure and the result is false.
template <class Call> bool GuardScriptCall(Call&& call);

// Defined apart so that only the files that call into scripts include luabind.
bool RunGuarded(void (*invoke)(void*), void* context);

template <class Call> bool GuardScriptCall(Call&& call) {
    return RunGuarded([](void* context) { (*static_cast<std::remove_reference_t<Call>*>(context))(); },
                      static_cast<void*>(&call));
}
