#include "frontend/FrontendInput.h"

#include "input/InputDeviceManager.h"

namespace {

CInputDeviceJoystick* Joystick() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices ? devices->GetJoystick() : nullptr;
}

bool KeyPressed(int scanCode) {
    const CInputDeviceKeyboard* keyboard = MenuInput::Keyboard();
    return keyboard && keyboard->IsPressed(scanCode);
}

bool PadPressed(int button) {
    const CInputDeviceJoystick* joystick = Joystick();
    return joystick && joystick->IsPressed(button);
}

bool InputBlocked() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return !devices || devices->IsInputBlocked();
}

// A hat direction in hundredths of a degree (-1: centred) to a move; diagonals move nowhere.
eMenuMove HatMove(int32_t pov) {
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
    if (joystick->IsPressed(kPadDpadUp))
        return eMenuMove::Up;
    if (joystick->IsPressed(kPadDpadDown))
        return eMenuMove::Down;
    if (joystick->IsPressed(kPadDpadLeft))
        return eMenuMove::Left;
    if (joystick->IsPressed(kPadDpadRight))
        return eMenuMove::Right;
    // Hats and sticks move once when they leave the rest position, not every frame step held.
    const eMenuMove hat = HatMove(joystick->GetAxis(kJoystickPovOffset));
    if (hat != eMenuMove::None && hat != HatMove(joystick->GetPreviousAxis(kJoystickPovOffset)))
        return hat;
    const eMenuMove stick = StickMove(joystick->GetAxis(kAxisX), joystick->GetAxis(kAxisY));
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

bool ConfirmPressed() {
    return KeyPressed(kScanSpace) || KeyPressed(kScanEnter) || PadPressed(kPadA);
}

bool ConfirmDown() {
    const CInputDeviceKeyboard* keyboard = Keyboard();
    const CInputDeviceJoystick* joystick = Joystick();
    return (keyboard && (keyboard->IsDown(kScanSpace) || keyboard->IsDown(kScanEnter))) ||
           (joystick && joystick->IsDown(kPadA));
}

bool PointerButtonPressed() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices && ((devices->GetMouse() && devices->GetMouse()->IsPressed(0)) || PadPressed(0));
}

bool PointerButtonDown() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices && ((devices->GetMouse() && devices->GetMouse()->IsDown(0)) ||
                       (devices->GetJoystick() && devices->GetJoystick()->IsDown(0)));
}

eMenuMove GetMove() {
    if (const CInputDeviceKeyboard* keyboard = Keyboard()) {
        if (keyboard->IsPressed(kScanTab))
            return keyboard->IsDown(kScanLeftShift) || keyboard->IsDown(kScanRightShift) ? eMenuMove::Previous
                                                                                           : eMenuMove::Next;
        if (keyboard->IsPressed(kScanUp))
            return eMenuMove::Up;
        if (keyboard->IsPressed(kScanDown))
            return eMenuMove::Down;
        if (keyboard->IsPressed(kScanLeft))
            return eMenuMove::Left;
        if (keyboard->IsPressed(kScanRight))
            return eMenuMove::Right;
    }
    return PadMove();
}

void ConsumeMove(eMenuMove move) {
    CInputDeviceKeyboard* keyboard = Keyboard();
    if (!keyboard)
        return;
    switch (move) {
    case eMenuMove::Next:
    case eMenuMove::Previous:
        keyboard->Consume(kScanTab);
        break;
    case eMenuMove::Up:
        keyboard->Consume(kScanUp);
        break;
    case eMenuMove::Down:
        keyboard->Consume(kScanDown);
        break;
    case eMenuMove::Left:
        keyboard->Consume(kScanLeft);
        break;
    case eMenuMove::Right:
        keyboard->Consume(kScanRight);
        break;
    case eMenuMove::None:
        break;
    }
}

} // namespace MenuInput
