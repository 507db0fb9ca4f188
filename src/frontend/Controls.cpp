/*
 * Implements buttons, check boxes and static texts as frontend controls. Each registers with the
 * frontend manager on construction and unregisters on destruction, if the manager still exists.
 * Each Tick first shows the child entity named after the current state, then handles focus, keys
 * and the pointer. Focus and pressing are requested from the manager by ID, while SetActive, Press
 * and Unpress set the state directly. Activating a button posts its message list to the broker,
 * and toggling a check box posts a single ButtonPressed carrying its ID.
 */
#include "frontend/Controls.h"

#include "core/Hash.h"
#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "sound/MusicManager.h"

namespace {

constexpr const char* kButtonStateNames[] = {"Normal", "HighLighted", "Pressed", "Disabled"};
constexpr const char* kCheckBoxStateNames[] = {"Checked", "Unchecked", "Disabled"};

// Walks the subtree depth first. A non-null argb sets colours only; otherwise the text is set, so
// one walker serves both setters.
void ForEachTextLabel(CEntity& root, const std::string& text, const uint32_t* argb) {
    if (root.bTextLabel) {
        if (argb)
            root.dwTextColor = *argb;
        else
            root.SetText(text);
    }
    for (CEntity* child = root.GetFirstChild(); child; child = child->GetNextSibling())
        ForEachTextLabel(*child, text, argb);
}

void PostButtonPressed(const std::string& id) {
    tMessage message;
    message.type = eMessageType::ButtonPressed;
    message.arguments = id;
    CMessagesBroker::GetInstance().PostMessage(message);
}

} // namespace

// Visibility is written only when it changes, so UpdateVisibility runs just for the children that
// flip. Every child not named stateName is hidden.
void ShowStateChild(CEntity& owner, const char* stateName) {
    for (CEntity* child = owner.GetFirstChild(); child; child = child->GetNextSibling()) {
        const bool show = EqualsNoCase(child->Name, stateName);
        if (child->bVisible != show) {
            child->bVisible = show;
            child->UpdateVisibility();
        }
    }
}

CAIButton::CAIButton(const enXml& node) : CAIFrontendControl(node) {
    node.GetIntAttribute("iProcessInputDelay", iProcessInputDelay);
    node.GetIntAttribute("iFirstDelay", iFirstDelay);
    node.GetIntAttribute("iDelay", iDelay);
    node.GetIntAttribute("iDoubleSpeedDelay", iDoubleSpeedDelay);
    node.GetStringAttribute("sButtonClickSound", sButtonClickSound);
    node.GetStringAttribute("sMouseCursor", sMouseCursor);
    // The repeat delay starts at iDelay; RepeatStep later halves it.
    repeatDelay = iDelay;
    tMessage pressed;
    pressed.type = eMessageType::ButtonPressed;
    // ButtonPressed with this button's ID always comes first in the list, ahead of the sMessage
    // entries.
    pressed.arguments = sID;
    messages.push_back(pressed);
    CMessagesBroker::ReadMessageList(node, "sMessage", messages);
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIButton::~CAIButton() {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(this);
}

void CAIButton::PlayClick() const {
    if (!sButtonClickSound.empty())
        GetMusicManager().PlaySoundByName(sButtonClickSound);
}

void CAIButton::Activate() {
    CFrontendManager::GetInstance().ActivateControl(sID);
    CMessagesBroker::GetInstance().PostMessages(messages);
    PlayClick();
    // Blocks further key activations and release activations for iProcessInputDelay ticks.
    inputDelayLeft = iProcessInputDelay;
    bRepeating = false;
    ticksSinceRepeat = 0;
}

void CAIButton::RepeatStep() {
    // With both delays zero the button never repeats; bRepeatedThisTick allows at most one step
    // per tick.
    if ((iFirstDelay == 0 && repeatDelay == 0) || bRepeatedThisTick)
        return;
    bRepeatedThisTick = true;
    ++ticksSinceRepeat;
    ++ticksSinceSpeedUp;
    // Take iFirstDelay 10, iDelay 8 and iDoubleSpeedDelay 20. The first repeat posts on the 10th
    // held tick, then every 8 ticks. Every 20 ticks the delay halves, 8 to 4 to 2, and it stays at
    // 2.
    if (!bRepeating) {
        if (ticksSinceRepeat < iFirstDelay)
            return;
        bRepeating = true;
        repeatDelay = iDelay;
        ticksSinceRepeat = 0;
        ticksSinceSpeedUp = 0;
        CMessagesBroker::GetInstance().PostMessages(messages);
        return;
    }
    if (iDoubleSpeedDelay > 0 && repeatDelay > 2 && ticksSinceSpeedUp >= iDoubleSpeedDelay) {
        repeatDelay /= 2;
        ticksSinceSpeedUp = 0;
    }
    if (ticksSinceRepeat < repeatDelay)
        return;
    ticksSinceRepeat = 0;
    CMessagesBroker::GetInstance().PostMessages(messages);
}

void CAIButton::Tick() {
    if (!entity)
        return;
    // The state indexes the names table, so it must stay within the enum.
    ShowStateChild(*entity, kButtonStateNames[state]);
    bRepeatedThisTick = false;

    // The countdown keeps running while the button is hidden, disabled or not current.
    if (inputDelayLeft > 0)
        --inputDelayLeft;
    if (!entity->effectiveVisible || state == Disabled || !OwnerIsCurrent())
        return;

    if (state == HighLighted || state == Pressed)
        HandleNavigation();
    // Navigation may have moved the focus away: only the focused button takes keys.
    if (inputDelayLeft == 0 && (state == HighLighted || state == Pressed)) {
        if (MenuInput::ConfirmPressed()) {
            Activate();
            return;
        }
        if (MenuInput::ConfirmDown())
            RepeatStep();
    }

    CFrontendManager& frontend = CFrontendManager::GetInstance();
    const bool hovered = IsHovered();
    if (hovered && !sMouseCursor.empty())
        GetBroker().SetStringSubParameter("Mouse\\sCursor", sMouseCursor);
    // Hovering an unfocused button asks the manager to focus it.
    if (state == Normal && hovered)
        frontend.ActivateControl(sID);
    if (state == HighLighted) {
        // The focus follows the mouse off the button; a focus given by keys stays while the
        // pointer rests elsewhere.
        if (!hovered && bWasHovered && HasFocus())
            frontend.DeactivateActiveControl();
        // The state is tested again, so a button whose focus was dropped just above does not take
        // the click.
        if (state == HighLighted && hovered && MenuInput::PointerButtonPressed()) {
            frontend.PressControl(sID);
            bRepeating = false;
            ticksSinceRepeat = 0;
        }
    }
    bWasHovered = hovered;
    // While the pointer is held over a pressed button it shows Pressed and repeats. Releasing
    // anywhere ends the press, and only a release over the button posts the messages.
    if (bPressed) {
        if (MenuInput::PointerButtonPressed())
            PlayClick();
        if (MenuInput::PointerButtonDown()) {
            if (hovered) {
                state = Pressed;
                RepeatStep();
            }
        } else if (inputDelayLeft == 0) {
            frontend.PressControl({});
            if (hovered) {
                frontend.ActivateControl(sID);
                CMessagesBroker::GetInstance().PostMessages(messages);
                inputDelayLeft = iProcessInputDelay;
            }
        }
    }
}

bool CAIButton::SetActive(bool active) {
    if (state == Disabled)
        return false;
    // Focusing a pressed button keeps its Pressed look.
    state = active ? (bPressed ? Pressed : HighLighted) : Normal;
    return true;
}

bool CAIButton::Unpress() {
    if (state == Disabled)
        return false;
    bPressed = false;
    state = Normal;
    return true;
}

bool CAIButton::Press() {
    if (state == Disabled)
        return false;
    bPressed = true;
    state = Pressed;
    return true;
}

bool CAIButton::IsFocusable() const {
    return !entity || entity->effectiveVisible;
}

void CAIButton::SetText(const std::string& text) {
    if (entity)
        ForEachTextLabel(*entity, text, nullptr);
}

void CAIButton::SetTextColor(uint32_t argb) {
    if (entity)
        ForEachTextLabel(*entity, {}, &argb);
}

void CAIButton::SetEnabled(bool enabled) {
    // Nothing happens when the button is already enabled or disabled as asked. Disabling a focused
    // button gives up the focus first.
    if (enabled == (state != Disabled))
        return;
    if (!enabled && HasFocus())
        CFrontendManager::GetInstance().DeactivateActiveControl();
    state = enabled ? Normal : Disabled;
}

CAICheckBox::CAICheckBox(const enXml& node) : CAIFrontendControl(node) {
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAICheckBox::~CAICheckBox() {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(this);
}

bool CAICheckBox::IsFocusable() const {
    return !entity || entity->effectiveVisible;
}

void CAICheckBox::Toggle() {
    // The dialog reads the new state when the message arrives, a tick later.
    PostButtonPressed(sID);
    state = state == Checked ? Unchecked : Checked;
}

void CAICheckBox::Tick() {
    if (!entity)
        return;
    ShowStateChild(*entity, kCheckBoxStateNames[state]);
    if (!entity->effectiveVisible || state == Disabled || !OwnerIsCurrent())
        return;
    if (HasFocus()) {
        HandleNavigation();
        // HandleNavigation may move the focus to another control, so the focus is checked again
        // before the confirm key toggles.
        if (HasFocus() && MenuInput::ConfirmPressed()) {
            Toggle();
            return;
        }
    }
    if (!IsHovered())
        return;
    // Hovering takes the focus, and a click toggles whether or not the key path above ran.
    if (!HasFocus())
        CFrontendManager::GetInstance().ActivateControl(sID);
    if (MenuInput::PointerButtonPressed())
        Toggle();
}

CAIStatic::CAIStatic(const enXml& node) : CAIFrontendControl(node) {
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIStatic::~CAIStatic() {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(this);
}

void CAIStatic::SetText(const std::string& text) {
    if (entity)
        entity->SetText(text);
}

void CAIStatic::SetTextColor(uint32_t argb) {
    if (entity)
        entity->dwTextColor = argb;
}
