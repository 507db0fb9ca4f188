/*
 * Gives each frame source a scripted back end, and clears and then refills it once per frame step.
 * The raw pointer is kept beside the owning one, so writes still reach the back end after
 * TakeBackend hands ownership away.
 */
#include "input/InputFrameSource.h"

#include <cstring>

#include "input/InputDeviceManager.h"

CInputFrameSource::CInputFrameSource()
    : m_ownedBackend(std::make_unique<CScriptedInputBackend>()), m_backend(m_ownedBackend.get()) {}

CInputFrameSource::~CInputFrameSource() = default;

std::unique_ptr<IInputBackend> CInputFrameSource::TakeBackend() {
    // After this the owning pointer is empty, but m_backend still points at the moved object.
    return std::move(m_ownedBackend);
}

void CInputFrameSource::ClearFrame(CInputDeviceManager& manager) {
    if (CInputDeviceKeyboard* keyboard = manager.GetKeyboard())
        keyboard->ClearTypedText();
    for (const eInputDeviceKind kind : {eInputDeviceKind::Keyboard, eInputDeviceKind::Mouse, eInputDeviceKind::Joystick})
        std::memset(m_backend->GetRecord(kind), 0, GetStateSize(kind));
    m_backend->SetLeftAltDown(false);
    m_backend->SetPointer(false, tPointerState{});
}

void CInputFrameSource::FeedFrame(CInputDeviceManager& manager) {
    ClearFrame(manager);
    FillFrame(manager);
}
