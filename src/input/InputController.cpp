/*
 * Action tables for keyboard, mouse and joystick, and a controller that applies one table to one
 * device. Each controller holds one code per table row, filled by SetDefaults and then overridden
 * by Load. Update ORs button states and adds scaled axis motion into the shared action record.
 * Every loop covers only as many rows as there are codes, so after Clear (or before SetDefaults)
 * Update, Load, Save and the name lookups all do nothing. The subclasses differ only in their
 * table, and the joystick also checks an option.
 */
#include "input/InputController.h"

#include "data/Options.h"
#include "data/Xml.h"
#include "input/InputDevice.h"

namespace {

// Button rows carry neither an axis nor a wheel-away target.
constexpr tInputAction Button(int code, tButtonState tActionState::*target, const char* configName) {
    return {eInputActionKind::Button, code, target, nullptr, nullptr, configName};
}

constexpr tInputAction Axis(int code, float tActionState::*target) {
    return {eInputActionKind::Axis, code, nullptr, nullptr, target, nullptr};
}

// The developer actions have default keys of their own but feed nothing, so they are not listed.
constexpr tInputAction kKeyboardActions[] = {
    Button(kScanLeft, &tActionState::Left, "dwLeft"),
    Button(kScanRight, &tActionState::Right, "dwRight"),
    Button(kScanUp, &tActionState::Up, "dwUp"),
    Button(kScanDown, &tActionState::Down, "dwDown"),
    Button(kScanLeftControl, &tActionState::Shoot, "dwShoot"),
    Button(kScanSpace, &tActionState::ShootRocket, "dwShootRocket"),
    Button(kScanPause, &tActionState::PauseGame, nullptr),
    Button(kScanEscape, &tActionState::Escape, nullptr),
    Button(kScanF12, &tActionState::CheatLife, nullptr),
    Button(kScanF11, &tActionState::CheatMoney, nullptr),
    Button(kScanX, &tActionState::ChangeLaser, "dwChangeLaser"),
    Button(kScanZ, &tActionState::NextRocket, "dwChangeRocket"),
};

// In the wheel row, positive Z motion feeds PreviousRocket and negative motion feeds NextRocket.
// The mouse buttons reuse the keyboard's configuration names, each saved on its own controller's
// node.
constexpr tInputAction kMouseActions[] = {
    Axis(kAxisX, &tActionState::fMouseX),
    Axis(kAxisY, &tActionState::fMouseY),
    Button(kMouseButtonOffset, &tActionState::MouseShoot, "dwShoot"),
    Button(kMouseButtonOffset + 1, &tActionState::MouseShootRocket, "dwShootRocket"),
    {eInputActionKind::Wheel, kAxisZ, &tActionState::NextRocket, &tActionState::PreviousRocket, nullptr,
     nullptr},
};

// The joystick has no PreviousRocket row.
constexpr tInputAction kJoystickActions[] = {
    Axis(kAxisX, &tActionState::fJoystickX),
    Axis(kAxisY, &tActionState::fJoystickY),
    Button(kJoystickButtonOffset, &tActionState::JoystickShoot, "dwShoot"),
    Button(kJoystickButtonOffset + 1, &tActionState::JoystickShootRocket, "dwShootRocket"),
    Button(kJoystickButtonOffset + 2, &tActionState::NextRocket, "dwChangeRocket"),
};

template <size_t N> constexpr size_t CountOf(const tInputAction (&)[N]) {
    return N;
}

} // namespace

CInputController::CInputController(CInputDevice* device, tActionState& record, const tInputAction* actions,
                                   size_t actionCount)
    : m_device(device), m_record(record), m_actions(actions), m_actionCount(actionCount) {
    // Reserved to the table size, so SetDefaults fills the vector without reallocating.
    m_codes.reserve(actionCount);
}

bool CInputController::SetDefaults() {
    m_codes.clear();
    for (size_t i = 0; i < m_actionCount; ++i)
        m_codes.push_back(m_actions[i].defaultCode);
    return true;
}

bool CInputController::Clear() {
    m_codes.clear();
    return true;
}

void CInputController::Update() {
    if (!m_device)
        return;
    // Only the first min(codes, rows) rows are read, so a short code vector leaves the later
    // actions unbound.
    const size_t count = m_codes.size() < m_actionCount ? m_codes.size() : m_actionCount;
    for (size_t i = 0; i < count; ++i) {
        const int code = m_codes[i];
        if (code == -1)
            continue;
        const tInputAction& action = m_actions[i];
        switch (action.kind) {
        case eInputActionKind::Button: {
            // Codes come from the options file as any dword: one below the device's first
            // button is no button of it, and subtracting the base from it could overflow.
            const int base = m_device->GetButtonBase();
            if (code < base)
                break;
            tButtonState& state = m_record.*action.button;
            const int index = code - base;
            // OR rather than assignment, because several controllers feed the same record after it
            // is cleared. Keyboard Z and joystick button 2 both drive NextRocket, so either one
            // holds it down.
            state.bDown |= m_device->IsDown(index);
            state.bPressed |= m_device->IsPressed(index);
            state.bReleased |= m_device->IsReleased(index);
            break;
        }
        case eInputActionKind::Axis:
            // Axes accumulate. Example: a raw value of 35 adds 35 × 0.142857 = 5.0.
            m_record.*action.axis += static_cast<float>(m_device->GetAxis(code)) * kInputAxisFactor;
            break;
        case eInputActionKind::Wheel: {
            const float motion = static_cast<float>(m_device->GetAxis(code)) * kInputAxisFactor;
            if (motion != 0.0f) {
                // The wheel sets only down and pressed, never released. The frame step clears the
                // record, so each step with motion is a fresh one-step press.
                tButtonState& state = motion > 0.0f ? m_record.*action.wheelAway : m_record.*action.button;
                state.bDown = true;
                state.bPressed = true;
            }
            break;
        }
        }
    }
}

void CInputController::Load(const enXml& node) {
    const size_t count = m_codes.size() < m_actionCount ? m_codes.size() : m_actionCount;
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        // A dword of 0xFFFFFFFF converts to -1 and so loads as unbound. Only rows that already
        // have a code are read, so SetDefaults must come first.
        if (m_actions[i].configName && node.GetHexAttribute(m_actions[i].configName, value))
            m_codes[i] = static_cast<int>(value);
    }
}

void CInputController::Save(enXml& node) const {
    const size_t count = m_codes.size() < m_actionCount ? m_codes.size() : m_actionCount;
    // Unbound codes (-1) are written as 0xFFFFFFFF, which Load reads back as -1. Fixed rows such
    // as Escape are never saved.
    for (size_t i = 0; i < count; ++i)
        if (m_actions[i].configName)
            node.SetHexAttribute(m_actions[i].configName, static_cast<uint32_t>(m_codes[i]));
}

int CInputController::FindAction(const std::string& name) const {
    // Only rows with a configuration name can be found, so the fixed keys cannot be looked up or
    // rebound by name.
    if (name.empty() || m_codes.empty())
        return -1;
    const size_t count = m_codes.size() < m_actionCount ? m_codes.size() : m_actionCount;
    for (size_t i = 0; i < count; ++i)
        if (m_actions[i].configName && name == m_actions[i].configName)
            return static_cast<int>(i);
    return -1;
}

int CInputController::GetCode(const std::string& name) const {
    const int action = FindAction(name);
    return action < 0 ? -1 : m_codes[static_cast<size_t>(action)];
}

bool CInputController::SetCode(const std::string& name, int code) {
    const int action = FindAction(name);
    if (action < 0)
        return false;
    m_codes[static_cast<size_t>(action)] = code;
    return true;
}

CInputControllerKeyboard::CInputControllerKeyboard(CInputDevice* device, tActionState& record)
    : CInputController(device, record, kKeyboardActions, CountOf(kKeyboardActions)) {}

CInputControllerMouse::CInputControllerMouse(CInputDevice* device, tActionState& record)
    : CInputController(device, record, kMouseActions, CountOf(kMouseActions)) {}

CInputControllerJoystick::CInputControllerJoystick(CInputDevice* device, tActionState& record)
    : CInputController(device, record, kJoystickActions, CountOf(kJoystickActions)) {}

void CInputControllerJoystick::Update() {
    // The option is checked on every call, so turning it on or off takes effect at the next update
    // without rebuilding the controller.
    if (CGlobalOptions::GetInstance().bActivateJoystick)
        CInputController::Update();
}
