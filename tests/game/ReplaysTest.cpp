// Players' replays: the input of every frame step comes back exactly as the devices showed it,
// recording allocates nothing and an hour stays small, and the files are read, checked and
// pruned as the menu and the game expect.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Broker.h"
#include "data/XmlCache.h"
#include "game/AllocationCounter.h"
#include "game/ReplayFile.h"
#include "game/Replays.h"
#include "input/InputDeviceManager.h"
#include "input/ReplayInput.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

namespace {

// One frame step of input as a test sets it on a back end.
struct tStep {
    // Scan codes held during the step.
    std::vector<int> keys;
    // Horizontal mouse motion; the vertical and third axes are set to 0 in Set.
    int mouseX = 0;
    bool mouseButton = false;
    int stickX = 0;
    std::string typed;
    bool pointer = false;
    // Pointer x, used only when `pointer` is true; Set fixes the client area at 640 by 480.
    int pointerX = 0;
};

// What the game's readers see of a frame step.
struct tSeen {
    // Raw current-state bytes of each device kind, exactly as the game reads them.
    std::vector<uint8_t> keyboard, mouse, joystick;
    std::string typed;
    bool keyFlag = false;
    bool pointerValid = false;
    int pointerX = 0;
    bool escapeDown = false, escapePressed = false;
    // Compares every field, so that EXPECT_EQ can print a mismatch for a whole step.
    bool operator==(const tSeen& o) const {
        return keyboard == o.keyboard && mouse == o.mouse && joystick == o.joystick && typed == o.typed &&
               keyFlag == o.keyFlag && pointerValid == o.pointerValid && pointerX == o.pointerX &&
               escapeDown == o.escapeDown && escapePressed == o.escapePressed;
    }
};

class ReplayInput : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        // Drops any manager left over from another test, so Init below builds a fresh one on the
        // scripted back end.
        CInputDeviceManager::DestroyInstance();
        auto scripted = std::make_unique<CScriptedInputBackend>();
        // The manager takes ownership of the back end. `live` stays valid only until the manager
        // is destroyed.
        live = scripted.get();
        // Init returns 0 on success.
        ASSERT_EQ(Devices().Init(std::move(scripted)), 0);
    }
    void TearDown() override {
        CInputDeviceManager::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    static CInputDeviceManager& Devices() { return CInputDeviceManager::GetInstance(); }

    void Set(const tStep& step) {
        // Clears everything first, so nothing from the previous step stays held.
        live->ClearAll();
        for (const int key : step.keys)
            live->SetKey(key, true);
        live->SetMouseMotion(step.mouseX, 0, 0);
        live->SetMouseButton(0, step.mouseButton);
        live->SetJoystickAxis(kAxisX, step.stickX);
        tPointerState pointer;
        pointer.x = step.pointerX;
        pointer.clientWidth = 640;
        pointer.clientHeight = 480;
        live->SetPointer(step.pointer, pointer);
        CInputDeviceKeyboard& keyboard = *Devices().GetKeyboard();
        // Typed text and the key-pressed flag live on the keyboard device, not on the back end, so
        // they are set there directly for this step.
        keyboard.ClearTypedText();
        for (const char c : step.typed)
            keyboard.AppendTypedChar(c);
        // The flag is raised only in steps with at least one key held.
        if (!step.keys.empty())
            keyboard.SetKeyPressedFlag();
    }
    static tSeen Seen() {
        const CInputDeviceManager& devices = Devices();
        tSeen seen;
        // Kind 0 is the keyboard, 1 the mouse and any other kind the joystick.
        for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
            const CInputDevice& device = *devices.GetDevice(kind);
            std::vector<uint8_t>& out = kind == 0 ? seen.keyboard : kind == 1 ? seen.mouse : seen.joystick;
            out.assign(device.GetCurrentState(), device.GetCurrentState() + device.GetStateSize());
        }
        seen.typed = devices.GetKeyboard()->GetTypedText();
        seen.keyFlag = devices.GetKeyboard()->GetKeyPressedFlag();
        tPointerState pointer;
        // pointerX is read even when GetPointer reports no valid pointer, so both recording and
        // playback must leave the same value there.
        seen.pointerValid = devices.GetPointer(pointer);
        seen.pointerX = pointer.x;
        seen.escapeDown = devices.GetKeyboard()->IsDown(kScanEscape);
        seen.escapePressed = devices.GetKeyboard()->IsPressed(kScanEscape);
        return seen;
    }

    TempFolder game;
    CScriptedInputBackend* live = nullptr;
};

// Held keys, a key held across the start, runs of unchanged steps, the pointer, typed text, the
// mouse, the stick: what the devices showed in each step they show again, pressed edges included.
TEST_F(ReplayInput, EveryStepComesBackAsTheDevicesShowedIt) {
    // keys, mouse x motion and button, stick x, typed text, pointer valid and x
    const std::vector<tStep> steps = {
        {{kScanEscape}, 0, false, 0, "", false, 0},            // held before the recording starts
        {{kScanEscape, kScanLeft}, 0, false, 0, "", false, 0}, // Escape still held: not pressed again
        {{kScanLeft}, 3, true, 0, "", true, 100},
        {{kScanLeft}, 3, true, 0, "", true, 100},
        {{kScanLeft}, 3, true, 0, "", true, 100},
        {{}, -7, false, 25000, "Ab", true, 101},
        {{kScanEscape}, 0, false, 0, "", false, 0},
        {{}, 0, false, 0, "", false, 0},
        {{}, 0, false, 0, "", false, 0},
        {{kScanSpace, kScanUp}, 0, false, -32768, "", false, 0},
    };
    CReplayInputEncoder encoder;
    Devices().SetFrameTap(&encoder);
    std::vector<tSeen> recorded;
    for (size_t i = 0; i < steps.size(); ++i) {
        Set(steps[i]);
        Devices().UpdateAll();
        // Begin comes after the first update, so that update is not recorded. 1 << 16 is the byte
        // reserve, 65536.
        if (i == 0)
            encoder.Begin(1 << 16);
        else
            recorded.push_back(Seen());
    }
    Devices().SetFrameTap(nullptr);
    const std::vector<uint8_t> bytes = encoder.Finish();
    // One frame was encoded per update after Begin, nine in all.
    EXPECT_EQ(encoder.GetFrameCount(), static_cast<int64_t>(recorded.size()));

    // The player's own keys reach only the live-key query while the replay plays.
    auto player = std::make_unique<CReplayInputPlayer>(bytes);
    CReplayInputPlayer& playing = *player;
    Devices().SetPlayback(std::move(player));
    // Prime must follow SetPlayback and come before the first UpdateAll of the playback.
    playing.Prime(Devices());
    for (size_t i = 0; i < recorded.size(); ++i) {
        live->ClearAll();
        // Tab is pressed live only in the third played step. It must not appear in the replayed
        // state, only through WasLiveKeyPressed.
        live->SetKey(kScanTab, i == 2);
        Devices().UpdateAll();
        EXPECT_EQ(Seen(), recorded[i]) << "step " << i + 1;
        EXPECT_EQ(Devices().WasLiveKeyPressed(kScanTab), i == 2) << "step " << i + 1;
        // Typed text is cleared after each step, as the game's readers do, so text from one step
        // does not carry into the next.
        Devices().ClearTypedText();
    }
    // Nine updates consumed all nine frames without error.
    EXPECT_TRUE(playing.IsAtEnd());
    EXPECT_FALSE(playing.Failed());
    EXPECT_EQ(playing.GetFramesFed(), static_cast<int64_t>(recorded.size()));
    // Past the end nothing is held.
    Devices().UpdateAll();
    EXPECT_FALSE(Devices().GetKeyboard()->IsDown(kScanSpace));

    // Given back, the devices read the player again.
    Devices().SetPlayback(nullptr);
    live->SetKey(kScanSpace, true);
    Devices().UpdateAll();
    EXPECT_TRUE(Devices().GetKeyboard()->IsDown(kScanSpace));
}

// The game closed while a replay plays: the devices are let go through the player's back end,
// never through the playback's, which goes first (a call into it crashed the game; the
// sanitizer build reports it as a use after free).
TEST_F(ReplayInput, TheDevicesCloseWhileAReplayPlays) {
    CReplayInputEncoder encoder;
    Devices().SetFrameTap(&encoder);
    encoder.Begin(1024);
    // One frame with Left held, recorded with a 1024-byte reserve.
    Set({{kScanLeft}, 0, false, 0, "", false, 0});
    Devices().UpdateAll();
    Devices().SetFrameTap(nullptr);
    auto player = std::make_unique<CReplayInputPlayer>(encoder.Finish());
    CReplayInputPlayer& playing = *player;
    Devices().SetPlayback(std::move(player));
    playing.Prime(Devices());
    Devices().UpdateAll();
    ASSERT_TRUE(Devices().GetKeyboard()->IsDown(kScanLeft));
    // Destroying the manager with playback still attached must close the devices without calling
    // into the playback, and must leave no instance behind.
    CInputDeviceManager::DestroyInstance();
    EXPECT_EQ(CInputDeviceManager::PeekInstance(), nullptr);
}

// Cut or garbled input ends the playback at the damage; nothing after it is played.
TEST_F(ReplayInput, DamagedInputEndsThePlayback) {
    CReplayInputEncoder encoder;
    Devices().SetFrameTap(&encoder);
    encoder.Begin(1024);
    // Six frames alternating Right and Left.
    for (int i = 0; i < 6; ++i) {
        Set({{i % 2 ? kScanLeft : kScanRight}, 0, false, 0, "", false, 0});
        Devices().UpdateAll();
    }
    const std::vector<uint8_t> good = encoder.Finish();
    Devices().SetFrameTap(nullptr);
    struct tCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Drops the last two bytes of a valid recording.
    std::vector<uint8_t> cut(good.begin(), good.end() - 2);
    std::vector<uint8_t> farGap = good;
    // Bytes appended after the last frame, labelled by the case as a change past the frame.
    farGap.insert(farGap.end(), {0x03 << 1 | 1, 0xFF, 0xFF, 0x7F, 1});
    std::vector<uint8_t> endless = good;
    // Eleven 0xFF bytes, labelled by the case as a number that never ends.
    endless.insert(endless.end(), 11, 0xFF);
    for (const tCase& c : {tCase{"cut short", cut}, tCase{"a change past the frame", farGap},
                           tCase{"a number that never ends", endless}}) {
        auto player = std::make_unique<CReplayInputPlayer>(c.bytes);
        CReplayInputPlayer& playing = *player;
        Devices().SetPlayback(std::move(player));
        playing.Prime(Devices());
        // Ten updates go past the six frames, so playback meets the damage whatever frame it lies
        // in.
        for (int i = 0; i < 10; ++i)
            Devices().UpdateAll();
        EXPECT_TRUE(playing.Failed()) << c.what;
        EXPECT_TRUE(playing.IsAtEnd()) << c.what;
        // After a failure nothing stays held: neither key of the last good frames is still down.
        EXPECT_FALSE(Devices().GetKeyboard()->IsDown(kScanLeft)) << c.what;
        EXPECT_FALSE(Devices().GetKeyboard()->IsDown(kScanRight)) << c.what;
        Devices().SetPlayback(nullptr);
    }
}

// An hour of a busy player (the mouse moving in every step, keys changing every few steps,
// buttons held) costs no allocation once recording has begun, and its file stays under 2 MB.
TEST_F(ReplayInput, AnHourOfBusyInputAllocatesNothingAndItsFileStaysSmall) {
    // 108000 steps, that is an hour at 30 steps a second.
    constexpr int kHour = 30 * 60 * 60;
    CReplayInputEncoder encoder;
    Devices().SetFrameTap(&encoder);
    // The first update comes before Begin, so encoding starts from a known device state.
    Devices().UpdateAll();
    // The reserve is made before counting starts. Any allocation during the hour would mean the
    // encoder outgrew it.
    encoder.Begin(CReplays::kRecordingReserve);
    StartCountingAllocations();
    for (int i = 0; i < kHour; ++i) {
        // Motion cycles through -11 to 11, so every step moves the mouse.
        const int motion = (i * 37) % 23 - 11;
        live->ClearAll();
        // Left toggles every 7 steps, Control is held for 13 of every 39 steps, and the button
        // toggles every 45 steps, so key changes come every few steps.
        live->SetKey(kScanLeft, i / 7 % 2 != 0);
        live->SetKey(kScanLeftControl, i / 13 % 3 == 0);
        live->SetMouseMotion(motion, motion / 2, 0);
        live->SetMouseButton(0, i / 45 % 2 == 0);
        tPointerState pointer;
        pointer.x = 320 + (i * 7) % 200;
        pointer.y = 240 + motion;
        pointer.clientWidth = 640;
        pointer.clientHeight = 480;
        live->SetPointer(true, pointer);
        Devices().UpdateAll();
    }
    const long allocations = StopCountingAllocations();
    Devices().SetFrameTap(nullptr);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(encoder.GetFrameCount(), kHour);
    tReplayHead head;
    head.version = VL_VERSION;
    head.content = "0123456789abcdef";
    head.steps = kHour;
    const std::vector<uint8_t> file = ReplayFile::Compose(head, {}, encoder.Finish());
    // 2u << 20 is 2 MiB. RecordProperty puts both sizes into the test report.
    EXPECT_LT(file.size(), 2u << 20) << encoder.Finish().size() << " bytes of input for an hour";
    RecordProperty("InputBytesPerHour", static_cast<int>(encoder.Finish().size()));
    RecordProperty("FileBytesPerHour", static_cast<int>(file.size()));

    // The file gives the input back byte for byte.
    tReplayHead read;
    size_t body = 0;
    std::vector<uint8_t> input;
    ASSERT_TRUE(ReplayFile::ParseHead(file.data(), file.size(), read, body));
    ASSERT_TRUE(ReplayFile::ReadInput(file, read, body, input));
    EXPECT_EQ(input, encoder.Finish());
    // Cut short, it gives nothing.
    const std::vector<uint8_t> cut(file.begin(), file.end() - 10);
    // The head parsed from the whole file is reused here; the missing ten bytes alone make
    // ReadInput refuse.
    EXPECT_FALSE(ReplayFile::ReadInput(cut, read, body, input));
}

class ReplayFiles : public ::testing::Test {
protected:
    void SetUp() override { game.PointGameHere(); }
    void TearDown() override { CDebugLog::DestroyInstance(); }

    // Writes a minimal replay with three input bytes and no saved game, under the name
    // MakeFileName builds from the player, stamp and score. Returns the path that Prune and List
    // will see.
    std::string Write(const std::string& player, int score, const std::string& date, const std::string& stamp) {
        tReplayHead head;
        head.version = VL_VERSION;
        head.content = "00000000000000aa";
        head.player = player;
        head.score = score;
        head.date = date;
        const std::vector<uint8_t> bytes = ReplayFile::Compose(head, {}, {1, 2, 3});
        // ReplayFile paths use '\\' as the separator.
        const std::string path = ReplayFile::GetFolder() + "\\" + ReplayFile::MakeFileName(player, stamp, score);
        EXPECT_TRUE(FileSystem::CreateFolders(ReplayFile::GetFolder()));
        EXPECT_TRUE(FileSystem::WriteFileAtomic(path, bytes.data(), bytes.size()));
        return path;
    }

    TempFolder game;
};

TEST_F(ReplayFiles, AHeadIsReadBackAndADamagedOneRefused) {
    tReplayHead head;
    head.version = "9.9.9";
    head.content = "0123456789abcdef";
    // A line break in the name must not split the head's lines; it is read back as a space.
    head.player = "Line\nBreak";
    head.difficulty = 2;
    // 4000000000 is above the signed 32-bit range, so the seed must round-trip unsigned.
    head.seed = 4000000000u;
    head.world = 6;
    head.episode = 1;
    head.score = -5;
    head.date = "2026-12-13 18:42:05";
    head.finished = true;
    head.steps = 123456;
    const std::vector<uint8_t> saved = {9, 8, 7};
    const std::vector<uint8_t> bytes = ReplayFile::Compose(head, saved, {1, 2});
    tReplayHead read;
    size_t body = 0;
    ASSERT_TRUE(ReplayFile::ParseHead(bytes.data(), bytes.size(), read, body));
    EXPECT_EQ(read.version, "9.9.9");
    EXPECT_EQ(read.content, head.content);
    EXPECT_EQ(read.player, "Line Break");
    EXPECT_EQ(read.difficulty, 2);
    EXPECT_EQ(read.seed, 4000000000u);
    EXPECT_EQ(read.world, 6);
    EXPECT_EQ(read.score, -5);
    EXPECT_EQ(read.date, head.date);
    EXPECT_TRUE(read.finished);
    EXPECT_EQ(read.steps, 123456);
    ASSERT_EQ(read.savedBytes, 3u);
    // `body` points at the saved game, which comes first; the input follows it.
    EXPECT_EQ(bytes[body], 9);
    std::vector<uint8_t> input;
    ASSERT_TRUE(ReplayFile::ReadInput(bytes, read, body, input));
    EXPECT_EQ(input, (std::vector<uint8_t>{1, 2}));
    // The version is checked before the content, so a head that differs in both reports the
    // version.
    EXPECT_STREQ(ReplayFile::CheckPlayable(read, head.content), "This replay was recorded by another version of the game.");
    read.version = VL_VERSION;
    EXPECT_STREQ(ReplayFile::CheckPlayable(read, "fedcba9876543210"), "This replay was recorded with other game data.");
    EXPECT_EQ(ReplayFile::CheckPlayable(read, head.content), nullptr);

    const std::string text(bytes.begin(), bytes.end());
    struct tCase {
        const char* what;
        std::string from, to;
    };
    // Each case changes one piece of the head's text and must make ParseHead refuse it. The cases
    // cover the magic, a missing or out-of-range difficulty or world, a score with letters, a
    // saved-game length beyond the file, another ending, a line without '=', and a missing empty
    // line ending the head.
    for (const tCase& c : {tCase{"another magic", "VLREPLAY1", "VLREPLAY2"}, tCase{"no difficulty", "difficulty=2", "x=2"},
                           tCase{"a difficulty out of range", "difficulty=2", "difficulty=3"},
                           tCase{"a world out of range", "world=6", "world=7"},
                           tCase{"a score that is no number", "score=-5", "score=5x"},
                           tCase{"a saved game longer than the file", "saved=3", "saved=99"},
                           tCase{"another ending", "end=finished", "end=quit"},
                           tCase{"a line without a value", "date=", "date"}, tCase{"no end of the head", "\n\n", "\n"}}) {
        std::string damaged = text;
        const size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        damaged.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(ReplayFile::ParseHead(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), read, body))
            << c.what;
    }
}

// Each player keeps the ten best runs; a run in the high-score table and the newest run stay too.
TEST_F(ReplayFiles, PruningKeepsTheBestTenOfEachPlayerTheTableEntriesAndTheNewest) {
    std::vector<std::string> ada;
    // Ada gets 13 runs scoring 100 to 1300; the later call adds a 14th run scoring 1.
    for (int score = 1; score <= 13; ++score)
        ada.push_back(Write("Ada", score * 100, "2026-12-13 10:" + std::to_string(10 + score),
                            "20261213-10" + std::to_string(10 + score)));
    const std::string bob = Write("Bob", 5, "2026-12-13 11:00", "20261213-1100");
    const std::string newest = Write("Ada", 1, "2026-12-13 12:00", "20261213-1200");

    // Ada's ten best (400 to 1300) are kept. 200 stays because the table lists it, and the newest
    // run stays though it scores only 1. That leaves 100 and 300 to delete. Bob, with one run, is
    // untouched.
    const int deleted = ReplayFile::Prune({{"Ada", 0, 200}}, newest);
    EXPECT_EQ(deleted, 2); // 100 and 300
    EXPECT_FALSE(FileSystem::Exists(ada[0]));
    EXPECT_TRUE(FileSystem::Exists(ada[1])) << "in the high-score table";
    EXPECT_FALSE(FileSystem::Exists(ada[2]));
    for (size_t i = 3; i < ada.size(); ++i)
        EXPECT_TRUE(FileSystem::Exists(ada[i])) << ada[i];
    EXPECT_TRUE(FileSystem::Exists(bob));
    EXPECT_TRUE(FileSystem::Exists(newest));

    // Listed newest first.
    const std::vector<tReplayHead> listed = ReplayFile::List();
    // 15 written, 2 deleted. Listed by date, so the newest comes first and Bob's run, dated after
    // all of Ada's earlier runs, comes second.
    ASSERT_EQ(listed.size(), 13u);
    EXPECT_EQ(listed.front().path, newest);
    EXPECT_EQ(listed[1].player, "Bob");
}

} // namespace
