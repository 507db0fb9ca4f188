/*
 * Runs the state tree that the script's CreateFSM builds under m_root. Each Tick binds the tree to
 * the entity when the root has no controller yet and records the edit count. It then finds the
 * next active state, switches to it when it differs from the current one, and ticks the active
 * state. Any script call may change the tree or fail. Every condition call is therefore followed
 * by Interrupted, and a step that sees either gives up without switching.
 */
#include "script/AIFSM.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "log/DebugLog.h"
#include "platform/MessageBox.h"
#include "script/ScriptBindings.h"

CAIFSM::CAIFSM(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sScriptSource", m_scriptSource);
    LoadMachine();
}

CAIFSM::~CAIFSM() = default;

void CAIFSM::LoadMachine() {
    if (m_scriptSource.empty())
        return;
    lua_State* state = m_host.GetScriptState();
    RegisterScriptBindings(state);
    const std::string path = NormalisePath("Scripts\\" + m_scriptSource);
    // A LoadScript result other than zero is a failure; the machine then keeps only its root.
    if (m_host.LoadScript(path) != 0) {
        MessageBox::Show(MessageBox::Kind::Error, "ERROR", "Error! Failed to create FSM instance (" + path + ").");
        CDebugLog::GetInstance().WriteLevel(1, "Error! Failed to create FSM instance (%s)", path.c_str());
        return;
    }
    CAIFSMState* root = &m_root;
    // CreateFSM receives a pointer to the root and builds the states below it; the call goes
    // through the guarded failure path.
    GuardScriptCall([&] { luabind::call_function<void>(state, "CreateFSM", root); });
}

bool CAIFSM::Interrupted() const noexcept {
    return CAIFSMState::GetEditCount() != m_editsAtStart || ScriptFailure::IsPending();
}

// EnterCondition runs first, and ExitCondition runs only when EnterCondition was true and nothing
// was interrupted, so a state that cannot be entered never has its exit checked.
bool CAIFSM::Enterable(CAIFSMState* state) {
    return state->EnterCondition() && !Interrupted() && !state->ExitCondition() && !Interrupted();
}

// Walks the children in order and stops at the first one that cannot be entered; the last of the
// leading enterable run is descended into. With children A and B enterable and C not, the result
// comes from Descend(B). When the first child cannot be entered, `state` itself is returned.
CAIFSMState* CAIFSM::Descend(CAIFSMState* state) {
    CAIFSMState* last = nullptr;
    for (CAIFSMState* child = state->GetChild(); child; child = child->GetNext()) {
        const bool enterable = Enterable(child);
        if (Interrupted())
            return nullptr;
        if (!enterable)
            break;
        last = child;
    }
    return last ? Descend(last) : state;
}

// Follows the active links down from the root. An active state that gives way hands over to the
// nearest earlier sibling that can be entered, else to a fresh descent from its parent. An active
// state that stays is passed over by the furthest later sibling in a run of enterable ones; with
// none, the search moves down into it. The root never gives way.
CAIFSMState* CAIFSM::FindNextActive() {
    CAIFSMState* parent = &m_root;
    for (;;) {
        CAIFSMState* active = parent->GetActiveChild();
        if (!active)
            return Descend(parent);
        const bool givesWay = active->ExitCondition();
        if (Interrupted())
            return nullptr;
        if (givesWay) {
            for (CAIFSMState* earlier = active->GetPrevious(); earlier; earlier = earlier->GetPrevious()) {
                const bool enterable = Enterable(earlier);
                if (Interrupted())
                    return nullptr;
                if (enterable)
                    return Descend(earlier);
            }
            return Descend(parent);
        }
        CAIFSMState* furthest = nullptr;
        for (CAIFSMState* later = active->GetNext(); later; later = later->GetNext()) {
            const bool enterable = Enterable(later);
            if (Interrupted())
                return nullptr;
            if (!enterable)
                break;
            furthest = later;
        }
        if (furthest)
            return Descend(furthest);
        parent = active;
    }
}

void CAIFSM::SwitchTo(CAIFSMState* target) {
    CAIFSMState* previous = m_root.GetActiveState();
    // Links above the previous state are cleared before those above the target are set, so shared
    // ancestors end up pointing at the target's branch.
    for (CAIFSMState* ancestor = previous->GetParent(); ancestor; ancestor = ancestor->GetParent())
        ancestor->SetActiveChild(nullptr);
    for (CAIFSMState* state = target; state->GetParent(); state = state->GetParent())
        state->GetParent()->SetActiveChild(state);
    // OnExit of the previous state runs before OnEnter of the target.
    previous->OnExit();
    // OnExit may have moved the target out of the machine (it may even be gone): then the
    // machine starts again from its root.
    if (Interrupted() && !m_root.ContainsState(target)) {
        m_root.ResetActivePath();
        return;
    }
    m_root.SetActiveState(target);
    target->OnEnter();
}

void CAIFSM::Tick() {
    if (ScriptFailure::IsPending())
        return;
    if (m_root.GetEntityController().IsNull())
        m_root.BindSubtree(entity);
    m_editsAtStart = CAIFSMState::GetEditCount();
    CAIFSMState* next = FindNextActive();
    if (!next)
        return;
    if (next != m_root.GetActiveState())
        SwitchTo(next);
    if (ScriptFailure::IsPending())
        return;
    m_root.GetActiveState()->Tick();
}
