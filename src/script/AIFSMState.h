#pragma once

// States of scripted state machines. A machine's script builds a tree of states below the
// machine's root; each state decides by two conditions when it may become active and when it must
// give way, and acts on the machine's entity through its controller. Script classes derived from
// CAIFSMState live as CAIFSMState_Wrapper objects owned by the machine's script state; the tree
// keeps a reference to a state's script object while the state is attached, so a script need not.

#include <cstdint>

#include <luabind/object.hpp>

#include "script/EntityController.h"
#include "script/Scriptable.h"

class CEntity;

class CAIFSMState : public CScriptable {
public:
    // An unbound state with no links.
    CAIFSMState() = default;
    // Leaves the tree (parent and children unlinked); script-owned children are never deleted here.
    virtual ~CAIFSMState();
    CAIFSMState(const CAIFSMState&) = delete;
    CAIFSMState& operator=(const CAIFSMState&) = delete;

    // The defaults make a state that is never entered.
    virtual bool EnterCondition() { return false; }
    virtual void OnEnter() {}
    virtual void Tick() {}
    virtual bool ExitCondition() { return true; }
    virtual void OnExit() {}

    [[nodiscard]] CEntityController GetEntityController() const { return m_controller; }

    // Detaches `state` from its old parent, binds its subtree to this state's entity and appends
    // it. Refused (false, logged) when it would make a cycle: the state itself, an ancestor of
    // this state, or a machine's root.
    bool AddChild(CAIFSMState* state);
    // As AddChild, inserted right after `after`; appended when `after` is none or not a child.
    bool InsertChild(CAIFSMState* state, CAIFSMState* after);
    // Unlinks `state` when it is a child of this state; returns it.
    CAIFSMState* RemoveChild(CAIFSMState* state);
    // Detaches this state from its parent and every state below it from the tree.
    void Clear();

    // Not noexcept: the bindings cannot take noexcept member functions.
    [[nodiscard]] CAIFSMState* GetChild() const { return m_firstChild; }
    [[nodiscard]] CAIFSMState* GetLastChild() const { return m_lastChild; }
    [[nodiscard]] CAIFSMState* GetNext() const { return m_nextSibling; }
    [[nodiscard]] CAIFSMState* GetPrevious() const noexcept { return m_previousSibling; }
    [[nodiscard]] CAIFSMState* GetParent() const { return m_parent; }
    [[nodiscard]] CAIFSMState* GetActiveChild() const noexcept { return m_activeChild; }
    void SetActiveChild(CAIFSMState* child) noexcept { m_activeChild = child; }
    [[nodiscard]] int GetNumOfChildren() const;
    [[nodiscard]] int GetNumOfNodes() const;

    // Points the controllers of this state and its subtree at `entity`.
    void BindSubtree(CEntity* entity);
    // Whether `state` is this state or below it (compares addresses only).
    [[nodiscard]] bool ContainsState(const CAIFSMState* state) const noexcept;

    // The script object the tree keeps alive while the state is attached.
    void Anchor(const luabind::object& self) { m_anchor = self; }

    // Grows with every link change of any tree: a machine step that sees it change while a
    // script runs stops using the states it found before.
    [[nodiscard]] static uint64_t GetEditCount() noexcept { return s_editCount; }

protected:
    // For the root: a state that is never anyone's child.
    explicit CAIFSMState(bool isRoot) : m_isRoot(isRoot) {}

private:
    [[nodiscard]] bool RefuseAsChild(const CAIFSMState* state) const;
    // Unlinks this state from its parent, resetting the machine when it was on the active path.
    void Detach();
    void Link(CAIFSMState* state, CAIFSMState* after);

    CAIFSMState* m_firstChild = nullptr;
    CAIFSMState* m_lastChild = nullptr;
    CAIFSMState* m_nextSibling = nullptr;
    CAIFSMState* m_previousSibling = nullptr;
    CAIFSMState* m_parent = nullptr;
    CAIFSMState* m_activeChild = nullptr;
    CEntityController m_controller;
    luabind::object m_anchor;
    bool m_isRoot = false;

    static uint64_t s_editCount;
};

// The root of a machine: always enterable, never gives way; it remembers the active state.
class CAIFSMState_Root : public CAIFSMState {
public:
    CAIFSMState_Root() : CAIFSMState(true), m_activeState(this) {}
    ~CAIFSMState_Root() override;

    bool EnterCondition() override { return true; }
    bool ExitCondition() override { return false; }

    [[nodiscard]] CAIFSMState* GetActiveState() const noexcept { return m_activeState; }
    void SetActiveState(CAIFSMState* state) noexcept { m_activeState = state; }
    // The root becomes the active state and no active links remain.
    void ResetActivePath() noexcept;

private:
    CAIFSMState* m_activeState;
};
