#include "script/AIFSMState.h"

#include "log/DebugLog.h"

uint64_t CAIFSMState::s_editCount = 0;

namespace {

// Clears the active links from `top` down; a root also becomes its own active state again.
void ClearActivePath(CAIFSMState* top);

} // namespace

CAIFSMState::~CAIFSMState() {
    Detach();
    while (m_firstChild)
        RemoveChild(m_firstChild);
}

CAIFSMState_Root::~CAIFSMState_Root() {
    // The children belong to the script state, which is closed after the root: they only leave.
    while (CAIFSMState* child = GetChild())
        RemoveChild(child);
}

void CAIFSMState_Root::ResetActivePath() noexcept {
    for (CAIFSMState* state = this; state;) {
        CAIFSMState* next = state->GetActiveChild();
        state->SetActiveChild(nullptr);
        state = next;
    }
    m_activeState = this;
}

namespace {

void ClearActivePath(CAIFSMState* top) {
    if (auto* root = dynamic_cast<CAIFSMState_Root*>(top)) {
        root->ResetActivePath();
        return;
    }
    for (CAIFSMState* state = top; state;) {
        CAIFSMState* next = state->GetActiveChild();
        state->SetActiveChild(nullptr);
        state = next;
    }
}

} // namespace

bool CAIFSMState::RefuseAsChild(const CAIFSMState* state) const {
    if (!state)
        return true;
    bool cycle = state->m_isRoot;
    for (const CAIFSMState* ancestor = this; ancestor && !cycle; ancestor = ancestor->m_parent)
        cycle = ancestor == state;
    if (cycle)
        CDebugLog::GetInstance().WriteLevel(
            1, "Error! CAIFSMState: a state cannot become a child of itself, of its own subtree or be a root's child.");
    return cycle;
}

bool CAIFSMState::AddChild(CAIFSMState* state) {
    return InsertChild(state, nullptr);
}

bool CAIFSMState::InsertChild(CAIFSMState* state, CAIFSMState* after) {
    if (RefuseAsChild(state))
        return false;
    state->Detach();
    state->BindSubtree(m_controller.GetEntity());
    Link(state, after && after->m_parent == this ? after : m_lastChild);
    return true;
}

void CAIFSMState::Link(CAIFSMState* state, CAIFSMState* after) {
    ++s_editCount;
    state->m_parent = this;
    state->m_previousSibling = after;
    state->m_nextSibling = after ? after->m_nextSibling : m_firstChild;
    if (state->m_nextSibling)
        state->m_nextSibling->m_previousSibling = state;
    else
        m_lastChild = state;
    if (after)
        after->m_nextSibling = state;
    else
        m_firstChild = state;
}

CAIFSMState* CAIFSMState::RemoveChild(CAIFSMState* state) {
    if (state && state->m_parent == this) {
        state->Detach();
        state->m_anchor = luabind::object();
    }
    return state;
}

void CAIFSMState::Detach() {
    CAIFSMState* parent = m_parent;
    if (!parent)
        return;
    ++s_editCount;
    if (parent->m_activeChild == this) {
        CAIFSMState* top = parent;
        while (top->m_parent)
            top = top->m_parent;
        ClearActivePath(top);
    }
    if (m_previousSibling)
        m_previousSibling->m_nextSibling = m_nextSibling;
    else
        parent->m_firstChild = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_previousSibling = m_previousSibling;
    else
        parent->m_lastChild = m_previousSibling;
    m_parent = nullptr;
    m_nextSibling = nullptr;
    m_previousSibling = nullptr;
}

void CAIFSMState::Clear() {
    Detach();
    // The children are about to leave, and a script state may finalise them: a root that had
    // one of them active becomes its own active state again rather than keep a dangling one.
    ClearActivePath(this);
    while (CAIFSMState* child = m_firstChild) {
        child->Clear();
        // Releasing the reference lets the script state finalise the child when the script
        // holds none; it is never deleted from here.
        child->m_anchor = luabind::object();
    }
}

int CAIFSMState::GetNumOfChildren() const {
    int count = 0;
    for (const CAIFSMState* child = m_firstChild; child; child = child->m_nextSibling)
        ++count;
    return count;
}

int CAIFSMState::GetNumOfNodes() const {
    int count = 1;
    for (const CAIFSMState* child = m_firstChild; child; child = child->m_nextSibling)
        count += child->GetNumOfNodes();
    return count;
}

void CAIFSMState::BindSubtree(CEntity* entity) {
    m_controller = CEntityController(entity);
    for (CAIFSMState* child = m_firstChild; child; child = child->m_nextSibling)
        child->BindSubtree(entity);
}

bool CAIFSMState::ContainsState(const CAIFSMState* state) const noexcept {
    if (state == this)
        return true;
    for (const CAIFSMState* child = m_firstChild; child; child = child->m_nextSibling)
        if (child->ContainsState(state))
            return true;
    return false;
}
