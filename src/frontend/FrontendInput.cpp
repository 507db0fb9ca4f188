/*
 * Turns keyboard and joystick state into menu actions. Every press or hold query passes through
 * Pressed or Down, which refuse any button the frontend manager marks as held since the current
 * dialog was activated. GetMove checks the keyboard first, then the gamepad's D-pad buttons, hat
 * and stick. Hat and stick moves fire only on a change, found by comparing the current axis values
 * with the previous ones. ConsumeMove then spends every source of a move so later readers in the
 * same frame step see nothing.
 */
#include "frontend/FrontendInput.h"

#include "frontend/FrontendManager.h"
#include "input/InputDeviceManager.h"

namespace {

CInputDeviceJoystick* Joystick() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices ? devices->GetJoystick() : nullptr;
}

// Held since the current dialog appeared: that dialog does not see it until it is let go.
bool HeldOver(const CInputDevice& device, int index) {
    // Without a frontend manager, nothing counts as held over.
    const CFrontendManager* frontend = CFrontendManager::PeekInstance();
    return frontend && frontend->IsHeldOver(device, index);
}

bool Pressed(const CInputDevice* device, int index) {
    return device && device->IsPressed(index) && !HeldOver(*device, index);
}

bool Down(const CInputDevice* device, int index) {
    return device && device->IsDown(index) && !HeldOver(*device, index);
}

bool KeyPressed(int scanCode) {
    return Pressed(MenuInput::Keyboard(), scanCode);
}

bool PadPressed(int button) {
    return Pressed(Joystick(), button);
}

// A missing device manager counts as blocked. Only PadMove consults this; the keyboard path in
// GetMove does not.
bool InputBlocked() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return !devices || devices->IsInputBlocked();
}

// A hat direction in hundredths of a degree (-1: centred) to a move; diagonals move nowhere.
eMenuMove HatMove(int32_t pov) {
    // Only the four exact cardinal values map to a move: 4500, -1 or any other value gives None.
    switch (pov) {
    case 0:
        return eMenuMove::Up;
    case 9000:
        return eMenuMove::Right;
    case 18000:
        return eMenuMove::Down;
    case 27000:
        return eMenuMove::Left;
    default:
        return eMenuMove::None;
    }
}

eMenuMove StickMove(int32_t x, int32_t y) {
    using MenuInput::kStickThreshold;
    // The vertical axis is tested first, so a diagonal push such as x=80, y=-70 reads as Up. The
    // thresholds are inclusive: y=-50 already counts.
    if (y <= -kStickThreshold)
        return eMenuMove::Up;
    if (y >= kStickThreshold)
        return eMenuMove::Down;
    if (x <= -kStickThreshold)
        return eMenuMove::Left;
    if (x >= kStickThreshold)
        return eMenuMove::Right;
    return eMenuMove::None;
}

eMenuMove PadMove() {
    const CInputDeviceJoystick* joystick = Joystick();
    if (!joystick || InputBlocked())
        return eMenuMove::None;
    using namespace MenuInput;
    // The D-pad buttons take precedence over the hat and the stick, in the order up, down, left,
    // right.
    if (PadPressed(kPadDpadUp))
        return eMenuMove::Up;
    if (PadPressed(kPadDpadDown))
        return eMenuMove::Down;
    if (PadPressed(kPadDpadLeft))
        return eMenuMove::Left;
    if (PadPressed(kPadDpadRight))
        return eMenuMove::Right;
    // Hats and sticks move once when they leave the rest position, not every frame step held.
    const eMenuMove hat = HatMove(joystick->GetAxis(kJoystickPovOffset));
    // Example: a hat held at 9000 for two steps reads Right both times, so only the first step
    // moves. Turning it straight from 0 to 9000 also moves, because the direction changed.
    if (hat != eMenuMove::None && hat != HatMove(joystick->GetPreviousAxis(kJoystickPovOffset)))
        return hat;
    const eMenuMove stick = StickMove(joystick->GetAxis(kAxisX), joystick->GetAxis(kAxisY));
    // Example: a stick going from (0,40) to (0,60) crosses the threshold and moves Down once;
    // going on to (0,90) reads Down both times and does not move.
    if (stick != eMenuMove::None &&
        stick != StickMove(joystick->GetPreviousAxis(kAxisX), joystick->GetPreviousAxis(kAxisY)))
        return stick;
    return eMenuMove::None;
}

} // namespace

namespace MenuInput {

CInputDeviceKeyboard* Keyboard() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices ? devices->GetKeyboard() : nullptr;
}

bool EscapePressed() {
    return KeyPressed(kScanEscape) || PadPressed(kPadB);
}

bool PausePressed() {
    return KeyPressed(kScanEscape) || PadPressed(kPadStart);
}

bool ConfirmPressed() {
    return KeyPressed(kScanSpace) || KeyPressed(kScanEnter) || PadPressed(kPadA);
}

bool ConfirmDown() {
    return Down(Keyboard(), kScanSpace) || Down(Keyboard(), kScanEnter) || Down(Joystick(), kPadA);
}

bool PointerButtonPressed() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    // Joystick button 0 is also kPadA, so A both confirms and acts as the pointer button.
    return devices && (Pressed(devices->GetMouse(), 0) || PadPressed(0));
}

bool PointerButtonDown() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices && (Down(devices->GetMouse(), 0) || Down(Joystick(), 0));
}

eMenuMove GetMove() {
    if (const CInputDeviceKeyboard* keyboard = Keyboard()) {
        // Shift is read through IsDown directly, without the held-over filter, so a Shift held
        // since before the dialog still turns Tab into Previous.
        if (KeyPressed(kScanTab))
            return keyboard->IsDown(kScanLeftShift) || keyboard->IsDown(kScanRightShift) ? eMenuMove::Previous
                                                                                           : eMenuMove::Next;
        if (KeyPressed(kScanUp))
            return eMenuMove::Up;
        if (KeyPressed(kScanDown))
            return eMenuMove::Down;
        if (KeyPressed(kScanLeft))
            return eMenuMove::Left;
        if (KeyPressed(kScanRight))
            return eMenuMove::Right;
    }
    // The gamepad is consulted only when no keyboard move was found.
    return PadMove();
}

void ConsumeMove(eMenuMove move) {
    // Every source of the move is spent: the key, the D-pad button, the hat and the stick, so
    // the control that takes the focus does not move it on in the same frame step.
    CInputDeviceKeyboard* keyboard = Keyboard();
    CInputDeviceJoystick* joystick = Joystick();
    // A padButton of -1 means the move has no gamepad button, as with Tab.
    auto spend = [&](int key, int padButton) {
        if (keyboard)
            keyboard->Consume(key);
        if (joystick && padButton >= 0)
            joystick->Consume(padButton);
    };
    switch (move) {
    case eMenuMove::Next:
    case eMenuMove::Previous:
        spend(kScanTab, -1);
        break;
    case eMenuMove::Up:
        spend(kScanUp, kPadDpadUp);
        break;
    case eMenuMove::Down:
        spend(kScanDown, kPadDpadDown);
        break;
    case eMenuMove::Left:
        spend(kScanLeft, kPadDpadLeft);
        break;
    case eMenuMove::Right:
        spend(kScanRight, kPadDpadRight);
        break;
    // No move means nothing is spent, the joystick axes included.
    case eMenuMove::None:
        return;
    }
    // The hat and both stick axes are spent whatever the move's source was, a keyboard move
    // included.
    if (joystick) {
        joystick->ConsumeAxis(kJoystickPovOffset);
        joystick->ConsumeAxis(kAxisX);
        joystick->ConsumeAxis(kAxisY);
    }
}

} // namespace MenuInput
