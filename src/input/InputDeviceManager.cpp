#include "input/InputDeviceManager.h"

#include <algorithm>
#include <cmath>

#include "input/InputFrameSource.h"
#include "input/InputRecording.h"

bool MapPointerToVirtualScreen(const tPointerState& pointer, int pictureWidth, int pictureHeight, float& x,
                               float& y) noexcept {
    if (pointer.clientWidth <= 0 || pointer.clientHeight <= 0)
        return false;
    double left = 0.0, top = 0.0;
    double width = pointer.clientWidth, height = pointer.clientHeight;
    if (pictureWidth > 0 && pictureHeight > 0) {
        // The same fit the presenting device uses: the largest centred rectangle of the
        // picture's aspect.
        const double scale = std::min(width / pictureWidth, height / pictureHeight);
        const double fitWidth = std::max(1.0, std::floor(pictureWidth * scale + 0.5));
        const double fitHeight = std::max(1.0, std::floor(pictureHeight * scale + 0.5));
        left = std::floor((width - fitWidth) / 2);
        top = std::floor((height - fitHeight) / 2);
        width = fitWidth;
        height = fitHeight;
    }
    x = static_cast<float>((pointer.x - left) * kVirtualScreenWidth / width);
    y = static_cast<float>((pointer.y - top) * kVirtualScreenHeight / height);
    return true;
}

CInputDeviceManager::CInputDeviceManager() = default;

CInputDeviceManager::~CInputDeviceManager() {
    // The frame source points into the back end: it goes first.
    m_frameSource.reset();
    m_recorder.reset();
    if (m_keyboard)
        m_keyboard->Release();
    if (m_mouse)
        m_mouse->Release();
    if (m_joystick)
        m_joystick->Release();
}

int CInputDeviceManager::Init(std::unique_ptr<IInputBackend> backend) {
    if (!backend)
        return -1;
    m_backend = std::move(backend);
    m_keyboard = std::make_unique<CInputDeviceKeyboard>(*m_backend, m_bInputBlocked);
    m_keyboard->Create();
    m_mouse = std::make_unique<CInputDeviceMouse>(*m_backend, m_bInputBlocked);
    m_mouse->Create();
    m_joystick = std::make_unique<CInputDeviceJoystick>(*m_backend, m_bInputBlocked);
    m_joystick->Create();
    return 0;
}

void CInputDeviceManager::UpdateAll() {
    if (!m_backend)
        return;
    if (m_frameSource)
        m_frameSource->FeedFrame(*this);
    m_keyboard->Update();
    m_mouse->Update();
    m_joystick->Update();
    m_bLeftAltDown = m_backend->IsLeftAltDown();
    m_bPointerValid = m_backend->GetPointer(m_pointer);
    if (m_recorder)
        m_recorder->WriteFrame(*this);
}

CInputDevice* CInputDeviceManager::GetDevice(int kind) const noexcept {
    switch (kind) {
    case 0:
        return m_keyboard.get();
    case 1:
        return m_mouse.get();
    case 2:
        return m_joystick.get();
    default:
        return nullptr;
    }
}

bool CInputDeviceManager::AnyInput() const noexcept {
    return (m_keyboard && m_keyboard->GetKeyPressedFlag()) || (m_mouse && m_mouse->AnyPressed()) ||
           (m_joystick && m_joystick->AnyPressed());
}

void CInputDeviceManager::OnKeyDownMessage() noexcept {
    if (m_keyboard && !m_frameSource)
        m_keyboard->SetKeyPressedFlag();
}

void CInputDeviceManager::OnCharacterMessage(char c) {
    if (m_keyboard && !m_frameSource)
        m_keyboard->AppendTypedChar(c);
}

void CInputDeviceManager::ClearTypedText() noexcept {
    if (m_keyboard)
        m_keyboard->ClearTypedText();
}

void CInputDeviceManager::SetRecorder(std::unique_ptr<CInputRecorder> recorder) {
    m_recorder = std::move(recorder);
}

void CInputDeviceManager::SetFrameSource(std::unique_ptr<CInputFrameSource> source) {
    m_frameSource = std::move(source);
}

bool CInputDeviceManager::GetPointerOnScreen(float& x, float& y) const noexcept {
    return m_bPointerValid && MapPointerToVirtualScreen(m_pointer, m_pictureWidth, m_pictureHeight, x, y);
}
