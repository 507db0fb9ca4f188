#include "app/D3DApplication.h"

#include <cmath>

#include "app/FrameClock.h"
#include "core/Tick.h"
#include "log/DebugLog.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/RenderDevice.h"

CD3DApplication::CD3DApplication() {
    // Nothing renders before the scene exists: CreateApplication leaves this pause at its end.
    SetPaused(true);
}

CD3DApplication::~CD3DApplication() {
    // Device resources of the game are gone by now (its members die first); the device goes
    // before the window it draws into.
    m_device.reset();
    m_window.reset();
    if (m_fixedStepTime && CFrameClock::Exists())
        CFrameClock::GetInstance().SetTimeSource(nullptr);
}

void CD3DApplication::SetRunOptions(const tRunOptions& options) {
    m_runOptions = options;
    if (options.fixedStep) {
        // Time moves one tick length per frame step and nowhere else; the accumulator starts
        // one tick ahead so that the first frame step ticks too.
        m_fixedStepTime = std::make_unique<CManualTimeSource>();
        CFrameClock::GetInstance().SetTimeSource(m_fixedStepTime.get());
        if (m_pauseCount > 0 && m_bFrameMoving)
            CFrameClock::GetInstance().Stop();
        m_fTickAccumulator = g_fTickLength;
    }
    // Runs that end by themselves wait for nobody: their boxes go to standard error.
    MessageBox::SetEnabled(!options.headless && options.tickLimit == 0);
    if (options.headless) {
        // Nobody sees the window: the same small window every time, whatever the registry says.
        m_bStartFullscreen = false;
        m_dwCreationWidth = 640;
        m_dwCreationHeight = 480;
    }
}

void CD3DApplication::SetPaused(bool pause) {
    if (pause) {
        if (m_pauseCount++ == 0 && m_bFrameMoving)
            CFrameClock::GetInstance().Stop();
    } else if (m_pauseCount > 0) {
        // An unpause without its pause (a restore the window never minimised for) is ignored
        // rather than driving the count negative and running while something still waits.
        if (--m_pauseCount == 0 && m_bFrameMoving)
            CFrameClock::GetInstance().Start();
    }
    m_bReady = m_pauseCount == 0;
}

HResult CD3DApplication::CheckDeviceCaps(const DeviceCaps&, VertexProcessing, PixelFormat) {
    return kOk;
}

void CD3DApplication::CountFrameRate() {
    ++m_framesSinceRateUpdate;
    const double now = CFrameClock::GetInstance().GetAbsoluteTime();
    if (now - m_lastFrameRateTime > 1.0) {
        m_fFPS = static_cast<float>(m_framesSinceRateUpdate / (now - m_lastFrameRateTime));
        m_lastFrameRateTime = now;
        m_framesSinceRateUpdate = 0;
    }
}

void CD3DApplication::AdjustWindowStyle() {
    if (m_window && !m_window->SetFullscreen(!m_settings.windowed))
        CDebugLog::GetInstance().WriteLevel(2, "Warning: the window manager refused the %s mode.",
                                            m_settings.windowed ? "windowed" : "fullscreen");
}

bool CD3DApplication::EnumerateDevices() {
    m_enumeratedDevices.clear();
    m_fullscreenModes.clear();
    if (!m_bVideoStarted || !CWindow::GetDesktopMode(m_desktopMode))
        m_desktopMode = {m_dwCreationWidth, m_dwCreationHeight, 0, 32, 0};
    if (m_bVideoStarted)
        m_fullscreenModes = CWindow::EnumerateDisplayModes(640, 480, 15);

    // The GL device needs video for its window; whether GL itself is there shows only when
    // the device is made (InitEnvironment then falls back). The reference device draws
    // nothing, so it works everywhere.
    const DeviceCaps caps;
    for (DeviceType type : {DeviceType::Hardware, DeviceType::Reference}) {
        if (type == DeviceType::Hardware && !m_bVideoStarted)
            continue;
        for (VertexProcessing processing : {VertexProcessing::Software, VertexProcessing::Mixed,
                                            VertexProcessing::Hardware, VertexProcessing::PureHardware}) {
            if (!Failed(CheckDeviceCaps(caps, processing, PixelFormat::X8R8G8B8))) {
                m_enumeratedDevices.push_back(type);
                break;
            }
        }
    }
    return !m_enumeratedDevices.empty();
}

HResult CD3DApplication::ChooseInitialD3DSettings() {
    bool haveWindowed = false;
    bool haveFullscreen = false;
    DeviceType windowedType = DeviceType::Reference;
    DeviceType fullscreenType = DeviceType::Reference;
    tDisplayMode fullscreenMode;
    // Hardware devices come first in the enumeration, so the first fit is the preferred one.
    for (DeviceType type : m_enumeratedDevices) {
        if (!haveWindowed) {
            windowedType = type;
            haveWindowed = true;
        }
        if (!haveFullscreen && !m_fullscreenModes.empty()) {
            fullscreenType = type;
            fullscreenMode = m_fullscreenModes.front();
            for (const tDisplayMode& mode : m_fullscreenModes) {
                if (mode.format == m_desktopMode.format && mode.width == m_desktopMode.width &&
                    mode.height == m_desktopMode.height) {
                    fullscreenMode = mode;
                    break;
                }
            }
            haveFullscreen = true;
        }
    }
    if (haveFullscreen && m_dwFullScreenWidth != 0 && m_dwFullScreenHeight != 0 &&
        m_dwFullScreenRefreshRate != 0) {
        for (const tDisplayMode& mode : m_fullscreenModes) {
            if (mode.format == fullscreenMode.format && mode.width == m_dwFullScreenWidth &&
                mode.height == m_dwFullScreenHeight && mode.refreshRate == m_dwFullScreenRefreshRate) {
                fullscreenMode = mode;
                break;
            }
        }
    }
    if (!haveWindowed && !haveFullscreen)
        return kErrNoCompatibleDevices;

    m_settings.windowedMode = m_desktopMode;
    m_settings.fullscreenMode = fullscreenMode;
    m_settings.windowed = true;
    m_settings.type = windowedType;
    if ((m_bStartFullscreen && haveFullscreen) || !haveWindowed) {
        m_settings.windowed = false;
        m_settings.type = fullscreenType;
    }
    return kOk;
}

HResult CD3DApplication::CreateApplication(int /*iconResourceId*/) {
    // SDL's video stands for the Direct3D object. Headless runs use the offscreen driver and
    // without it draw on the recording device.
    m_bVideoStarted = CWindow::InitVideo(m_runOptions.headless);
    if (!m_bVideoStarted && !m_runOptions.headless) {
        ShowError(kErrNoDirect3D, ErrorKind::MustExit);
        return kErrNoDirect3D;
    }
    CDebugLog::GetInstance().WriteLevel(3, "Device creaded.");
    if (!EnumerateDevices()) {
        CWindow::ShutdownVideo();
        m_bVideoStarted = false;
        ShowError(kErrNoCompatibleDevices, ErrorKind::MustExit);
        return kErrNoCompatibleDevices;
    }
    CDebugLog::GetInstance().WriteLevel(3, "Enimeration finished.");

    if (!m_window && m_bVideoStarted) {
        const int stencilBits = m_bUseDepthBuffer ? m_dwMinStencilBits : 0;
        m_window = CWindow::Create(m_strWindowTitle, m_dwCreationWidth, m_dwCreationHeight,
                                   m_bUseDepthBuffer ? m_dwMinDepthBits : 0, stencilBits);
        if (!m_window) {
            CWindow::ShutdownVideo();
            m_bVideoStarted = false;
            ShowError(kErrNoWindow, ErrorKind::MustExit);
            return kErrNoWindow;
        }
    }
    CDebugLog::GetInstance().WriteLevel(3, "Window creation finished.");
    ReadClientRects();

    HResult hr = ChooseInitialD3DSettings();
    if (Failed(hr)) {
        ShowError(hr, ErrorKind::MustExit);
        return hr;
    }
    CDebugLog::GetInstance().WriteLevel(3, "ChooseInitialD3DSettings() done.");

    CFrameClock::GetInstance().Start();
    CDebugLog::GetInstance().WriteLevel(3, "Timer started.");

    hr = InitApplication();
    if (Failed(hr)) {
        ShowError(hr, ErrorKind::MustExit);
        return hr;
    }
    CDebugLog::GetInstance().WriteLevel(3, "Scene init finished.");

    hr = InitEnvironment();
    if (Failed(hr)) {
        ShowError(hr, ErrorKind::MustExit);
        return hr;
    }
    CDebugLog::GetInstance().WriteLevel(3, "3D Environment initialized.");

    SetPaused(false);
    return kOk;
}

void CD3DApplication::ReadClientRects() {
    // In fullscreen the rectangles keep the window's last windowed size: that is what the
    // window returns to and what the registry keeps.
    if (m_window && !m_settings.windowed)
        return;
    if (m_window) {
        m_rcWindowBounds = m_window->GetWindowRect();
        m_rcWindowClient = m_window->GetClientRect();
    } else {
        m_rcWindowBounds = {0, 0, m_dwCreationWidth, m_dwCreationHeight};
        m_rcWindowClient = m_rcWindowBounds;
    }
}

HResult CD3DApplication::CreateDevice(DeviceType type) {
    AdjustWindowStyle();
    ReadClientRects();
    PresentParameters& pp = m_settings.present;
    pp.windowed = m_settings.windowed;
    pp.fullscreenRefreshRate =
        m_settings.windowed ? 0 : static_cast<uint32_t>(m_settings.fullscreenMode.refreshRate);
    SetBackBufferSize();

    m_device.reset();
    if (type == DeviceType::Hardware && m_window)
        m_device = CreateGlDevice(m_window->GetNativeHandle(), pp);
    else if (type == DeviceType::Reference)
        m_device = CreateRecordingDevice(static_cast<int>(pp.backBufferWidth),
                                         static_cast<int>(pp.backBufferHeight));
    if (!m_device)
        return kErrNoHardwareDevice;
    m_caps = m_device->GetDeviceCaps();
    return kOk;
}

void FitPictureAspect(int x, int y, int& width, int& height) noexcept {
    if (x <= 0 || y <= 0 || width <= 0 || height <= 0)
        return;
    // In 64 bits: a window side times an aspect term must not overflow.
    const int64_t byHeight = (int64_t{height} * x + y / 2) / y;
    if (byHeight <= width)
        width = static_cast<int>(std::max<int64_t>(1, byHeight));
    else
        height = static_cast<int>(std::max<int64_t>(1, (int64_t{width} * y + x / 2) / x));
}

void CD3DApplication::SetBackBufferSize() {
    // Windowed, the back buffer is the client area. Fullscreen covers the desktop without
    // changing its mode, and the picture is drawn at the chosen fullscreen mode's size. Either
    // way a picture aspect, when set, is kept: the back buffer is the largest rectangle of that
    // aspect inside, and the device letterboxes it into the window.
    int width = m_rcWindowClient.Width();
    int height = m_rcWindowClient.Height();
    if (!m_settings.windowed) {
        const tDisplayMode& mode = m_settings.fullscreenMode;
        width = mode.width > 0 ? mode.width : m_desktopMode.width;
        height = mode.height > 0 ? mode.height : m_desktopMode.height;
    }
    if (width <= 0 || height <= 0) {
        width = m_dwCreationWidth;
        height = m_dwCreationHeight;
    }
    FitPictureAspect(m_iPictureAspectX, m_iPictureAspectY, width, height);
    m_settings.present.backBufferWidth = static_cast<uint32_t>(width);
    m_settings.present.backBufferHeight = static_cast<uint32_t>(height);
}

void CD3DApplication::SetupCursor() {
    if (!m_window)
        return;
    if (m_settings.windowed) {
        m_window->ShowCursor(true);
        if (m_bClipCursorWhenFullscreen)
            m_window->ClipCursor(false);
    } else {
        m_window->ShowCursor(m_bShowCursorWhenFullscreen);
        if (m_bClipCursorWhenFullscreen)
            m_window->ClipCursor(true);
    }
}

void CD3DApplication::ReleaseDevice() {
    // Our ownership leaves nothing referring to a released device, so the "non-zero reference
    // count" error cannot arise here.
    m_device.reset();
}

HResult CD3DApplication::InitEnvironment() {
    const DeviceType type = m_settings.type;
    HResult hr = CreateDevice(type);
    if (!Failed(hr)) {
        // Headless runs without a window ask for a device that draws nothing; anyone looking
        // at a window is told that it will stay black.
        if (type == DeviceType::Reference && m_window)
            ShowError(kErrNullRefDevice, ErrorKind::Warning);
        SetupCursor();
        hr = InitDeviceObjects();
        if (Failed(hr)) {
            DeleteDeviceObjects();
        } else {
            m_bDeviceObjectsInited = true;
            hr = RestoreDeviceObjects();
            if (Failed(hr))
                InvalidateDeviceObjects();
            else
                m_bDeviceObjectsRestored = true;
        }
        if (!Failed(hr))
            return hr;
    }

    if (m_bDeviceObjectsRestored) {
        InvalidateDeviceObjects();
        m_bDeviceObjectsRestored = false;
    }
    if (m_bDeviceObjectsInited) {
        DeleteDeviceObjects();
        m_bDeviceObjectsInited = false;
    }
    ReleaseDevice();

    if (hr != kErrMediaNotFound && hr != kFileNotFound && type == DeviceType::Hardware) {
        for (DeviceType candidate : m_enumeratedDevices) {
            if (candidate == DeviceType::Reference) {
                m_settings.type = DeviceType::Reference;
                m_settings.windowed = true;
                ShowError(hr, ErrorKind::SwitchingToReference);
                return InitEnvironment();
            }
        }
    }
    return hr;
}

HResult CD3DApplication::ResetEnvironment() {
    if (m_bDeviceObjectsRestored) {
        m_bDeviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    HResult hr = m_device->Reset(m_settings.present);
    if (Failed(hr))
        return hr;
    m_caps = m_device->GetDeviceCaps();
    SetupCursor();
    hr = RestoreDeviceObjects();
    if (Failed(hr)) {
        InvalidateDeviceObjects();
        return hr;
    }
    m_bDeviceObjectsRestored = true;
    if (!m_bFrameMoving) {
        m_bSingleStep = true;
        CFrameClock::GetInstance().Start();
        CFrameClock::GetInstance().Stop();
    }
    return kOk;
}

HResult CD3DApplication::RunFrame() {
    if (!m_device)
        return kOk;
    m_bTickDueLastStep = true;
    if (m_bDeviceLost || m_device->TestCooperativeLevel() != kDeviceOk) {
        if (!m_bDeviceLossLogged)
            CDebugLog::GetInstance().WriteLevel(1, "Device Lost -- restoring...");
        m_bDeviceLossLogged = true;
        m_bDeviceLost = true;
        const DeviceResult status = m_device->TestCooperativeLevel();
        if (status == kDeviceLost)
            return kOk;
        if (status == kDeviceNotReset) {
            if (m_settings.windowed)
                m_settings.present.backBufferFormat = PixelFormat::X8R8G8B8;
            const HResult hr = ResetEnvironment();
            // A device that took the reset is usable again; keeping the mark would only log
            // the loss once more on the next frame step.
            if (!Failed(hr))
                m_bDeviceLost = m_bDeviceLossLogged = false;
            return hr;
        }
        if (Failed(status))
            return status;
        m_bDeviceLost = m_bDeviceLossLogged = false;
    }

    if (m_fixedStepTime)
        m_fixedStepTime->Advance(static_cast<double>(g_fTickLength));
    CFrameClock& clock = CFrameClock::GetInstance();
    const float appTime = clock.GetAppTime();
    const float elapsed = clock.GetElapsedTime();
    if (elapsed == 0.0f && m_bFrameMoving)
        return kOk;

    m_fTickAccumulator += elapsed;
    if (!(m_fTickAccumulator > g_fTickLength)) {
        m_bTickDueLastStep = false;
        return kOk;
    }

    const double frameStart = Clock::Seconds();
    if (m_bFrameMoving || m_bSingleStep) {
        m_fTime = appTime;
        m_fElapsedTime = elapsed;
        const HResult hr = UpdateFrame();
        if (Failed(hr))
            return hr;
        m_bSingleStep = false;
    }
    // A must-exit error during the update (a failed mode switch) has closed the window and
    // released the device already.
    if (m_bClosed)
        return kOk;

    GameTick();

    if (m_fTickAccumulator > 5.0f * g_fTickLength)
        m_fTickAccumulator = std::fmod(m_fTickAccumulator, g_fTickLength);
    else
        m_fTickAccumulator -= g_fTickLength;

    if (m_bClosed)
        return kOk;
    // While a video plays the game's own frame is neither drawn nor presented; the video's
    // picture is, when the game draws one.
    bool present = true;
    // A frame nobody sees (headless, no screenshot due) is not built: building it would be most
    // of a headless tick. The device reaches no pixels either way.
    const bool watched = IsFrameWatched();
    m_device->SetDrawingEnabled(watched);
    if (!m_bVideoPlaying) {
        const HResult hr = watched ? RenderFrame() : SkipFrame();
        if (Failed(hr))
            return hr;
    } else {
        present = RenderVideoFrame();
    }
    CountFrameRate();
    if (present) {
        if (Failed(m_device->Present())) {
            m_bDeviceLost = true;
        } else if (watched) {
            const double now = Clock::Seconds();
            m_frameTimes.Add(now - frameStart, now);
        }
    }
    return kOk;
}

uint32_t CD3DApplication::GetIdleMilliseconds() const noexcept {
    if (m_bTickDueLastStep || m_bDeviceLost)
        return 0;
    // Frames are presented only on steps that tick, so nothing (not even a display-paced
    // present) waits between ticks: the loop sleeps through. Rounded up, so that it wakes with
    // the tick due rather than polling through the last fraction of a millisecond.
    const float remaining = g_fTickLength - m_fTickAccumulator;
    return remaining > 0.0f ? static_cast<uint32_t>(std::ceil(remaining * 1000.0f)) : 0;
}

void CD3DApplication::DestroyEnvironment() {
    if (m_bClosed)
        return;
    m_bClosed = true;
    if (m_bDeviceObjectsRestored) {
        m_bDeviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    if (m_bDeviceObjectsInited) {
        m_bDeviceObjectsInited = false;
        DeleteDeviceObjects();
    }
    ReleaseDevice();
    ShutdownApplication();
    m_window.reset();
    if (m_bVideoStarted)
        CWindow::ShutdownVideo();
    m_bVideoStarted = false;
}

void CD3DApplication::ShowError(HResult code, ErrorKind kind) {
    if (m_bMustExitShown)
        return;
    const std::string text = FormatErrorText(code, kind);
    // The log keeps what the box said, also when no one could see the box.
    CDebugLog::GetInstance().WriteLevel(1, "%s 0x%08X: %s",
                                        kind == ErrorKind::MustExit ? "Error!" : "Warning!",
                                        static_cast<unsigned>(code), text.c_str());
    void* parent = m_window ? m_window->GetNativeHandle() : nullptr;
    if (kind == ErrorKind::MustExit) {
        m_bMustExitShown = true;
        MessageBox::Show(MessageBox::Kind::Error, m_strWindowTitle, text, parent);
        tWindowMessage close;
        close.type = WindowMessage::Close;
        HandleWindowMessage(close);
    } else {
        MessageBox::Show(MessageBox::Kind::Warning, m_strWindowTitle, text, parent);
    }
}

void CD3DApplication::PostWindowMessage(const tWindowMessage& message) {
    if (m_postedCount == kPostedCapacity)
        return; // a flooded queue drops the newest, as a full host queue would
    m_posted[(m_postedFirst + m_postedCount) % kPostedCapacity] = message;
    ++m_postedCount;
}

void CD3DApplication::PostQuit(int exitCode) {
    tWindowMessage quit;
    quit.type = WindowMessage::Quit;
    quit.param = static_cast<uint32_t>(exitCode);
    PostWindowMessage(quit);
}

bool CD3DApplication::TakePostedMessage(tWindowMessage& message) {
    if (m_postedCount == 0)
        return false;
    message = m_posted[m_postedFirst];
    m_postedFirst = (m_postedFirst + 1) % kPostedCapacity;
    --m_postedCount;
    return true;
}

int CD3DApplication::RunMessageLoop(int /*acceleratorResourceId*/) {
    // Alt+Enter arrives from the window already as its command.
    for (;;) {
        tWindowMessage message;
        // The system asks the game to end (SIGTERM, Ctrl+C): the same as closing the window.
        if (Process::TakeTerminationRequest()) {
            CDebugLog::GetInstance().WriteLevel(1, "Closing: the system asked the game to end.");
            message.type = WindowMessage::Close;
            HandleWindowMessage(message);
            continue;
        }
        const bool posted = TakePostedMessage(message);
        bool got = posted;
        if (!got && m_window)
            got = m_bReady ? m_window->PeekMessage(message) : m_window->WaitMessage(message, 100);
        if (got) {
            if (message.type == WindowMessage::Quit)
                return static_cast<int>(message.param);
            // Every way to the desktop leaves its reason in the log.
            if (message.type == WindowMessage::Close && !posted)
                CDebugLog::GetInstance().WriteLevel(1, "Closing: the window was closed.");
            HandleWindowMessage(message);
            continue;
        }
        if (m_bDeviceLost)
            Clock::Sleep(100);
        if (m_bReady) {
            if (const HResult hr = RunFrame(); Failed(hr)) {
                CDebugLog::GetInstance().WriteLevel(1, "Closing: a frame failed (0x%08X).", static_cast<unsigned>(hr));
                tWindowMessage close;
                close.type = WindowMessage::Close;
                HandleWindowMessage(close);
            } else if (const uint32_t idle = GetIdleMilliseconds()) {
                // A swap that does not wait for the display would otherwise spin a whole core.
                Clock::Sleep(idle);
            }
        } else if (!m_window) {
            Clock::Sleep(10); // nothing to wait on without a window
        }
    }
}
