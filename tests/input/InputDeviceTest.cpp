/*
 * Exercises the input devices directly through the device manager, mostly with the controllers
 * left off so that only per-button state is tested. UpdateAll advances each device one frame step,
 * deriving pressed and released from the change since the previous read. The tests cover edge
 * detection and index bounds, Consume, and blocked input versus GetFirstPressed. They also cover
 * an absent joystick, lost and reacquired devices, AnyInput and typed text, and display names from
 * localisation, key names and the broker's mouse node. NamedKeysBackend replaces the scripted back
 * end when only key names matter.
 */
#include "input/InputDevice.h"

#include <map>

#include "data/Xml.h"
#include "input/InputFixture.h"

namespace {

using InputDeviceTest = InputFixture;

// Presses, holds and releases one button of each device through four frame steps.
TEST_F(InputDeviceTest, HeldButtonIsPressedOnceDownWhileHeldAndReleasedOnce) {
    // Start(false) opens the devices but no controllers, so only device state is under test.
    Start(false);
    struct tCase {
        eInputDeviceKind kind;
        int index;
    };
    // One button per device: Space on the keyboard, mouse button 1 and joystick button 127, whose
    // code 48 + 127 = 175 is named "Taste 128" further down.
    for (const tCase& c : {tCase{eInputDeviceKind::Keyboard, kScanSpace}, tCase{eInputDeviceKind::Mouse, 1},
                           tCase{eInputDeviceKind::Joystick, 127}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CInputDevice& device = *Devices().GetDevice(static_cast<int>(c.kind));
        // Routes a press or release to the back-end setter for this case's device kind.
        auto set = [&](bool down) {
            if (c.kind == eInputDeviceKind::Keyboard)
                backend->SetKey(c.index, down);
            else if (c.kind == eInputDeviceKind::Mouse)
                backend->SetMouseButton(c.index, down);
            else
                backend->SetJoystickButton(c.index, down);
        };
        set(true);
        Devices().UpdateAll();
        EXPECT_TRUE(device.IsDown(c.index));
        EXPECT_TRUE(device.IsPressed(c.index));
        EXPECT_FALSE(device.IsReleased(c.index));
        Devices().UpdateAll();
        EXPECT_TRUE(device.IsDown(c.index));
        // Pressed lasts only the frame step in which the button went down.
        EXPECT_FALSE(device.IsPressed(c.index));
        set(false);
        Devices().UpdateAll();
        EXPECT_FALSE(device.IsDown(c.index));
        EXPECT_TRUE(device.IsReleased(c.index));
        Devices().UpdateAll();
        // Released likewise clears after one more step with the button up.
        EXPECT_FALSE(device.IsReleased(c.index));
        // Indices outside the device answer false rather than reading past the buttons.
        EXPECT_FALSE(device.IsDown(-1));
        EXPECT_FALSE(device.IsDown(device.GetButtonCount()));
    }
}

TEST_F(InputDeviceTest, ConsumedPressIsNotReportedAgainButTheKeyStaysDown) {
    Start(false);
    CInputDeviceKeyboard& keyboard = *Devices().GetKeyboard();
    backend->SetKey(kScanEnter, true);
    Devices().UpdateAll();
    ASSERT_TRUE(keyboard.IsPressed(kScanEnter));
    // Consume clears only the pressed edge of the key: down stays set, and GetFirstPressed then
    // finds nothing new.
    keyboard.Consume(kScanEnter);
    EXPECT_FALSE(keyboard.IsPressed(kScanEnter));
    EXPECT_TRUE(keyboard.IsDown(kScanEnter));
    EXPECT_EQ(keyboard.GetFirstPressed(), -1);
    keyboard.Consume(300); // outside the keyboard: ignored
}

TEST_F(InputDeviceTest, BlockedInputAnswersFalseButFirstPressedStillCaptures) {
    Start(false);
    backend->SetKey(kScanX, true);
    backend->SetKey(kScanZ, true);
    backend->SetMouseButton(2, true);
    backend->SetJoystickButton(5, true);
    // Blocking before UpdateAll still reads the devices, so their state is stored even though
    // every query answers false.
    Devices().SetInputBlocked(true);
    Devices().UpdateAll();
    CInputDeviceKeyboard& keyboard = *Devices().GetKeyboard();
    CInputDeviceMouse& mouse = *Devices().GetMouse();
    CInputDeviceJoystick& joystick = *Devices().GetJoystick();
    EXPECT_FALSE(keyboard.IsDown(kScanX));
    EXPECT_FALSE(keyboard.IsPressed(kScanX));
    EXPECT_FALSE(mouse.IsDown(2));
    EXPECT_FALSE(mouse.AnyPressed());
    EXPECT_FALSE(joystick.AnyPressed());
    EXPECT_FALSE(Devices().AnyInput());
    // Lowest index first: Z (44) before X (45); button codes carry the device's base.
    EXPECT_EQ(keyboard.GetFirstPressed(), kScanZ);
    // Mouse codes start at 12 and joystick codes at 48, so mouse button 2 reports 14 and joystick
    // button 5 reports 53.
    EXPECT_EQ(mouse.GetFirstPressed(), 12 + 2);
    EXPECT_EQ(joystick.GetFirstPressed(), 48 + 5);

    backend->SetKey(kScanX, false);
    Devices().UpdateAll();
    // Blocking hides releases as well as presses.
    EXPECT_FALSE(keyboard.IsReleased(kScanX));
    EXPECT_EQ(keyboard.GetFirstPressed(), -1); // held since the last frame step: not new
    Devices().SetInputBlocked(false);
    // Unblocking without a new read exposes the stored state at once, so Z reads as down again.
    EXPECT_TRUE(keyboard.IsDown(kScanZ));
}

class InputNoJoystickTest : public InputFixture {
    // Marks only the joystick absent, before the devices open.
    void PrepareBackend(CScriptedInputBackend& b) override {
        b.SetPresent(eInputDeviceKind::Joystick, false);
    }
};

TEST_F(InputNoJoystickTest, AbsentJoystickReadsAsNothingAndTheRestWorks) {
    Start();
    CInputDeviceJoystick* joystick = Devices().GetJoystick();
    ASSERT_NE(joystick, nullptr); // present with nothing behind it
    EXPECT_FALSE(joystick->IsOpen());
    CGlobalOptions::GetInstance().bActivateJoystick = true;
    backend->SetJoystickButton(0, true);
    backend->SetJoystickAxis(kAxisX, 100);
    backend->SetKey(kScanLeftControl, true);
    Step();
    EXPECT_FALSE(joystick->IsDown(0));
    EXPECT_FALSE(joystick->AnyPressed());
    EXPECT_EQ(joystick->GetFirstPressed(), -1);
    EXPECT_EQ(joystick->GetAxis(kAxisX), 0);
    EXPECT_FALSE(record.JoystickShoot.bDown);
    EXPECT_EQ(record.fJoystickX, 0.0f);
    // Keyboard input still reaches the record, so an absent joystick leaves the other devices
    // working.
    EXPECT_TRUE(record.Shoot.bPressed);
    EXPECT_EQ(backend->GetAcquireCount(eInputDeviceKind::Joystick), 0); // never opened, never read
}

TEST_F(InputDeviceTest, LostDeviceReadsAsReleasedAndIsReacquired) {
    Start(false);
    CInputDeviceKeyboard& keyboard = *Devices().GetKeyboard();
    CInputDeviceJoystick& joystick = *Devices().GetJoystick();
    backend->SetKey(kScanUp, true);
    backend->SetJoystickButton(0, true);
    backend->SetJoystickAxis(kAxisY, -60);
    Devices().UpdateAll();
    ASSERT_TRUE(keyboard.IsDown(kScanUp));

    // Window in the background / controller unplugged: two failed reads, each followed by an
    // attempt to acquire, then nothing reads as held.
    backend->SetReadable(eInputDeviceKind::Keyboard, false);
    backend->SetReadable(eInputDeviceKind::Joystick, false);
    // One UpdateAll with unreadable devices drops everything held: Up reports released on that
    // step, and the joystick axis falls to 0.
    Devices().UpdateAll();
    EXPECT_EQ(backend->GetAcquireCount(eInputDeviceKind::Keyboard), 2);
    EXPECT_FALSE(keyboard.IsDown(kScanUp));
    EXPECT_TRUE(keyboard.IsReleased(kScanUp));
    EXPECT_FALSE(joystick.IsDown(0));
    EXPECT_EQ(joystick.GetAxis(kAxisY), 0);
    Devices().UpdateAll();
    EXPECT_FALSE(keyboard.IsPressed(kScanUp));
    EXPECT_EQ(joystick.GetFirstPressed(), -1); // not re-reported on every lost frame step

    backend->SetReadable(eInputDeviceKind::Keyboard, true);
    backend->SetReadable(eInputDeviceKind::Joystick, true);
    Devices().UpdateAll();
    EXPECT_TRUE(keyboard.IsPressed(kScanUp)); // back in front: the held key counts as new
    EXPECT_EQ(joystick.GetAxis(kAxisY), -60);
}

TEST_F(InputDeviceTest, AnyInputSeesKeyMessagesAndNewMouseOrJoystickButtons) {
    Start(false);
    Devices().UpdateAll();
    EXPECT_FALSE(Devices().AnyInput());
    // A key-down message counts as input until ClearTypedText resets it, whatever key state
    // UpdateAll has read.
    Devices().OnKeyDownMessage();
    EXPECT_TRUE(Devices().AnyInput());
    Devices().ClearTypedText();
    EXPECT_FALSE(Devices().AnyInput());

    // Mouse button 7 and joystick button 100 show that AnyInput looks at high button indices too,
    // and only at buttons that are newly down.
    backend->SetMouseButton(7, true);
    Devices().UpdateAll();
    EXPECT_TRUE(Devices().AnyInput());
    Devices().UpdateAll(); // held: no longer new
    EXPECT_FALSE(Devices().AnyInput());
    backend->SetJoystickButton(100, true);
    Devices().UpdateAll();
    EXPECT_TRUE(Devices().AnyInput());
}

TEST_F(InputDeviceTest, TypedCharactersReachTheNextTickOnlyAndGoAfterIt) {
    Start();
    // Characters and the key flag from window messages persist until ClearTypedText, which the
    // application calls after the tick, so each tick sees them exactly once.
    Devices().OnCharacterMessage('h');
    Devices().OnCharacterMessage('i');
    Devices().OnKeyDownMessage();
    Step();
    // The tick of this frame step reads them...
    EXPECT_EQ(Devices().GetKeyboard()->GetTypedText(), "hi");
    EXPECT_TRUE(Devices().GetKeyboard()->GetKeyPressedFlag());
    // ...and the application clears them after it.
    Devices().ClearTypedText();
    Step();
    EXPECT_EQ(Devices().GetKeyboard()->GetTypedText(), "");
    EXPECT_FALSE(Devices().GetKeyboard()->GetKeyPressedFlag());
}

TEST_F(InputDeviceTest, ButtonDisplayNamesCountFromOneThroughTheLocalisation) {
    // The Localisation.xml file is written into the game folder before Start, so the translator is
    // in place when display names are built. Button numbers count from one: mouse code 12 becomes
    // "Taste 1" and joystick code 175 becomes "Taste 128".
    enXml root("Localisation");
    enXml* translator = root.AddChild("Translator");
    translator->SetStringAttribute("String", "Button %d");
    translator->SetStringAttribute("LocalString", "Taste %d");
    root.SaveToFile(game.Engine() + "\\Localisation.xml");
    Start(false);
    EXPECT_EQ(Devices().GetMouse()->GetDisplayName(12), "Taste 1");
    EXPECT_EQ(Devices().GetMouse()->GetDisplayName(19), "Taste 8");
    EXPECT_EQ(Devices().GetJoystick()->GetDisplayName(48), "Taste 1");
    EXPECT_EQ(Devices().GetJoystick()->GetDisplayName(175), "Taste 128");
}

TEST_F(InputDeviceTest, ATranslationWithForeignConversionsIsNotUsedAsAFormat) {
    enXml root("Localisation");
    enXml* translator = root.AddChild("Translator");
    translator->SetStringAttribute("String", "Button %d");
    // The translation carries %s and %n besides %d, so it is not used as a format and the
    // untranslated "Button %d" applies instead. Code 13 is mouse button 2.
    translator->SetStringAttribute("LocalString", "%s %n %d");
    root.SaveToFile(game.Engine() + "\\Localisation.xml");
    Start(false);
    EXPECT_EQ(Devices().GetMouse()->GetDisplayName(13), "Button 2");
    EXPECT_EQ(Devices().GetJoystick()->GetDisplayName(49), "Button 2");
}

// A back end whose key names are whatever the test says.
class NamedKeysBackend final : public IInputBackend {
public:
    // Maps a scan code to the name this back end reports; codes not in the map get an empty name.
    std::map<int, std::string> names;
    bool Open(eInputDeviceKind) override { return true; }
    void Close(eInputDeviceKind) override {}
    // Read always fails, so no key state ever arrives; only the names are used.
    bool Read(eInputDeviceKind, uint8_t*) override { return false; }
    void Acquire(eInputDeviceKind) override {}
    std::string GetObjectName(eInputDeviceKind, int offset) const override {
        auto it = names.find(offset);
        return it == names.end() ? std::string() : it->second;
    }
    bool IsLeftAltDown() const override { return false; }
    bool GetPointer(tPointerState&) const override { return false; }
};

TEST_F(InputDeviceTest, UnusableKeyNamesAreReplacedByOurOwn) {
    auto named = std::make_unique<NamedKeysBackend>();
    // A name of up to 20 characters is kept. A 21-character name, a name containing '?' and an
    // empty name are each replaced by the built-in name.
    named->names = {{kScanZ, "W"},
                    {kScanX, "Twenty characters ok"},
                    {kScanSpace, "Twenty-one characters"},
                    {kScanLeftControl, "Str?g"},
                    {kScanTab, ""}};
    // Init receives this back end directly instead of going through the fixture's Start, so
    // backend stays null and no controllers start.
    ASSERT_EQ(Devices().Init(std::move(named)), 0);
    const CInputDeviceKeyboard& keyboard = *Devices().GetKeyboard();
    EXPECT_EQ(keyboard.GetDisplayName(kScanZ), "W"); // the layout's own name wins
    EXPECT_EQ(keyboard.GetDisplayName(kScanX), "Twenty characters ok");
    EXPECT_EQ(keyboard.GetDisplayName(kScanSpace), "Space");
    EXPECT_EQ(keyboard.GetDisplayName(kScanLeftControl), "Left Ctrl");
    EXPECT_EQ(keyboard.GetDisplayName(kScanTab), "Tab");
    // Scan code 256 lies outside the keyboard and gets no name at all.
    EXPECT_EQ(keyboard.GetDisplayName(256), "");
}

TEST_F(InputDeviceTest, CursorHelpersReadTheBrokerMouseNode) {
    // The outputs start at -1, so reading 0 afterwards shows the helper writes zeros when the
    // broker holds no mouse position.
    float x = -1.0f, y = -1.0f;
    CInputDeviceMouse::GetMouseCursorPosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(CInputDeviceMouse::IsMouseCursorVisible());

    GetBroker().SetFloatSubParameter("Mouse\\fXPosition", 320.5f);
    CInputDeviceMouse::GetMouseCursorPosition(x, y);
    EXPECT_EQ(x, 0.0f); // one value alone is not a position
    GetBroker().SetFloatSubParameter("Mouse\\fYPosition", 17.0f);
    // Visibility comes from a separate bool under the same Mouse node.
    GetBroker().SetBoolSubParameter("Mouse\\bVisible", true);
    CInputDeviceMouse::GetMouseCursorPosition(x, y);
    EXPECT_EQ(x, 320.5f);
    EXPECT_EQ(y, 17.0f);
    EXPECT_TRUE(CInputDeviceMouse::IsMouseCursorVisible());
}

} // namespace
