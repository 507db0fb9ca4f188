#pragma once

// Owner of the three input devices and of the back end they read. The application starts it
// once (InitApplication), updates it once per frame step at the start of UpdateFrame, feeds it
// the window's key-down and character messages, clears the typed text after the tick, and
// destroys it at shutdown.

#include <array>
#include <cstdint>
#include <memory>

#include "core/Singleton.h"
#include "input/InputDevice.h"

class CInputFrameSource;
class CInputRecorder;
class CReplayInputEncoder;
class CSwitchedInputBackend;

// The game's virtual screen, which 2D positions (the cursor, the frontend) are given in.
inline constexpr float kVirtualScreenWidth = 640.0f;
inline constexpr float kVirtualScreenHeight = 480.0f;

// Maps a pointer in a client area onto the virtual screen, the picture (pictureWidth x
// pictureHeight, 0 for the whole area) being centred in the area with its aspect kept. False
// for an empty client area.
[[nodiscard]] bool MapPointerToVirtualScreen(const tPointerState& pointer, int pictureWidth,
                                             int pictureHeight, float& x, float& y) noexcept;

class CInputDeviceManager : public tmSingleton<CInputDeviceManager> {
public:
    CInputDeviceManager();
    // Releases each device, then the back end.
    ~CInputDeviceManager();
    CInputDeviceManager(const CInputDeviceManager&) = delete;
    CInputDeviceManager& operator=(const CInputDeviceManager&) = delete;

    // Takes the back end and creates the keyboard, the mouse and the joystick in that order,
    // opening each; one that does not open stays present and reads as released. Returns 0, or
    // -1 without a back end (then there are no devices and no controllers should be made).
    int Init(std::unique_ptr<IInputBackend> backend);
    // Once per frame step, before the controllers: reads keyboard, mouse and joystick.
    void UpdateAll();

    // 0 keyboard, 1 mouse, 2 joystick; null for other values and before Init.
    [[nodiscard]] CInputDevice* GetDevice(int kind) const noexcept;
    [[nodiscard]] CInputDeviceKeyboard* GetKeyboard() const noexcept { return m_keyboard.get(); }
    [[nodiscard]] CInputDeviceMouse* GetMouse() const noexcept { return m_mouse.get(); }
    [[nodiscard]] CInputDeviceJoystick* GetJoystick() const noexcept { return m_joystick.get(); }

    // A key-down message arrived since the last clear, or a mouse or joystick button went down
    // this frame step (skippable screens).
    [[nodiscard]] bool AnyInput() const noexcept;

    // While set, every down/pressed/released query of every device answers false; the
    // first-pressed query still works (key capture sets it).
    [[nodiscard]] bool IsInputBlocked() const noexcept { return m_bInputBlocked; }
    void SetInputBlocked(bool blocked) noexcept { m_bInputBlocked = blocked; }

    // The window's key-down (and system key-down) message. Ignored while a frame source drives.
    void OnKeyDownMessage() noexcept;
    // The window's character message: appends the byte to the typed text. Ignored while a frame
    // source drives.
    void OnCharacterMessage(char c);
    // After the frame step's ticks: empties the typed text and the key-pressed flag.
    void ClearTypedText() noexcept;

    // Left Alt and the system pointer as read by the last UpdateAll.
    [[nodiscard]] bool IsLeftAltDown() const noexcept { return m_bLeftAltDown; }
    // False when the pointer is over no window of ours.
    [[nodiscard]] bool GetPointer(tPointerState& pointer) const noexcept {
        pointer = m_pointer;
        return m_bPointerValid;
    }

    // The size of the picture the window shows (the back buffer), which is letterboxed into
    // the client area with its aspect kept. Until told, the picture fills the client area.
    void SetPictureSize(int width, int height) noexcept {
        m_pictureWidth = width;
        m_pictureHeight = height;
    }
    // The pointer on the game's 640 x 480 virtual screen (origin top-left): the client position
    // relative to the letterboxed picture. Outside the picture it lies beyond 0..640 / 0..480.
    // False when there is no pointer over a window of ours.
    [[nodiscard]] bool GetPointerOnScreen(float& x, float& y) const noexcept;

    // Every later UpdateAll writes its frame to the recorder.
    void SetRecorder(std::unique_ptr<CInputRecorder> recorder);
    // Every later UpdateAll takes its frame from the source (a replay, the autopilot), whose
    // back end must be the one given to Init; live window key messages are ignored from then on.
    void SetFrameSource(std::unique_ptr<CInputFrameSource> source);

    // Every later UpdateAll hands the frame the game sees to the encoder (not owned; null
    // stops). A player's replay is recorded so.
    void SetFrameTap(CReplayInputEncoder* tap) noexcept { m_tap = tap; }
    // While a replay is watched its frames take the place of the player's: the devices read the
    // playback's own back end and the player's keys, pointer and typed text reach nothing but
    // the live-key queries below. Null ends the playback and gives the devices back.
    void SetPlayback(std::unique_ptr<CInputFrameSource> playback);
    [[nodiscard]] CInputFrameSource* GetPlayback() const noexcept { return m_playback.get(); }
    // The devices read their back end once, outside a frame step: a playback starts from the
    // keys held in the step before its first. Typed text and the key-down flag are dropped.
    void UpdateDevicesOnly();
    // During a playback: the player's own key went down in this frame step.
    [[nodiscard]] bool WasLiveKeyPressed(int scanCode) const noexcept;

private:
    bool m_bInputBlocked = false;
    bool m_bLeftAltDown = false;
    bool m_bPointerValid = false;
    tPointerState m_pointer;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    std::unique_ptr<IInputBackend> m_backend;
    std::unique_ptr<CInputDeviceKeyboard> m_keyboard;
    std::unique_ptr<CInputDeviceMouse> m_mouse;
    std::unique_ptr<CInputDeviceJoystick> m_joystick;
    std::unique_ptr<CInputRecorder> m_recorder;
    std::unique_ptr<CInputFrameSource> m_frameSource;
    // What the devices read: the back end above, or a playback's.
    std::unique_ptr<CSwitchedInputBackend> m_switch;
    std::unique_ptr<CInputFrameSource> m_playback;
    CReplayInputEncoder* m_tap = nullptr;
    std::array<uint8_t, kKeyboardStateSize> m_liveKeys{};
    std::array<uint8_t, kKeyboardStateSize> m_liveKeysBefore{};
};
