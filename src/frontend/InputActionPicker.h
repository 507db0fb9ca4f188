#pragma once

// The control of the control configuration screens that binds one action to a key or button:
// a click on its "Normal" image starts a pick, the next button pressed on its device (Escape
// cancels) becomes the choice, kept locally until Apply writes it into the controller. While it
// picks it asks for a key; a key another picker of the same screen holds is refused, and said so.

#include <string>

#include "frontend/FrontendElement.h"

class CInputController;
class CInputDevice;

class CAIInputActionPicker : public CAIFrontendControl {
public:
    // "sDeviceName" (Keyboard, Mouse, Joystick) and "sSemanticsSectionName" (the action's
    // configuration name, such as dwShoot). Registers.
    explicit CAIInputActionPicker(const enXml& node);
    // Ends a pick in progress, so input is never left blocked.
    ~CAIInputActionPicker() override;

    void Tick() override;
    // Throws the local choice away: the controller's code and its name again.
    void Reset() override;
    // Writes the local choice into the controller.
    void Apply();
    // Focus lets keys and a gamepad reach the picker (Enter or A starts a pick).
    bool SetActive(bool /*active*/) override { return true; }
    [[nodiscard]] bool IsFocusable() const override;

    [[nodiscard]] int GetCode() const noexcept { return code; }
    [[nodiscard]] const std::string& GetDisplayName() const noexcept { return displayName; }
    [[nodiscard]] bool IsPicking() const noexcept { return bPicking; }

private:
    [[nodiscard]] CInputDevice* GetDevice() const;
    [[nodiscard]] CInputController* GetController() const;
    [[nodiscard]] std::string NameOf(int value) const;
    void InputStep();
    void EndPick();
    // Whether another picker of the same owner and device holds `value` as its (unsaved) choice.
    [[nodiscard]] bool IsHeldByAnother(int value) const;
    // What the picker shows while it picks: the prompt, or why the last key was refused.
    [[nodiscard]] std::string PickText() const;

    int deviceKind = -1;
    std::string actionName;
    int code = -1;
    std::string displayName;
    bool bPicking = false;
    int refused = -1; // the last key refused in this pick, -1 for none
};
