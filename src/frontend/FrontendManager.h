#pragma once

// The menus' registry: every dialog and control registers under its ID when its entity is built
// and unregisters when it is destroyed. The manager knows the current dialog, the focused
// ("active") control and the held ("pressed") control, cross-fades between dialogs, shows and
// hides the game's mouse cursor entity and handles the frontend messages. IDs are compared
// without regard to case. It owns none of the registered objects.

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "platform/Input.h"

class CAIDialog;
class CAIFrontendControl;
class CEntity;
class CInputDevice;

class CFrontendManager : public tmSingleton<CFrontendManager> {
public:
    // Ticks a cross-fade lasts.
    static constexpr int kFadeLength = 5;

    CFrontendManager() = default;
    virtual ~CFrontendManager() = default;
    CFrontendManager(const CFrontendManager&) = delete;
    CFrontendManager& operator=(const CFrontendManager&) = delete;

    // False (logged) for a second object with the same ID; the first one stays.
    bool RegisterDialog(CAIDialog* dialog);
    // Deactivates it first when it is current; false (logged) when not registered.
    bool UnregisterDialog(CAIDialog* dialog);
    // The first control registered (with an ID) takes the focus when it can.
    bool RegisterControl(CAIFrontendControl* control);
    // Leaves the active and pressed IDs alone.
    bool UnregisterControl(CAIFrontendControl* control);

    // Null for the empty ID (silently) or an unknown one (logged).
    [[nodiscard]] CAIDialog* FindDialog(std::string_view id) const;
    [[nodiscard]] CAIFrontendControl* FindControl(std::string_view id) const;
    // Walks the controls of one dialog in registration order; empty at the end.
    [[nodiscard]] std::string GetFirstControlOfOwner(std::string_view ownerId) const;
    [[nodiscard]] std::string GetNextControlOfOwner(std::string_view ownerId, std::string_view afterId) const;

    // Makes the dialog current at once (no fade, visibility unchanged).
    bool ActivateDialog(std::string_view id);
    bool DeactivateDialog();
    void HideAllDialogs();
    // Starts the cross-fade to the dialog; it becomes current when the fade ends.
    bool SwitchDialog(std::string_view id);
    // Saves the current dialog's ID in the broker, hides every dialog and the cursor.
    void Stop();

    // Focus and press.
    bool ActivateControl(std::string_view id);
    bool DeactivateActiveControl();
    // Releases the pressed control first; the empty ID only releases.
    bool PressControl(std::string_view id);

    // The entity named "Mouse Cursor", looked up each time; null without one.
    [[nodiscard]] CEntity* GetMouseCursor() const;
    void ShowMouseCursor();
    void HideMouseCursor();
    void SetMouseCursorPosition(float x, float y);

    // Once per game tick, before the entity manager: held input let go, the frontend messages,
    // then the fade.
    void Tick();

    // Whether the button `index` of the device has been held down since a dialog became current:
    // a dialog takes only presses made after it appeared, so a key held in play (or the one that
    // opened it) never acts on it.
    [[nodiscard]] bool IsHeldOver(const CInputDevice& device, int index) const noexcept;

    [[nodiscard]] bool IsRunning() const noexcept { return bRunning; }
    [[nodiscard]] bool IsSwitching() const noexcept { return bSwitching; }
    [[nodiscard]] const std::string& GetCurrentDialogID() const noexcept { return m_currentDialogId; }
    [[nodiscard]] const std::string& GetActiveControlID() const noexcept { return m_activeControlId; }
    [[nodiscard]] const std::string& GetPressedControlID() const noexcept { return m_pressedControlId; }
    [[nodiscard]] const std::vector<CAIDialog*>& GetDialogs() const noexcept { return m_dialogs; }
    [[nodiscard]] const std::vector<CAIFrontendControl*>& GetControls() const noexcept { return m_controls; }

private:
    void HandleMessages();
    void FadeStep();
    void SetCursorVisible(bool visible);
    // Hides every dialog but the current one and, during a fade, its two dialogs.
    void HideOtherDialogs();
    // Marks every button down now as held over; Tick forgets each once it is let go.
    void HoldDownInput();
    void ForgetReleasedInput();
    // Without logging a miss (lookups of IDs the manager itself remembers).
    [[nodiscard]] CAIDialog* FindDialogQuiet(std::string_view id) const;
    [[nodiscard]] CAIFrontendControl* FindControlQuiet(std::string_view id) const;

    bool bRunning = false;
    std::vector<CAIDialog*> m_dialogs;
    std::string m_currentDialogId;
    std::vector<CAIFrontendControl*> m_controls;
    std::string m_activeControlId;
    std::string m_pressedControlId;
    bool bSwitching = false;
    std::string m_fadeFromId;
    std::string m_fadeToId;
    int m_fadeTick = 0;
    std::array<std::bitset<kMaxStateSize>, kInputDeviceKindCount> m_heldOver;
};

// Opens a link the way the desktop does (xdg-open, never through a shell): only http(s)
// addresses and existing files that are not programs; anything else is refused (false).
bool OpenFrontendLink(const std::string& target);
