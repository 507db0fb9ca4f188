/*
 * Runs the options screen and the three control configuration screens. On activation the options
 * screen reloads display modes through the application hooks, and volumes and switches from
 * CGlobalOptions. Each Tick copies the sliders into the options at once, so volume changes are
 * heard live, and it dispatches ButtonPressed messages. Apply commits the display mode, joystick
 * and shadows and marks the current volumes as applied; Back and Escape put the last applied
 * volumes back. The configuration screens load their sensitivity slider on their first tick, and
 * Ok, Back, Reset or Escape make every key picker they own Apply or Reset.
 */
#include "frontend/OptionsDialogs.h"

#include <cstdio>

#include "core/Hash.h"
#include "data/Localisation.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "frontend/Controls.h"
#include "frontend/FrontendAppHooks.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "frontend/InputActionPicker.h"
#include "frontend/ValueControls.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"
#include "sound/MusicManager.h"

namespace {

// Refresh rates at or below this are never offered.
constexpr int kMinRefreshRate = 40;

// Returns null when no control has that ID or when the control is of another type.
template <class T>
T* FindControlAs(const std::string& id) {
    return dynamic_cast<T*>(CFrontendManager::GetInstance().FindControl(id));
}

void SetCheckBox(const char* id, bool checked) {
    if (auto* box = FindControlAs<CAICheckBox>(id))
        box->SetChecked(checked);
}

bool IsCheckBoxChecked(const char* id) {
    const auto* box = FindControlAs<CAICheckBox>(id);
    return box && box->IsChecked();
}

bool IsOfferedSize(const tDisplayMode& mode) {
    for (const auto& size : CAIOptionsDialog::kModeSizes)
        if (mode.width == size[0] && mode.height == size[1])
            return true;
    return false;
}

// Equality ignores the pixel format, so one size and rate listed in two formats is offered once.
// The first entry keeps its place.
void AddOnce(std::vector<tDisplayMode>& list, const tDisplayMode& mode) {
    for (const tDisplayMode& known : list)
        if (known.width == mode.width && known.height == mode.height && known.refreshRate == mode.refreshRate)
            return;
    list.push_back(mode);
}

// True while mouse or joystick button 0 is held, as while dragging a slider. False when there is
// no device manager.
bool FirstButtonsDown() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices && ((devices->GetMouse() && devices->GetMouse()->IsDown(0)) ||
                       (devices->GetJoystick() && devices->GetJoystick()->IsDown(0)));
}

} // namespace

// Example: 800x600 at 60 listed twice, 800x600 at 40 and 1920x1080 at 60 give a single 800x600 at
// 60, because 40 fails the strict test. A list holding only 1920x1080 at 60 and at 0 passes both
// modes through the second loop.
std::vector<tDisplayMode> CAIOptionsDialog::FilterModes(const std::vector<tDisplayMode>& all) {
    std::vector<tDisplayMode> offered;
    for (const tDisplayMode& mode : all)
        if (IsOfferedSize(mode) && mode.refreshRate > kMinRefreshRate)
            AddOnce(offered, mode);
    // Today's displays may list none of the classic sizes; their own modes are better than none,
    // but never at a rate too low to play at. A rate the display does not tell (0) may pass.
    if (offered.empty())
        for (const tDisplayMode& mode : all)
            if (mode.refreshRate == 0 || mode.refreshRate > kMinRefreshRate)
                AddOnce(offered, mode);
    return offered;
}

// Deactivation only informs the base class. bSkipReload is set when the Keyboard, Mouse or
// Joystick button is pressed, so the next activation keeps the screen's unapplied choices. It
// lasts for that one activation.
bool CAIOptionsDialog::SetActive(bool active) {
    CAIDialog::SetActive(active);
    if (!active)
        return true;
    if (bSkipReload) {
        bSkipReload = false;
        return true;
    }
    Reload();
    return true;
}

void CAIOptionsDialog::Reload() {
    CDebugLog::GetInstance().WriteLevel(1, "[Options]: Enumerating available display modes...");
    const tFrontendAppHooks& hooks = GetFrontendAppHooks();
    tDisplayMode current;
    // The display counts as windowed when the hook is not set.
    bWindowed = true;
    if (hooks.GetCurrentDisplay)
        hooks.GetCurrentDisplay(current, bWindowed);
    std::vector<tDisplayMode> all;
    if (hooks.EnumerateDisplayModes)
        all = hooks.EnumerateDisplayModes();
    std::vector<tDisplayMode> sameFormat;
    // A current format of 0 keeps modes of every format.
    for (const tDisplayMode& mode : all)
        if (current.format == 0 || mode.format == current.format)
            sameFormat.push_back(mode);
    modes = FilterModes(sameFormat);
    CDebugLog::GetInstance().WriteLevel(1, "[Options]: Display modes enumeration finished.");
    // Selection stays on the first mode when the current one is not offered. AddOnce leaves at
    // most one match.
    selected = 0;
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == current.width && modes[i].height == current.height &&
            modes[i].refreshRate == current.refreshRate)
            selected = static_cast<int>(i);

    const CGlobalOptions& options = CGlobalOptions::GetInstance();
    // Shown and applied start equal, so Back before any change restores the same volumes.
    musicShown = musicApplied = static_cast<float>(options.iMusicVolume);
    soundShown = soundApplied = static_cast<float>(options.iSoundVolume);
    if (auto* music = FindControlAs<CAISlider>("Options\\MusicVolume"))
        music->SetValue(musicShown);
    if (auto* sound = FindControlAs<CAISlider>("Options\\SoundVolume"))
        sound->SetValue(soundShown);
    bJoystick = options.bActivateJoystick;
    bShadows = options.bRenderShadows;
    SetCheckBox("Options\\ActivateJoystick", bJoystick);
    SetCheckBox("Options\\RenderShadows", bShadows);
    RefreshLabels();
}

void CAIOptionsDialog::RefreshLabels() {
    char text[64];
    // This check also covers an empty list, where selected is 0.
    if (selected < static_cast<int>(modes.size())) {
        const tDisplayMode& mode = modes[static_cast<size_t>(selected)];
        std::snprintf(text, sizeof text, "%d x %d", mode.width, mode.height);
        SetControlText("Options\\Resolution", text);
        // Displays that do not tell their rate list it as 0.
        SetControlText("Options\\Frequency", mode.refreshRate > 0
                                                  ? CLocalisation::GetInstance().TranslateNumber("%d Hz", mode.refreshRate)
                                                  : CLocalisation::GetInstance().Translate(std::string("Unknown")));
    } else {
        SetControlText("Options\\Resolution", "");
        SetControlText("Options\\Frequency", "");
    }
    SetControlText("Options\\FullScreen", CLocalisation::GetInstance().Translate(bWindowed ? "Off" : "On"));
    // Resolution and frequency can be chosen only for full screen. The joystick screen is
    // reachable only while the joystick is on.
    EnableControl("Options\\Resolution", !bWindowed);
    EnableControl("Options\\Frequency", !bWindowed);
    EnableControl("Options\\Joystick", bJoystick);
}

// Moves forward, wrapping, to the next mode of another size, passing over other rates of the
// current size. With [640x480@60, 640x480@75, 800x600@60], mode 0 goes to 2 and mode 2 goes back
// to 0. When every mode has one size, nothing changes.
void CAIOptionsDialog::NextResolution() {
    if (modes.empty())
        return;
    const tDisplayMode now = modes[static_cast<size_t>(selected)];
    const int count = static_cast<int>(modes.size());
    for (int step = 1; step < count; ++step) {
        const int i = (selected + step) % count;
        if (modes[static_cast<size_t>(i)].width != now.width || modes[static_cast<size_t>(i)].height != now.height) {
            selected = i;
            return;
        }
    }
}

// Takes the next mode of the same size after the selected one, or else the first mode of that size
// from the start, which may be the selected one. With [640x480@60, 800x600@60, 640x480@75], mode 0
// goes to 2 and mode 2 goes back to 0.
void CAIOptionsDialog::NextFrequency() {
    if (modes.empty())
        return;
    const tDisplayMode now = modes[static_cast<size_t>(selected)];
    const auto sameSize = [&](const tDisplayMode& m) { return m.width == now.width && m.height == now.height; };
    for (size_t i = static_cast<size_t>(selected) + 1; i < modes.size(); ++i)
        if (sameSize(modes[i])) {
            selected = static_cast<int>(i);
            return;
        }
    for (size_t i = 0; i < modes.size(); ++i)
        if (sameSize(modes[i])) {
            selected = static_cast<int>(i);
            return;
        }
}

// Tick has written the shown volumes into the options, so they are set back to the applied ones
// and the music manager is told. Other unapplied choices stay unapplied.
void CAIOptionsDialog::Back() {
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.iMusicVolume = static_cast<int>(musicApplied);
    options.iSoundVolume = static_cast<int>(soundApplied);
    if (CMusicManager* music = CMusicManager::PeekInstance())
        music->ApplyMusicVolume();
    CFrontendManager::GetInstance().SwitchDialog("Main");
}

void CAIOptionsDialog::Apply() {
    musicApplied = musicShown;
    soundApplied = soundShown;
    const tFrontendAppHooks& hooks = GetFrontendAppHooks();
    if (hooks.ApplyDisplay) {
        // A default mode is passed when nothing is offered.
        tDisplayMode mode;
        if (selected < static_cast<int>(modes.size()))
            mode = modes[static_cast<size_t>(selected)];
        tDisplayMode current;
        bool windowedNow = true;
        if (hooks.GetCurrentDisplay)
            hooks.GetCurrentDisplay(current, windowedNow);
        // Nothing is done when both the choice and the current display are windowed. Entering,
        // leaving or changing full screen calls the hook.
        if (!bWindowed || !windowedNow)
            hooks.ApplyDisplay(bWindowed, mode);
    }
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.bActivateJoystick = bJoystick;
    options.bRenderShadows = bShadows;
}

// IDs are compared without regard to case.
void CAIOptionsDialog::HandleButton(const std::string& id) {
    if (EqualsNoCase(id, "Options\\Resolution")) {
        NextResolution();
        RefreshLabels();
    } else if (EqualsNoCase(id, "Options\\Frequency")) {
        NextFrequency();
        RefreshLabels();
    } else if (EqualsNoCase(id, "Options\\FullScreen")) {
        bWindowed = !bWindowed;
        RefreshLabels();
    } else if (EqualsNoCase(id, "Options\\RenderShadows")) {
        bShadows = IsCheckBoxChecked("Options\\RenderShadows");
    } else if (EqualsNoCase(id, "Options\\ActivateJoystick")) {
        bJoystick = IsCheckBoxChecked("Options\\ActivateJoystick");
        RefreshLabels();
    } else if (EqualsNoCase(id, "Options\\Keyboard") || EqualsNoCase(id, "Options\\Mouse") ||
               EqualsNoCase(id, "Options\\Joystick")) {
        // The next activation skips Reload and keeps what is set on this screen.
        bSkipReload = true;
    } else if (EqualsNoCase(id, "Options\\Back")) {
        Back();
    } else if (EqualsNoCase(id, "Options\\Apply")) {
        Apply();
    }
}

void CAIOptionsDialog::Tick() {
    if (!bActive)
        return;
    HandleEscape();
    if (const auto* music = FindControlAs<CAISlider>("Options\\MusicVolume"))
        musicShown = music->GetValue();
    if (const auto* sound = FindControlAs<CAISlider>("Options\\SoundVolume"))
        soundShown = sound->GetValue();
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    // Music volume is applied at once, so the slider is heard while it moves.
    if (static_cast<int>(musicShown) != options.iMusicVolume) {
        options.iMusicVolume = static_cast<int>(musicShown);
        GetMusicManager().ApplyMusicVolume();
    }
    if (static_cast<int>(soundShown) != options.iSoundVolume) {
        options.iSoundVolume = static_cast<int>(soundShown);
        bSoundChanged = true;
    }
    // The test sound waits until the buttons are released, so a drag plays it once rather than on
    // every tick.
    if (bSoundChanged && !FirstButtonsDown()) {
        GetMusicManager().PlaySoundByName("Zevezodoz Lazer 1");
        bSoundChanged = false;
    }
    // Escape acts as Back, restoring the applied volumes.
    if (MenuInput::EscapePressed()) {
        Back();
        return;
    }
    if (const CMessagesBroker* queue = CMessagesBroker::PeekInstance())
        for (const tMessage& message : queue->GetCurrentMessages())
            if (message.type == eMessageType::ButtonPressed)
                HandleButton(message.arguments);
}

// Without the slider the fallback is returned, so saving leaves the option as it was.
float CAIConfigureControlsDialog::GetSliderValue(float fallback) const {
    const auto* slider = FindControlAs<CAISlider>(SliderID());
    return slider ? slider->GetValue() : fallback;
}

void CAIConfigureControlsDialog::SetSliderValue(float value) const {
    if (auto* slider = FindControlAs<CAISlider>(SliderID()))
        slider->SetValue(value);
}

// Walks every control whose owner is this dialog and skips those that are not key pickers.
void CAIConfigureControlsDialog::ForEachPicker(bool apply) const {
    const CFrontendManager& frontend = CFrontendManager::GetInstance();
    for (std::string id = frontend.GetFirstControlOfOwner(sID); !id.empty();
         id = frontend.GetNextControlOfOwner(sID, id))
        if (auto* picker = dynamic_cast<CAIInputActionPicker*>(frontend.FindControl(id))) {
            if (apply)
                picker->Apply();
            else
                picker->Reset();
        }
}

// IDs are built from the prefix, as in "ConfigKeyboard\\Ok". Back discards both the picker choices
// and the slider change. Ok keeps both. Reset discards both but stays on the screen.
void CAIConfigureControlsDialog::HandleButton(const std::string& id) {
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    if (EqualsNoCase(id, m_prefix + "\\Back")) {
        ForEachPicker(false);
        LoadSensitivity();
        frontend.SwitchDialog("Options");
    } else if (EqualsNoCase(id, m_prefix + "\\Ok")) {
        ForEachPicker(true);
        SaveSensitivity();
        frontend.SwitchDialog("Options");
    } else if (EqualsNoCase(id, m_prefix + "\\Reset")) {
        ForEachPicker(false);
        LoadSensitivity();
    }
}

void CAIConfigureControlsDialog::Tick() {
    if (!bActive)
        return;
    // The slider is loaded from the options only on the first active tick of the dialog's life.
    // After that it keeps its value between visits.
    if (bFirstTick) {
        bFirstTick = false;
        LoadSensitivity();
    }
    // Escape discards the picker choices without saving or reloading the slider.
    if (MenuInput::EscapePressed()) {
        ForEachPicker(false);
        CFrontendManager::GetInstance().SwitchDialog("Options");
        return;
    }
    if (const CMessagesBroker* queue = CMessagesBroker::PeekInstance())
        for (const tMessage& message : queue->GetCurrentMessages())
            if (message.type == eMessageType::ButtonPressed)
                HandleButton(message.arguments);
}

// Each Save and Load pair moves one device's sensitivity between its slider and CGlobalOptions.
void CAIConfigureKeyboardDialog::SaveSensitivity() {
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.fKeyboardSensivity = GetSliderValue(options.fKeyboardSensivity);
}

void CAIConfigureKeyboardDialog::LoadSensitivity() {
    SetSliderValue(CGlobalOptions::GetInstance().fKeyboardSensivity);
}

void CAIConfigureMouseDialog::SaveSensitivity() {
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.fMouseSensivity = GetSliderValue(options.fMouseSensivity);
}

void CAIConfigureMouseDialog::LoadSensitivity() {
    SetSliderValue(CGlobalOptions::GetInstance().fMouseSensivity);
}

void CAIConfigureJoystickDialog::SaveSensitivity() {
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.fJoystickSensivity = GetSliderValue(options.fJoystickSensivity);
}

void CAIConfigureJoystickDialog::LoadSensitivity() {
    SetSliderValue(CGlobalOptions::GetInstance().fJoystickSensivity);
}
