#pragma once

// The object behind every instance of a script class derived from CAIFSMState: each operation
// calls the script method of the same name on the script object. A class that does not define a
// method gets CAIFSMState's default. Every call goes through the fatal failure path; a condition
// that does not return a boolean is a cast failure.

#include <luabind/wrapper_base.hpp>

#include "script/AIFSMState.h"

class CAIFSMState_Wrapper : public CAIFSMState, public luabind::wrap_base {
public:
    CAIFSMState_Wrapper() = default;

    bool EnterCondition() override { return CallCondition("EnterCondition"); }
    void OnEnter() override { CallAction("OnEnter"); }
    void Tick() override { CallAction("Tick"); }
    bool ExitCondition() override { return CallCondition("ExitCondition"); }
    void OnExit() override { CallAction("OnExit"); }

    // The defaults the bindings offer to script classes.
    static bool DefaultEnterCondition(CAIFSMState* state) { return state->CAIFSMState::EnterCondition(); }
    static void DefaultOnEnter(CAIFSMState* state) { state->CAIFSMState::OnEnter(); }
    static void DefaultTick(CAIFSMState* state) { state->CAIFSMState::Tick(); }
    static bool DefaultExitCondition(CAIFSMState* state) { return state->CAIFSMState::ExitCondition(); }
    static void DefaultOnExit(CAIFSMState* state) { state->CAIFSMState::OnExit(); }

private:
    // False after a failure (which ends the game).
    bool CallCondition(const char* name);
    void CallAction(const char* name);
};
