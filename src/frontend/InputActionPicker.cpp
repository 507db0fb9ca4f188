/*
 * Lets the player rebind one controller action to a key or button of one device kind. The binding
 * is read from the controller when the picker is built and on Reset, and it is written back only
 * by Apply. A click, or Confirm while focused, starts a pick that blocks the device manager's
 * input. InputStep then takes the device's first press and refuses a code that another picker of
 * the same dialog and device kind holds; EndPick gives back the input and the cursor. Tick runs
 * navigation and the pick, then mirrors the state onto the "Text", "Normal", "Focus" and "Active"
 * children.
 */
#include "frontend/InputActionPicker.h"

#include "core/Hash.h"
#include "data/Localisation.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/HitManager.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "input/InputController.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"

CAIInputActionPicker::CAIInputActionPicker(const enXml& node) : CAIFrontendControl(node) {
    std::string deviceName;
    node.GetStringAttribute("sDeviceName", deviceName);
    // Names match without regard to case; any other name leaves deviceKind as it was.
    if (EqualsNoCase(deviceName, "Keyboard"))
        deviceKind = 0;
    else if (EqualsNoCase(deviceName, "Mouse"))
        deviceKind = 1;
    else if (EqualsNoCase(deviceName, "Joystick"))
        deviceKind = 2;
    node.GetStringAttribute("sSemanticsSectionName", actionName);
    if (const CInputController* controller = GetController())
        code = controller->GetCode(actionName);
    displayName = NameOf(code);
    // The destructor unregisters the picker again.
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIInputActionPicker::~CAIInputActionPicker() {
    // A pick that is still running is ended, so device input is unblocked and the cursor is shown
    // again.
    if (bPicking)
        EndPick();
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(this);
}

CInputDevice* CAIInputActionPicker::GetDevice() const {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices ? devices->GetDevice(deviceKind) : nullptr;
}

CInputController* CAIInputActionPicker::GetController() const {
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    return controllers ? controllers->GetController(deviceKind) : nullptr;
}

std::string CAIInputActionPicker::NameOf(int value) const {
    // An unbound action has no name to show.
    const CInputDevice* device = GetDevice();
    return device && value >= 0 ? device->GetDisplayName(value) : std::string();
}

bool CAIInputActionPicker::IsHeldByAnother(int value) const {
    const CFrontendManager& frontend = CFrontendManager::GetInstance();
    // Walks every control of this picker's dialog; only a picker of the same device kind counts,
    // and this one is skipped.
    for (std::string id = frontend.GetFirstControlOfOwner(sOwnerID); !id.empty();
         id = frontend.GetNextControlOfOwner(sOwnerID, id)) {
        const auto* other = dynamic_cast<const CAIInputActionPicker*>(frontend.FindControl(id));
        if (other && other != this && other->deviceKind == deviceKind && other->code == value)
            return true;
    }
    return false;
}

std::string CAIInputActionPicker::PickText() const {
    CLocalisation& texts = CLocalisation::GetInstance();
    // refused below 0 means no key has been refused yet: the keyboard asks for a key, and other
    // devices ask for a button.
    if (refused < 0)
        return texts.Translate(std::string(deviceKind == 0 ? "Press a key" : "Press a button"));
    // The key's name goes where the text has its one "%s"; a text without one is shown as it is.
    std::string text = texts.Translate(std::string("%s is in use"));
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, NameOf(refused));
    return text;
}

bool CAIInputActionPicker::IsFocusable() const {
    // Focus is offered only while the picker is visible and both its device and its controller are
    // present.
    return entity && entity->effectiveVisible && GetDevice() && GetController();
}

void CAIInputActionPicker::Reset() {
    // Discards an unapplied choice and reads the binding from the controller again.
    if (bPicking)
        EndPick();
    if (const CInputController* controller = GetController())
        code = controller->GetCode(actionName);
    displayName = NameOf(code);
}

void CAIInputActionPicker::Apply() {
    if (CInputController* controller = GetController())
        controller->SetCode(actionName, code);
}

void CAIInputActionPicker::EndPick() {
    // The shown name follows code, so a cancelled pick shows the old binding again.
    displayName = NameOf(code);
    bPicking = false;
    refused = -1;
    if (CInputDeviceManager* devices = CInputDeviceManager::PeekInstance())
        devices->SetInputBlocked(false);
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->ShowMouseCursor();
}

void CAIInputActionPicker::InputStep() {
    const CInputDevice* device = GetDevice();
    // Hover is judged on the "Normal" child, so without that child no pick can start or run.
    const CEntity* normal = entity->FindChild("Normal");
    if (!device || !normal)
        return;
    if (!bPicking) {
        // Without its controller a choice could never be applied: such a picker stays idle.
        if (!GetController())
            return;
        const enHitManager* hits = enHitManager::PeekInstance();
        const bool hovered = hits && hits->GetTopMouseEntity() == normal;
        // Keys and the gamepad start a pick too when this picker holds the focus.
        if (OwnerIsCurrent() &&
            ((hovered && MenuInput::PointerButtonPressed()) || (HasFocus() && MenuInput::ConfirmPressed()))) {
            bPicking = true;
            // Input stays blocked until EndPick.
            CInputDeviceManager::GetInstance().SetInputBlocked(true);
        }
        return;
    }
    // The cursor is hidden on every tick of a pick.
    CFrontendManager::GetInstance().HideMouseCursor();
    // Escape cancels; the device manager blocks it, so the key is read as the first press.
    const CInputDeviceKeyboard* keyboard = CInputDeviceManager::GetInstance().GetKeyboard();
    if (keyboard && keyboard->GetFirstPressed() == kScanEscape) {
        EndPick();
        return;
    }
    const int pressed = device->GetFirstPressed();
    // -1 means nothing was pressed this tick.
    if (pressed == -1)
        return;
    // One key for two actions would leave one of them to chance: the key is refused, said so,
    // and the pick goes on until another key or Escape.
    if (IsHeldByAnother(pressed)) {
        refused = pressed;
        return;
    }
    // The accepted code reaches the controller only on Apply.
    code = pressed;
    EndPick();
}

void CAIInputActionPicker::Tick() {
    if (!entity)
        return;
    if (!entity->effectiveVisible) {
        // A hidden picker gives input back.
        if (bPicking)
            EndPick();
        return;
    }
    // Navigation runs only while the picker is focused, idle and in the current dialog.
    if (HasFocus() && !bPicking && OwnerIsCurrent())
        HandleNavigation();
    InputStep();
    if (CEntity* text = entity->FindChild("Text")) {
        if (bPicking) {
            const std::string prompt = PickText();
            // Texts are set only when they differ.
            if (text->GetText() != prompt)
                text->SetText(prompt);
        } else {
            // A code of 0 or below shows an empty text.
            const std::string& shown = code <= 0 ? std::string() : displayName;
            if (text->GetText() != shown)
                text->SetText(shown);
        }
    }
    // Normal is visible exactly when no pick is running; the test fires only when that is not yet
    // so.
    if (CEntity* normal = entity->FindChild("Normal"); normal && normal->bVisible == bPicking) {
        normal->bVisible = !bPicking;
        normal->UpdateVisibility();
    }
    // Focus shows only while the picker is focused and idle, and Active only during a pick.
    const bool focusShown = HasFocus() && !bPicking;
    if (CEntity* focus = entity->FindChild("Focus"); focus && focus->bVisible != focusShown) {
        focus->bVisible = focusShown;
        focus->UpdateVisibility();
    }
    if (CEntity* active = entity->FindChild("Active"); active && active->bVisible != bPicking) {
        active->bVisible = bPicking;
        active->UpdateVisibility();
    }
}
