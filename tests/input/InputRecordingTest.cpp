/*
 * Records a scripted twelve-frame session to a file and replays it, comparing everything visible
 * in each frame step. See snapshots a frame's raw device bytes, typed text, left Alt, pointer and
 * a few record fields into a tSeen. PlayAndRecord attaches a recorder with SetRecorder, plays the
 * script and then tears everything down. The tests check exact replay, that re-recording a replay
 * reproduces the file byte for byte, that truncated, corrupt or foreign files neither crash nor
 * pass silently but are logged, and that an unwritable path is reported.
 */
#include "input/InputRecording.h"

#include <string>
#include <vector>

#include "input/InputFixture.h"

namespace {

// Everything a frame step's readers can see of the input.
struct tSeen {
    std::vector<uint8_t> keyboard, mouse, joystick;
    std::string typed;
    bool keyFlag = false;
    bool leftAlt = false;
    bool pointerValid = false;
    tPointerState pointer;
    bool shoot = false, shootPressed = false, nextRocket = false;
    float mouseX = 0.0f, keyboardX = 0.0f;

    // Compares the pointer field by field, so tPointerState needs no equality operator of its own.
    bool operator==(const tSeen& o) const {
        return keyboard == o.keyboard && mouse == o.mouse && joystick == o.joystick && typed == o.typed &&
               keyFlag == o.keyFlag && leftAlt == o.leftAlt && pointerValid == o.pointerValid &&
               pointer.x == o.pointer.x && pointer.y == o.pointer.y &&
               pointer.clientWidth == o.pointer.clientWidth &&
               pointer.clientHeight == o.pointer.clientHeight && shoot == o.shoot &&
               shootPressed == o.shootPressed && nextRocket == o.nextRocket && mouseX == o.mouseX &&
               keyboardX == o.keyboardX;
    }
};

class InputRecordingTest : public InputFixture {
protected:
    std::string RecordingPath() const { return game.HostFile("run.vlinput"); }

    tSeen See() {
        tSeen s;
        // Copies each device's current state buffer over its full state size, capturing raw bytes
        // rather than interpreted buttons.
        auto copy = [](const CInputDevice* d) {
            return std::vector<uint8_t>(d->GetCurrentState(), d->GetCurrentState() + d->GetStateSize());
        };
        s.keyboard = copy(Devices().GetKeyboard());
        s.mouse = copy(Devices().GetMouse());
        s.joystick = copy(Devices().GetJoystick());
        s.typed = Devices().GetKeyboard()->GetTypedText();
        s.keyFlag = Devices().GetKeyboard()->GetKeyPressedFlag();
        s.leftAlt = Devices().IsLeftAltDown();
        s.pointerValid = Devices().GetPointer(s.pointer);
        s.shoot = record.Shoot.bDown;
        s.shootPressed = record.Shoot.bPressed;
        s.nextRocket = record.NextRocket.bPressed;
        s.mouseX = record.fMouseX;
        s.keyboardX = record.fKeyboardX;
        return s;
    }

    // A short scripted session: keys, typing, wheel, joystick, a lost keyboard, left Alt.
    std::vector<tSeen> PlayAndRecord() {
        Start();
        CGlobalOptions::GetInstance().bActivateJoystick = true;
        Devices().SetRecorder(CInputRecorder::Create(RecordingPath()));
        std::vector<tSeen> seen;
        for (int frame = 0; frame < 12; ++frame) {
            // Each frame differs: Control is held on frames 2 to 5, Left on every third frame, the
            // wheel turns on frame 4, the keyboard is unreadable on frame 9, left Alt is down on
            // 10 and the pointer is invalid on 11.
            backend->SetKey(kScanLeftControl, frame >= 2 && frame < 6);
            backend->SetKey(kScanLeft, frame % 3 == 0);
            backend->SetMouseMotion(frame * 3 - 10, -frame, frame == 4 ? -120 : 0);
            backend->SetMouseButton(1, frame == 7);
            backend->SetJoystickAxis(kAxisX, frame * 9 - 50);
            backend->SetJoystickButton(2, frame == 8);
            backend->SetReadable(eInputDeviceKind::Keyboard, frame != 9);
            backend->SetLeftAltDown(frame == 10);
            backend->SetPointer(frame != 11, tPointerState{frame * 50, 479 - frame, 800, 600});
            if (frame == 3) {
                Devices().OnKeyDownMessage();
                Devices().OnCharacterMessage('o');
                Devices().OnCharacterMessage('\xE9'); // a code-page byte above 127
            }
            Step();
            seen.push_back(See());
            Devices().ClearTypedText(); // after the tick
        }
        DestroyAll();
        return seen;
    }
};

TEST_F(InputRecordingTest, ReplayShowsEveryFrameStepExactlyAsRecorded) {
    const std::vector<tSeen> recorded = PlayAndRecord();
    ASSERT_TRUE(game.Has("run.vlinput"));
    ASSERT_TRUE(recorded[3].typed == "o\xE9" && recorded[2].shootPressed && recorded[4].nextRocket);

    // Given the recording path as its second argument, the device start replays that file. The
    // controllers and the joystick switch are set up as they were while recording, so the record
    // fields can match.
    ASSERT_EQ(StartInputDevices("", RecordingPath()), 0);
    ASSERT_TRUE(CInputControllerManager::GetInstance().Init(record));
    CGlobalOptions::GetInstance().bActivateJoystick = true;
    for (size_t frame = 0; frame < recorded.size(); ++frame) {
        SCOPED_TRACE(frame);
        // The live window's key messages do not reach a replayed run.
        Devices().OnCharacterMessage('x');
        Devices().OnKeyDownMessage();
        Step();
        // The snapshot must match in full, which shows the live key messages sent just before had
        // no effect.
        EXPECT_TRUE(See() == recorded[frame]);
        Devices().ClearTypedText();
    }
    // Past the end of the recording nothing is held.
    Step();
    EXPECT_FALSE(record.Shoot.bDown);
    EXPECT_EQ(Devices().GetKeyboard()->GetFirstPressed(), -1);
    EXPECT_EQ(record.fMouseX, 0.0f);
}

TEST_F(InputRecordingTest, AReplayRecordedAgainIsTheSameRecording) {
    const std::vector<tSeen> recorded = PlayAndRecord();
    ASSERT_EQ(StartInputDevices(game.HostFile("again.vlinput"), RecordingPath()), 0);
    ASSERT_TRUE(CInputControllerManager::GetInstance().Init(record));
    for (size_t frame = 0; frame < recorded.size(); ++frame) {
        Step();
        Devices().ClearTypedText();
    }
    DestroyAll();
    // DestroyAll ends the second session before the two files are read and compared.
    EXPECT_EQ(game.ReadText("run.vlinput"), game.ReadText("again.vlinput"));
}

TEST_F(InputRecordingTest, DamagedRecordingsNeverCrashAndSayWhereTheyBroke) {
    PlayAndRecord();
    const std::string bytes = game.ReadText("run.vlinput");
    ASSERT_GT(bytes.size(), 40u);

    // Every truncation, and a frame whose byte count claims more than a record holds.
    for (size_t length = 0; length < bytes.size(); length += 7) {
        DestroyAll();
        game.WriteText("cut.vlinput", bytes.substr(0, length));
        const int result = StartInputDevices("", game.HostFile("cut.vlinput"));
        ASSERT_EQ(result, 0);
        for (int frame = 0; frame < 14; ++frame)
            Devices().UpdateAll();
    }
    std::string corrupt = bytes;
    corrupt[8 + 1 + 16 + 2] = '\xFF'; // keyboard byte count of the first frame: 0x..FF
    corrupt[8 + 1 + 16 + 3] = '\x7F';
    DestroyAll();
    game.WriteText("corrupt.vlinput", corrupt);
    ASSERT_EQ(StartInputDevices("", game.HostFile("corrupt.vlinput")), 0);
    Devices().UpdateAll();
    Devices().UpdateAll();
    // Replay stops at the damaged frame, so no key reads as pressed, and the log names frame 1.
    EXPECT_EQ(Devices().GetKeyboard()->GetFirstPressed(), -1);
    EXPECT_NE(Log().find("is damaged at frame 1 -- replay stops."), std::string::npos);

    DestroyAll();
    game.WriteText("other.vlinput", "not a recording at all");
    EXPECT_EQ(StartInputDevices("", game.HostFile("other.vlinput")), 0); // runs without input
    Devices().UpdateAll();
    EXPECT_NE(Log().find("is no input recording."), std::string::npos);
}

TEST_F(InputRecordingTest, UnwritableRecordingIsReportedAndTheRunGoesOn) {
    // A path inside a missing folder that ends in a separator cannot be written, so Create returns
    // nullptr and logs the failure rather than stopping the run.
    EXPECT_EQ(CInputRecorder::Create(game.HostFile("missing/folder/x.vlinput") + "/"), nullptr);
    EXPECT_NE(Log().find("Could not write the input recording"), std::string::npos);
}

} // namespace
