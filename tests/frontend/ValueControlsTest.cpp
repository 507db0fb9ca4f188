/*
 * Checks the slider, edit box and list box controls as a player meets them. Each test writes its
 * control's XML into the game folder, creates it and ticks a few times so it settles. It then
 * points, clicks, types or presses keys through the FrontendTest helpers. Results are read three
 * ways: the value the control reports, the value it left in the broker under its path, and where
 * its child entities (thumb, cursor, text cells) ended up in the world. ListBoxTest reuses the
 * fixture and adds a two-column list.
 */
#include "frontend/ValueControls.h"

#include <cmath>

#include "FrontendFixture.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "input/InputDeviceManager.h"

namespace {

class ValueControlsTest : public FrontendTest {
protected:
    // The ground entity exists before any control. The pointer is parked at (600, 460), outside
    // the slider (x 150..250 around 200) and the list (100..400 by 100..300), so nothing is
    // hovered until a test points at it.
    void SetUp() override {
        FrontendTest::SetUp();
        Create("Ground.xml", Entity("Ground", ""));
        PointAt(600, 460);
    }
    // A slider at (200, 100): a track of -10..10 around it and a thumb of -10..10 (so the thumb's
    // left edge runs over a span of `span`, stretched by the track's scale).
    CAISlider* AddSlider(const std::string& attributes, float trackScale = 5.0f, const std::string& file = "Slider.xml") {
        // Track and thumb are rewritten on each call, so every slider made in one test reads the
        // same two children.
        WriteXml("Entities/Track.xml", FlatChild("Track"));
        WriteXml("Entities/Thumb.xml",
                 R"(<Entity Name="Thumb"><Model FileName="Flat.xml"/><AIList><AIPhysics Name="CAINoPhysics"/></AIList></Entity>)");
        // The scene file name is a parameter so sliders made in one test, as in the degenerate
        // cases, each get a file of their own. The track scale goes into the track sub-entity's
        // p3Scale x.
        Create(file,
               "<Entity Name=\"Slider\"><SubEntityList><SubEntity FileName=\"Track.xml\" p3Scale=\"" +
                   std::to_string(trackScale) + R"(,1,1"/><SubEntity FileName="Thumb.xml"/></SubEntityList>)"
                   R"(<AIList><PrefixAIList><AI Name="CAIPosition" p3Position="200,100,0"/>)"
                   R"(<AI Name="CAISlider" sID="S" )" + attributes + R"(/></PrefixAIList></AIList></Entity>)");
        // Controls are found by their sID, and every slider made here carries "S".
        return static_cast<CAISlider*>(Control("S"));
    }
    // The thumb's world x is its centre. The value checks below convert it through the 160..240
    // span.
    static float ThumbX(const CAISlider* slider) {
        return slider->GetEntity()->FindChild("Thumb")->worldMatrix.GetTranslation().x;
    }
};

TEST_F(ValueControlsTest, SliderFollowsItsBrokerValueClampedWithoutWritingBack) {
    GetBroker().SetFloatSubParameter("Options\\fVolume", 150.0f);
    CAISlider* slider = AddSlider(R"(sBrokerValue="Options\fVolume")");
    Ticks(3);
    // 150 lies above the range, which ends at 100, so the shown value clamps to 100 while the
    // broker keeps 150.
    EXPECT_EQ(slider->GetValue(), 100.0f);
    float stored = 0.0f;
    ASSERT_TRUE(GetBroker().GetFloatSubParameter("Options\\fVolume", stored));
    EXPECT_EQ(stored, 150.0f);
    // Track -50..50 around 200, thumb -10..10: its centre runs from 160 to 240.
    EXPECT_NEAR(ThumbX(slider), 240.0f, 0.01f);
    // As 180 shows, the range starts at 0, so 25 is a quarter along: 160 + 0.25 × 80 = 180.
    slider->SetValue(25.0f);
    EXPECT_NEAR(ThumbX(slider), 180.0f, 0.01f);
}

TEST_F(ValueControlsTest, SliderDragWritesTheValueAndAZeroRangeStaysAtItsMinimum) {
    // With the range 10..20, the press lands on the slider's centre and the pointer then moves to
    // 220. That puts the thumb centre (220 − 160) / 80 = 0.75 along, so the value is 10 + 0.75 ×
    // 10 = 17.5, already in the broker while the drag lasts.
    CAISlider* slider = AddSlider(R"(sBrokerValue="Value" fRangeMin="10" fRangeMax="20")");
    Ticks(3);
    PointAt(200, 100);
    Ticks(2);
    Click(true);
    Tick();
    PointAt(220, 100);
    Tick();
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_NEAR(slider->GetValue(), 17.5f, 0.01f);
    float stored = 0.0f;
    ASSERT_TRUE(GetBroker().GetFloatSubParameter("Value", stored));
    EXPECT_NEAR(stored, 17.5f, 0.01f);
    // Releasing the button ends the drag by the next tick.
    Click(false);
    Tick();
    EXPECT_FALSE(slider->IsDragging());
}

TEST_F(ValueControlsTest, ASliderTakesTheFocusAndStepsByArrowsAndTheGamepad) {
    // Without a mouse the volumes are set by the arrows or the pad, a twentieth of the range a
    // press.
    GetBroker().SetFloatSubParameter("Value", 50.0f);
    // With the 0..100 range seen above, a twentieth is 5, so one press from 50 gives 55 or 45.
    CAISlider* slider = AddSlider(R"(sBrokerValue="Value")");
    Ticks(3);
    const struct {
        const char* name;
        bool pad;
        int code;
        float value;
    } cases[] = {
        {"Right", false, kScanRight, 55.0f},
        {"Left", false, kScanLeft, 45.0f},
        {"pad right", true, MenuInput::kPadDpadRight, 55.0f},
        {"pad left", true, MenuInput::kPadDpadLeft, 45.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the slider and its broker value go back to 50, so each case steps from the same
        // place.
        slider->SetValue(50.0f);
        GetBroker().SetFloatSubParameter("Value", 50.0f);
        // The slider must hold the focus for keys and the pad to reach it.
        ASSERT_TRUE(CFrontendManager::GetInstance().ActivateControl("S"));
        Tick();
        if (c.pad)
            backend->SetJoystickButton(c.code, true);
        else
            Key(c.code, true);
        Tick();
        // Releasing everything before the next tick keeps it to a single press, so a single step
        // of 5.
        backend->ClearAll();
        Tick();
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value);
        float stored = 0.0f;
        ASSERT_TRUE(GetBroker().GetFloatSubParameter("Value", stored));
        EXPECT_FLOAT_EQ(stored, c.value);
        // Stepping leaves the focus on the slider.
        EXPECT_EQ(CFrontendManager::GetInstance().GetActiveControlID(), "S");
    }
}

TEST_F(ValueControlsTest, DegenerateSlidersNeverWriteNaN) {
    // A zero value range, and a track no wider than its thumb.
    for (const auto& [attributes, scale] : {std::pair<std::string, float>{R"(fRangeMin="5" fRangeMax="5")", 5.0f},
                                            std::pair<std::string, float>{R"(fRangeMin="0" fRangeMax="1")", 1.0f}}) {
        SCOPED_TRACE(attributes);
        GetBroker().SetFloatSubParameter("Value", 0.5f);
        // In the first case the range 5..5 has no width and the broker's 0.5 lies below it, so the
        // value settles at 5. In the second the track, scaled 1, spans -10..10 just like the
        // thumb, so the thumb has no travel and the value stays at the minimum 0.
        CAISlider* slider = AddSlider(attributes + R"( sBrokerValue="Value")", scale, std::to_string(scale) + ".xml");
        Ticks(3);
        PointAt(200, 100);
        Ticks(2);
        // A press held on the centre is where a zero range or a zero travel span would turn into a
        // division by zero.
        Click(true);
        Ticks(2);
        Click(false);
        float stored = 0.0f;
        ASSERT_TRUE(GetBroker().GetFloatSubParameter("Value", stored));
        EXPECT_FALSE(std::isnan(stored));
        EXPECT_FALSE(std::isnan(slider->GetValue()));
        EXPECT_FALSE(std::isnan(ThumbX(slider)));
        EXPECT_EQ(slider->GetValue(), scale == 1.0f ? 0.0f : 5.0f);
        // The slider is killed and a tick run so it is gone before the next case creates its own
        // "S".
        slider->GetEntity()->Kill();
        Tick();
    }
}

TEST_F(ValueControlsTest, EditBoxTypesErasesAndKeepsItsLimit) {
    WriteXml("Entities/Text.xml", R"(<Entity Name="Text" bTextLabel="true"><AIList/></Entity>)");
    // The limit of five characters and the blink delay of 0 are what the steps below rely on. The
    // Text sub-entity is where the box shows its text.
    Create("Edit.xml", Entity("Edit", R"(<AI Name="CAIEditBox" sID="E" sBrokerPath="Profile\sPlayerName" sText="Ab" iMaxCharacters="5" iCursorBlinkDelay="0"/>)",
                              "", {"Text.xml"}));
    std::string name;
    // The starting sText is already in the broker before any tick.
    ASSERT_TRUE(GetBroker().GetStringSubParameter("Profile\\sPlayerName", name));
    EXPECT_EQ(name, "Ab");
    const struct {
        std::string typed;
        const char* text;
    } steps[] = {{"cdx", "Abcdx"}, {"yz", "Abcdx"}, {"\b\b", "Abc"}, {"\x1b\r\x7f\t", "Abc"},
                 {"\b\b\b\b", ""},  {"P q", "P q"}};
    // Traced: "Ab" plus "cdx" fills the five places and "yz" does not fit. Two backspaces leave
    // "Abc". Escape, return, delete and tab add nothing. Four backspaces on three characters stop
    // at empty. A space is kept like any letter.
    for (const auto& step : steps) {
        Type(step.typed);
        Tick();
        ASSERT_TRUE(GetBroker().GetStringSubParameter("Profile\\sPlayerName", name));
        EXPECT_EQ(name, step.text) << step.text;
        // A blink delay of 0 keeps the cursor on.
        EXPECT_EQ(Control("E")->GetEntity()->FindChild("Text")->GetText(), std::string(step.text) + "|");
    }
}

TEST_F(ValueControlsTest, EditBoxCursorBlinks) {
    WriteXml("Entities/Text.xml", R"(<Entity Name="Text" bTextLabel="true"><AIList/></Entity>)");
    Create("Edit.xml", Entity("Edit", R"(<AI Name="CAIEditBox" sID="E" sText="A" iCursorBlinkDelay="2"/>)", "",
                              {"Text.xml"}));
    std::string shown;
    for (int i = 0; i < 5; ++i) {
        Tick();
        shown += Control("E")->GetEntity()->FindChild("Text")->GetText() + " ";
    }
    // With a delay of 2 the cursor is hidden for the first two ticks, shown for the next two, then
    // hidden again.
    EXPECT_EQ(shown, "A A A| A| A ");
}

class ListBoxTest : public ValueControlsTest {
protected:
    CAIListBox* AddList() {
        WriteXml("Entities/Cell.xml", R"(<Entity Name="Cell" bTextLabel="true"><AIList/></Entity>)");
        WriteXml("Entities/Cursor.xml", R"(<Entity Name="Cursor"><AIList/></Entity>)");
        // The list sits at (100, 100) and fills 300 by 200, with rows 20 high and two columns, the
        // second 150 to the right. The Cursor sub-entity starts centred on the first row: 150, 10
        // local, scaled 300 by 20.
        Create("List.xml",
               R"(<Entity Name="List"><SubEntityList><SubEntity FileName="Cursor.xml" p3Position="150,10,0" p3Scale="300,20,20"/>)"
               R"(</SubEntityList><AIList><PrefixAIList>)"
               R"(<AI Name="CAIPosition" p3Position="100,100,0"/>)"
               R"(<AI Name="CAIListBox" sID="L" p3LeftUpCorner="0,0,0" p3RightDownCorner="300,200,0" fTextHeight="20" sTextTemplateXml="Cell.xml">)"
               R"(<Columns><C p3Offset="0,0,0"/><C p3Offset="150,0,0"/></Columns></AI></PrefixAIList></AIList></Entity>)");
        return static_cast<CAIListBox*>(Control("L"));
    }
};

TEST_F(ListBoxTest, RowsCellsAndSelectionByClickAndKeys) {
    CAIListBox* list = AddList();
    for (int row = 0; row < 3; ++row) {
        list->AddRow();
        list->SetCellText(row, 1, "Row " + std::to_string(row));
    }
    // Only three rows exist, so text for row 7 goes nowhere.
    list->SetCellText(7, 0, "ignored");
    ASSERT_NE(list->GetCell(2, 1), nullptr);
    EXPECT_EQ(list->GetCell(2, 1)->GetText(), "Row 2");
    Tick();
    // Row 1 sits one row height below the list's top: 100 + 20 = 120.
    EXPECT_EQ(list->GetCell(1, 1)->GetWorldPosition().y, 120.0f);

    // A click on the second row; one below the last row picks the last; outside: nothing.
    const struct {
        float x, y;
        int row;
    } clicks[] = {{150, 125, 1}, {380, 290, 2}, {450, 150, 2}, {120, 101, 0}};
    // Rows cover y 100..160 and the list x 100..400. So y 125 is row 1, and (380, 290) is inside
    // the list but below every row, giving the last row. x 450 is outside, so row 2 stays
    // selected, and y 101 is row 0.
    for (const auto& c : clicks) {
        PointAt(c.x, c.y);
        Click(true);
        Tick();
        Click(false);
        Tick();
        EXPECT_EQ(list->GetSelectedRow(), c.row) << c.x << "," << c.y;
        // The cursor, placed on the first row by its scene, is drawn on the row that was clicked.
        Tick();
        // Cursor x is the list's 100 plus the cursor's own 150. Its y is the row's middle: 110 for
        // row 0 and 20 more per row.
        const Vec3 cursor = list->GetEntity()->FindChild("Cursor")->worldMatrix.GetTranslation();
        EXPECT_EQ(cursor.x, 250.0f);
        EXPECT_EQ(cursor.y, 110.0f + 20.0f * static_cast<float>(c.row));
    }
    // From row 0 the three presses give 1, then 2, then stay on the last row.
    Tap(kScanDown);
    Tap(kScanDown);
    Tap(kScanDown);
    EXPECT_EQ(list->GetSelectedRow(), 2);
    // A list that is not selectable ignores the keys.
    list->SetSelectable(false);
    Tap(kScanUp);
    EXPECT_EQ(list->GetSelectedRow(), 2);
}

TEST_F(ListBoxTest, RemovingRowsKeepsTheSelectionInRange) {
    CAIListBox* list = AddList();
    list->AddRow();
    list->AddRow();
    // Removing the selected last row moves the selection to the row before it. An index past the
    // end is ignored, and an empty list keeps selection 0, even when asked for row 3.
    list->SelectRow(1);
    list->RemoveRow(1);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    list->RemoveRow(5);
    list->RemoveRow(0);
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    list->SelectRow(3);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    // A click on an empty list must get through a tick without touching any row.
    Click(true);
    Tick();
}

} // namespace
