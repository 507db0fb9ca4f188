#pragma once

// Frame steps of input for whole-game runs (`--replay FILE`), written in the game's recording
// format: each step holds some keys or pad buttons down, may carry typed text, and may have the
// pointer over the window with its left button.

#include <string>
#include <vector>

class KeyRecording {
public:
    // `count` steps with nothing pressed.
    KeyRecording& Wait(int count);
    // A key pressed for one step (with the window's key-down message and its typed text), then
    // released for `after` steps.
    KeyRecording& Tap(int scanCode, const std::string& typed = "", int after = 3);
    // A key held down for `count` steps.
    KeyRecording& Hold(int scanCode, int count);
    // Each character typed as a key press of its own.
    KeyRecording& Type(const std::string& text);
    // A gamepad button pressed for one step, then released for `after` steps.
    KeyRecording& Pad(int button, int after = 3);
    // The pointer brought to (x, y) of the 640 x 480 window, resting, then the left button
    // clicked there.
    KeyRecording& Click(int x, int y, int after = 3);
    // Steps written so far: the next step is the run's frame step Frames() + 1.
    [[nodiscard]] int Frames() const noexcept { return m_frames; }
    void Save(const std::string& path) const;

private:
    void Frame(const std::vector<int>& keys, const std::string& typed, const std::vector<int>& pads = {},
               bool click = false, int x = -1, int y = -1);

    std::string m_bytes = "VLINPUT1";
    int m_frames = 0;
};
