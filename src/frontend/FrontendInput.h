#pragma once

// Menu input from every device: the keyboard, and a gamepad for players who have nothing else
// (the D-pad or the left stick moves the focus, A confirms, B is Escape, Start pauses). Reads the
// devices directly, as menus do; everything answers false without the device manager, and for a
// key or button held since the current dialog appeared.

class CInputDeviceKeyboard;

enum class eMenuMove { None, Next, Previous, Up, Down, Left, Right };

namespace MenuInput {

// Gamepad buttons in the joystick record (the game controller's layout).
inline constexpr int kPadA = 0;
inline constexpr int kPadB = 1;
inline constexpr int kPadStart = 6;
inline constexpr int kPadDpadUp = 11;
inline constexpr int kPadDpadDown = 12;
inline constexpr int kPadDpadLeft = 13;
inline constexpr int kPadDpadRight = 14;
// Stick position (of -100..100) past which a push counts as a move.
inline constexpr int kStickThreshold = 50;

[[nodiscard]] CInputDeviceKeyboard* Keyboard();
// Escape on the keyboard or B on the gamepad, pressed this frame step.
[[nodiscard]] bool EscapePressed();
// Escape on the keyboard or Start on the gamepad, pressed this frame step: what brings up the
// quit prompt over a game. Not B, which fires a rocket in play.
[[nodiscard]] bool PausePressed();
// Space or Enter, or the gamepad's A, pressed this frame step / held.
[[nodiscard]] bool ConfirmPressed();
[[nodiscard]] bool ConfirmDown();
// The first mouse button or the joystick's first button, pressed this frame step / held.
[[nodiscard]] bool PointerButtonPressed();
[[nodiscard]] bool PointerButtonDown();
// The focus move asked for this frame step: Tab (Shift: back), the arrows, the D-pad, a hat or
// the stick crossing its threshold.
[[nodiscard]] eMenuMove GetMove();
// Marks the keys of a move as handled for the rest of the frame step.
void ConsumeMove(eMenuMove move);

} // namespace MenuInput
