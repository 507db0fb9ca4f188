#pragma once

// The game's application object: which managers start and stop when, what one tick runs, what
// one frame draws, the command line, the registry settings and the windowed-mode warning.

#include <memory>
#include <string>
#include <vector>

#include "app/D3DApplication.h"
#include "input/ActionState.h"

class VertexBuffer;

// Where the window settings live in the registry.
inline constexpr const char* kRegistryKeyPath = "SOFTWARE\\Quillon Games\\Void Lancer\\1.7";

// One argument of the game's command line as read left to right.
struct tCommandLineItem {
    enum class Kind { LoadScene, WrongSwitch };
    Kind kind;
    std::string text; // the scene file, or the word that is not a switch
};
// Cuts the command line (quoted text is one argument, empty words dropped) and reads its
// switches: "/scene FILE" (case ignored) loads FILE; a lone trailing "/scene" does nothing.
[[nodiscard]] std::vector<tCommandLineItem> ParseGameCommandLine(const std::string& commandLine);

class CMyD3DApplication : public tmSingletonGD<CMyD3DApplication, CD3DApplication> {
public:
    // Runs the startup up to the window: log folder, external logger, first log line, group
    // file, registry settings, options.
    CMyD3DApplication();
    // Writes the run's last log line.
    ~CMyD3DApplication() override;

    void ReleaseInstance() override;
    HResult InitApplication() override;
    HResult InitDeviceObjects() override;
    HResult RestoreDeviceObjects() override;
    HResult UpdateFrame() override;
    HResult RenderFrame() override;
    // Only the sort of the entities, whose order the next tick walks.
    HResult SkipFrame() override;
    // The playing clip's picture, letterboxed over black; black for a clip without pictures.
    bool RenderVideoFrame() override;
    HResult InvalidateDeviceObjects() override;
    HResult DeleteDeviceObjects() override;
    HResult ShutdownApplication() override;
    void GameTick() override;
    int HandleWindowMessage(const tWindowMessage& message) override;
    void SetPaused(bool pause) override;
    // Headless, a frame is watched only when a screenshot is taken of it.
    [[nodiscard]] bool IsFrameWatched() const override;

    // Read after CreateApplication, so a scene named here replaces the intro.
    void ProcessCommandLine(const std::string& commandLine);

    // Registry values into the creation size, fullscreen mode and start-fullscreen flag.
    void ReadSettings();
    // The current client size, fullscreen mode and mode back into the registry.
    void WriteSettings();

    // The per-frame input record every input consumer reads.
    [[nodiscard]] tActionState& GetActionState() noexcept { return m_actions; }
    // Frame-step ticks so far (GameTick calls).
    [[nodiscard]] int GetTickCount() const noexcept { return m_tickCount; }
    // Manager ticks so far: ten per frame-step tick while fast-forwarding.
    [[nodiscard]] int GetSimulatedTickCount() const noexcept { return m_simulatedTickCount; }
    [[nodiscard]] VertexBuffer* GetShadowQuad() const noexcept { return m_pShadowQuad.get(); }

private:
    // Steps 2 to 9 of the tick: every manager once, in order.
    void TickManagers();
    void RenderShadowQuad();
    // Frames a second and the mean frame time in the top right corner, over everything.
    void RenderFrameTimeOverlay();
    // While a replay is watched: that it is one, its speed and how to end it, top left.
    void RenderReplayOverlay();
    // The system pointer shows over the window only where the game draws none of its own.
    void ShowSystemPointerWhereTheGameDrawsNone();
    // What the menus may ask of the application: display modes, the display switch, the video.
    static void InstallFrontendHooks();
    // The back buffer as a PNG into the screenshot folder, named by the tick.
    // Every --every N ticks of a --screenshot run, once per tick, after the frame is drawn.
    void SaveScreenshotIfDue();
    [[nodiscard]] bool IsScreenshotDue() const;
    void SaveScreenshot();

    tActionState m_actions{};
    std::unique_ptr<VertexBuffer> m_pShadowQuad;
    // The white directional light along the option p3LightVector; the light manager keeps a
    // reference to it as its static light.
    Light m_staticLight;
    int m_secondMarkCounter = 0;
    int m_tickCount = 0;
    int m_simulatedTickCount = 0;
    int m_lastScreenshotTick = -1;
    double m_firstTickSeconds = 0.0;
    bool m_bScreenshotFailureLogged = false;
    bool m_bShowFrameTime = false;
    std::string m_replayBanner;
    int m_replayBannerSpeed = 0;
};
