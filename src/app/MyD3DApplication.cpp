#include "app/MyD3DApplication.h"

#include <cstdio>

#include "app/Autopilot.h"
#include "core/Hash.h"
#include "data/Broker.h"
#include "data/GroupFile.h"
#include "data/Localisation.h"
#include "data/Options.h"
#include "entities/CameraManager.h"
#include "entities/EntityManager.h"
#include "frontend/AIPlayVideoFile.h"
#include "frontend/FrontendAppHooks.h"
#include "frontend/FrontendManager.h"
#include "game/GameEntityHooks.h"
#include "game/GameManager.h"
#include "game/GameStats.h"
#include "game/LevelManager.h"
#include "game/Replays.h"
#include "game/SceneManager.h"
#include "game/ZevezodozInputController.h"
#include "input/InputDeviceManager.h"
#include "input/InputSystem.h"
#include "log/DebugLog.h"
#include "log/ExternalDebug.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Input.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/RenderDevice.h"
#include "render/LightManager.h"
#include "script/Scriptable.h"
#include "sound/MusicManager.h"

std::vector<tCommandLineItem> ParseGameCommandLine(const std::string& commandLine) {
    std::vector<tCommandLineItem> items;
    const std::vector<std::string> words = Process::SplitCommandLine(commandLine);
    for (size_t i = 0; i < words.size(); ++i) {
        if (EqualsNoCase(words[i], "/scene")) {
            if (i + 1 < words.size()) {
                items.push_back({tCommandLineItem::Kind::LoadScene, words[i + 1]});
                ++i;
            }
            continue;
        }
        items.push_back({tCommandLineItem::Kind::WrongSwitch, words[i]});
    }
    return items;
}

CMyD3DApplication::CMyD3DApplication() {
    m_dwCreationWidth = 640;
    m_dwCreationHeight = 480;
    // Menus, HUD and scenes are laid out on a 640 x 480 screen: any other shape is letterboxed.
    m_iPictureAspectX = 4;
    m_iPictureAspectY = 3;
    m_bUseDepthBuffer = true;
    m_dwMinDepthBits = 16;
    m_dwMinStencilBits = 4; // the shadow pass needs the stencil
    m_bShowCursorWhenFullscreen = false;
    m_bStartFullscreen = true;
    m_bClipCursorWhenFullscreen = true;

    // A folder that cannot be made leaves the log without a file; the game runs on.
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    if (!CExternalDebug::GetInstance().Start())
        CDebugLog::GetInstance().WriteLevel(
            2, "Warning: Could not start VLDebug.exe -- Call Stack logging is disabled.");
    CDebugLog::GetInstance().Write("=========== Program Started ============");

    // Without the group file every grouped lookup simply finds nothing; the player is told, as
    // the game then misses most of its data.
    if (!CGroupFile::GetInstance().Open("VoidLancer.grp"))
        std::fprintf(stderr, "VoidLancer: the group file %s is missing, empty or damaged\n",
                     FileSystem::ToHostPath(CGroupFile::GetInstance().GetPath()).c_str());
    // The localisation table loads once, when first used; asked before the group file is open
    // it would miss a Localisation.xml that ships inside the group file and stay empty for the
    // whole run. The title is first needed by the window, so it is translated here.
    m_strWindowTitle = CLocalisation::GetInstance().Translate(std::string("Void Lancer"));
    ReadSettings();
    CGlobalOptions::GetInstance().Load();
    gaGameManager::Install();
    gaGameManager& game = gaGameManager::GetInstance();
    game.LoadProfiles();
    game.LoadHighScores();
    InstallGameEntityHooks();
}

CMyD3DApplication::~CMyD3DApplication() {
    // Released without its close (tests do): the device objects still go back before the
    // device does, and before the last line.
    if (m_bDeviceObjectsRestored) {
        m_bDeviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    if (m_bDeviceObjectsInited) {
        m_bDeviceObjectsInited = false;
        DeleteDeviceObjects();
    }
    CDebugLog::GetInstance().Write("=========== Program Finished ===========");
}

void CMyD3DApplication::ReleaseInstance() {
    delete this;
}

void CMyD3DApplication::ReadSettings() {
    const CRegistryKey key(kRegistryKeyPath);
    uint32_t value = 0;
    if (key.QueryDword("Width", value))
        m_dwCreationWidth = static_cast<int>(value);
    if (key.QueryDword("Height", value))
        m_dwCreationHeight = static_cast<int>(value);
    if (key.QueryDword("FullScreenWidth", value))
        m_dwFullScreenWidth = static_cast<int>(value);
    if (key.QueryDword("FullScreenHeight", value))
        m_dwFullScreenHeight = static_cast<int>(value);
    if (key.QueryDword("FullScreenRefreshRate", value))
        m_dwFullScreenRefreshRate = static_cast<int>(value);
    if (key.QueryDword("FullScreen", value))
        m_bStartFullscreen = value != 0;
    // A window size nobody could use (a hand-edited or damaged value) falls back to the
    // default rather than asking SDL for a window of zero or four billion pixels.
    if (m_dwCreationWidth < 100 || m_dwCreationWidth > 16384)
        m_dwCreationWidth = 640;
    if (m_dwCreationHeight < 100 || m_dwCreationHeight > 16384)
        m_dwCreationHeight = 480;
}

void CMyD3DApplication::WriteSettings() {
    CRegistryKey key(kRegistryKeyPath);
    key.SetDword("Width", static_cast<uint32_t>(m_rcWindowClient.Width()));
    key.SetDword("Height", static_cast<uint32_t>(m_rcWindowClient.Height()));
    // Without any fullscreen mode the wish read at startup is kept rather than zeroed, so one
    // run on a display without modes does not lose the choice for later runs.
    const tDisplayMode& mode = m_settings.fullscreenMode;
    const bool haveMode = mode.width > 0 && mode.height > 0;
    key.SetDword("FullScreenWidth", static_cast<uint32_t>(haveMode ? mode.width : m_dwFullScreenWidth));
    key.SetDword("FullScreenHeight", static_cast<uint32_t>(haveMode ? mode.height : m_dwFullScreenHeight));
    key.SetDword("FullScreenRefreshRate",
                 static_cast<uint32_t>(haveMode ? mode.refreshRate : m_dwFullScreenRefreshRate));
    key.SetDword("FullScreen", m_settings.windowed ? 0u : 1u);
    key.Flush();
}

HResult CMyD3DApplication::InitApplication() {
    m_bShowFrameTime = m_runOptions.showFrameTime;
    tWindowMessage paint;
    paint.type = WindowMessage::Paint;
    HandleWindowMessage(paint);
    // The device manager and, only if it started, the keyboard, mouse and joystick controllers.
    std::unique_ptr<CInputFrameSource> driver;
    if (m_runOptions.autopilot)
        driver = std::make_unique<CAutopilot>(
            tAutopilotSettings{m_runOptions.autopilotDifficulty, m_runOptions.cheat});
    // A player's replay is watched as the replays menu watches one; any other file is input.
    const std::string replayFile = m_runOptions.replayFile;
    const bool watch = !replayFile.empty() && ReplayFile::IsReplayFile(FileSystem::FromHostPath(replayFile));
    StartInput(m_actions, m_runOptions.recordFile, watch ? std::string() : replayFile, std::move(driver));
    std::string refusal;
    if (watch && !CReplays::GetInstance().Watch(FileSystem::FromHostPath(replayFile), refusal))
        std::fprintf(stderr, "VoidLancer: --replay %s: %s\n", replayFile.c_str(),
                     CLocalisation::GetInstance().Translate(refusal).c_str());
    CAIPlayVideoFile::SetVideoPlayingHandler([](bool playing) {
        CD3DApplication::GetInstance().SetVideoPlaying(playing);
    });
    // "ExitApplication" closes the window the way its exit command does.
    CSceneManager::GetInstance().SetExitHandler([] {
        tWindowMessage exit;
        exit.type = WindowMessage::Command;
        exit.param = kCommandExit;
        CD3DApplication::GetInstance().PostWindowMessage(exit);
    });
    InstallFrontendHooks();
    // Headless runs mix into nothing: no sound device is asked for.
    CMusicManager::GetInstance().InitAudio(m_runOptions.headless ? Audio::EOutput::NoSound
                                                                 : Audio::EOutput::Device);
    return kOk;
}

void CMyD3DApplication::InstallFrontendHooks() {
    tFrontendAppHooks& hooks = GetFrontendAppHooks();
    hooks.EnumerateDisplayModes = [] { return CWindow::EnumerateDisplayModes(640, 480, 15); };
    hooks.GetCurrentDisplay = [](tDisplayMode& mode, bool& windowed) {
        const CMyD3DApplication& app = GetInstance();
        mode = app.m_settings.fullscreenMode;
        windowed = app.m_settings.windowed;
        return true;
    };
    hooks.ApplyDisplay = [](bool windowed, const tDisplayMode& mode) {
        CMyD3DApplication& app = GetInstance();
        if (!windowed) {
            app.m_settings.fullscreenMode = mode;
            app.m_dwFullScreenWidth = mode.width;
            app.m_dwFullScreenHeight = mode.height;
            app.m_dwFullScreenRefreshRate = mode.refreshRate;
        }
        // The switch itself waits for the message loop, outside the tick that asked for it.
        if (windowed != app.m_settings.windowed) {
            tWindowMessage toggle;
            toggle.type = WindowMessage::Command;
            toggle.param = kCommandToggleFullscreen;
            app.PostWindowMessage(toggle);
        }
    };
    hooks.IsVideoPlaying = [] { return GetInstance().IsVideoPlaying(); };
    // The game flow waits while a menu is up and shows or takes down the menus.
    tGameFrontendHooks& game = GetGameFrontendHooks();
    game.IsRunning = [] { return CFrontendManager::GetInstance().IsRunning(); };
    game.ShowDialog = [](std::string_view id) { return CFrontendManager::GetInstance().SwitchDialog(id); };
    game.Stop = [] { CFrontendManager::GetInstance().Stop(); };
}

HResult CMyD3DApplication::ShutdownApplication() {
    // An episode still being played is written, marked as cut short, while its state is there.
    CGameStats::DestroyInstance();
    gaGameManager& game = gaGameManager::GetInstance();
    game.SaveProfiles();
    game.SaveHighScores();
    ShutdownInput();
    // A headless run, or a start that never made its window, has no window settings of the
    // player's to keep: writing them would replace the saved size by zeros.
    if (!m_runOptions.headless && m_window)
        WriteSettings();
    // A failure is told on standard error by the save itself.
    (void)CGlobalOptions::GetInstance().Save();
    CMusicManager::DestroyInstance();
    CAIPlayVideoFile::SetVideoPlayingHandler(nullptr);
    return kOk;
}

void CMyD3DApplication::SetPaused(bool pause) {
    CD3DApplication::SetPaused(pause);
}

int CMyD3DApplication::HandleWindowMessage(const tWindowMessage& message) {
    switch (message.type) {
    case WindowMessage::Activate: {
        CD3DApplication::HandleWindowMessage(message);
        CGlobalOptions::GetInstance().bInactive = !m_bHasFocus;
        // Music is silent while the window is inactive.
        CMusicManager::GetInstance().ApplyMusicVolume();
        return 0;
    }
    case WindowMessage::MouseMove:
        ShowSystemPointerWhereTheGameDrawsNone();
        return 0;
    case WindowMessage::KeyDown:
        // F3 shows the frame rate: the player's own look at the display, never part of the
        // input a tick reads or a recording keeps.
        if (ScanCodeFromSdlScancode(static_cast<int>(message.param)) == kScanF3)
            m_bShowFrameTime = !m_bShowFrameTime;
        CInputDeviceManager::GetInstance().OnKeyDownMessage();
        return 0;
    case WindowMessage::Character:
        CInputDeviceManager::GetInstance().OnCharacterMessage(static_cast<char>(message.param));
        return 0;
    case WindowMessage::Command:
        if (message.param == kCommandToggleFullscreen) {
            SetPaused(true);
            m_actions.bSuppressInput = true;
            if (Failed(ToggleWindowed()))
                ShowError(kErrResettingDevice, ErrorKind::MustExit);
            SetPaused(false);
            return 0;
        }
        if (message.param == kCommandExit) {
            CDebugLog::GetInstance().WriteLevel(1, "Closing: Exit was chosen in the menus.");
            tWindowMessage close;
            close.type = WindowMessage::Close;
            return HandleWindowMessage(close);
        }
        return 0;
    default:
        return CD3DApplication::HandleWindowMessage(message);
    }
}

void CMyD3DApplication::ProcessCommandLine(const std::string& commandLine) {
    if (commandLine.empty())
        return;
    CDebugLog::GetInstance().WriteLevel(1, "CommandLine: %s", commandLine.c_str());
    for (const tCommandLineItem& item : ParseGameCommandLine(commandLine)) {
        if (item.kind == tCommandLineItem::Kind::WrongSwitch) {
            CDebugLog::GetInstance().WriteLevel(
                1, "Warning. Wrong command line switch found: \"%s\". Skipping.", item.text.c_str());
            continue;
        }
        CSceneManager::GetInstance().ResetScene();
        CSceneManager::GetInstance().LoadScene(item.text);
    }
}

void CMyD3DApplication::GameTick() {
    // The ship follows the cursor in a window and the controls in fullscreen.
    SetGameWindowed(IsWindowed());
    if (++m_secondMarkCounter >= 30) {
        m_secondMarkCounter = 0;
        CDebugLog::GetInstance().WriteLevel(3, "--- Game second mark ---");
    }
    // A replay watched faster runs several frame steps per frame, each on its own recorded input.
    for (int step = 0; step < CReplays::GetInstance().GetStepsPerFrame() && !ScriptFailure::IsPending(); ++step) {
        if (step > 0) {
            CInputDeviceManager::GetInstance().ClearTypedText();
            UpdateInputFrame(m_actions);
        }
        const int passes = m_actions.bFastForward ? 10 : 1;
        for (int i = 0; i < passes && !ScriptFailure::IsPending(); ++i)
            TickManagers();
    }
    // The game's pointer comes and goes with the menus while the mouse rests, so the system's
    // follows it here and not only when the mouse moves.
    ShowSystemPointerWhereTheGameDrawsNone();
    // A script failed (now or while a scene was loading): its box and log lines are out, and
    // no script runs any more. The game closes as a normal close does, with exit code 1, here
    // in the frame loop where no script state is running.
    if (ScriptFailure::IsPending()) {
        DestroyEnvironment();
        PostQuit(1);
        return;
    }
    // Each tick sees only the characters and key presses that arrived since the previous one.
    CInputDeviceManager::GetInstance().ClearTypedText();

    if (++m_tickCount == 1)
        m_firstTickSeconds = Clock::Seconds();
    if (m_runOptions.tickLimit > 0 && m_tickCount == m_runOptions.tickLimit) {
        // What a run of set length did, for whoever started it: its speed once started (the
        // start-up left out) and the memory it holds now.
        const double seconds = Clock::Seconds() - m_firstTickSeconds;
        std::printf("VoidLancer: %d ticks in %.2f s after the first (%.0f ticks/s), %ld KB resident\n",
                    m_tickCount, seconds, seconds > 0.0 ? (m_tickCount - 1) / seconds : 0.0,
                    Process::GetResidentKilobytes());
        // On a display, what the frames cost: each from its tick to its present.
        if (!m_runOptions.headless)
            std::printf("VoidLancer: %d frames drawn, frame time p50 %.1f ms, p99 %.1f ms\n",
                        m_frameTimes.GetCount(), m_frameTimes.GetPercentileMs(0.5),
                        m_frameTimes.GetPercentileMs(0.99));
        std::fflush(stdout);
        tWindowMessage close;
        close.type = WindowMessage::Close;
        PostWindowMessage(close);
    }
}

void CMyD3DApplication::ShowSystemPointerWhereTheGameDrawsNone() {
    if (!m_window)
        return;
    const bool gameDrawsPointer = GetBroker().GetBoolSubParameterDefault("Mouse\\bVisible", false);
    const bool systemPointerWanted = IsWindowed() || m_bShowCursorWhenFullscreen;
    m_window->ShowCursor(!IsReady() || (systemPointerWanted && !gameDrawsPointer));
}

void CMyD3DApplication::TickManagers() {
    ++m_simulatedTickCount;
    CCameraManager::GetInstance().Tick();
    CFrontendManager::GetInstance().Tick();
    // The entity manager's tick starts with the message queue's delivery.
    enEntityManager::GetInstance().Tick();
    CSceneManager::GetInstance().Tick();
    CLevelManager::GetInstance().Tick();
    CMusicManager::GetInstance().SoundTick();
    CLightManager::GetInstance().Tick();
    enGameManager::GetInstance().Tick();
}

HResult CMyD3DApplication::UpdateFrame() {
    // Devices read, the record cleared and refilled by the controllers, the keyboard and
    // developer axes derived, fast-forward toggled, input suppression cleared.
    UpdateInputFrame(m_actions);

    if (m_actions.DeveloperDeviceSettings.bPressed) {
        SetPaused(true);
        SelectDevice();
        SetPaused(false);
    }
    CCameraManager::GetInstance().Apply3D(*m_device);
    return kOk;
}
