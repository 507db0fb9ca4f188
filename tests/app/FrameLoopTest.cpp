// The tick rule of the frame step, driven by a fake clock.

#include "AppTestFixture.h"
#include "app/MyD3DApplication.h"
#include "core/Tick.h"
#include "input/InputDevice.h"
#include "input/InputDeviceManager.h"
#include "platform/RenderDevice.h"

namespace {

// Counts every hook RunFrame calls, so each test can see which steps a frame step took. With
// watched false the frame goes to SkipFrame and with watched true to RenderFrame; both add to
// frames.
class CountingApp final : public CD3DApplication {
public:
    // Apps here are made with new, so this hook is where one is freed.
    void ReleaseInstance() override { delete this; }
    void GameTick() override { ++ticks; }
    HResult UpdateFrame() override {
        ++updates;
        return kOk;
    }
    HResult RenderFrame() override {
        ++frames;
        return kOk;
    }
    // A frame nobody watches is a frame step's frame too, only not built.
    HResult SkipFrame() override {
        ++frames;
        ++skipped;
        return kOk;
    }
    HResult RestoreDeviceObjects() override {
        ++restores;
        return kOk;
    }
    HResult InvalidateDeviceObjects() override {
        ++invalidates;
        return kOk;
    }
    [[nodiscard]] bool IsFrameWatched() const override { return watched; }
    bool watched = false;
    int skipped = 0;
    int restores = 0;
    int invalidates = 0;
    int ticks = 0;
    int updates = 0;
    int frames = 0;
};

class FrameLoopTest : public AppTest {
protected:
    // Headless options must be set before CreateApplication. IsReady is asserted so every test
    // starts from a running, unpaused app.
    void SetUp() override {
        AppTest::SetUp();
        app = new CountingApp();
        app->SetRunOptions(Headless());
        ASSERT_EQ(app->CreateApplication(101), kOk);
        ASSERT_TRUE(app->IsReady());
    }
    // One frame step after `seconds` of wall time.
    void Step(double seconds) {
        time.Advance(seconds);
        ASSERT_EQ(app->RunFrame(), kOk);
    }
    CountingApp* app = nullptr;
};

// The tick needs the accumulator strictly above one tick length. After 1/30 s it equals
// g_fTickLength exactly, so nothing runs. Another 0.001 s tips it over: one tick and one frame
// run, and one tick length is taken off, leaving 0.001 s.
TEST_F(FrameLoopTest, ExactlyOneTickLengthNeitherTicksNorDraws) {
    Step(1.0 / 30.0);
    EXPECT_EQ(app->ticks, 0);
    EXPECT_EQ(app->frames, 0);
    EXPECT_EQ(app->updates, 0);
    EXPECT_EQ(app->GetTickAccumulator(), g_fTickLength);
    Step(0.001);
    EXPECT_EQ(app->ticks, 1);
    EXPECT_EQ(app->frames, 1);
    EXPECT_EQ(app->updates, 1);
    EXPECT_NEAR(app->GetTickAccumulator(), 0.001f, 1e-6f);
}

// 0.52 s is far past the catch-up cap, so only one tick runs. Ten more steps add 10 ms without a
// tick, so the leftover must have been cut to at most one tick length less 10 ms, not merely
// clamped to one tick length.
TEST_F(FrameLoopTest, LongStallRunsOneTickAndDropsTheBacklog) {
    Step(0.02);
    Step(0.5);
    EXPECT_EQ(app->ticks, 1);
    EXPECT_LE(app->GetTickAccumulator(), g_fTickLength);
    for (int i = 0; i < 10; ++i)
        Step(0.001);
    EXPECT_EQ(app->ticks, 1) << "no burst of catch-up ticks after the backlog was dropped";
}

// 0.15 s is 4.5 tick lengths. Each step runs one tick: 3.5, 2.5, 1.5, then 0.5 lengths left. The
// last 0.5 is not over one length, so the count stays at 4.
TEST_F(FrameLoopTest, ShortStallCatchesUpOneTickPerFrameStep) {
    Step(0.15); // 4.5 tick lengths, below the cap of five
    EXPECT_EQ(app->ticks, 1);
    const int expected[] = {2, 3, 4, 4, 4};
    for (int want : expected) {
        Step(1e-6);
        EXPECT_EQ(app->ticks, want);
        EXPECT_EQ(app->frames, want) << "a frame is drawn after each tick and only then";
    }
    EXPECT_LE(app->GetTickAccumulator(), g_fTickLength);
}

// Pausing makes IsReady false and freezes app time, so the 2 s step adds nothing. After unpausing,
// 0.02 + 0.01 = 0.03 s is under a tick; 0.004 more makes 0.034 s, just over 1/30 s.
TEST_F(FrameLoopTest, PausedTimeIsNotMadeUp) {
    Step(0.02);
    const float appTimeBefore = CFrameClock::GetInstance().GetAppTime();
    app->SetPaused(true);
    EXPECT_FALSE(app->IsReady());
    Step(2.0); // the loop would not even run frame steps now; one that does sees no time
    EXPECT_EQ(app->ticks, 0);
    app->SetPaused(false);
    EXPECT_FLOAT_EQ(CFrameClock::GetInstance().GetAppTime(), appTimeBefore);
    Step(0.01);
    EXPECT_EQ(app->ticks, 0) << "0.03 s of play time has passed, not 2 s";
    Step(0.004);
    EXPECT_EQ(app->ticks, 1);
}

// Pauses nest: two SetPaused(true) calls need two SetPaused(false) calls. A further unpause leaves
// the count at 0 instead of going negative, so a single pause still takes effect afterwards.
TEST_F(FrameLoopTest, PauseNestsAndAStrayUnpauseIsIgnored) {
    app->SetPaused(true);
    app->SetPaused(true);
    app->SetPaused(false);
    EXPECT_FALSE(app->IsReady());
    app->SetPaused(false);
    EXPECT_TRUE(app->IsReady());
    app->SetPaused(false);
    EXPECT_EQ(app->GetPauseCount(), 0);
    app->SetPaused(true);
    EXPECT_FALSE(app->IsReady()) << "one pause after a stray unpause still pauses";
}

// While a video plays the tick still runs, but neither RenderFrame nor SkipFrame is called.
TEST_F(FrameLoopTest, VideoPlaybackSkipsDrawingButNotTicks) {
    app->SetVideoPlaying(true);
    Step(0.04);
    EXPECT_EQ(app->ticks, 1);
    EXPECT_EQ(app->frames, 0);
}

// Step 1 ticks while unwatched, so SkipFrame runs. Step 2 ticks while watched, so RenderFrame
// runs. Step 3 leaves 0.0133 + 0.01 s, under a tick. Only the built frame is added to the frame
// times.
TEST_F(FrameLoopTest, OnlyWatchedFramesAreBuiltAndCountAsDrawn) {
    Step(0.04);
    app->watched = true;
    Step(0.04);
    Step(0.01); // no tick due: nothing drawn
    EXPECT_EQ(app->frames, 2);
    EXPECT_EQ(app->skipped, 1);
    EXPECT_EQ(app->GetFrameTimes().GetCount(), 1);
}

// Observed order: the first step on the lost device restores device objects without ticking; the
// next invalidates and restores them again; only the third ticks and draws. The loss message is
// logged once per loss, not once per step.
TEST_F(FrameLoopTest, LostDeviceWaitsThenResetsAndRestores) {
    app->GetDevice()->SimulateDeviceLoss(2);
    Step(0.04);
    EXPECT_EQ(app->ticks, 0) << "nothing ticks or draws on a lost device";
    EXPECT_EQ(app->restores, 1);
    Step(0.04);
    EXPECT_EQ(app->ticks, 0);
    EXPECT_EQ(app->invalidates, 1);
    EXPECT_EQ(app->restores, 2) << "reset and restored once the device could be reset";
    Step(0.04);
    EXPECT_EQ(app->ticks, 1);
    EXPECT_EQ(app->frames, 1);
    int lostLines = 0;
    for (const std::string& line : LogLines())
        lostLines += line == "Device Lost -- restoring...";
    EXPECT_EQ(lostLines, 1) << "one line per loss, however many frame steps it lasts";
    app->GetDevice()->SimulateDeviceLoss(1);
    Step(0.04);
    Step(0.04);
    lostLines = 0;
    for (const std::string& line : LogLines())
        lostLines += line == "Device Lost -- restoring...";
    EXPECT_EQ(lostLines, 2) << "a second loss is logged again";
}

// After a tick the idle time is 0. After 0.01 s with no tick, the accumulator holds 0.0167 s, so
// about 16 ms remain. A sub-millisecond wait is rounded up to 1 ms, not down to 0.
TEST_F(FrameLoopTest, WithNoTickDueTheLoopSleepsUntilTheNextOne) {
    EXPECT_EQ(app->GetIdleMilliseconds(), 0u) << "nothing known before the first frame step";
    Step(0.04);
    EXPECT_EQ(app->ticks, 1);
    EXPECT_EQ(app->GetIdleMilliseconds(), 0u) << "a step that ticked may be followed by another at once";
    Step(0.01);
    EXPECT_EQ(app->ticks, 1);
    // 16.7 ms in the accumulator: the next tick is due in 16.7 ms more.
    EXPECT_NEAR(static_cast<double>(app->GetIdleMilliseconds()), 16.0, 1.0);
    Step(0.025);
    EXPECT_EQ(app->ticks, 2);
    EXPECT_EQ(app->GetIdleMilliseconds(), 0u);
    // 0.4 ms short of the next tick: the loop still sleeps (a whole millisecond) instead of
    // polling the window until the tick is due.
    Step(1.0 / 30.0 - 0.0004 - app->GetTickAccumulator());
    EXPECT_EQ(app->ticks, 2);
    EXPECT_EQ(app->GetIdleMilliseconds(), 1u);
}

// A tick that fails for good: the window closes in the middle of the frame step.
class FailingTickApp final : public CD3DApplication {
public:
    void ReleaseInstance() override { delete this; }
    // Every tick raises an error that forces the app to exit, so the frame step cannot go on to
    // draw.
    void GameTick() override { ShowError(kOutOfMemory, ErrorKind::MustExit); }
    HResult RenderFrame() override {
        ++frames;
        return kOk;
    }
    // Routes skipped frames to the same counter, so a frame on either path would show.
    HResult SkipFrame() override { return RenderFrame(); }
    int frames = 0;
};

// RunFrame still returns kOk, but no frame is drawn, the device is gone and one message box was
// shown. The message loop then ends at once with 0.
TEST_F(AppTest, MustExitErrorDuringATickEndsTheFrameStepWithoutDrawing) {
    auto* app = new FailingTickApp();
    app->SetRunOptions(Headless());
    ASSERT_EQ(app->CreateApplication(101), kOk);
    time.Advance(0.04);
    EXPECT_EQ(app->RunFrame(), kOk);
    EXPECT_EQ(app->frames, 0);
    EXPECT_EQ(app->GetDevice(), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(app->RunMessageLoop(113), 0);
}

// Characters and the key-press flag queue up between ticks. A frame step without a tick keeps
// them, and the next tick consumes and clears them. The test skips where no keyboard device
// exists.
TEST_F(AppTest, TypedCharactersReachTheNextTickOnly) {
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    CInputDeviceKeyboard* keyboard = CInputDeviceManager::GetInstance().GetKeyboard();
    if (!keyboard)
        GTEST_SKIP() << "no input here";
    for (uint32_t c : {uint32_t('a'), uint32_t('b')}) {
        tWindowMessage character;
        character.type = WindowMessage::Character;
        character.param = c;
        app.HandleWindowMessage(character);
    }
    tWindowMessage key;
    key.type = WindowMessage::KeyDown;
    app.HandleWindowMessage(key);

    time.Advance(0.01); // no tick yet: the characters wait for one
    ASSERT_EQ(app.RunFrame(), kOk);
    EXPECT_EQ(keyboard->GetTypedText(), "ab");
    EXPECT_TRUE(keyboard->GetKeyPressedFlag());
    time.Advance(0.03);
    ASSERT_EQ(app.RunFrame(), kOk);
    ASSERT_EQ(app.GetTickCount(), 1);
    EXPECT_EQ(keyboard->GetTypedText(), "");
    EXPECT_FALSE(keyboard->GetKeyPressedFlag());
}

// Fixed step ignores the clock: each RunFrame runs exactly one tick, even with no time advanced.
TEST_F(AppTest, FixedStepRunsOneTickPerFrameStepFromTheFirst) {
    tRunOptions options = Headless();
    options.fixedStep = true;
    auto* app = new CountingApp();
    app->SetRunOptions(options);
    ASSERT_EQ(app->CreateApplication(101), kOk);
    for (int i = 1; i <= 100; ++i) {
        ASSERT_EQ(app->RunFrame(), kOk);
        ASSERT_EQ(app->ticks, i);
    }
}

// With fast forward on, one tick runs ten simulated manager ticks, each delivering one of the
// twelve posted messages, so two stay pending. 29 steps of 0.034 s (each just over a tick) bring
// the count to 30 ticks and 300 simulated. Only one second mark is logged, so marks follow real
// ticks, not simulated ones.
TEST_F(AppTest, FastForwardRunsTenTicksOfEveryManagerButOneSecondMark) {
    WriteOptionsLevel3();
    CMyD3DApplication::Install();
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(Headless());
    ASSERT_EQ(app.CreateApplication(101), kOk);
    for (int i = 0; i < 12; ++i)
        CMessagesBroker::GetInstance().PostText("ResetScene");

    app.GetActionState().bFastForward = true;
    time.Advance(0.04);
    ASSERT_EQ(app.RunFrame(), kOk);
    EXPECT_EQ(app.GetTickCount(), 1);
    EXPECT_EQ(app.GetSimulatedTickCount(), 10);
    EXPECT_EQ(CMessagesBroker::GetInstance().GetPendingCount(), 2u)
        << "one message delivered per manager tick";

    for (int i = 0; i < 29; ++i) {
        time.Advance(0.034);
        ASSERT_EQ(app.RunFrame(), kOk);
    }
    EXPECT_EQ(app.GetTickCount(), 30);
    EXPECT_EQ(app.GetSimulatedTickCount(), 300);
    int marks = 0;
    for (const std::string& line : LogLines())
        marks += line == "--- Game second mark ---";
    EXPECT_EQ(marks, 1);
}

} // namespace
