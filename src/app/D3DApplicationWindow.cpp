// The window side of the application frame: the message table, mode switching and resizing.

#include "app/D3DApplication.h"
#include "log/DebugLog.h"
#include "platform/MessageBox.h"
#include "platform/RenderDevice.h"

int CD3DApplication::HandleWindowMessage(const tWindowMessage& message) {
    switch (message.type) {
    case WindowMessage::SizeMinimised:
        if (!m_settings.windowed && m_bClipCursorWhenFullscreen && m_window)
            m_window->ClipCursor(false);
        // A second minimise without a restore between must not take a second pause, which
        // the one restore would never give back.
        if (!m_bMinimized)
            SetPaused(true);
        m_bMinimized = true;
        m_bMaximized = false;
        break;
    case WindowMessage::SizeMaximised:
        if (m_bMinimized)
            SetPaused(false);
        m_bMinimized = false;
        m_bMaximized = true;
        CheckClientSize();
        break;
    case WindowMessage::SizeRestored:
        if (m_bMaximized) {
            m_bMaximized = false;
            CheckClientSize();
        } else if (m_bMinimized) {
            SetPaused(false);
            m_bMinimized = false;
            CheckClientSize();
        }
        break;
    case WindowMessage::SizeChanged:
        // The end of a resize someone else made: what the end of a size/move loop does, the
        // loop's pause aside.
        CheckClientSize();
        break;
    case WindowMessage::Activate:
        m_bHasFocus = message.param != 0 && !m_bMinimized;
        break;
    case WindowMessage::Paint:
        if (m_device && !m_bReady && m_settings.windowed && m_bDeviceObjectsInited &&
            m_bDeviceObjectsRestored && !m_bVideoPlaying) {
            RenderFrame();
            m_device->Present();
        }
        break;
    case WindowMessage::Close:
        DestroyEnvironment();
        PostQuit(0);
        break;
    case WindowMessage::MouseMove:
        // The host has no "set cursor" message; the pointer's moves over the window stand in.
        if (m_window)
            m_window->ShowCursor(!m_bReady || m_settings.windowed || m_bShowCursorWhenFullscreen);
        break;
    case WindowMessage::KeyDown:
    case WindowMessage::Character:
    case WindowMessage::Command:
    case WindowMessage::Quit:
        // Keys and commands are the game's.
        break;
    }
    return 0;
}

HResult CD3DApplication::ToggleWindowed() {
    if (!m_device)
        return kGenericFailure;
    SetPaused(true);
    m_bIgnoreSizeChange = true;
    m_settings.windowed = !m_settings.windowed;
    AdjustWindowStyle();

    // Fullscreen covers the desktop without changing its mode, so the adapter's format and size
    // are the same in both modes: a reset with the new back-buffer size always does.
    ReadClientRects();
    m_settings.present.windowed = m_settings.windowed;
    SetBackBufferSize();
    HResult hr = ResetEnvironment();
    m_bIgnoreSizeChange = false;
    if (Failed(hr)) {
        if (!m_settings.windowed) {
            m_settings.windowed = true;
            AdjustWindowStyle();
        }
        ShowError(hr == kErrOutOfVideoMemory ? kErrOutOfVideoMemory : kErrResettingDevice,
                  ErrorKind::MustExit);
        SetPaused(false);
        return hr;
    }
    SetPaused(false);
    return kOk;
}

void CD3DApplication::CheckClientSize() {
    // Fullscreen pictures keep their mode's size whatever the window does.
    if (m_bIgnoreSizeChange || !m_settings.windowed)
        return;
    const tRect old = m_rcWindowClient;
    ReadClientRects();
    if (old.Width() == m_rcWindowClient.Width() && old.Height() == m_rcWindowClient.Height())
        return;
    if (m_rcWindowClient.Width() <= 0 || m_rcWindowClient.Height() <= 0)
        return; // a minimised window reports no area; its restore brings the size back
    const uint32_t oldWidth = m_settings.present.backBufferWidth;
    const uint32_t oldHeight = m_settings.present.backBufferHeight;
    SetBackBufferSize();
    // A window grown only where the letterbox bars are draws the same picture.
    if (m_settings.present.backBufferWidth == oldWidth && m_settings.present.backBufferHeight == oldHeight)
        return;
    SetPaused(true);
    if (m_device) {
        HResult hr = ResetEnvironment();
        if (Failed(hr)) {
            if (hr != kErrOutOfVideoMemory)
                hr = kErrResettingDevice;
            ShowError(hr, ErrorKind::MustExit);
        }
    }
    SetPaused(false);
}

HResult CD3DApplication::SelectDevice() {
    // One display and one kind of drawing device leave only the mode to choose.
    const bool toWindow = !m_settings.windowed;
    const std::string question = toWindow ? "Switch to windowed mode?" : "Switch to fullscreen mode?";
    void* parent = m_window ? m_window->GetNativeHandle() : nullptr;
    if (!MessageBox::AskYesNo(m_strWindowTitle + " -- Device Settings", question, false, parent))
        return kOk;
    return ToggleWindowed();
}
