/*
 * Drives the input controllers end to end through the fixture: the scripted back end sets device
 * input, Step runs one frame step through UpdateInputFrame, and the fixture's shared tActionState
 * record is then checked. The tests cover default bindings, keyboard axes, left Alt, blocked and
 * suppressed input, the joystick switch, axis scaling, the wheel, GetCode and SetCode, and
 * bindings read from and written to the Controls XML node. They also cover a run with no started
 * devices. AtRest is the common yardstick: every button flag is clear and every axis is zero.
 * Options, broker and managers are singletons, so DestroyAll must run before a test rebuilds them
 * with a different Controls node.
 */
#include "input/InputController.h"

#include <string>
#include <vector>

#include "data/Xml.h"
#include "input/InputFixture.h"

namespace {

using InputControllerTest = InputFixture;

// Collects a pointer to each button field of the record, including the increase and decrease nudge
// buttons for each developer axis, so AtRest can test them all in one loop. A button field left
// out of this list is never checked by AtRest.
std::vector<const tButtonState*> AllButtons(const tActionState& r) {
    std::vector<const tButtonState*> buttons = {&r.Left,
                                                &r.Right,
                                                &r.Up,
                                                &r.Down,
                                                &r.DeveloperCamera,
                                                &r.PauseGame,
                                                &r.Escape,
                                                &r.CheatLife,
                                                &r.CheatMoney,
                                                &r.ChangeLaser,
                                                &r.NextRocket,
                                                &r.PreviousRocket,
                                                &r.Shoot,
                                                &r.ShootRocket,
                                                &r.MouseShoot,
                                                &r.MouseShootRocket,
                                                &r.JoystickShoot,
                                                &r.JoystickShootRocket,
                                                &r.DeveloperDeviceSettings,
                                                &r.DeveloperFastForward};
    for (int i = 0; i < kDeveloperAxisCount; ++i) {
        buttons.push_back(&r.DeveloperNudgeIncrease[i]);
        buttons.push_back(&r.DeveloperNudgeDecrease[i]);
    }
    return buttons;
}

::testing::AssertionResult AtRest(const tActionState& r) {
    // Fails on the first flag of any kind, whether down, pressed or released, so a release left
    // over from the previous frame step also counts as not at rest.
    for (const tButtonState* b : AllButtons(r))
        if (b->bDown || b->bPressed || b->bReleased)
            return ::testing::AssertionFailure() << "a button state is set";
    for (float f : {r.fKeyboardX, r.fKeyboardY, r.fMouseX, r.fMouseY, r.fJoystickX, r.fJoystickY,
                    r.fDeveloperAxis[0], r.fDeveloperAxis[1], r.fDeveloperAxis[2]})
        if (f != 0.0f)
            return ::testing::AssertionFailure() << "an axis is " << f;
    return ::testing::AssertionSuccess();
}

TEST_F(InputControllerTest, DefaultKeysFeedTheirActions) {
    Start();
    // Each case pairs a scan code with a member pointer to the action its default binding feeds,
    // so one loop can press, release and then idle every key.
    const struct {
        int scanCode;
        tButtonState tActionState::*action;
    } cases[] = {
        {203, &tActionState::Left},      {205, &tActionState::Right},      {200, &tActionState::Up},
        {208, &tActionState::Down},      {29, &tActionState::Shoot},       {57, &tActionState::ShootRocket},
        {197, &tActionState::PauseGame}, {1, &tActionState::Escape},       {88, &tActionState::CheatLife},
        {87, &tActionState::CheatMoney}, {45, &tActionState::ChangeLaser}, {44, &tActionState::NextRocket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scanCode);
        backend->SetKey(c.scanCode, true);
        Step();
        EXPECT_TRUE((record.*c.action).bDown);
        EXPECT_TRUE((record.*c.action).bPressed);
        backend->SetKey(c.scanCode, false);
        Step();
        EXPECT_FALSE((record.*c.action).bDown);
        EXPECT_TRUE((record.*c.action).bReleased);
        // Released lasts one frame step only: this third Step, with nothing held, must clear it,
        // and AtRest confirms it.
        Step();
        EXPECT_TRUE(AtRest(record));
    }
}

TEST_F(InputControllerTest, KeyboardAxesComeFromTheDirectionKeys) {
    Start();
    backend->SetKey(kScanLeft, true);
    backend->SetKey(kScanDown, true);
    Step();
    // In this record's signs, Left alone gives X = +1 and Down alone gives Y = -1.
    EXPECT_EQ(record.fKeyboardX, 1.0f);
    EXPECT_EQ(record.fKeyboardY, -1.0f);
    backend->SetKey(kScanRight, true);
    backend->SetKey(kScanUp, true);
    Step();
    EXPECT_EQ(record.fKeyboardX, 0.0f); // both held cancel out
    EXPECT_EQ(record.fKeyboardY, 0.0f);
    backend->SetKey(kScanLeft, false);
    Step();
    // Releasing Left leaves Right held, so X swings from 0 to -1.
    EXPECT_EQ(record.fKeyboardX, -1.0f);
}

TEST_F(InputControllerTest, HeldLeftAltLeavesTheRecordEmpty) {
    Start();
    backend->SetKey(kScanLeftControl, true);
    backend->SetKey(kScanLeft, true);
    backend->SetMouseButton(0, true);
    backend->SetMouseMotion(30, 30, -120);
    backend->SetLeftAltDown(true);
    // With left Alt held, every input for this frame step is dropped: held keys, the mouse button
    // and the wheel alike.
    Step();
    EXPECT_TRUE(AtRest(record));
    backend->SetLeftAltDown(false);
    // Once Alt lifts, the keys and mouse button that are still held read as down again on the next
    // step.
    Step();
    EXPECT_TRUE(record.Shoot.bDown);
    EXPECT_EQ(record.fKeyboardX, 1.0f);
    EXPECT_TRUE(record.MouseShoot.bDown);
}

TEST_F(InputControllerTest, BlockedInputLeavesTheRecordEmpty) {
    Start();
    backend->SetKey(kScanSpace, true);
    // Blocking at the device manager empties the record even though Space is held.
    Devices().SetInputBlocked(true);
    Step();
    EXPECT_TRUE(AtRest(record));
}

TEST_F(InputControllerTest, SuppressionEmptiesExactlyTheNextFrameStep) {
    Start();
    backend->SetKey(kScanLeftControl, true);
    Step();
    ASSERT_TRUE(record.Shoot.bDown);
    record.bSuppressInput = true; // a reader during the tick
    // The flag empties only this frame step, and the step resets the flag itself.
    Step();
    EXPECT_TRUE(AtRest(record));
    EXPECT_FALSE(record.bSuppressInput);
    // On the step after, Shoot is down again but not pressed, because the device saw the key held
    // straight through the suppressed step.
    Step();
    EXPECT_TRUE(record.Shoot.bDown);
    EXPECT_FALSE(record.Shoot.bPressed); // held all along
}

TEST_F(InputControllerTest, JoystickReachesTheRecordOnlyWhenSwitchedOn) {
    Start();
    backend->SetJoystickButton(0, true);
    backend->SetJoystickButton(2, true);
    backend->SetJoystickAxis(kAxisX, 70);
    backend->SetJoystickAxis(kAxisY, -35);
    Step();
    // bActivateJoystick is off at this point, so the device reads buttons and axes but none of
    // them reach the record.
    EXPECT_TRUE(AtRest(record));
    EXPECT_TRUE(Devices().GetJoystick()->IsDown(0)); // the device is read all the same

    CGlobalOptions::GetInstance().bActivateJoystick = true;
    Step();
    // Joystick button 0 feeds JoystickShoot and button 2 feeds NextRocket. This matches the code
    // 50 = 48 + 2 that GetCode reports for dwChangeRocket on the joystick further down.
    EXPECT_TRUE(record.JoystickShoot.bDown);
    EXPECT_FALSE(record.JoystickShoot.bPressed); // went down a frame step ago
    EXPECT_TRUE(record.NextRocket.bDown);
    EXPECT_EQ(record.fJoystickX, 70.0f * 0.14285715f);
    EXPECT_EQ(record.fJoystickY, -35.0f * 0.14285715f);
}

TEST_F(InputControllerTest, AxesAreMultipliedByTheSingleFactorNotDividedBySeven) {
    Start();
    backend->SetMouseMotion(3, -6, 0);
    Step();
    // 3 * 0.14285715f and 3 / 7.0f differ in the last bit.
    EXPECT_EQ(record.fMouseX, 0.428571463f);
    EXPECT_NE(record.fMouseX, 3.0f / 7.0f);
    // Y scales the same way: -6 * 0.14285715f gives -0.857142925f, twice the X value with the sign
    // flipped.
    EXPECT_EQ(record.fMouseY, -0.857142925f);
}

TEST_F(InputControllerTest, WheelSelectsRocketsInBothDirectionsForOneFrameStep) {
    Start();
    // A negative wheel delta selects the next rocket and a positive one the previous. Each lasts a
    // single frame step, so a delta of 0 afterwards returns everything to rest.
    backend->SetMouseMotion(0, 0, -120); // toward the player
    Step();
    EXPECT_TRUE(record.NextRocket.bDown);
    EXPECT_TRUE(record.NextRocket.bPressed);
    EXPECT_FALSE(record.NextRocket.bReleased);
    EXPECT_FALSE(record.PreviousRocket.bDown);
    backend->SetMouseMotion(0, 0, 240); // away
    Step();
    EXPECT_TRUE(record.PreviousRocket.bPressed);
    // Reversing the wheel drops NextRocket at once rather than holding it.
    EXPECT_FALSE(record.NextRocket.bDown);
    backend->SetMouseMotion(0, 0, 0);
    Step();
    EXPECT_TRUE(AtRest(record));
}

TEST_F(InputControllerTest, GetCodeAndSetCodeMatchConfigurationNamesExactly) {
    Start();
    CInputController& keyboard = Controller(0);
    CInputController& mouse = Controller(1);
    CInputController& joystick = Controller(2);
    // Codes are the binding values themselves: keyboard dwShoot is 29 and dwChangeRocket is 44,
    // the same scan codes pressed in DefaultKeysFeedTheirActions.
    EXPECT_EQ(keyboard.GetCode("dwShoot"), 29);
    EXPECT_EQ(keyboard.GetCode("dwChangeRocket"), 44);
    EXPECT_EQ(keyboard.GetCode("dwshoot"), -1); // case matters
    EXPECT_EQ(keyboard.GetCode(""), -1);
    // The mouse has no dwLeft binding, so the lookup misses just like an unknown name. Mouse codes
    // start at 12, so dwShootRocket's 13 is the second mouse button.
    EXPECT_EQ(mouse.GetCode("dwLeft"), -1);
    EXPECT_EQ(mouse.GetCode("dwShootRocket"), 13);
    EXPECT_EQ(joystick.GetCode("dwChangeRocket"), 50);
    // SetCode returns false for a name the device has no binding for and for the empty name; it
    // never adds a binding.
    EXPECT_FALSE(mouse.SetCode("dwChangeRocket", 14));
    EXPECT_FALSE(keyboard.SetCode("", 14));
    // Index 3 yields nullptr rather than a controller.
    EXPECT_EQ(CInputControllerManager::GetInstance().GetController(3), nullptr);

    // Rebinding takes effect at once: Space now shoots.
    ASSERT_TRUE(keyboard.SetCode("dwShoot", kScanSpace));
    EXPECT_EQ(keyboard.GetCode("dwShoot"), kScanSpace);
    backend->SetKey(kScanSpace, true);
    Step();
    EXPECT_TRUE(record.Shoot.bDown);
    // Space was already ShootRocket's default key, so after the rebinding one key feeds both
    // actions.
    EXPECT_TRUE(record.ShootRocket.bDown);

    // Unbound (-1) and codes no button has contribute nothing.
    ASSERT_TRUE(keyboard.SetCode("dwShoot", -1));
    // The mouse's dwShoot becomes 12 + 40 = 52. With mouse button 0 held, MouseShoot then stays
    // up, which shows that button 0 no longer maps to it.
    ASSERT_TRUE(mouse.SetCode("dwShoot", 12 + 40));
    backend->SetMouseButton(0, true);
    Step();
    EXPECT_FALSE(record.Shoot.bDown);
    EXPECT_FALSE(record.MouseShoot.bDown);

    // Clear removes the bindings themselves, not only their codes. Afterwards GetCode misses and
    // SetCode fails until SetDefaults restores the default set.
    ASSERT_TRUE(keyboard.Clear());
    EXPECT_EQ(keyboard.GetCode("dwUp"), -1);
    EXPECT_FALSE(keyboard.SetCode("dwUp", 1));
    ASSERT_TRUE(keyboard.SetDefaults());
    EXPECT_EQ(keyboard.GetCode("dwShoot"), 29);
}

TEST_F(InputControllerTest, PartialKeyboardNodeChangesOnlyWhatItHolds) {
    // The Controls node must be in the options before Start, because the controllers read their
    // codes from it while they initialise. Only the attributes present override the defaults.
    auto controls = std::make_unique<enXml>("Controls");
    controls->AddChild("Keyboard")->SetHexAttribute("dwShoot", kScanEnter);
    CGlobalOptions::GetInstance().pControls = std::move(controls);
    Start();
    EXPECT_EQ(Controller(0).GetCode("dwShoot"), kScanEnter);
    EXPECT_EQ(Controller(0).GetCode("dwLeft"), 203);
    EXPECT_EQ(Controller(0).GetCode("dwChangeLaser"), 45);
    EXPECT_EQ(Controller(1).GetCode("dwShoot"), 12); // no Mouse node: defaults
    EXPECT_EQ(Controller(2).GetCode("dwShoot"), 48);
}

TEST_F(InputControllerTest, CodesFromAnywhereInTheDwordRangeReadAsNoButton) {
    // A hand-edited options file may bind an action to any dword. The shoot buttons of every
    // device are held; the action bound out of range stays at rest while its neighbour (the
    // witness, left at its default) still fires, and the code is kept as the player wrote it.
    const struct {
        // kind is the index passed to Controller, and device is the name of the XML child written
        // for that controller.
        int kind;
        const char* device;
        const char* name;
        uint32_t code;
        tButtonState tActionState::*action;
        tButtonState tActionState::*witness;
    } cases[] = {
        {1, "Mouse", "dwShootRocket", 0x80000000u, &tActionState::MouseShootRocket, &tActionState::MouseShoot},
        {1, "Mouse", "dwShoot", 0x80000005u, &tActionState::MouseShoot, &tActionState::MouseShootRocket},
        {1, "Mouse", "dwShoot", 0x7FFFFFFFu, &tActionState::MouseShoot, &tActionState::MouseShootRocket},
        {2, "Joystick", "dwShootRocket", 0x80000000u, &tActionState::JoystickShootRocket,
         &tActionState::JoystickShoot},
        {2, "Joystick", "dwShoot", 0x8000002Fu, &tActionState::JoystickShoot, &tActionState::JoystickShootRocket},
        {0, "Keyboard", "dwShoot", 0x80000000u, &tActionState::Shoot, &tActionState::ShootRocket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.name + " " + std::to_string(c.code));
        // Each case rebuilds the options and managers, so only that case's own Controls node is
        // read.
        DestroyAll();
        auto controls = std::make_unique<enXml>("Controls");
        controls->AddChild(c.device)->SetHexAttribute(c.name, c.code);
        CGlobalOptions::GetInstance().pControls = std::move(controls);
        CGlobalOptions::GetInstance().bActivateJoystick = true;
        Start();
        // The expected code goes through the same cast to int, so 0x80000000 comes back as the
        // negative value it reads as.
        EXPECT_EQ(Controller(c.kind).GetCode(c.name), static_cast<int>(c.code));
        // Every shoot input is held on all three devices: both keyboard keys, plus buttons 0 and 1
        // of both the mouse and the joystick.
        backend->SetKey(kScanLeftControl, true);
        backend->SetKey(kScanSpace, true);
        for (int button = 0; button < 2; ++button) {
            backend->SetMouseButton(button, true);
            backend->SetJoystickButton(button, true);
        }
        Step();
        EXPECT_FALSE((record.*c.action).bDown);
        EXPECT_FALSE((record.*c.action).bPressed);
        EXPECT_TRUE((record.*c.witness).bPressed);
    }
}

TEST_F(InputControllerTest, SavedBindingsComeBackAtTheNextStart) {
    Start();
    ASSERT_TRUE(Controller(0).SetCode("dwShoot", kScanEnter));
    ASSERT_TRUE(Controller(2).SetCode("dwChangeRocket", 48 + 9));
    ASSERT_TRUE(Controller(1).SetCode("dwShootRocket", -1)); // unbound stays unbound
    // Shutdown order: controllers store their codes, then the options go to disk.
    ShutdownInput();
    EXPECT_EQ(CInputDeviceManager::PeekInstance(), nullptr);
    EXPECT_EQ(CInputControllerManager::PeekInstance(), nullptr);
    // The Controls node now holds what the controllers wrote at shutdown. The keyboard lists all
    // eight bindings in a fixed order, and the mouse lists its two.
    const enXml* controls = CGlobalOptions::GetInstance().pControls.get();
    ASSERT_NE(controls, nullptr);
    const enXml* keyboard = controls->FindChild("Keyboard");
    ASSERT_NE(keyboard, nullptr);
    std::vector<std::string> names;
    for (const auto& attribute : keyboard->GetAttributes())
        names.push_back(attribute.name->text);
    EXPECT_EQ(names, (std::vector<std::string>{"dwLeft", "dwRight", "dwUp", "dwDown", "dwShoot",
                                               "dwShootRocket", "dwChangeLaser", "dwChangeRocket"}));
    ASSERT_NE(controls->FindChild("Mouse"), nullptr);
    EXPECT_EQ(controls->FindChild("Mouse")->GetAttributes().size(), 2u);
    // DestroyAll then discards the in-memory options, so after Load the codes can only come from
    // the saved file.
    CGlobalOptions::GetInstance().Save();

    DestroyAll();
    CGlobalOptions::GetInstance().Load();
    Start();
    EXPECT_EQ(Controller(0).GetCode("dwShoot"), kScanEnter);
    EXPECT_EQ(Controller(0).GetCode("dwLeft"), 203);
    // 57 is the stored 48 + 9. The mouse's dwShoot keeps its default of 12 because it was never
    // changed.
    EXPECT_EQ(Controller(2).GetCode("dwChangeRocket"), 57);
    EXPECT_EQ(Controller(1).GetCode("dwShootRocket"), -1);
    EXPECT_EQ(Controller(1).GetCode("dwShoot"), 12);
}

TEST_F(InputControllerTest, StartInputWithoutAWindowStartsControllersThatReadNothing) {
    // StartInput brings up the devices and the controllers together and ties the controllers to
    // record, yet no key reaches the keyboard here.
    ASSERT_TRUE(StartInput(record, "", ""));
    ASSERT_NE(CInputControllerManager::GetInstance().GetActionState(), nullptr);
    EXPECT_EQ(CInputControllerManager::GetInstance().GetActionState(), &record);
    Step();
    EXPECT_TRUE(AtRest(record));
    EXPECT_EQ(Devices().GetKeyboard()->GetFirstPressed(), -1);
}

TEST_F(InputControllerTest, InputWithoutStartedDevicesLeavesARestingRecord) {
    // Values planted before any device exists must still be cleared by a Step, and the suppression
    // flag must be reset as well.
    record.Shoot.bDown = true;
    record.fMouseX = 4.0f;
    record.bSuppressInput = true;
    Step();
    EXPECT_TRUE(AtRest(record));
    EXPECT_FALSE(record.bSuppressInput);
}

} // namespace
