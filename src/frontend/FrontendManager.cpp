/*
 * Keeps registries of dialogs and controls looked up by case-insensitive ID, and tracks the
 * current dialog and the focused and pressed controls by ID rather than by pointer. A dialog
 * switch starts a fade: the target is shown at alpha 0 and the current dialog is deactivated.
 * Tick's FadeStep then ramps the alphas over kFadeLength ticks and activates the target at the
 * end. Activating a dialog records every button held at that moment so menus ignore it until it is
 * released, and Tick forgets released buttons first. Broker messages start, stop and switch the
 * menus and open links through OpenFrontendLink.
 */
#include "frontend/FrontendManager.h"

#include <algorithm>

#include "core/Hash.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "frontend/FrontendAppHooks.h"
#include "frontend/FrontendElement.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace {

constexpr const char* kMouseCursorName = "Mouse Cursor";

// A linear search returning the first case-insensitive match; the Register functions refuse
// duplicate non-empty IDs.
template <class T>
T* FindById(const std::vector<T*>& list, std::string_view id) {
    for (T* item : list)
        if (EqualsNoCase(item->GetID(), id))
            return item;
    return nullptr;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Affiliate.xml is read from the module folder on every call; a missing file or attribute opens
// nothing.
void OpenHighScoreLink() {
    enXml affiliate;
    if (!affiliate.LoadFromFile(GetModuleFolder() + "Affiliate.xml"))
        return;
    std::string link;
    if (affiliate.GetStringAttribute("HighScoreLink", link))
        OpenFrontendLink(link);
}

void OpenLocalLink(const std::string& argument) {
    // A second character of ':' marks a drive-qualified path such as "C:\docs\a.txt", which is
    // used as given. Anything else, such as "docs/a.txt", is prefixed with the module folder.
    OpenFrontendLink(argument.size() > 1 && argument[1] == ':' ? argument : GetModuleFolder() + argument);
}

} // namespace

// A function-local static, built on first use; every hook is null until the application assigns
// it.
tFrontendAppHooks& GetFrontendAppHooks() noexcept {
    static tFrontendAppHooks hooks;
    return hooks;
}

bool OpenFrontendLink(const std::string& target) {
    // Web links skip the file checks entirely, and the scheme test ignores case.
    if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://"))
        return Process::ShellOpen(target);
    // Anything else must be a document: an existing file that would not run as a program.
    if (target.empty() || !FileSystem::Exists(target) || FileSystem::IsFolder(target) ||
        FileSystem::IsExecutable(target)) {
        CDebugLog::GetInstance().WriteLevel(2, "Warning: Refusing to open the link \"%s\".", target.c_str());
        return false;
    }
    return Process::ShellOpen(FileSystem::ToHostPath(target));
}

bool CFrontendManager::RegisterDialog(CAIDialog* dialog) {
    // The quiet lookup avoids the "unable to find" warning. An empty ID never matches, so any
    // number of dialogs with empty IDs are accepted.
    if (FindDialogQuiet(dialog->GetID())) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Warning: Trying to register dialog with non-unique ID: \"%s\". Skipping.", dialog->GetID().c_str());
        return false;
    }
    m_dialogs.push_back(dialog);
    return true;
}

bool CFrontendManager::UnregisterDialog(CAIDialog* dialog) {
    // The current dialog is deactivated and forgotten before removal, so m_currentDialogId stops
    // naming a dialog that is leaving.
    if (!m_currentDialogId.empty() && EqualsNoCase(m_currentDialogId, dialog->GetID())) {
        dialog->SetActive(false);
        m_currentDialogId.clear();
    }
    // Only the registered object leaves: a refused duplicate must not take the original's place.
    const auto it = std::find(m_dialogs.begin(), m_dialogs.end(), dialog);
    if (it == m_dialogs.end()) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Warning: Trying to unregister non-registered dialog with ID \"%s\". Skipping.",
            dialog->GetID().c_str());
        return false;
    }
    m_dialogs.erase(it);
    return true;
}

bool CFrontendManager::RegisterControl(CAIFrontendControl* control) {
    if (FindControlQuiet(control->GetID())) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Warning: Trying to register control with non-unique ID: \"%s\". Skipping.",
            control->GetID().c_str());
        return false;
    }
    // The first control ever registered takes the focus, provided it has an ID and ActivateControl
    // accepts it as focusable.
    const bool wasEmpty = m_controls.empty();
    m_controls.push_back(control);
    if (wasEmpty && !control->GetID().empty())
        ActivateControl(control->GetID());
    return true;
}

bool CFrontendManager::UnregisterControl(CAIFrontendControl* control) {
    const auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end()) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Warning: Trying to unregister non-registered control with ID \"%s\". Skipping.",
            control->GetID().c_str());
        return false;
    }
    // A control that goes away takes its focus and press with it: a later screen may reuse its
    // ID, and its control must not inherit a focus it never took.
    if (FindControlQuiet(m_activeControlId) == control)
        m_activeControlId.clear();
    if (FindControlQuiet(m_pressedControlId) == control)
        m_pressedControlId.clear();
    m_controls.erase(it);
    return true;
}

// The quiet lookups log nothing, and an empty ID never matches.
CAIDialog* CFrontendManager::FindDialogQuiet(std::string_view id) const {
    return id.empty() ? nullptr : FindById(m_dialogs, id);
}

CAIFrontendControl* CFrontendManager::FindControlQuiet(std::string_view id) const {
    return id.empty() ? nullptr : FindById(m_controls, id);
}

// An empty ID returns null without a warning; a non-empty unknown ID logs one.
CAIDialog* CFrontendManager::FindDialog(std::string_view id) const {
    if (id.empty())
        return nullptr;
    CAIDialog* dialog = FindById(m_dialogs, id);
    if (!dialog)
        CDebugLog::GetInstance().WriteLevel(2, "Warning: Unable to find dialog by the following ID \"%.*s\".",
                                            static_cast<int>(id.size()), id.data());
    return dialog;
}

CAIFrontendControl* CFrontendManager::FindControl(std::string_view id) const {
    if (id.empty())
        return nullptr;
    CAIFrontendControl* control = FindById(m_controls, id);
    if (!control)
        CDebugLog::GetInstance().WriteLevel(2, "Warning: Unable to find control by the following ID \"%.*s\".",
                                            static_cast<int>(id.size()), id.data());
    return control;
}

// Registration order decides which control is first; FocusFirstControl starts its walk here.
std::string CFrontendManager::GetFirstControlOfOwner(std::string_view ownerId) const {
    for (const CAIFrontendControl* control : m_controls)
        if (EqualsNoCase(control->GetOwnerID(), ownerId))
            return control->GetID();
    return {};
}

// The search for afterId ignores owners. If afterId is not registered, the empty result ends
// FocusFirstControl's loop.
std::string CFrontendManager::GetNextControlOfOwner(std::string_view ownerId, std::string_view afterId) const {
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [&](const CAIFrontendControl* c) { return EqualsNoCase(c->GetID(), afterId); });
    if (it == m_controls.end())
        return {};
    for (++it; it != m_controls.end(); ++it)
        if (EqualsNoCase((*it)->GetOwnerID(), ownerId))
            return (*it)->GetID();
    return {};
}

bool CFrontendManager::ActivateDialog(std::string_view id) {
    if (id.empty())
        return false;
    CAIDialog* dialog = FindDialog(id);
    if (!dialog)
        return false;
    // The old dialog is deactivated before the new one is asked. If the new one refuses, false is
    // returned with m_currentDialogId left as it was.
    if (CAIDialog* current = FindDialogQuiet(m_currentDialogId))
        current->SetActive(false);
    if (!dialog->SetActive(true))
        return false;
    m_currentDialogId.assign(id);
    // Buttons held at this moment, such as the Enter that chose this dialog, are ignored by menu
    // input until they are released.
    HoldDownInput();
    return true;
}

// Returns false when no dialog is current.
bool CFrontendManager::DeactivateDialog() {
    if (m_currentDialogId.empty())
        return false;
    if (CAIDialog* current = FindDialogQuiet(m_currentDialogId))
        current->SetActive(false);
    m_currentDialogId.clear();
    return true;
}

void CFrontendManager::HideAllDialogs() {
    for (CAIDialog* dialog : m_dialogs)
        dialog->SetVisible(false);
}

// During a switch, both fade dialogs stay visible besides the current one.
void CFrontendManager::HideOtherDialogs() {
    const CAIDialog* current = FindDialogQuiet(m_currentDialogId);
    const CAIDialog* from = bSwitching ? FindDialogQuiet(m_fadeFromId) : nullptr;
    const CAIDialog* to = bSwitching ? FindDialogQuiet(m_fadeToId) : nullptr;
    for (CAIDialog* dialog : m_dialogs)
        if (dialog != current && dialog != from && dialog != to)
            dialog->SetVisible(false);
}

bool CFrontendManager::SwitchDialog(std::string_view id) {
    if (id.empty())
        return false;
    CAIDialog* target = FindDialog(id);
    if (!target || !target->CanSwitchTo())
        return false;
    // An interrupted fade: both of its dialogs leave the screen at once, so that neither stays
    // half-faded behind the new one.
    if (bSwitching) {
        if (CAIDialog* from = FindDialogQuiet(m_fadeFromId); from && from != target)
            from->SetVisible(false);
        if (CAIDialog* to = FindDialogQuiet(m_fadeToId); to && to != target)
            to->SetVisible(false);
    }
    // Switching to the dialog already shown fades it in again from nothing rather than fading it
    // out as the old one, which would leave no menu on the screen.
    const bool toCurrent = EqualsNoCase(m_currentDialogId, id);
    // The fade restarts from tick 0 with the target at alpha 0. DeactivateDialog leaves no dialog
    // active for the whole fade, so neither Escape nor focus setup runs until FadeStep activates
    // the target.
    bSwitching = true;
    m_fadeFromId = toCurrent ? std::string() : m_currentDialogId;
    m_fadeToId.assign(id);
    m_fadeTick = 0;
    target->SetAlpha(0);
    target->SetVisible(true);
    DeactivateDialog();
    return true;
}

void CFrontendManager::Stop() {
    // The last shown ID is saved before DeactivateDialog clears it.
    GetBroker().SetStringSubParameter("Frontend\\sLastShownDialogID", m_currentDialogId);
    HideAllDialogs();
    DeactivateDialog();
    // A focus left on a hidden menu would keep a later screen (the trader's) from taking it.
    DeactivateActiveControl();
    SetCursorVisible(false);
    bRunning = false;
}

// An unknown or unfocusable ID returns false before the current focus is touched.
bool CFrontendManager::ActivateControl(std::string_view id) {
    if (id.empty())
        return false;
    CAIFrontendControl* control = FindControl(id);
    if (!control || !control->IsFocusable())
        return false;
    if (CAIFrontendControl* active = FindControlQuiet(m_activeControlId))
        active->SetActive(false);
    if (!control->SetActive(true))
        return false;
    m_activeControlId.assign(id);
    return true;
}

bool CFrontendManager::DeactivateActiveControl() {
    if (m_activeControlId.empty())
        return false;
    if (CAIFrontendControl* active = FindControlQuiet(m_activeControlId))
        active->SetActive(false);
    m_activeControlId.clear();
    return true;
}

// Any pressed control is released first, so an empty ID releases it and presses nothing.
bool CFrontendManager::PressControl(std::string_view id) {
    if (CAIFrontendControl* pressed = FindControlQuiet(m_pressedControlId))
        pressed->Unpress();
    if (id.empty())
        return false;
    CAIFrontendControl* control = FindControl(id);
    if (!control || !control->Press())
        return false;
    m_pressedControlId.assign(id);
    return true;
}

// The cursor is looked up by entity name on each call; with no entity manager there is none.
CEntity* CFrontendManager::GetMouseCursor() const {
    enEntityManager* entities = enEntityManager::PeekInstance();
    return entities ? entities->FindEntityByName(kMouseCursorName) : nullptr;
}

void CFrontendManager::SetCursorVisible(bool visible) {
    if (CEntity* cursor = GetMouseCursor()) {
        cursor->bVisible = visible;
        cursor->UpdateVisibility();
    }
}

void CFrontendManager::ShowMouseCursor() {
    SetCursorVisible(true);
}

void CFrontendManager::HideMouseCursor() {
    SetCursorVisible(false);
}

// Only x and y change; the cursor's z and the rest of its matrix are kept.
void CFrontendManager::SetMouseCursorPosition(float x, float y) {
    if (CEntity* cursor = GetMouseCursor()) {
        Vec3 position = cursor->localMatrix.GetTranslation();
        position.x = x;
        position.y = y;
        cursor->localMatrix.SetTranslation(position);
    }
}

// For each device kind, the set is cleared and then refilled from the non-zero bytes of the
// device's button block, which starts at GetButtonBase. A kind with no device ends with an empty
// set.
void CFrontendManager::HoldDownInput() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
        const CInputDevice* device = devices ? devices->GetDevice(kind) : nullptr;
        std::bitset<kMaxStateSize>& held = m_heldOver[static_cast<size_t>(kind)];
        held.reset();
        if (!device)
            continue;
        const uint8_t* state = device->GetCurrentState() + device->GetButtonBase();
        for (int i = 0; i < device->GetButtonCount(); ++i)
            if (state[i] != 0)
                held.set(static_cast<size_t>(i));
    }
}

// Bits are only ever cleared here, never set, so a button leaves the set once it is released and
// stays out. A device that has gone away drops its whole set.
void CFrontendManager::ForgetReleasedInput() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
        std::bitset<kMaxStateSize>& held = m_heldOver[static_cast<size_t>(kind)];
        if (held.none())
            continue;
        const CInputDevice* device = devices ? devices->GetDevice(kind) : nullptr;
        if (!device) {
            held.reset();
            continue;
        }
        const uint8_t* state = device->GetCurrentState() + device->GetButtonBase();
        for (int i = 0; i < device->GetButtonCount(); ++i)
            if (state[i] == 0)
                held.reset(static_cast<size_t>(i));
    }
}

// An index outside the device's buttons, or a kind outside the table, counts as not held over.
bool CFrontendManager::IsHeldOver(const CInputDevice& device, int index) const noexcept {
    const auto kind = static_cast<size_t>(device.GetKind());
    return index >= 0 && index < device.GetButtonCount() && kind < m_heldOver.size() &&
           m_heldOver[kind].test(static_cast<size_t>(index));
}

void CFrontendManager::Tick() {
    // Released buttons are forgotten before anything reads input this tick. Messages are handled
    // before the fade, so a switch requested this tick already takes its first fade step in the
    // same Tick.
    ForgetReleasedInput();
    HandleMessages();
    if (bSwitching)
        FadeStep();
}

void CFrontendManager::HandleMessages() {
    const CMessagesBroker* messages = CMessagesBroker::PeekInstance();
    if (!messages)
        return;
    // Messages are handled in the order the broker lists them.
    for (const tMessage& message : messages->GetCurrentMessages()) {
        switch (message.type) {
        case eMessageType::FrontendStart:
            bRunning = true;
            ShowMouseCursor();
            // If a dialog is already current or a fade is running, the menus resume on it instead
            // of switching again.
            if (!m_currentDialogId.empty() || bSwitching) {
                // The menus come up on the dialog already shown: any other one still showing
                // (loaded visible with its scene) would lie over it for good.
                HideOtherDialogs();
                break;
            }
            HideAllDialogs();
            // The message's argument names the first dialog; without one, the first registered
            // dialog is used.
            if (!message.arguments.empty())
                SwitchDialog(message.arguments);
            else if (!m_dialogs.empty())
                SwitchDialog(m_dialogs.front()->GetID());
            break;
        case eMessageType::FrontendStop:
            Stop();
            break;
        case eMessageType::FrontendSwitchDialog:
            SwitchDialog(message.arguments);
            break;
        case eMessageType::OpenHighScoreLink:
            OpenHighScoreLink();
            break;
        case eMessageType::OpenLocalLink:
            OpenLocalLink(message.arguments);
            break;
        case eMessageType::OpenWebLink:
            OpenFrontendLink(message.arguments);
            break;
        default:
            break;
        }
    }
}

void CFrontendManager::FadeStep() {
    ++m_fadeTick;
    // Integer arithmetic: for a length of 10, tick 3 gives 3*255/10 = 76, so the old dialog goes
    // to 179 and the new one to 76. The last tick gives exactly 255.
    const int alpha = m_fadeTick * 255 / kFadeLength;
    CAIDialog* from = FindDialogQuiet(m_fadeFromId);
    CAIDialog* to = FindDialogQuiet(m_fadeToId);
    if (from)
        from->SetAlpha(static_cast<uint8_t>(255 - alpha));
    if (to)
        to->SetAlpha(static_cast<uint8_t>(alpha));
    // When the fade ends, the old dialog is hidden and the new one is set fully opaque and
    // activated. Activation records held input and focuses its first control. If the target was
    // unregistered during the fade, nothing is activated.
    if (m_fadeTick < kFadeLength)
        return;
    bSwitching = false;
    if (from)
        from->SetVisible(false);
    if (to) {
        to->SetAlpha(255);
        ActivateDialog(m_fadeToId);
    }
}
