// Startup and shutdown of the game's application object, its command line, registry settings
// and error boxes.

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "AppTestFixture.h"
#include "app/MyD3DApplication.h"
#include "data/Broker.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/RenderDevice.h"

namespace {

// Records the lifecycle calls between the frame and the game, in order.
class RecordingApp final : public CMyD3DApplication {
public:
    // Holds a reference, so the test's vector must outlive the application.
    explicit RecordingApp(std::vector<std::string>& calls) : m_calls(calls) {}
    // Each override runs the base step first, then records the name and passes the base result on
    // unchanged, so a name appears even when the step fails.
    HResult InitApplication() override {
        return Note("InitApplication", CMyD3DApplication::InitApplication());
    }
    HResult InitDeviceObjects() override {
        return Note("InitDeviceObjects", CMyD3DApplication::InitDeviceObjects());
    }
    HResult RestoreDeviceObjects() override {
        return Note("RestoreDeviceObjects", CMyD3DApplication::RestoreDeviceObjects());
    }
    HResult InvalidateDeviceObjects() override {
        return Note("InvalidateDeviceObjects", CMyD3DApplication::InvalidateDeviceObjects());
    }
    HResult DeleteDeviceObjects() override {
        return Note("DeleteDeviceObjects", CMyD3DApplication::DeleteDeviceObjects());
    }
    HResult ShutdownApplication() override {
        return Note("ShutdownApplication", CMyD3DApplication::ShutdownApplication());
    }

private:
    HResult Note(const char* what, HResult hr) {
        m_calls.emplace_back(what);
        return hr;
    }
    std::vector<std::string>& m_calls;
};

TEST_F(AppTest, StartupAndShutdownRunInOrder) {
    WriteOptionsLevel3();
    std::vector<std::string> calls;
    // Heap-allocated and ended through ReleaseInstance, not delete.
    auto* app = new RecordingApp(calls);
    app->SetRunOptions(Headless());
    // The start line is already in the log after construction alone, before CreateApplication.
    EXPECT_EQ(LogLines().front(), "=========== Program Started ============");
    EXPECT_EQ(CGlobalOptions::GetInstance().iDebugInfoLevel, 3) << "options are loaded by the constructor";

    // A successful create runs exactly the three start-up steps, in this order.
    ASSERT_EQ(app->CreateApplication(101), kOk);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"InitApplication", "InitDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_TRUE(app->IsReady());
    EXPECT_NE(app->GetShadowQuad(), nullptr);

    const std::vector<std::string> expected = {
        "=========== Program Started ============",
        "Device creaded.",
        "Enimeration finished.",
        "Window creation finished.",
        "ChooseInitialD3DSettings() done.",
        "Timer started.",
        "Scene init finished.",
        "3D Environment initialized.",
    };
    EXPECT_EQ(LogLines().front(), expected.front());
    // Only returns the expected lines in log order. The comparison therefore checks both the order
    // and that each line was logged exactly once.
    EXPECT_EQ(Only(LogLines(), expected), expected);

    // The exit command closes the window through the close message; the loop ends on the quit.
    tWindowMessage exit;
    exit.type = WindowMessage::Command;
    exit.param = kCommandExit;
    app->PostWindowMessage(exit);
    EXPECT_EQ(app->RunMessageLoop(113), 0);
    // Shutdown adds the three tear-down steps in the reverse order of the start-up steps.
    EXPECT_EQ(calls, (std::vector<std::string>{"InitApplication", "InitDeviceObjects", "RestoreDeviceObjects",
                                               "InvalidateDeviceObjects", "DeleteDeviceObjects",
                                               "ShutdownApplication"}));
    EXPECT_EQ(app->GetDevice(), nullptr);
    EXPECT_TRUE(game.Has("user/Quillon Games/VoidLancer/1.0/Options.lbm")) << "options saved at shutdown";

    app->ReleaseInstance();
    // The finish line is written by the release, after the message loop has returned.
    EXPECT_EQ(LogLines().back(), "=========== Program Finished ===========");
    EXPECT_FALSE(CD3DApplication::Exists());
}

TEST_F(AppTest, TickLimitClosesThroughTheNormalPath) {
    std::vector<std::string> calls;
    auto* app = new RecordingApp(calls);
    tRunOptions options = Headless();
    options.fixedStep = true;
    // With a fixed step, the loop stops after exactly seven ticks. It still ends with
    // ShutdownApplication, as a normal close does.
    options.tickLimit = 7;
    app->SetRunOptions(options);
    ASSERT_EQ(app->CreateApplication(101), kOk);
    EXPECT_EQ(app->RunMessageLoop(113), 0);
    EXPECT_EQ(app->GetTickCount(), 7);
    EXPECT_EQ(calls.back(), "ShutdownApplication");
}

// Sends itself `signal` in the frame of tick `atTick` (headless, that frame is skipped, not drawn).
class SignalledApp final : public CMyD3DApplication {
public:
    SignalledApp(int signal, int atTick) : m_signal(signal), m_atTick(atTick) {}
    HResult RenderFrame() override {
        RaiseIfDue();
        return CMyD3DApplication::RenderFrame();
    }
    HResult SkipFrame() override {
        RaiseIfDue();
        return CMyD3DApplication::SkipFrame();
    }

private:
    // Checked from both RenderFrame and SkipFrame, because in headless runs every frame goes
    // through SkipFrame.
    void RaiseIfDue() const {
        if (GetTickCount() == m_atTick)
            std::raise(m_signal);
    }

    int m_signal;
    int m_atTick;
};

TEST_F(AppTest, TerminationSignalsCloseThroughTheNormalPath) {
    const std::string options = "user/Quillon Games/VoidLancer/1.0/Options.lbm";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The options file is removed each round, so finding it afterwards proves that this round
        // saved it.
        std::filesystem::remove(game.HostFile(options));
        // The handlers are installed again for each signal, before the application is created.
        Process::CatchTerminationSignals();
        auto* app = new SignalledApp(signal, 5);
        tRunOptions run = Headless();
        run.fixedStep = true;
        // The limit is set far above 5, so only the signal can end this loop.
        run.tickLimit = 1000;
        app->SetRunOptions(run);
        ASSERT_EQ(app->CreateApplication(101), kOk);
        EXPECT_EQ(app->RunMessageLoop(113), 0);
        // No further tick is counted after the frame that raised the signal.
        EXPECT_EQ(app->GetTickCount(), 5) << "the next frame step closes";
        EXPECT_EQ(app->GetDevice(), nullptr);
        EXPECT_TRUE(game.Has(options)) << "options saved at shutdown";
        app->ReleaseInstance();
        EXPECT_EQ(LogLines().back(), "=========== Program Finished ===========");
    }
}

TEST(CommandLine, SwitchesAreReadLeftToRight) {
    using K = tCommandLineItem::Kind;
    struct Case {
        const char* line;
        std::vector<std::pair<K, std::string>> items;
    };
    // Switch names ignore case. A quoted argument keeps its spaces and backslash. A bare trailing
    // "/scene" is dropped. A word that is not a switch becomes WrongSwitch. In "/scene  /scene",
    // the second "/scene" is taken as the argument of the first.
    const Case cases[] = {
        {"", {}},
        {"/scene Demo.xml", {{K::LoadScene, "Demo.xml"}}},
        {"/SCENE \"My Levels\\Boss Fight.xml\"", {{K::LoadScene, "My Levels\\Boss Fight.xml"}}},
        {"/ScEnE a.xml /scene b.xml", {{K::LoadScene, "a.xml"}, {K::LoadScene, "b.xml"}}},
        {"/scene", {}},
        {"stray /scene", {{K::WrongSwitch, "stray"}}},
        {"  -x   /scene  /scene ", {{K::WrongSwitch, "-x"}, {K::LoadScene, "/scene"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<K, std::string>> got;
        for (const tCommandLineItem& item : ParseGameCommandLine(c.line))
            got.emplace_back(item.kind, item.text);
        EXPECT_EQ(got, c.items) << "command line: " << c.line;
    }
}

TEST_F(AppTest, CommandLineIsLoggedAndStrayWordsAreSkipped) {
    // Install creates the application, which GetInstance then returns.
    CMyD3DApplication::Install();
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.ProcessCommandLine("");
    app.ProcessCommandLine("--frobnicate /scene \"Two Words.xml\"");
    const std::vector<std::string> expected = {
        "CommandLine: --frobnicate /scene \"Two Words.xml\"",
        "Warning. Wrong command line switch found: \"--frobnicate\". Skipping.",
    };
    // "CommandLine: " is in the filter so that a log line for the empty command line would show up
    // and fail the comparison.
    EXPECT_EQ(Only(LogLines(), {"CommandLine: ", expected[0], expected[1]}), expected)
        << "logged once each, in order; the empty command line is not logged";
}

// Shows what the registry settings were read into.
class SettingsProbe final : public CMyD3DApplication {
public:
    [[nodiscard]] std::vector<int> Read() const {
        // Order: creation width and height, then fullscreen width, height and refresh rate, then
        // the fullscreen flag as 1 or 0.
        return {m_dwCreationWidth,    m_dwCreationHeight,        m_dwFullScreenWidth,
                m_dwFullScreenHeight, m_dwFullScreenRefreshRate, m_bStartFullscreen ? 1 : 0};
    }
};

TEST_F(AppTest, RegistrySettingsMissingKeepDefaultsAndWrittenOnesAreReadNextTime) {
    auto* first = new SettingsProbe();
    // With no registry values, the defaults are 640 × 480 windowed, 800 × 600 at 75 for
    // fullscreen, and starting fullscreen.
    EXPECT_EQ(first->Read(), (std::vector<int>{640, 480, 800, 600, 75, 1}));
    first->SetRunOptions(Headless());
    ASSERT_EQ(first->CreateApplication(101), kOk);
    // Headless runs are windowed at 640 x 480 and write nothing at shutdown.
    EXPECT_TRUE(first->IsWindowed());
    EXPECT_EQ(first->GetDeviceSettings().present.backBufferWidth, 640u);
    tWindowMessage close;
    close.type = WindowMessage::Close;
    first->HandleWindowMessage(close);
    // The headless close wrote no registry file; the explicit WriteSettings on the next line does.
    EXPECT_FALSE(game.Has("config/VoidLancer/Registry.ini"));
    first->WriteSettings();

    // The offscreen display offers a fullscreen mode, which is written; without one the wish
    // read at the start is kept.
    const CRegistryKey key(kRegistryKeyPath);
    const tDisplayMode& mode = first->GetDeviceSettings().fullscreenMode;
    // A zero width means the display offered no fullscreen mode, so the defaults read at the start
    // are expected back.
    const bool haveMode = mode.width > 0;
    const std::pair<const char*, uint32_t> written[] = {
        {"Width", 640},
        {"Height", 480},
        {"FullScreenWidth", haveMode ? static_cast<uint32_t>(mode.width) : 800u},
        {"FullScreenHeight", haveMode ? static_cast<uint32_t>(mode.height) : 600u},
        {"FullScreenRefreshRate", haveMode ? static_cast<uint32_t>(mode.refreshRate) : 75u},
        {"FullScreen", 0},
    };
    for (const auto& [name, want] : written) {
        // A sentinel value, so a query that leaves `value` unwritten cannot pass by chance.
        uint32_t value = 12345;
        EXPECT_TRUE(key.QueryDword(name, value)) << name;
        EXPECT_EQ(value, want) << name;
    }

    first->ReleaseInstance();

    CRegistryKey edit(kRegistryKeyPath);
    edit.SetDword("Width", 1024);
    edit.SetDword("FullScreenWidth", 1280);
    edit.SetDword("FullScreenHeight", 1024);
    edit.SetDword("FullScreenRefreshRate", 60);
    ASSERT_TRUE(edit.Flush());
    auto* next = new SettingsProbe();
    // Height was not edited, so it keeps the 480 written earlier. FullScreen keeps the 0 written
    // by the headless run.
    EXPECT_EQ(next->Read(), (std::vector<int>{1024, 480, 1280, 1024, 60, 0}));
    next->ReleaseInstance();

    edit.SetDword("Width", 0);
    // Width 0 and the largest 32-bit Height are both rejected, and both fall back to 640 × 480.
    // The fullscreen values stay as edited.
    edit.SetDword("Height", 0xFFFFFFFFu);
    ASSERT_TRUE(edit.Flush());
    // Not released here; TearDown releases it because an application still exists.
    auto* damaged = new SettingsProbe();
    EXPECT_EQ(damaged->Read(), (std::vector<int>{640, 480, 1280, 1024, 60, 0})) << "unusable sizes fall back";
}

TEST(ErrorText, TextsByCodeAndKind) {
    EXPECT_EQ(FormatErrorText(kErrMediaNotFound, ErrorKind::Warning), "Could not load required media.");
    EXPECT_EQ(FormatErrorText(kFileNotFound, ErrorKind::Warning), "Could not load required media.");
    EXPECT_EQ(FormatErrorText(kOutOfMemory, ErrorKind::Warning), "Not enough memory.");
    EXPECT_EQ(FormatErrorText(kErrOutOfVideoMemory, ErrorKind::Warning), "Not enough video memory.");
    EXPECT_EQ(FormatErrorText(kErrResettingDevice, ErrorKind::MustExit),
              "Could not reset the Direct3D device.\n\nThis sample will now exit.");
    EXPECT_EQ(FormatErrorText(kErrNoCompatibleDevices, ErrorKind::SwitchingToReference),
              "Could not find any compatible Direct3D\ndevices.\n\nSwitching to the reference rasterizer,\n"
              "a software device that implements the entire\nDirect3D feature set, but runs very slowly.");
    // An rfind at position 0 that returns 0 is a prefix test; the text goes on past this part.
    EXPECT_EQ(FormatErrorText(kErrNoDirect3D, ErrorKind::Warning)
                  .rfind("Could not initialize Direct3D. This\nprogram requires DirectX v9.0 installed.", 0),
              0u);
    EXPECT_EQ(FormatErrorText(0x12345678, ErrorKind::Warning),
              "Generic application error. Enable\ndebug output for detailed information.");
    // An unknown code and the generic failure share one text.
    EXPECT_EQ(FormatErrorText(kGenericFailure, ErrorKind::Warning),
              FormatErrorText(0x12345678, ErrorKind::Warning));
    // Each code from 0x82000001 to 0x8200000D, in the kind that adds the longest text, stays
    // within 511 characters.
    for (HResult code = static_cast<HResult>(0x82000001u); code <= static_cast<HResult>(0x8200000Du); ++code)
        EXPECT_LE(FormatErrorText(code, ErrorKind::SwitchingToReference).size(), 511u);
}

TEST_F(AppTest, AtMostOneMustExitBoxAndItClosesTheWindow) {
    std::vector<std::string> calls;
    auto* app = new RecordingApp(calls);
    app->SetRunOptions(Headless());
    ASSERT_EQ(app->CreateApplication(101), kOk);

    // A warning shows a box but does not close the application.
    app->ShowError(kErrNullRefDevice, ErrorKind::Warning);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBox::Kind::Warning);
    EXPECT_EQ(boxes[0].text.rfind("Warning: Nothing will be rendered.", 0), 0u);

    app->ShowError(kErrResettingDevice, ErrorKind::MustExit);
    ASSERT_EQ(boxes.size(), 2u);
    // A must-exit error shows an Error box, titled with the translated window title from the
    // fixture.
    EXPECT_EQ(boxes[1].kind, MessageBox::Kind::Error);
    EXPECT_EQ(boxes[1].title, "Lancier") << "boxes carry the localised window title";
    EXPECT_EQ(boxes[1].text, "Could not reset the Direct3D device.\n\nThis sample will now exit.");
    // The must-exit box has already run the shutdown before ShowError returns.
    EXPECT_EQ(calls.back(), "ShutdownApplication");
    EXPECT_EQ(app->RunMessageLoop(113), 0) << "the close posted the quit";

    // After one must-exit, later errors of either kind show no box and do not run the shutdown
    // again.
    app->ShowError(kOutOfMemory, ErrorKind::MustExit);
    app->ShowError(kOutOfMemory, ErrorKind::Warning);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShutdownApplication"), 1);
}

TEST_F(AppTest, SwitchingToAWindowAsksNothingAndStaysWindowed) {
    // Keys and pads steer in a window as in fullscreen, so nothing needs a warning.
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    ASSERT_TRUE(app.IsWindowed());

    tWindowMessage toggle;
    toggle.type = WindowMessage::Command;
    toggle.param = kCommandToggleFullscreen;
    answer = false; // a box asked anyway would be answered No and switch back
    // The application starts windowed, so the toggles alternate fullscreen, window, fullscreen,
    // window. Each switch suppresses input and leaves the application ready.
    for (const bool windowed : {false, true, false, true}) {
        app.HandleWindowMessage(toggle);
        EXPECT_EQ(app.IsWindowed(), windowed);
        EXPECT_TRUE(app.GetActionState().bSuppressInput);
        EXPECT_TRUE(app.IsReady());
    }
    EXPECT_TRUE(boxes.empty());
    // No pause is left held after the switches.
    EXPECT_EQ(app.GetPauseCount(), 0);
}

TEST_F(AppTest, AResizedWindowDrawsThePictureAtItsSizeKeepingItsShape) {
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    CWindow* window = app.GetWindow();
    // Back-buffer sizes can only be checked on a hardware device with a real offscreen window.
    if (!window || app.GetDeviceSettings().type != DeviceType::Hardware)
        GTEST_SKIP() << "no offscreen GL window here";
    tWindowMessage resized;
    resized.type = WindowMessage::SizeChanged;
    // The client size the player gives the window, and the back buffer the picture is drawn on:
    // the largest 4 : 3 rectangle inside, which the device letterboxes into the window.
    const struct {
        int width, height;
        uint32_t backWidth, backHeight;
    } cases[] = {
        {1000, 750, 1000, 750}, {1280, 777, 1036, 777}, {800, 1000, 800, 600}, {640, 480, 640, 480},
    };
    for (const auto& c : cases) {
        window->SetClientSize(c.width, c.height);
        app.HandleWindowMessage(resized);
        const tRect client = window->GetClientRect();
        ASSERT_EQ(client.Width(), c.width) << "the window takes the size it is given";
        ASSERT_EQ(client.Height(), c.height);
        const SurfaceDesc back = app.GetDevice()->GetBackBufferDesc();
        EXPECT_EQ(back.width, c.backWidth) << c.width << " x " << c.height;
        EXPECT_EQ(back.height, c.backHeight) << c.width << " x " << c.height;
    }
    // Resizing holds no pause.
    EXPECT_EQ(app.GetPauseCount(), 0);
}

TEST(PictureAspect, FitsTheLargestRectangleOfTheAspectInside) {
    const struct {
        int x, y, width, height, fitWidth, fitHeight;
    } cases[] = {
        {4, 3, 640, 480, 640, 480},   {4, 3, 1280, 800, 1067, 800}, {4, 3, 1000, 1000, 1000, 750},
        {4, 3, 1, 1, 1, 1},           {4, 3, 3, 100, 3, 2},         {0, 0, 1280, 800, 1280, 800},
        {4, 3, 0, 480, 0, 480},       {4, 3, 16384, 1, 1, 1},       {4, 3, 2000000000, 2000000000, 2000000000, 1500000000},
    };
    for (const auto& c : cases) {
        int width = c.width, height = c.height;
        FitPictureAspect(c.x, c.y, width, height);
        EXPECT_EQ(width, c.fitWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.fitHeight) << c.width << " x " << c.height;
    }
}

TEST_F(AppTest, MinimiseAndRestoreHoldOnePause) {
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    tWindowMessage message;
    message.type = WindowMessage::SizeMinimised;
    app.HandleWindowMessage(message);
    // A second minimise without a restore in between is not counted again.
    app.HandleWindowMessage(message);
    EXPECT_FALSE(app.IsReady());
    message.type = WindowMessage::SizeRestored;
    app.HandleWindowMessage(message);
    EXPECT_TRUE(app.IsReady()) << "two minimise messages without a restore between are one minimise";
    // An extra restore does not drive the pause count below zero.
    app.HandleWindowMessage(message);
    EXPECT_EQ(app.GetPauseCount(), 0);

    message.type = WindowMessage::Activate;
    message.param = 0;
    // Deactivating sets the global inactive flag, which the sound volumes read as silence.
    app.HandleWindowMessage(message);
    EXPECT_TRUE(CGlobalOptions::GetInstance().bInactive);
    message.param = 1;
    app.HandleWindowMessage(message);
    EXPECT_FALSE(CGlobalOptions::GetInstance().bInactive);
}

TEST_F(AppTest, SystemPointerHiddenWhileTheGameDrawsItsOwn) {
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    if (!app.GetWindow())
        GTEST_SKIP() << "no offscreen window here";
    tWindowMessage move;
    move.type = WindowMessage::MouseMove;
    app.HandleWindowMessage(move);
    EXPECT_TRUE(app.GetWindow()->IsCursorShown()) << "windowed, the system pointer shows";
    // The game's own pointer is shown through this broker parameter. While it is set, a mouse move
    // hides the system pointer.
    GetBroker().SetBoolSubParameter("Mouse\\bVisible", true);
    app.HandleWindowMessage(move);
    EXPECT_FALSE(app.GetWindow()->IsCursorShown());
    // The menus' pointer comes and goes while the mouse rests: the system's follows at the tick.
    GetBroker().SetBoolSubParameter("Mouse\\bVisible", false);
    // The game tick also updates the system pointer, so it follows the game's pointer even when
    // the mouse does not move.
    app.GameTick();
    EXPECT_TRUE(app.GetWindow()->IsCursorShown()) << "no game pointer, no move: the system's is back";
    GetBroker().SetBoolSubParameter("Mouse\\bVisible", true);
    app.GameTick();
    EXPECT_FALSE(app.GetWindow()->IsCursorShown()) << "the game's pointer appeared without a move";
    GetBroker().SetBoolSubParameter("Mouse\\bVisible", false);
    tWindowMessage toggle;
    toggle.type = WindowMessage::Command;
    toggle.param = kCommandToggleFullscreen;
    app.HandleWindowMessage(toggle);
    ASSERT_FALSE(app.IsWindowed());
    app.HandleWindowMessage(move);
    // In fullscreen, a move hides the system pointer even though the game's pointer is off.
    EXPECT_FALSE(app.GetWindow()->IsCursorShown()) << "fullscreen hides it unless asked to show it";
    // CBroker is not among the singletons the fixture destroys, so the test removes it itself to
    // keep the parameter out of later tests.
    CBroker::DestroyInstance();
}

TEST_F(AppTest, ShadowQuadCoversTheBackBuffer) {
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    VertexBuffer* quad = app.GetShadowQuad();
    ASSERT_NE(quad, nullptr);
    // 80 bytes is four vertices of 20 bytes each: four floats and one 32-bit colour.
    EXPECT_EQ(quad->GetDesc().length, 80u);
    EXPECT_EQ(quad->GetDesc().fvf, Fvf::XyzRhw | Fvf::Diffuse);
    void* data = nullptr;
    ASSERT_EQ(quad->Lock(0, 0, data, LockFlags::ReadOnly), kDeviceOk);
    struct V {
        float x, y, z, rhw;
        uint32_t color;
    } v[4];
    std::memcpy(v, data, sizeof v);
    quad->Unlock();
    // The corners of a 640 × 480 back buffer, in the order bottom-left, top-left, bottom-right,
    // top-right.
    const float expected[4][2] = {{0, 480}, {0, 0}, {640, 480}, {640, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].color, 0x7F000000u);
    }
}

TEST_F(AppTest, UnusableLogFolderDoesNotStopTheGame) {
    // The log is destroyed first, so it is created again after its folder has been replaced by a
    // file.
    CDebugLog::DestroyInstance();
    rmdir((game.Host() + "/DebugLogs").c_str());
    game.WriteText("DebugLogs", "a file where the log folder should be");
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    tRunOptions options = Headless();
    options.fixedStep = true;
    options.tickLimit = 3;
    app.SetRunOptions(options);
    ASSERT_EQ(app.CreateApplication(101), kOk);
    EXPECT_EQ(app.RunMessageLoop(113), 0);
    EXPECT_EQ(app.GetTickCount(), 3);
    // The game leaves the file untouched instead of replacing it with a log folder.
    EXPECT_EQ(game.ReadText("DebugLogs"), "a file where the log folder should be");
}

TEST_F(AppTest, MissingDisplayEndsTheStartWithOneBox) {
    // With no display variables set, creating the device fails.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::vector<std::string> calls;
    auto* app = new RecordingApp(calls);
    EXPECT_EQ(app->CreateApplication(101), kErrNoDirect3D);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBox::Kind::Error);
    EXPECT_EQ(boxes[0].text.rfind("Could not initialize Direct3D.", 0), 0u);
    // Only ShutdownApplication ran; the start-up steps were never reached.
    EXPECT_EQ(calls, std::vector<std::string>{"ShutdownApplication"});
    app->ReleaseInstance();
    // The log still ends with the finish line after the failed start.
    EXPECT_EQ(LogLines().back(), "=========== Program Finished ===========");
}

} // namespace
