#pragma once

// Immediate snapshots of the keyboard, the mouse and the first joystick, in the state records the
// input devices keep (the numbers below are the game's device codes and are stored in the
// options). A back end fills the records: SDL for play, a scripted one for tests and replays.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class eInputDeviceKind : int { Keyboard = 0, Mouse = 1, Joystick = 2 };
inline constexpr int kInputDeviceKindCount = 3;

// Keyboard record: one byte per scan code, non-zero while the key is down.
inline constexpr int kKeyboardStateSize = 256;
// Mouse record: relative X, Y and wheel motion as signed 32-bit values, then 8 button bytes.
inline constexpr int kMouseStateSize = 20;
inline constexpr int kMouseButtonOffset = 12;
inline constexpr int kMouseButtonCount = 8;
// Joystick record: X, Y, Z, rotations X, Y, Z, two sliders (signed 32-bit, -100..100), four
// point-of-view hats (hundredths of a degree, 0xFFFFFFFF centred), 128 button bytes, then
// force-feedback fields this back end leaves at zero.
inline constexpr int kJoystickStateSize = 272;
inline constexpr int kJoystickAxisCount = 8;
inline constexpr int kJoystickPovOffset = 32;
inline constexpr int kJoystickPovCount = 4;
inline constexpr int kJoystickButtonOffset = 48;
inline constexpr int kJoystickButtonCount = 128;
// Axis codes are byte offsets into the mouse and joystick records.
inline constexpr int kAxisX = 0;
inline constexpr int kAxisY = 4;
inline constexpr int kAxisZ = 8;
inline constexpr int kMaxStateSize = kJoystickStateSize;

// Joystick axes are scaled to -100..100; within the dead zone they read 0 and from the
// saturation point outward they read the limit (both in ten-thousandths of the half range).
inline constexpr int kJoystickAxisLimit = 100;
inline constexpr int kJoystickDeadZone = 1500;
inline constexpr int kJoystickSaturation = 8000;

// Scan codes the game refers to by name.
enum eScanCode : int {
    kScanEscape = 1,
    kScanTab = 15,
    kScanEnter = 28,
    kScanLeftControl = 29,
    kScanLeftShift = 42,
    kScanZ = 44,
    kScanX = 45,
    kScanRightShift = 54,
    kScanLeftAlt = 56,
    kScanSpace = 57,
    kScanF3 = 61,
    kScanF11 = 87,
    kScanF12 = 88,
    kScanPause = 197,
    kScanUp = 200,
    kScanLeft = 203,
    kScanRight = 205,
    kScanDown = 208,
};

// Scan code of an SDL scancode number, 0 for keys the game does not know.
[[nodiscard]] int ScanCodeFromSdlScancode(int sdlScancode) noexcept;
// The SDL scancode of a scan code, 0 when none maps to it.
[[nodiscard]] int SdlScancodeFromScanCode(int scanCode) noexcept;
// The key table, entry by entry (tests check it; the SDL back end walks it).
[[nodiscard]] int GetKeyTableSize() noexcept;
void GetKeyTableEntry(int index, int& sdlScancode, int& scanCode) noexcept;
// Our own English name of a scan code (at most 20 characters, plain ASCII); "Key %d" for a
// code without one.
[[nodiscard]] std::string GetScanCodeName(int scanCode);
// The name a back end without system names gives the object at byte offset `offset` of a
// record: the scan code's name, "Button %d" (counted from 1) or the axis; empty for offsets
// that hold nothing.
[[nodiscard]] std::string GetDefaultObjectName(eInputDeviceKind kind, int offset);
// UTF-8 to the game's 8-bit code page (ISO 8859-1); '?' for characters it lacks.
[[nodiscard]] std::string Utf8ToCodePage(const char* utf8);
// Raw axis value (-32768..32767) to -100..100 with the dead zone and saturation above.
[[nodiscard]] int ScaleJoystickAxis(int raw) noexcept;

// Little-endian signed 32-bit field at `offset` of a record; 0 when it does not fit.
[[nodiscard]] int32_t ReadRecordInt(const uint8_t* record, size_t size, int offset) noexcept;
void WriteRecordInt(uint8_t* record, size_t size, int offset, int32_t value) noexcept;
// Size of the state record of a device kind.
[[nodiscard]] size_t GetStateSize(eInputDeviceKind kind) noexcept;

// Presses that arrive as events between two reads of a device. A state read sees only what is
// down at that moment, so a key or button pressed and let go within one frame step would never
// be seen: the latch keeps each press until the next read, which then reports it down once.
// Press may be called from the thread that queues the events.
class CPressLatch {
public:
    // The button at byte offset `offset` of the record went down (offsets outside are ignored).
    void Press(int offset) noexcept;
    // Marks every press kept since the last call as down in `record` (the first `size` bytes)
    // and forgets them.
    void Apply(uint8_t* record, size_t size) noexcept;
    // Forgets every press kept.
    void Clear() noexcept;

private:
    std::array<std::atomic<bool>, kMaxStateSize> m_pressed{};
};

struct tPointerState {
    int x = 0;
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

// What the input devices read from. Every call happens on the main thread, during the frame step.
class IInputBackend {
public:
    virtual ~IInputBackend() = default;
    // Makes the device usable; false when it cannot exist at all (no keyboard, no joystick
    // support). The joystick opens as a slot whether or not one is attached, so that a
    // controller plugged in later is picked up.
    [[nodiscard]] virtual bool Open(eInputDeviceKind kind) = 0;
    virtual void Close(eInputDeviceKind kind) = 0;
    // Copies the device's state now into `record` (GetStateSize(kind) bytes). False when the
    // device cannot be read: window in the background, joystick removed or never attached.
    // The record is untouched on failure.
    [[nodiscard]] virtual bool Read(eInputDeviceKind kind, uint8_t* record) = 0;
    // Called after a failed read, before the next attempt.
    virtual void Acquire(eInputDeviceKind kind) = 0;
    // The system's name of the key or button at byte offset `offset` of the record, in the
    // game's 8-bit code page ('?' for characters it lacks); empty when there is none.
    [[nodiscard]] virtual std::string GetObjectName(eInputDeviceKind kind, int offset) const = 0;
    // Left Alt as the window's own keyboard state sees it (also while devices are blocked).
    [[nodiscard]] virtual bool IsLeftAltDown() const = 0;
    // System pointer in the client area of the focused window of ours: position and client
    // size in the same units. False when there is no such window.
    [[nodiscard]] virtual bool GetPointer(tPointerState& pointer) const = 0;
};

// SDL2 back end. Starts SDL's joystick and game-controller subsystems (keyboard and mouse need
// the window's video subsystem). Never null: without joystick support the joystick is simply
// never attached.
[[nodiscard]] std::unique_ptr<IInputBackend> CreateSdlInputBackend();

// Back end whose state the caller sets: tests, and replays of recorded input. Every read
// returns the records as last set, so held keys stay held until changed.
class CScriptedInputBackend final : public IInputBackend {
public:
    CScriptedInputBackend();

    [[nodiscard]] bool Open(eInputDeviceKind kind) override;
    void Close(eInputDeviceKind kind) override;
    [[nodiscard]] bool Read(eInputDeviceKind kind, uint8_t* record) override;
    void Acquire(eInputDeviceKind kind) override;
    [[nodiscard]] std::string GetObjectName(eInputDeviceKind kind, int offset) const override;
    [[nodiscard]] bool IsLeftAltDown() const override { return m_leftAlt; }
    [[nodiscard]] bool GetPointer(tPointerState& pointer) const override;

    // Whether Open succeeds for the kind (default: yes for all three).
    void SetPresent(eInputDeviceKind kind, bool present) { Slot(kind).present = present; }
    // While false, reads fail (background window, unplugged joystick).
    void SetReadable(eInputDeviceKind kind, bool readable) { Slot(kind).readable = readable; }
    [[nodiscard]] bool IsOpen(eInputDeviceKind kind) const { return Slot(kind).open; }
    [[nodiscard]] int GetAcquireCount(eInputDeviceKind kind) const { return Slot(kind).acquireCount; }

    // The whole record of a kind (GetStateSize(kind) bytes are used).
    [[nodiscard]] uint8_t* GetRecord(eInputDeviceKind kind) { return Slot(kind).record.data(); }
    void ClearAll();
    void SetKey(int scanCode, bool down);
    void SetMouseMotion(int dx, int dy, int wheel);
    void SetMouseButton(int index, bool down);
    void SetJoystickAxis(int axisCode, int value);
    void SetJoystickButton(int index, bool down);
    void SetLeftAltDown(bool down) { m_leftAlt = down; }
    // `valid` false: no window of ours under focus.
    void SetPointer(bool valid, const tPointerState& pointer) {
        m_pointerValid = valid;
        m_pointer = pointer;
    }

private:
    struct tSlot {
        std::array<uint8_t, kMaxStateSize> record{};
        bool present = true;
        bool readable = true;
        bool open = false;
        int acquireCount = 0;
    };
    [[nodiscard]] tSlot& Slot(eInputDeviceKind kind) { return m_slots[static_cast<size_t>(kind)]; }
    [[nodiscard]] const tSlot& Slot(eInputDeviceKind kind) const {
        return m_slots[static_cast<size_t>(kind)];
    }

    std::array<tSlot, kInputDeviceKindCount> m_slots;
    bool m_leftAlt = false;
    bool m_pointerValid = false;
    tPointerState m_pointer;
};
