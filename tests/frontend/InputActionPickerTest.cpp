/*
 * Tests the picker that rebinds an input action. It shows the action's current key, starts a pick
 * on a click or on Enter while focused, and blocks other input while picking. It keeps the chosen
 * code until Apply writes it into the controller. SetUp starts the controllers, writes the Text,
 * Normal and Active child templates, creates a Ground entity, and points away from the pickers at
 * (600, 460). AddPicker places each picker at (100, 100), where ClickPicker points, and ties it to
 * a device name and a semantics section. withNormal set to false leaves out the Normal image.
 */
#include "frontend/InputActionPicker.h"

#include "FrontendFixture.h"
#include "entities/Entity.h"
#include "frontend/FrontendManager.h"
#include "input/InputController.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"

namespace {

class InputActionPickerTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        StartControllers();
        WriteXml("Entities/Text.xml", R"(<Entity Name="Text" bTextLabel="true"><AIList/></Entity>)");
        WriteXml("Entities/Normal.xml", FlatChild("Normal"));
        // Active is the picker's child that is checked to become visible while a pick runs.
        WriteXml("Entities/Active.xml", FlatChild("Active", false));
        Create("Ground.xml", Entity("Ground", ""));
        PointAt(600, 460);
    }
    CAIInputActionPicker* AddPicker(const std::string& id, const std::string& device, const std::string& action,
                                    bool withNormal = true) {
        std::vector<std::string> subs{"Text.xml", "Active.xml"};
        if (withNormal)
            subs.push_back("Normal.xml");
        Create(id + ".xml", Entity(id,
                                   R"(<AI Name="CAIPosition" p3Position="100,100,0"/><AI Name="CAIInputActionPicker" sID=")" +
                                       id + "\" sDeviceName=\"" + device + "\" sSemanticsSectionName=\"" + action + "\"/>",
                                   "", subs));
        return static_cast<CAIInputActionPicker*>(Control(id));
    }
    // Controller 0 is the keyboard's, whose codes the tests read and set.
    static CInputController& Keyboard() { return *CInputControllerManager::GetInstance().GetController(0); }
    static bool Blocked() { return CInputDeviceManager::GetInstance().IsInputBlocked(); }
    static std::string Shown(const CAIInputActionPicker* picker) {
        return picker->GetEntity()->FindChild("Text")->GetText();
    }
    // A click on the picker's image starts the pick.
    void ClickPicker() {
        PointAt(100, 100);
        // Pointing, pressing and releasing each get their own ticks, so the press and the release
        // are seen on separate frames.
        Ticks(2);
        Click(true);
        Tick();
        Click(false);
        Tick();
    }
};

TEST_F(InputActionPickerTest, ClickThenKeyPicksAndApplyWritesTheController) {
    CAIInputActionPicker* picker = AddPicker("Fire", "keyboard", "dwShoot");
    // Before any pick, dwShoot on the keyboard is bound to Left Control.
    EXPECT_EQ(picker->GetCode(), kScanLeftControl);
    Tick();
    // The box shows the keyboard device's display name for the bound code.
    EXPECT_EQ(Shown(picker), CInputDeviceManager::GetInstance().GetKeyboard()->GetDisplayName(kScanLeftControl));
    ClickPicker();
    ASSERT_TRUE(picker->IsPicking());
    EXPECT_TRUE(Blocked());
    EXPECT_EQ(Shown(picker), "Press a key") << "the box asks for the key";
    EXPECT_TRUE(picker->GetEntity()->FindChild("Active")->bVisible);
    // The mouse button does not pick for a keyboard picker; a key does.
    Click(true);
    Tick();
    Click(false);
    Tick();
    EXPECT_TRUE(picker->IsPicking());
    Tap(kScanX);
    EXPECT_FALSE(picker->IsPicking());
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(picker->GetCode(), kScanX);
    // A finished pick changes only the picker's code. The controller keeps Left Control until
    // Apply.
    EXPECT_EQ(Keyboard().GetCode("dwShoot"), kScanLeftControl);
    picker->Apply();
    EXPECT_EQ(Keyboard().GetCode("dwShoot"), kScanX);
}

TEST_F(InputActionPickerTest, EscapeResetHideAndDestroyEachEndAPick) {
    // "Keyboard" here and "keyboard" in the test above both find the keyboard.
    CAIInputActionPicker* picker = AddPicker("Fire", "Keyboard", "dwShoot");
    ClickPicker();
    Tap(kScanEscape);
    EXPECT_FALSE(picker->IsPicking());
    // Escape ends the pick and keeps the code it had.
    EXPECT_EQ(picker->GetCode(), kScanLeftControl);

    ClickPicker();
    ASSERT_TRUE(Blocked());
    picker->Reset();
    EXPECT_FALSE(Blocked());

    ClickPicker();
    // Hiding the entity ends the pick, which the next tick shows as input no longer blocked.
    picker->GetEntity()->bVisible = false;
    picker->GetEntity()->UpdateVisibility();
    Tick();
    EXPECT_FALSE(Blocked());

    picker->GetEntity()->bVisible = true;
    picker->GetEntity()->UpdateVisibility();
    ClickPicker();
    ASSERT_TRUE(Blocked());
    // Killing the entity ends the pick as well.
    picker->GetEntity()->Kill();
    Tick();
    EXPECT_FALSE(Blocked());
}

TEST_F(InputActionPickerTest, PickersThatCannotPick) {
    // No such device, no "Normal" image, an unbound action.
    CAIInputActionPicker* none = AddPicker("None", "Wheel", "dwShoot");
    CAIInputActionPicker* blind = AddPicker("Blind", "Keyboard", "dwShoot", false);
    // -1 leaves dwChangeLaser with no key before its picker is made.
    Keyboard().SetCode("dwChangeLaser", -1);
    CAIInputActionPicker* unbound = AddPicker("Unbound", "Keyboard", "dwChangeLaser");
    // All three pickers sit at (100, 100), so one click and one Enter reach each of them, and none
    // starts.
    ClickPicker();
    Tap(kScanEnter);
    for (const CAIInputActionPicker* picker : {none, blind, unbound})
        EXPECT_FALSE(picker->IsPicking());
    EXPECT_EQ(Shown(none), "");
    EXPECT_EQ(Shown(unbound), "");
    EXPECT_EQ(unbound->GetDisplayName(), "");
    EXPECT_FALSE(Blocked());
}

TEST_F(InputActionPickerTest, APickerWithoutItsControllerNeverStarts) {
    // The keyboard is there, its controller is not: neither a click nor a key starts a pick.
    CAIInputActionPicker* orphan = AddPicker("Orphan", "Keyboard", "dwShoot");
    // The picker is built while the controller manager exists, then the manager is destroyed.
    CInputControllerManager::DestroyInstance();
    ClickPicker();
    EXPECT_FALSE(orphan->IsPicking());
    EXPECT_FALSE(Blocked());
    Tap(kScanEnter);
    EXPECT_FALSE(orphan->IsPicking());
    // It keeps the key it had: no key taken after the click became its choice.
    EXPECT_EQ(orphan->GetCode(), kScanLeftControl);
}

TEST_F(InputActionPickerTest, AKeyAnotherActionHoldsIsRefusedAndSaidSo) {
    CAIInputActionPicker* fire = AddPicker("Fire", "Keyboard", "dwShoot");
    CAIInputActionPicker* rocket = AddPicker("Rocket", "Keyboard", "dwShootRocket");
    const CInputDevice& keys = *CInputDeviceManager::GetInstance().GetKeyboard();
    // Focus is given to Fire and Enter starts its pick, with no mouse involved.
    ASSERT_TRUE(CFrontendManager::GetInstance().ActivateControl("Fire"));
    Tap(kScanEnter);
    ASSERT_TRUE(fire->IsPicking());
    // Each key pressed in turn: whether the pick takes it, and what the box then says.
    const struct {
        int key;
        bool taken;
        std::string shown;
    } presses[] = {
        {kScanSpace, false, keys.GetDisplayName(kScanSpace) + " is in use"}, // the rocket's key
        {kScanX, true, keys.GetDisplayName(kScanX)},
    };
    for (const auto& press : presses) {
        // A taken key ends the pick. A refused one leaves it running, with the box saying why.
        Tap(press.key);
        EXPECT_EQ(fire->IsPicking(), !press.taken) << press.key;
        EXPECT_EQ(Shown(fire), press.shown) << press.key;
    }
    EXPECT_EQ(fire->GetCode(), kScanX);
    EXPECT_EQ(rocket->GetCode(), kScanSpace);
    // The freed key may go to the other action, and its own key back to an action again.
    ASSERT_TRUE(CFrontendManager::GetInstance().ActivateControl("Rocket"));
    Tap(kScanEnter);
    Tap(kScanLeftControl);
    EXPECT_EQ(rocket->GetCode(), kScanLeftControl);
    // Choosing Rocket's own current key again is accepted and ends the pick.
    ASSERT_TRUE(CFrontendManager::GetInstance().ActivateControl("Rocket"));
    Tap(kScanEnter);
    Tap(kScanLeftControl);
    EXPECT_FALSE(rocket->IsPicking()) << "a picker's own key is not another's";
}

TEST_F(InputActionPickerTest, FocusedPickerStartsOnEnterSoKeysAloneRebind) {
    CAIInputActionPicker* picker = AddPicker("Fire", "Keyboard", "dwShoot");
    ASSERT_TRUE(CFrontendManager::GetInstance().ActivateControl("Fire"));
    // Enter starts the pick and the next key is taken, so no pointer is needed.
    Tap(kScanEnter);
    ASSERT_TRUE(picker->IsPicking());
    Tap(kScanSpace);
    EXPECT_EQ(picker->GetCode(), kScanSpace);
}

} // namespace
