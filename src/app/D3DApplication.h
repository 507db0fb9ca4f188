#pragma once

// The generic application frame: window, rendering device, frame clock, message loop, the
// device-object lifecycle and the error boxes. The game's CMyD3DApplication derives from it and
// supplies what a tick does and what a frame draws.
//
// Everything runs on one thread. The frame turns wall-clock time into fixed ticks of 1/30 s:
// a frame step ticks (and draws) only once more than one tick length has gathered, at most one
// tick per frame step, and a backlog above five ticks is dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppError.h"
#include "app/FrameTimes.h"
#include "core/Singleton.h"
#include "platform/RenderTypes.h"
#include "platform/Window.h"

class RenderDevice;
class CManualTimeSource;

// How the process was asked to run (command-line options outside the game's own switches).
struct tRunOptions {
    bool headless = false;  // no window on a display; offscreen GL or the recording device
    bool fixedStep = false; // every frame step runs one tick; time moves only by ticks
    int tickLimit = 0;      // > 0: close the window after that many ticks
    std::string recordFile; // the input of every frame step written here
    std::string replayFile; // the input of every frame step read from here, not the devices
    std::string statsFile;  // one line of statistics per episode appended here
    std::string screenshotFolder;
    int screenshotEvery = 0;
    bool autopilot = false;      // the built-in player drives the input
    int autopilotDifficulty = 1; // what it picks for a new game: 0 Cadet, 1 Pilot, 2 Ace
    bool cheat = false;          // the built-in player uses the cheat keys
    bool showFrameTime = false;  // the frame-rate overlay starts switched on
};

// Shrinks (width, height) to the largest rectangle of aspect x : y inside it, at least 1 x 1;
// unchanged when x or y is not positive.
void FitPictureAspect(int x, int y, int& width, int& height) noexcept;

// The devices the frame can choose from: the GL device, and a reference device that draws
// nothing (the recording device) for machines without GL and displayless runs.
enum class DeviceType { Hardware, Reference };
enum class VertexProcessing { Software, Mixed, Hardware, PureHardware };

struct tDeviceSettings {
    DeviceType type = DeviceType::Reference;
    bool windowed = true;
    tDisplayMode windowedMode;   // the desktop's mode
    tDisplayMode fullscreenMode; // the chosen fullscreen mode (kept for the registry)
    PresentParameters present;
};

class CD3DApplication : public tmSingletonGI<CD3DApplication> {
public:
    // Slot 0: deletes the application object.
    virtual void ReleaseInstance() = 0;
    // Slot 1.
    ~CD3DApplication() override;

    virtual void AdjustWindowStyle();
    virtual void CountFrameRate();
    // The device filter of the enumeration; asked once per vertex-processing kind.
    [[nodiscard]] virtual HResult CheckDeviceCaps(const DeviceCaps& caps, VertexProcessing processing,
                                                  PixelFormat format);
    virtual HResult InitApplication() { return kOk; }
    virtual HResult InitDeviceObjects() { return kOk; }
    virtual HResult RestoreDeviceObjects() { return kOk; }
    virtual HResult UpdateFrame() { return kOk; }
    virtual HResult RenderFrame() { return kOk; }
    // Called in place of RenderFrame when nobody will see the frame: does only what the next
    // tick depends on, and draws nothing.
    virtual HResult SkipFrame() { return kOk; }
    // Called in place of RenderFrame while a video plays: true when it drew a frame of its own
    // (the clip's picture) that is to be presented.
    virtual bool RenderVideoFrame() { return false; }
    virtual HResult InvalidateDeviceObjects() { return kOk; }
    virtual HResult DeleteDeviceObjects() { return kOk; }
    virtual HResult ShutdownApplication() { return kOk; }
    virtual void DestroyEnvironment();
    virtual HResult ToggleWindowed();
    // One fixed tick of the game.
    virtual void GameTick() = 0;
    // Creates the device, the window and the scene; false-y result means the process ends.
    virtual HResult CreateApplication(int iconResourceId);
    // Runs until the quit message; returns its code.
    virtual int RunMessageLoop(int acceleratorResourceId);
    virtual int HandleWindowMessage(const tWindowMessage& message);
    // Nested: each true needs a false. Ready (frames run) only while nothing is paused.
    virtual void SetPaused(bool pause);
    // Whether anybody will see the frame about to be drawn: always on a display; headless, the
    // game says (a screenshot is due).
    [[nodiscard]] virtual bool IsFrameWatched() const { return !m_runOptions.headless; }

    void SetRunOptions(const tRunOptions& options);
    [[nodiscard]] const tRunOptions& GetRunOptions() const noexcept { return m_runOptions; }

    HResult InitEnvironment();
    HResult ResetEnvironment();
    HResult ChooseInitialD3DSettings();
    // One frame step: device check, the tick rule, one tick, one frame.
    HResult RunFrame();
    void CheckClientSize();
    void ShowError(HResult code, ErrorKind kind);
    // The device-settings choice; with one display there is only windowed or fullscreen to pick.
    HResult SelectDevice();

    // Queues a message for the loop (the host's "post"); the loop takes posted messages first.
    void PostWindowMessage(const tWindowMessage& message);
    void PostQuit(int exitCode);

    [[nodiscard]] RenderDevice* GetDevice() const noexcept { return m_device.get(); }
    [[nodiscard]] CWindow* GetWindow() const noexcept { return m_window.get(); }
    [[nodiscard]] const tDeviceSettings& GetDeviceSettings() const noexcept { return m_settings; }
    [[nodiscard]] bool IsReady() const noexcept { return m_bReady; }
    [[nodiscard]] bool IsWindowed() const noexcept { return m_settings.windowed; }
    [[nodiscard]] int GetPauseCount() const noexcept { return m_pauseCount; }
    [[nodiscard]] float GetFrameRate() const noexcept { return m_fFPS; }
    // The frames drawn for somebody to see (on a display, or a screenshot) and how long each
    // took to make, from its tick to its present, on the host's clock.
    [[nodiscard]] const CFrameTimes& GetFrameTimes() const noexcept { return m_frameTimes; }
    // Application time and elapsed time of the frame step being updated (seconds).
    [[nodiscard]] float GetTime() const noexcept { return m_fTime; }
    [[nodiscard]] float GetElapsedTime() const noexcept { return m_fElapsedTime; }
    // Capabilities of the current device (refreshed on every reset).
    [[nodiscard]] const DeviceCaps& GetDeviceCaps() const noexcept { return m_caps; }
    [[nodiscard]] float GetTickAccumulator() const noexcept { return m_fTickAccumulator; }
    // How long the loop may sleep after the last frame step: until the next tick is due when
    // that step had none; 0 otherwise.
    [[nodiscard]] uint32_t GetIdleMilliseconds() const noexcept;
    [[nodiscard]] const std::string& GetWindowTitle() const noexcept { return m_strWindowTitle; }
    [[nodiscard]] bool HasShownMustExitError() const noexcept { return m_bMustExitShown; }
    // Set and cleared by the video player: no frame is drawn or presented while set.
    void SetVideoPlaying(bool playing) noexcept { m_bVideoPlaying = playing; }
    [[nodiscard]] bool IsVideoPlaying() const noexcept { return m_bVideoPlaying; }

protected:
    CD3DApplication();

    // Takes the oldest posted message; false when none waits.
    bool TakePostedMessage(tWindowMessage& message);

    tRunOptions m_runOptions;
    std::unique_ptr<CWindow> m_window;
    std::unique_ptr<RenderDevice> m_device;
    std::unique_ptr<CManualTimeSource> m_fixedStepTime;
    std::vector<DeviceType> m_enumeratedDevices;
    std::vector<tDisplayMode> m_fullscreenModes;
    tDisplayMode m_desktopMode;
    tDeviceSettings m_settings;
    DeviceCaps m_caps;
    tRect m_rcWindowBounds;
    tRect m_rcWindowClient;

    // Creation size (client area in windowed mode) and the wished fullscreen mode.
    int m_dwCreationWidth = 640;
    int m_dwCreationHeight = 480;
    int m_dwFullScreenWidth = 800;
    int m_dwFullScreenHeight = 600;
    int m_dwFullScreenRefreshRate = 75;
    // The aspect the picture keeps in any window or mode (x : y); 0 : 0 fills the client area.
    int m_iPictureAspectX = 0;
    int m_iPictureAspectY = 0;
    int m_dwMinDepthBits = 16;
    int m_dwMinStencilBits = 0;
    bool m_bUseDepthBuffer = false;

    bool m_bVideoStarted = false; // "the Direct3D object": SDL video, or headless without it
    bool m_bReady = false;
    bool m_bDeviceLost = false;
    bool m_bDeviceLossLogged = false; // one log line per loss, not one per frame step
    bool m_bMinimized = false;
    bool m_bMaximized = false;
    bool m_bIgnoreSizeChange = false;
    bool m_bDeviceObjectsInited = false;
    bool m_bDeviceObjectsRestored = false;
    bool m_bHasFocus = false;
    bool m_bVideoPlaying = false;
    bool m_bFrameMoving = true;
    bool m_bSingleStep = false;
    bool m_bStartFullscreen = true;
    bool m_bClipCursorWhenFullscreen = true;
    bool m_bShowCursorWhenFullscreen = false;
    bool m_bMustExitShown = false;
    bool m_bClosed = false;

    std::string m_strWindowTitle = "Game";

    float m_fTickAccumulator = 0.0f;
    float m_fTime = 0.0f;
    float m_fElapsedTime = 0.0f;
    float m_fFPS = 0.0f;
    double m_lastFrameRateTime = 0.0;
    bool m_bTickDueLastStep = true;
    int m_framesSinceRateUpdate = 0;
    CFrameTimes m_frameTimes;

private:
    bool EnumerateDevices();
    HResult CreateDevice(DeviceType type);
    // The back-buffer size of the current mode into the present parameters.
    void SetBackBufferSize();
    void SetupCursor();
    void ReleaseDevice();
    void ReadClientRects();

    int m_pauseCount = 0;
    // Posted messages, oldest first; a fixed ring so posting never allocates.
    static constexpr int kPostedCapacity = 32;
    tWindowMessage m_posted[kPostedCapacity];
    int m_postedFirst = 0;
    int m_postedCount = 0;
};
