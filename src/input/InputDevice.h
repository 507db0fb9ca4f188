#pragma once

// The three input devices. Each keeps the state record of the current frame step and of the
// previous one, so readers can ask whether a button is down, went down or went up this frame
// step. Buttons are asked by index (key scan code, mouse button 0..7, joystick button
// 0..127); codes (what the bindings store) are byte offsets in the record: the scan code itself,
// 12 + i for the mouse, 48 + i for the joystick.

#include <array>
#include <cstdint>
#include <string>

#include "platform/Input.h"

class CInputDevice {
public:
    // `backend` and `inputBlocked` belong to the device manager and outlive the device.
    CInputDevice(IInputBackend& backend, const bool& inputBlocked, eInputDeviceKind kind);
    virtual ~CInputDevice() = default;
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    // Opens the device through the back end; false leaves it closed, reading as all released.
    virtual bool Create();
    // Closes it; always true.
    virtual bool Release();
    // Once per frame step: previous := current, then read. A read that fails twice (the device
    // is lost or the window is in the background) clears the current state.
    virtual void Update();
    // The system's name of the button with this index.
    [[nodiscard]] virtual std::string GetObjectName(int index) const;
    // The name shown to the player for a button code.
    [[nodiscard]] virtual std::string GetDisplayName(int code) const = 0;
    // Code of the first button (lowest index) that went down this frame step, or -1. Ignores
    // the input-blocked flag, so a key can be captured while the game is locked out.
    [[nodiscard]] virtual int GetFirstPressed() const;

    // False for every index while input is blocked and for indices outside the device.
    [[nodiscard]] bool IsDown(int index) const noexcept;
    [[nodiscard]] bool IsPressed(int index) const noexcept;
    [[nodiscard]] bool IsReleased(int index) const noexcept;
    // Marks a press as handled: IsPressed(index) answers false for the rest of the frame step.
    void Consume(int index) noexcept;
    // The same for the signed 32-bit field at `code` (a stick or hat): its move this frame step
    // reads as made already.
    void ConsumeAxis(int code) noexcept;

    [[nodiscard]] bool IsOpen() const noexcept { return m_bOpen; }
    [[nodiscard]] eInputDeviceKind GetKind() const noexcept { return m_kind; }
    // Signed 32-bit field of the current record at byte offset `code` (axes: X 0, Y 4, Z 8);
    // 0 outside the record.
    [[nodiscard]] int32_t GetAxis(int code) const noexcept;
    // The same field of the previous frame step's record (edges of sticks and hats).
    [[nodiscard]] int32_t GetPreviousAxis(int code) const noexcept;
    // First button code: 0, 12 or 48.
    [[nodiscard]] int GetButtonBase() const noexcept { return m_buttonBase; }
    [[nodiscard]] int GetButtonCount() const noexcept { return m_buttonCount; }
    [[nodiscard]] const uint8_t* GetCurrentState() const noexcept { return m_current.data(); }
    [[nodiscard]] size_t GetStateSize() const noexcept { return m_stateSize; }

protected:
    // Any button of the device went down this frame step; false while input is blocked.
    [[nodiscard]] bool AnyButtonPressed() const noexcept;
    [[nodiscard]] bool ButtonByte(const std::array<uint8_t, kMaxStateSize>& state, int index) const noexcept {
        return state[static_cast<size_t>(m_buttonBase + index)] != 0;
    }
    [[nodiscard]] bool InRange(int index) const noexcept { return index >= 0 && index < m_buttonCount; }

    IInputBackend& m_backend;
    const bool& m_inputBlocked;
    const eInputDeviceKind m_kind;
    const size_t m_stateSize;
    const int m_buttonBase;
    const int m_buttonCount;
    bool m_bOpen = false;
    std::array<uint8_t, kMaxStateSize> m_current{};
    std::array<uint8_t, kMaxStateSize> m_previous{};
};

class CInputDeviceKeyboard final : public CInputDevice {
public:
    CInputDeviceKeyboard(IInputBackend& backend, const bool& inputBlocked);

    // The system's key name when it is usable (at most 20 characters, nothing the code page
    // lacks, not empty); otherwise our own name for the scan code.
    [[nodiscard]] std::string GetObjectName(int index) const override;
    [[nodiscard]] std::string GetDisplayName(int code) const override { return GetObjectName(code); }

    // Filled from the window's character and key-down messages between frame steps; cleared
    // once per frame step after the tick.
    void AppendTypedChar(char c) { m_typedText += c; }
    void SetKeyPressedFlag() noexcept { m_bKeyPressed = true; }
    [[nodiscard]] const std::string& GetTypedText() const noexcept { return m_typedText; }
    [[nodiscard]] bool GetKeyPressedFlag() const noexcept { return m_bKeyPressed; }
    // Clears the typed characters and the key-pressed flag.
    void ClearTypedText() noexcept {
        m_typedText.clear();
        m_bKeyPressed = false;
    }

private:
    std::string m_typedText;
    bool m_bKeyPressed = false;
};

class CInputDeviceMouse final : public CInputDevice {
public:
    CInputDeviceMouse(IInputBackend& backend, const bool& inputBlocked);

    // The localised "Button %d", counted from 1 (code 12 is button 1).
    [[nodiscard]] std::string GetDisplayName(int code) const override;
    [[nodiscard]] bool AnyPressed() const noexcept { return AnyButtonPressed(); }

    // The game's cursor as the mouse behaviours publish it in the broker node "Mouse" (640 x 480
    // virtual screen); (0, 0) when the node or either value is missing.
    static void GetMouseCursorPosition(float& x, float& y);
    // "Mouse\bVisible"; false when missing.
    [[nodiscard]] static bool IsMouseCursorVisible();
};

class CInputDeviceJoystick final : public CInputDevice {
public:
    CInputDeviceJoystick(IInputBackend& backend, const bool& inputBlocked);

    // The localised "Button %d", counted from 1 (code 48 is button 1).
    [[nodiscard]] std::string GetDisplayName(int code) const override;
    [[nodiscard]] bool AnyPressed() const noexcept { return AnyButtonPressed(); }
};
