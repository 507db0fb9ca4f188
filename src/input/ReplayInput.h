#pragma once

// The input of a player's replay: every frame step's input as the devices presented it to the
// game (the three device records, the key-down flag, left Alt, the system pointer, the typed
// text), kept in memory as the changes from the step before, so an hour of play stays small.
// The encoder runs inside the game's frame step and never allocates there once begun; the
// player feeds the frames back through a back end of its own while a replay is watched.
//
// Bytes: a sequence of records, each starting with an unsigned LEB128 number v.
//   v even: v / 2 further steps exactly like the one before (no typed text).
//   v odd:  one step; (v >> 1) = changed << 1 | typed. `changed` pairs follow, each the gap to
//           the changed byte of the frame image (LEB128, counted from the byte after the last
//           change) and its new value; then, when `typed`, the text's length (LEB128) and bytes.
// The frame image is flags (1 key-down flag, 2 left Alt, 4 pointer valid), the pointer (x, y,
// client width and height, little-endian 32-bit), then the keyboard, mouse and joystick records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/InputFrameSource.h"
#include "platform/Input.h"

class CInputDeviceManager;

inline constexpr size_t kReplayImagePointer = 1;
inline constexpr size_t kReplayImageKeyboard = kReplayImagePointer + 16;
inline constexpr size_t kReplayImageMouse = kReplayImageKeyboard + kKeyboardStateSize;
inline constexpr size_t kReplayImageJoystick = kReplayImageMouse + kMouseStateSize;
inline constexpr size_t kReplayImageSize = kReplayImageJoystick + kJoystickStateSize;

// Between recordings the encoder only keeps the last frame: a recording starts with that step
// (the one before its first), so a playback can begin from the very same held keys.
class CReplayInputEncoder {
public:
    // Starts a recording with room for `reserveBytes` (growing past it is rare and amortised).
    void Begin(size_t reserveBytes);
    // Ends it; the bytes stay until the next Begin.
    void End() noexcept { m_recording = false; }
    [[nodiscard]] bool IsRecording() const noexcept { return m_recording; }
    // Takes the frame the manager has just read (appended while recording).
    void AddFrame(const CInputDeviceManager& manager);
    // The bytes so far, with a pending run of unchanged steps written out.
    [[nodiscard]] const std::vector<uint8_t>& Finish();
    // Steps recorded, the one before the first not counted.
    [[nodiscard]] int64_t GetFrameCount() const noexcept { return m_frames; }

private:
    void FlushRun();
    void PutNumber(uint64_t value);

    std::array<uint8_t, kReplayImageSize> m_previous{};
    std::array<uint8_t, kReplayImageSize> m_current{};
    std::vector<uint8_t> m_bytes;
    uint64_t m_run = 0;
    int64_t m_frames = 0;
    bool m_recording = false;
};

// Feeds the frames of a recording one per frame step, the first (the step before the recorded
// ones) through Prime. Damaged bytes end it (Failed()); later steps, and those past the end,
// read as no input.
class CReplayInputPlayer final : public CInputFrameSource {
public:
    explicit CReplayInputPlayer(std::vector<uint8_t> bytes);

    // The devices read the step before the first, so that the first step sees the keys held
    // before it as held; call once the playback is the manager's.
    void Prime(CInputDeviceManager& manager);
    // Steps fed after the primed one.
    [[nodiscard]] int64_t GetFramesFed() const noexcept { return m_framesFed; }
    [[nodiscard]] bool IsAtEnd() const noexcept { return m_failed || (m_run == 0 && m_cursor >= m_bytes.size()); }
    [[nodiscard]] bool Failed() const noexcept { return m_failed; }

protected:
    void FillFrame(CInputDeviceManager& manager) override;

private:
    [[nodiscard]] bool ReadNumber(uint64_t& value);
    [[nodiscard]] bool DecodeRecord();
    void Apply(CInputDeviceManager& manager);

    std::vector<uint8_t> m_bytes;
    size_t m_cursor = 0;
    std::array<uint8_t, kReplayImageSize> m_image{};
    std::string m_typed;
    uint64_t m_run = 0;
    int64_t m_framesFed = 0;
    bool m_failed = false;
};
