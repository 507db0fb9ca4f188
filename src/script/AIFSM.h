#pragma once

// The scripted state machine behaviour: its entity's own script state runs the script named by
// "sScriptSource" (under "Scripts\"), whose global CreateFSM(root) builds a tree of states below
// the machine's root. Every tick the machine finds the active state, switches to it and ticks it.

#include <string>

#include "entities/AI.h"
#include "script/AIFSMState.h"
#include "script/Scriptable.h"

class CAIFSM : public C_AI {
public:
    // Reads "sScriptSource" and loads the machine. A script that cannot be loaded leaves an empty
    // machine (message box and log line); a failing CreateFSM ends the game.
    explicit CAIFSM(const enXml& node);
    // The root leaves first, then the script state closes and finalises the script's states.
    ~CAIFSM() override;

    // One machine step: bind, find the next active state, switch, tick the active state.
    void Tick() override;

    [[nodiscard]] const CAIFSMState_Root& GetRoot() const noexcept { return m_root; }
    [[nodiscard]] CAIFSMState_Root& GetRoot() noexcept { return m_root; }
    [[nodiscard]] const std::string& GetScriptSource() const noexcept { return m_scriptSource; }
    [[nodiscard]] CScriptable& GetScriptHost() noexcept { return m_host; }

private:
    void LoadMachine();
    // The state the machine moves to; nullptr when a script changed the tree or failed meanwhile.
    [[nodiscard]] CAIFSMState* FindNextActive();
    [[nodiscard]] CAIFSMState* Descend(CAIFSMState* state);
    // EnterCondition true and ExitCondition false; sets m_interrupted when the call changed the
    // tree or failed.
    [[nodiscard]] bool Enterable(CAIFSMState* state);
    void SwitchTo(CAIFSMState* target);
    [[nodiscard]] bool Interrupted() const noexcept;

    std::string m_scriptSource;
    CScriptable m_host;
    CAIFSMState_Root m_root;
    uint64_t m_editsAtStart = 0;
};
