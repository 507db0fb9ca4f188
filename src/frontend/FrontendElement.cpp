/*
 * Builds menu behaviours from XML nodes. Every element reads its "sID", and a control also reads
 * the ID of its owning dialog and six link IDs, one for each focus move. Control navigation reads
 * a move from MenuInput, follows the links through the frontend manager, and consumes the move so
 * the new focus does not react to it in the same tick. Dialogs register with the manager when
 * built, unregister when destroyed, and on activation hand the focus to one of their own controls.
 * The static helpers find a control by ID and act only when it is a CAIStatic or a CAIButton.
 */
#include "frontend/FrontendElement.h"

#include "core/Hash.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/HitManager.h"
#include "frontend/Controls.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "input/InputDevice.h"
#include "sound/MusicManager.h"

namespace {
// Heard when keys or the pad move the focus to another control.
constexpr char kMenuMoveSound[] = "Menu Move";
} // namespace

CAIFrontendElement::CAIFrontendElement(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sID", sID);
}

// Returning false makes the manager's ActivateControl or ActivateDialog leave its stored active ID
// unchanged for any element that keeps this version.
bool CAIFrontendElement::SetActive(bool /*active*/) {
    return false;
}

CAIFrontendControl::CAIFrontendControl(const enXml& node) : CAIFrontendElement(node) {
    // A link that stays empty ends navigation in that direction, because HandleNavigation stops at
    // an empty target.
    node.GetStringAttribute("sOwnerID", sOwnerID);
    node.GetStringAttribute("sNextID", sNextID);
    node.GetStringAttribute("sPreviousID", sPreviousID);
    node.GetStringAttribute("sUpID", sUpID);
    node.GetStringAttribute("sDownID", sDownID);
    node.GetStringAttribute("sLeftID", sLeftID);
    node.GetStringAttribute("sRightID", sRightID);
}

void CAIFrontendControl::HandleNavigation() {
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // When the entity is hidden, the manager's active control is dropped and no move is read this
    // tick.
    if (entity && !entity->effectiveVisible) {
        frontend.DeactivateActiveControl();
        return;
    }
    const eMenuMove move = MenuInput::GetMove();
    if (move == eMenuMove::None)
        return;
    // A control that cannot take the focus now (disabled or hidden) is passed over in the same
    // direction, so one switched-off button does not end the way through a screen.
    const CAIFrontendControl* from = this;
    // The walk takes at most as many steps as there are registered controls, so a ring of disabled
    // controls linking to each other still ends. Example: with Down links A to B to C and B
    // disabled, Down from A fails to activate B, then follows B's own Down link and activates C.
    // An unknown target makes FindControl return null, which ends the loop.
    for (size_t step = 0; from && step < frontend.GetControls().size(); ++step) {
        const std::string& target = from->GetLink(move);
        if (target.empty())
            break;
        if (frontend.ActivateControl(target)) {
            (void)GetMusicManager().PlaySoundByName(kMenuMoveSound);
            break;
        }
        from = frontend.FindControl(target);
    }
    // The control that takes the focus must not see the same press in this tick.
    MenuInput::ConsumeMove(move);
}

const std::string& CAIFrontendControl::GetLink(eMenuMove move) const noexcept {
    switch (move) {
    case eMenuMove::Next:
        return sNextID;
    case eMenuMove::Previous:
        return sPreviousID;
    case eMenuMove::Up:
        return sUpID;
    case eMenuMove::Down:
        return sDownID;
    case eMenuMove::Left:
        return sLeftID;
    case eMenuMove::Right:
        return sRightID;
    case eMenuMove::None:
        break;
    }
    // The empty string is a function-level static, so the returned reference stays valid after the
    // call; None returns it.
    static const std::string kNone;
    return kNone;
}

bool CAIFrontendControl::HasFocus() const {
    const CFrontendManager* frontend = CFrontendManager::PeekInstance();
    // An empty sID never counts as focused, even when the manager's active ID is empty too. The
    // comparison ignores case.
    return frontend && !sID.empty() && EqualsNoCase(frontend->GetActiveControlID(), sID);
}

bool CAIFrontendControl::OwnerIsCurrent() const {
    if (sOwnerID.empty())
        return true;
    const CFrontendManager* frontend = CFrontendManager::PeekInstance();
    // With no manager, a control that has an owner never counts as current.
    return frontend && EqualsNoCase(frontend->GetCurrentDialogID(), sOwnerID);
}

bool CAIFrontendControl::IsHovered() const {
    const enHitManager* hits = enHitManager::PeekInstance();
    const CEntity* top = hits ? hits->GetTopMouseEntity() : nullptr;
    // Only the entity itself or a direct child counts; a grandchild under the mouse does not.
    return top && entity && (top == entity || top->GetParent() == entity);
}

CAIDialog::CAIDialog(const enXml& node) : CAIFrontendElement(node) {
    node.GetStringAttribute("sSwitchToByEscape", sSwitchToByEscape);
    // RegisterDialog refuses a duplicate ID and this result is ignored. The destructor's
    // UnregisterDialog then finds the pointer missing, logs a warning and leaves the original in
    // place.
    CFrontendManager::GetInstance().RegisterDialog(this);
}

CAIDialog::~CAIDialog() {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterDialog(this);
}

void CAIDialog::Tick() {
    HandleEscape();
}

bool CAIDialog::SetActive(bool active) {
    bActive = active;
    if (active)
        FocusFirstControl();
    return true;
}

void CAIDialog::FocusFirstControl() {
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // The focus stays where it is if it is already on one of this dialog's controls and that
    // control is still focusable. Reactivating a dialog therefore keeps the control the player had
    // reached.
    if (const CAIFrontendControl* focused = frontend.FindControl(frontend.GetActiveControlID());
        focused && EqualsNoCase(focused->GetOwnerID(), sID) && focused->IsFocusable())
        return;
    // Controls are tried in the manager's registration order, and the first one that
    // ActivateControl accepts wins. If none accepts, the focus is left unchanged.
    for (std::string id = frontend.GetFirstControlOfOwner(sID); !id.empty();
         id = frontend.GetNextControlOfOwner(sID, id))
        if (frontend.ActivateControl(id))
            return;
}

void CAIDialog::HandleEscape() {
    // SwitchDialog deactivates the current dialog for the whole fade, so Escape does nothing until
    // the new dialog finishes fading in and is activated.
    if (bActive && !sSwitchToByEscape.empty() && MenuInput::EscapePressed())
        CFrontendManager::GetInstance().SwitchDialog(sSwitchToByEscape);
}

void CAIDialog::SetVisible(bool visible) {
    if (!entity)
        return;
    entity->bVisible = visible;
    entity->UpdateVisibility();
}

void CAIDialog::SetAlpha(uint8_t alpha) {
    if (entity)
        entity->SetAlpha(alpha, true);
}

// A control of any other class, or an unknown ID, gives false. FindControl logs a warning for an
// unknown ID, and dynamic_cast of a null pointer yields null.
bool CAIDialog::SetControlText(std::string_view id, const std::string& text) {
    CAIFrontendControl* control = CFrontendManager::GetInstance().FindControl(id);
    if (auto* label = dynamic_cast<CAIStatic*>(control)) {
        label->SetText(text);
        return true;
    }
    if (auto* button = dynamic_cast<CAIButton*>(control)) {
        button->SetText(text);
        return true;
    }
    return false;
}

bool CAIDialog::SetControlTextColor(std::string_view id, uint32_t argb) {
    CAIFrontendControl* control = CFrontendManager::GetInstance().FindControl(id);
    if (auto* label = dynamic_cast<CAIStatic*>(control)) {
        label->SetTextColor(argb);
        return true;
    }
    if (auto* button = dynamic_cast<CAIButton*>(control)) {
        button->SetTextColor(argb);
        return true;
    }
    return false;
}

// Only buttons can be enabled or disabled; any other control, or an unknown ID, gives false.
bool CAIDialog::EnableControl(std::string_view id, bool enabled) {
    auto* button = dynamic_cast<CAIButton*>(CFrontendManager::GetInstance().FindControl(id));
    if (!button)
        return false;
    button->SetEnabled(enabled);
    return true;
}
