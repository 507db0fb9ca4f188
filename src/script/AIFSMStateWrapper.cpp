#include "script/AIFSMStateWrapper.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>

bool CAIFSMState_Wrapper::CallCondition(const char* name) {
    bool result = false;
    GuardScriptCall([&] {
        const luabind::object value = call<luabind::object>(name);
        if (luabind::type(value) == LUA_TBOOLEAN) {
            result = luabind::object_cast<bool>(value);
            return;
        }
        // Checked here rather than by the converter, which has dropped the value by the time its
        // failure is caught: the box shows what the script returned.
        lua_State* state = value.interpreter();
        std::string text = "nil";
        if (state) {
            value.push(state);
            text = ScriptValueText(state, -1);
            lua_pop(state, 1);
        }
        ScriptFailure::ReportCastFailed(text, ReadableTypeName(typeid(bool)));
    });
    return result;
}

void CAIFSMState_Wrapper::CallAction(const char* name) {
    // Called for a result that is dropped: luabind's void caller runs the call in a destructor
    // that may not throw, so a failing script would end the process there.
    GuardScriptCall([&] { const luabind::object ignored = call<luabind::object>(name); });
}
