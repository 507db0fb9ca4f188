/*
 * Drives menu controls through the frontend fixture. Buttons and check boxes are built from XML,
 * input comes from a scripted backend, and each Tick runs one frontend frame. The tests read the
 * active control, button states and posted messages such as ButtonPressed(B); TakePosted hands
 * over the messages posted so far. Pointer hits count a tick late, so a hovered button is
 * highlighted after two ticks. Keys, D-pad, hat and stick all move the focus along the sNextID,
 * sUpID and like links.
 */
#include "frontend/Controls.h"

#include "FrontendFixture.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "frontend/FrontendManager.h"
#include "frontend/FrontendInput.h"
#include "data/Options.h"
#include "platform/Audio.h"
#include "sound/MusicManager.h"
#include "support/WavFixture.h"

namespace {

// A button at (x, y) with the four state children, all flat and hit by the mouse.
std::string ButtonXml(const std::string& id, const std::string& attributes, float x, float y,
                      const std::string& messages = "") {
    // The button is placed by CAIPosition and carries any message XML as children of its
    // CAIButton. Its four state images are the child files written in SetUp.
    return Entity(id, "<AI Name=\"CAIPosition\" p3Position=\"" + std::to_string(x) + "," + std::to_string(y) +
                          ",0\"/><AI Name=\"CAIButton\" sID=\"" + id + "\" " + attributes + ">" + messages + "</AI>",
                  "", {"Normal.xml", "HighLighted.xml", "Pressed.xml", "Disabled.xml"});
}

class ControlsTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        for (const char* state : {"Normal", "HighLighted", "Pressed", "Disabled"})
            WriteXml(std::string("Entities/") + state + ".xml", FlatChild(state, false));
        // The mouse is detected only with two entities or more; the pointer starts far away.
        Create("Ground.xml", Entity("Ground", ""));
        PointAt(600, 460);
    }
    // Buttons default to (100, 100), the point the tests aim the pointer at to hover them.
    CAIButton* AddButton(const std::string& id, const std::string& attributes = "", float x = 100, float y = 100,
                         const std::string& messages = "") {
        Create(id + ".xml", ButtonXml(id, attributes, x, y, messages));
        return static_cast<CAIButton*>(Control(id));
    }
    static CFrontendManager& Frontend() { return CFrontendManager::GetInstance(); }
    // The tick numbers (from 1) on which the button posted while `hold` ran for `ticks` ticks.
    std::vector<int> PostTicks(int ticks) {
        std::vector<int> at;
        // Discards anything posted earlier, so only this run's ticks are counted, numbered from 1.
        TakePosted();
        for (int t = 1; t <= ticks; ++t) {
            Tick();
            for (const std::string& m : TakePosted())
                if (m == "ButtonPressed(B)")
                    at.push_back(t);
        }
        return at;
    }
};

// Each case moves from Start to the target linked for its input: Tab to next, Shift+Tab to
// previous, and the arrows or D-pad to their directions. The case then clears all input and ticks
// again, so no held key carries into the next case.
TEST_F(ControlsTest, FocusMovesByTabShiftTabArrowsAndGamepad) {
    const std::string links = R"(sNextID="N" sPreviousID="P" sUpID="U" sDownID="D" sLeftID="L" sRightID="R")";
    AddButton("Start", links);
    for (const char* id : {"N", "P", "U", "D", "L", "R"})
        AddButton(id, "sNextID=\"Start\" sPreviousID=\"Start\" sUpID=\"Start\"", 300, 300);
    const struct {
        int key;
        bool shift;
        int pad;
        const char* focus;
    } cases[] = {{kScanTab, false, -1, "N"},        {kScanTab, true, -1, "P"},
                 {kScanUp, false, -1, "U"},         {kScanDown, false, -1, "D"},
                 {kScanLeft, false, -1, "L"},       {kScanRight, false, -1, "R"},
                 {-1, false, MenuInput::kPadDpadDown, "D"}, {-1, false, MenuInput::kPadDpadRight, "R"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Frontend().ActivateControl("Start"));
        Tick();
        Key(kScanLeftShift, c.shift);
        if (c.key >= 0)
            Key(c.key, true);
        else
            backend->SetJoystickButton(c.pad, true);
        Tick();
        EXPECT_EQ(Frontend().GetActiveControlID(), c.focus) << c.focus;
        backend->ClearAll();
        Tick();
    }
    // An empty link leaves the focus where it is.
    ASSERT_TRUE(Frontend().ActivateControl("U"));
    Tap(kScanDown);
    EXPECT_EQ(Frontend().GetActiveControlID(), "U");
}

// A move that takes the focus to another control ticks; one that finds no way leaves it silent.
TEST_F(ControlsTest, MovingTheFocusIsHeard) {
    // A non-silent move sound, so any mix that contains it gives a non-zero sample.
    const std::vector<uint8_t> wav = MakeWav(Audio::kOutputRate, 2, std::vector<int16_t>(2 * 4410, 8000));
    game.WriteBytes("Sound/move.wav", wav.data(), wav.size());
    WriteXml("Sound/AllSounds.xml", R"(<AllSounds><Sound Name="Menu Move" FileName="move.wav"/></AllSounds>)");
    CGlobalOptions::GetInstance().iSoundVolume = 100;
    CGlobalOptions::GetInstance().bMute = false;
    GetMusicManager().InitAudio(Audio::EOutput::Manual);
    // Mixes one frame and then stops the sample, so each check hears only a move made since the
    // last check.
    const auto heard = [] {
        float frame[2] = {};
        EXPECT_TRUE(Audio::Mix(frame, 1));
        if (CSoundSample* sample = GetMusicManager().GetSoundByName("Menu Move"))
            sample->Stop();
        return frame[0] != 0.0f;
    };
    AddButton("Start", R"(sDownID="D")");
    AddButton("D", R"(sUpID="Start")", 300, 300);
    ASSERT_TRUE(Frontend().ActivateControl("Start"));
    Tick();
    EXPECT_FALSE(heard());
    Tap(kScanDown);
    EXPECT_EQ(Frontend().GetActiveControlID(), "D");
    EXPECT_TRUE(heard());
    // D has no down link, so the focus stays put and no sound plays.
    Tap(kScanDown);
    EXPECT_EQ(Frontend().GetActiveControlID(), "D");
    EXPECT_FALSE(heard());
    Tap(kScanUp);
    EXPECT_EQ(Frontend().GetActiveControlID(), "Start");
    EXPECT_TRUE(heard());
}

// A held push moves the focus once, not once a tick, and the next move needs a release first. That
// holds for the D-pad buttons, the hat angle and the stick axis alike. Down, down, up from M1
// visits M2, M3 and M2.
TEST_F(ControlsTest, OneGamepadMoveStepsTheFocusOnce) {
    // A column of five buttons linked round, as the main menu is.
    const std::string ids[] = {"M1", "M2", "M3", "M4", "M5"};
    for (int i = 0; i < 5; ++i)
        AddButton(ids[i], "sDownID=\"" + ids[(i + 1) % 5] + "\" sUpID=\"" + ids[(i + 4) % 5] + "\"", 100,
                  50.0f + 60.0f * static_cast<float>(i));
    const struct {
        const char* source;
        void (*push)(CScriptedInputBackend&, bool down, bool up);
    } sources[] = {
        {"D-pad", [](CScriptedInputBackend& b, bool down, bool up) {
             b.SetJoystickButton(MenuInput::kPadDpadDown, down);
             b.SetJoystickButton(MenuInput::kPadDpadUp, up);
         }},
        {"hat", [](CScriptedInputBackend& b, bool down, bool up) {
             b.SetJoystickAxis(kJoystickPovOffset, down ? 18000 : up ? 0 : -1);
         }},
        {"stick", [](CScriptedInputBackend& b, bool down, bool up) {
             b.SetJoystickAxis(kAxisY, down ? 100 : up ? -100 : 0);
         }},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.source);
        // Releases this source first, so nothing left from the case before counts as a press.
        source.push(*backend, false, false);
        ASSERT_TRUE(Frontend().ActivateControl("M1"));
        Ticks(2);
        std::string visited;
        for (const bool down : {true, true, false}) {
            source.push(*backend, down, !down);
            Tick();
            visited += Frontend().GetActiveControlID() + " ";
            source.push(*backend, false, false);
            Tick();
        }
        EXPECT_EQ(visited, "M2 M3 M2 ");
    }
}

// The focus skips disabled and hidden buttons. When every button further along refuses it, as in
// the disabled Loop1 and Loop2 ring, the search ends and the focus stays on End.
TEST_F(ControlsTest, FocusPassesOverButtonsThatCannotTakeIt) {
    // Start -> Off (disabled) -> Gone (hidden) -> End along Down; a ring of refusing buttons ends.
    AddButton("Start", R"(sDownID="Off")");
    AddButton("Off", R"(sDownID="Gone")", 100, 200)->SetEnabled(false);
    Create("Gone.xml", ButtonXml("Gone", R"(sDownID="End")", 100, 300));
    Control("Gone")->GetEntity()->bVisible = false;
    Control("Gone")->GetEntity()->UpdateVisibility();
    AddButton("End", R"(sDownID="Loop1")", 100, 400);
    AddButton("Loop1", R"(sDownID="Loop2")", 300, 100)->SetEnabled(false);
    AddButton("Loop2", R"(sDownID="Loop1")", 300, 200)->SetEnabled(false);
    ASSERT_TRUE(Frontend().ActivateControl("Start"));
    Tick();
    Tap(kScanDown);
    EXPECT_EQ(Frontend().GetActiveControlID(), "End");
    Tap(kScanDown);
    EXPECT_EQ(Frontend().GetActiveControlID(), "End");
}

// Focus from the pointer is lost when the pointer leaves. Focus from keys is kept while the
// pointer rests elsewhere, but lost once the pointer has crossed the button and left it.
TEST_F(ControlsTest, TheFocusFollowsThePointerOffAButtonButNotAwayFromKeys) {
    // Where the focus came from, whether the pointer then passes over the button, and whether
    // the button still holds the focus with the pointer away from it.
    const struct {
        const char* name;
        bool byKeys;
        bool pointerPasses;
        bool keepsFocus;
    } cases[] = {
        {"given by the pointer, the pointer moves off", false, true, false},
        {"given by keys, the pointer rests elsewhere", true, false, true},
        {"given by keys, the pointer crosses the button and leaves", true, true, false},
    };
    CAIButton* b = AddButton("B");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frontend().DeactivateActiveControl();
        PointAt(600, 460);
        Ticks(2);
        if (c.byKeys) {
            ASSERT_TRUE(Frontend().ActivateControl("B"));
        }
        if (c.pointerPasses) {
            PointAt(100, 100);
            Ticks(2); // hovered (hits of the previous tick)
            ASSERT_EQ(Frontend().GetActiveControlID(), "B");
            PointAt(600, 460);
        }
        Ticks(3);
        EXPECT_EQ(Frontend().GetActiveControlID(), c.keepsFocus ? "B" : "");
        EXPECT_EQ(b->GetState(), c.keepsFocus ? CAIButton::HighLighted : CAIButton::Normal);
    }
}

// A mouse click posts on release and only over the button; while it is held the button shows
// Pressed. Enter and the pad's A post as soon as they are pressed.
TEST_F(ControlsTest, ClickFiresOnReleaseOverTheButtonKeyOnPress) {
    CAIButton* b = AddButton("B");
    Frontend().DeactivateActiveControl();
    PointAt(100, 100);
    Ticks(2); // hovered (hits of the previous tick) and highlighted
    EXPECT_EQ(b->GetState(), CAIButton::HighLighted);
    TakePosted();
    Click(true);
    Ticks(3);
    EXPECT_EQ(b->GetState(), CAIButton::Pressed);
    EXPECT_TRUE(TakePosted().empty());
    Click(false);
    Tick();
    EXPECT_EQ(TakePosted(), std::vector<std::string>{"ButtonPressed(B)"});

    // Pressed over it, released elsewhere: nothing, and the button is back to normal.
    Ticks(2);
    Click(true);
    Ticks(2);
    PointAt(400, 400);
    Ticks(2);
    Click(false);
    Ticks(2);
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_EQ(b->GetState(), CAIButton::Normal);

    // The key acts on its press, while the focus rests on the button.
    ASSERT_TRUE(Frontend().ActivateControl("B"));
    Key(kScanEnter, true);
    Tick();
    EXPECT_EQ(TakePosted(), std::vector<std::string>{"ButtonPressed(B)"});
    Key(kScanEnter, false);
    Tick();
    // The gamepad's A does the same.
    backend->SetJoystickButton(MenuInput::kPadA, true);
    Tick();
    EXPECT_EQ(TakePosted(), std::vector<std::string>{"ButtonPressed(B)"});
}

// The interval halves at ticks 31 and 51, 20 and 40 ticks past the first repeat at 11: from 8 to
// 4, so 27 is followed by 31, and from 4 to 2 after 51.
TEST_F(ControlsTest, HeldKeyRepeatsAfterTheFirstDelayAndSpeedsUp) {
    AddButton("B", R"(iFirstDelay="10" iDelay="8" iDoubleSpeedDelay="20")");
    ASSERT_TRUE(Frontend().ActivateControl("B"));
    Tick();
    Key(kScanEnter, true);
    // Press at 1; first repeat 10 ticks later; every 8 until 20 ticks past the first repeat,
    // then every 4, then every 2.
    EXPECT_EQ(PostTicks(75), (std::vector<int>{1, 11, 19, 27, 31, 35, 39, 43, 47, 51, 53, 55, 57, 59, 61, 63,
                                               65, 67, 69, 71, 73, 75}));
}

TEST_F(ControlsTest, ADialogTakesNoKeyOrButtonHeldWhenItAppeared) {
    // A screen that comes up while a key is held in play (Space fires rockets) must not be
    // driven by it, not even by the key's repeat; the next press acts.
    Create("D.xml", Entity("D", R"(<AI Name="CAIDialog" sID="D"/>)"));
    AddButton("B", R"(sOwnerID="D" iFirstDelay="2" iDelay="2")");
    const struct {
        const char* name;
        void (*hold)(CScriptedInputBackend&, bool);
    } held[] = {
        {"Space", [](CScriptedInputBackend& b, bool down) { b.SetKey(kScanSpace, down); }},
        {"Enter", [](CScriptedInputBackend& b, bool down) { b.SetKey(kScanEnter, down); }},
        {"pad A", [](CScriptedInputBackend& b, bool down) { b.SetJoystickButton(MenuInput::kPadA, down); }},
    };
    for (const auto& input : held) {
        SCOPED_TRACE(input.name);
        // Each input is held before the dialog appears. Ten ticks pass with no post, even past the
        // 2-tick repeat delay, and only a fresh press after a release posts.
        Frontend().DeactivateDialog();
        input.hold(*backend, true);
        Tick();
        ASSERT_TRUE(Frontend().ActivateDialog("D"));
        EXPECT_EQ(Frontend().GetActiveControlID(), "B");
        EXPECT_TRUE(PostTicks(10).empty());
        input.hold(*backend, false);
        Tick();
        input.hold(*backend, true);
        EXPECT_EQ(PostTicks(1), std::vector<int>{1});
        input.hold(*backend, false);
        Tick();
    }
}

TEST_F(ControlsTest, RepeatWithoutDelayPostsAtMostOncePerTick) {
    AddButton("B", R"(iFirstDelay="3")", 100, 100);
    ASSERT_TRUE(Frontend().ActivateControl("B"));
    PointAt(100, 100);
    Ticks(2);
    // Key and mouse button both held over the button; the click restarts the count, so the
    // repeats start three ticks later and come once a tick, never twice.
    Key(kScanSpace, true);
    Tick();
    Click(true);
    EXPECT_EQ(PostTicks(8), (std::vector<int>{4, 5, 6, 7, 8}));
}

// Presses come on odd ticks. After the press accepted at tick 1, the presses at 3 to 15 fall
// within the 15-tick delay, and 17 is the first press past it.
TEST_F(ControlsTest, InputDelayRefusesActivationsUntilItRunsOut) {
    AddButton("B", R"(iProcessInputDelay="15")");
    ASSERT_TRUE(Frontend().ActivateControl("B"));
    Tick();
    std::vector<int> accepted;
    TakePosted();
    for (int t = 1; t <= 20; ++t) {
        Key(kScanEnter, t % 2 == 1);
        Tick();
        if (!TakePosted().empty())
            accepted.push_back(t);
    }
    EXPECT_EQ(accepted, (std::vector<int>{1, 17}));
}

// The owner dialog Other is not shown, so neither Enter nor a click over the button posts
// anything.
TEST_F(ControlsTest, ButtonOfADialogNotShownIgnoresKeysAndClicks) {
    AddButton("B", R"(sOwnerID="Other")");
    ASSERT_TRUE(Frontend().ActivateControl("B"));
    PointAt(100, 100);
    Ticks(2);
    Tap(kScanEnter);
    Click(true);
    Tick();
    Click(false);
    Tick();
    EXPECT_TRUE(TakePosted().empty());
}

// Disabling drops the focus by the next tick, and the button shows its Disabled image. Enabling
// restores Normal at once, without a tick.
TEST_F(ControlsTest, DisablingDropsTheFocusAndShowsTheDisabledImage) {
    CAIButton* b = AddButton("B");
    ASSERT_EQ(Frontend().GetActiveControlID(), "B");
    b->SetEnabled(false);
    Tick();
    EXPECT_EQ(Frontend().GetActiveControlID(), "");
    EXPECT_EQ(b->GetState(), CAIButton::Disabled);
    EXPECT_FALSE(Frontend().ActivateControl("B"));
    const CEntity* entity = b->GetEntity();
    EXPECT_TRUE(entity->FindChild("Disabled")->bVisible);
    EXPECT_FALSE(entity->FindChild("Normal")->bVisible);
    b->SetEnabled(true);
    EXPECT_EQ(b->GetState(), CAIButton::Normal);
}

// The box starts unchecked: Space checks it and posts. A mouse press unchecks it straight away,
// while the post waits for the release.
TEST_F(ControlsTest, CheckBoxTogglesBySpaceAndByClickAndPostsItsId) {
    WriteXml("Entities/Checked.xml", FlatChild("Checked", false));
    WriteXml("Entities/Unchecked.xml", FlatChild("Unchecked"));
    Create("Box.xml", Entity("Box", R"(<AI Name="CAIPosition" p3Position="200,200,0"/><AI Name="CAICheckBox" sID="Box"/>)",
                             "", {"Checked.xml", "Unchecked.xml"}));
    auto* box = static_cast<CAICheckBox*>(Control("Box"));
    ASSERT_EQ(Frontend().GetActiveControlID(), "Box");
    Tick();
    Tap(kScanSpace);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(TakePosted(), std::vector<std::string>{"ButtonPressed(Box)"});
    PointAt(200, 200);
    Ticks(2);
    Click(true);
    Tick();
    EXPECT_FALSE(box->IsChecked());
    Click(false);
    Tick();
    EXPECT_TRUE(box->GetEntity()->FindChild("Unchecked")->bVisible);
    EXPECT_EQ(TakePosted(), std::vector<std::string>{"ButtonPressed(Box)"});
}

// A button's text also goes to its text-label child, and so does its colour. EnableControl returns
// false for a static control.
TEST_F(ControlsTest, StaticAndButtonTextsGoToTheirLabels) {
    Create("Label.xml", Entity("Label", R"(<AI Name="CAIStatic" sID="Label"/>)", R"(bTextLabel="true")"));
    WriteXml("Entities/Caption.xml", R"(<Entity Name="Caption" bTextLabel="true"><AIList/></Entity>)");
    Create("B.xml", Entity("B", R"(<AI Name="CAIButton" sID="B"/>)", R"(bTextLabel="true")", {"Caption.xml"}));
    EXPECT_TRUE(CAIDialog::SetControlText("Label", "Pilot"));
    EXPECT_TRUE(CAIDialog::SetControlText("B", "Ace"));
    EXPECT_TRUE(CAIDialog::SetControlTextColor("B", 0xFF102030u));
    EXPECT_FALSE(CAIDialog::EnableControl("Label", false));
    EXPECT_EQ(Control("Label")->GetEntity()->GetText(), "Pilot");
    const CEntity* b = Control("B")->GetEntity();
    EXPECT_EQ(b->GetText(), "Ace");
    EXPECT_EQ(b->FindChild("Caption")->GetText(), "Ace");
    EXPECT_EQ(b->FindChild("Caption")->dwTextColor, 0xFF102030u);
}

} // namespace
