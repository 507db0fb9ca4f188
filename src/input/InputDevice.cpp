/*
 * Each device keeps two copies of its state record: Update copies the current one into the
 * previous one and reads a fresh one through the back end. Every button query compares the byte at
 * m_buttonBase + index in the two copies. The base and the count come from the device kind, so
 * keyboard, mouse and joystick share one code path and differ only in where their buttons sit and
 * how they are named. Consume and ConsumeAxis rewrite the previous copy so that an edge disappears
 * until the next Update.
 */
#include "input/InputDevice.h"

#include <cstdio>

#include "data/Broker.h"
#include "data/Localisation.h"

namespace {

// Longest key name that fits the configuration screens.
constexpr size_t kMaxKeyNameLength = 20;

// Offset of button 0 within the state record; an unknown kind falls back to 0.
int ButtonBase(eInputDeviceKind kind) {
    switch (kind) {
    case eInputDeviceKind::Keyboard:
        return 0;
    case eInputDeviceKind::Mouse:
        return kMouseButtonOffset;
    case eInputDeviceKind::Joystick:
        return kJoystickButtonOffset;
    }
    return 0;
}

// Number of button bytes checked from the base; 0 for an unknown kind makes InRange reject every
// index.
int ButtonCount(eInputDeviceKind kind) {
    switch (kind) {
    case eInputDeviceKind::Keyboard:
        return kKeyboardStateSize;
    case eInputDeviceKind::Mouse:
        return kMouseButtonCount;
    case eInputDeviceKind::Joystick:
        return kJoystickButtonCount;
    }
    return 0;
}

constexpr const char* kButtonFormat = "Button %d";

// The number is already counted from 1; the format goes through the localisation so that the word
// can be translated.
std::string ButtonDisplayName(int number) {
    return CLocalisation::GetInstance().TranslateNumber(kButtonFormat, number);
}

} // namespace

// The scope-qualified call reaches the platform's GetStateSize, not this class's accessor of the
// same name.
CInputDevice::CInputDevice(IInputBackend& backend, const bool& inputBlocked, eInputDeviceKind kind)
    : m_backend(backend), m_inputBlocked(inputBlocked), m_kind(kind), m_stateSize(::GetStateSize(kind)),
      m_buttonBase(ButtonBase(kind)), m_buttonCount(ButtonCount(kind)) {}

bool CInputDevice::Create() {
    m_bOpen = m_backend.Open(m_kind);
    return m_bOpen;
}

bool CInputDevice::Release() {
    if (m_bOpen)
        m_backend.Close(m_kind);
    m_bOpen = false;
    return true;
}

void CInputDevice::Update() {
    // The copy happens before the open check, so a closed device still shifts its state; since its
    // current record stays zero, every edge is gone after one step.
    m_previous = m_current;
    if (!m_bOpen)
        return;
    // A failed read is retried once after re-acquiring; a second failure falls through to the
    // clearing below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_backend.Read(m_kind, m_current.data()))
            return;
        m_backend.Acquire(m_kind);
    }
    // Lost (window in the background, joystick unplugged): nothing reads as held, and no stale
    // motion is read again.
    m_current.fill(0);
}

std::string CInputDevice::GetObjectName(int index) const {
    if (!InRange(index))
        return {};
    // The back end is asked with the record offset (base plus index), not the bare index.
    return m_backend.GetObjectName(m_kind, m_buttonBase + index);
}

int CInputDevice::GetFirstPressed() const {
    // Scanning from index 0 makes the lowest index win when several buttons go down in the same
    // step; the value returned is the code (base plus index), which a binding can store directly.
    for (int i = 0; i < m_buttonCount; ++i)
        if (ButtonByte(m_current, i) && !ButtonByte(m_previous, i))
            return m_buttonBase + i;
    return -1;
}

bool CInputDevice::IsDown(int index) const noexcept {
    return !m_inputBlocked && InRange(index) && ButtonByte(m_current, index);
}

bool CInputDevice::IsPressed(int index) const noexcept {
    // True only in the step where the byte turns from zero to nonzero; a button that is held
    // answers false from the next step on.
    return !m_inputBlocked && InRange(index) && ButtonByte(m_current, index) &&
           !ButtonByte(m_previous, index);
}

bool CInputDevice::IsReleased(int index) const noexcept {
    return !m_inputBlocked && InRange(index) && !ButtonByte(m_current, index) &&
           ButtonByte(m_previous, index);
}

int32_t CInputDevice::GetAxis(int code) const noexcept {
    return ReadRecordInt(m_current.data(), m_stateSize, code);
}

int32_t CInputDevice::GetPreviousAxis(int code) const noexcept {
    return ReadRecordInt(m_previous.data(), m_stateSize, code);
}

bool CInputDevice::AnyButtonPressed() const noexcept {
    if (m_inputBlocked)
        return false;
    for (int i = 0; i < m_buttonCount; ++i)
        if (ButtonByte(m_current, i) && !ButtonByte(m_previous, i))
            return true;
    return false;
}

CInputDeviceKeyboard::CInputDeviceKeyboard(IInputBackend& backend, const bool& inputBlocked)
    : CInputDevice(backend, inputBlocked, eInputDeviceKind::Keyboard) {
    // Typing between two frame steps rarely exceeds this; the buffer is emptied every step.
    m_typedText.reserve(64);
}

std::string CInputDeviceKeyboard::GetObjectName(int index) const {
    // Indices outside the keyboard return before any lookup, so GetScanCodeName only ever receives
    // a valid scan code.
    if (!InRange(index))
        return {};
    std::string name = CInputDevice::GetObjectName(index);
    // A name the screens cannot show (too long, characters the code page lacks, none at all)
    // is replaced by our own.
    if (name.empty() || name.size() > kMaxKeyNameLength || name.find('?') != std::string::npos)
        name = GetScanCodeName(index);
    return name;
}

void CInputDevice::Consume(int index) noexcept {
    // Once previous equals current, both IsPressed and IsReleased answer false for this index
    // until the next Update.
    if (InRange(index))
        m_previous[static_cast<size_t>(m_buttonBase + index)] = m_current[static_cast<size_t>(m_buttonBase + index)];
}

void CInputDevice::ConsumeAxis(int code) noexcept {
    // The field is four bytes long and must end within m_stateSize, so a code within three bytes
    // of the end is ignored.
    if (code >= 0 && static_cast<size_t>(code) + 4 <= m_stateSize)
        for (size_t i = 0; i < 4; ++i)
            m_previous[static_cast<size_t>(code) + i] = m_current[static_cast<size_t>(code) + i];
}

CInputDeviceMouse::CInputDeviceMouse(IInputBackend& backend, const bool& inputBlocked)
    : CInputDevice(backend, inputBlocked, eInputDeviceKind::Mouse) {}

std::string CInputDeviceMouse::GetDisplayName(int code) const {
    // Subtracting one less than the offset maps the first mouse code to 1; for example, code
    // kMouseButtonOffset + 2 gives "Button 3".
    return ButtonDisplayName(code - (kMouseButtonOffset - 1));
}

void CInputDeviceMouse::GetMouseCursorPosition(float& x, float& y) {
    float fx = 0.0f, fy = 0.0f;
    const enXml* mouse = GetBroker().FindNode("Mouse");
    // x and y are set together: either both come from the node or both are set to zero.
    if (mouse && mouse->GetFloatSubParameter("fXPosition", fx) &&
        mouse->GetFloatSubParameter("fYPosition", fy)) {
        x = fx;
        y = fy;
        return;
    }
    x = y = 0.0f;
}

bool CInputDeviceMouse::IsMouseCursorVisible() {
    bool visible = false;
    const enXml* mouse = GetBroker().FindNode("Mouse");
    // A missing node, a missing value and a stored false all give false.
    return mouse && mouse->GetBoolSubParameter("bVisible", visible) && visible;
}

CInputDeviceJoystick::CInputDeviceJoystick(IInputBackend& backend, const bool& inputBlocked)
    : CInputDevice(backend, inputBlocked, eInputDeviceKind::Joystick) {}

std::string CInputDeviceJoystick::GetDisplayName(int code) const {
    return ButtonDisplayName(code - (kJoystickButtonOffset - 1));
}
