/*
 * Drives the frontend manager through dialog switching, start and stop messages, id registration,
 * control presses and link opening. Results are read from entity visibility, the alpha byte of
 * each dialog's text colour, the manager's own queries and the debug log. Frontend().Tick()
 * advances only the frontend and is used to count fade steps exactly. The fixture's Tick() is used
 * when posted messages must be delivered.
 */
#include "frontend/FrontendManager.h"

#include "FrontendFixture.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "frontend/Controls.h"
#include "frontend/FrontendElement.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace {

// Dialogs are text labels here, so that their alpha can be read from their colour.
std::string DialogXml(const std::string& id) {
    // Opaque white text, so the colour's top byte starts at 255.
    return Entity(id, "<AI Name=\"CAIDialog\" sID=\"" + id + "\"/>",
                  "bTextLabel=\"true\" sFontName=\"Missing\" dwTextColor=\"FFFFFFFF\"");
}

class FrontendManagerTest : public FrontendTest {
protected:
    CEntity* AddDialog(const std::string& id) { return Create(id + ".xml", DialogXml(id)); }
    static CFrontendManager& Frontend() { return CFrontendManager::GetInstance(); }
    // The top byte of the colour is the alpha: FFFFFFFF gives 255.
    static int Alpha(const CEntity* e) { return static_cast<int>(e->dwTextColor >> 24); }
    // A posted text waits in the queue; the tests tick at least twice after a post before checking
    // its effect.
    void Post(const std::string& text) { CMessagesBroker::GetInstance().PostText(text); }
};

TEST_F(FrontendManagerTest, CrossFadeTakesFiveTicksAndActivatesAtTheEnd) {
    CEntity* a = AddDialog("A");
    CEntity* b = AddDialog("B");
    Tick();
    ASSERT_TRUE(Frontend().ActivateDialog("A"));
    // The lookup ignores case, so "b" finds B, and the current id is later reported as "b", as it
    // was asked for.
    ASSERT_TRUE(Frontend().SwitchDialog("b"));
    EXPECT_TRUE(b->bVisible);
    // The incoming dialog is shown at alpha 0 and gains 51 (255 / 5) per frontend tick while the
    // outgoing one loses the same. No dialog is current until the fifth tick.
    EXPECT_EQ(Alpha(b), 0);
    const int expectedB[] = {51, 102, 153, 204, 255};
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(Frontend().GetCurrentDialogID(), "") << tick;
        Frontend().Tick();
        EXPECT_EQ(Alpha(b), expectedB[tick]) << tick;
        EXPECT_EQ(Alpha(a), 255 - expectedB[tick]) << tick;
    }
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "b");
    EXPECT_FALSE(a->bVisible);
    EXPECT_TRUE(static_cast<CAIDialog*>(Frontend().FindDialog("B"))->IsActive());
    EXPECT_FALSE(static_cast<CAIDialog*>(Frontend().FindDialog("A"))->IsActive());
}

TEST_F(FrontendManagerTest, InterruptedFadeAndSwitchToTheShownDialogLeaveOneMenuOnScreen) {
    CEntity* a = AddDialog("A");
    CEntity* b = AddDialog("B");
    CEntity* c = AddDialog("C");
    Tick();
    ASSERT_TRUE(Frontend().ActivateDialog("A"));
    Frontend().SwitchDialog("B");
    Frontend().Tick();
    Frontend().SwitchDialog("C");
    // Both dialogs of the interrupted fade leave at once; only the new target is driven.
    EXPECT_FALSE(a->bVisible);
    EXPECT_FALSE(b->bVisible);
    Frontend().Tick();
    // C starts from 0 like any fresh target: one tick gives 51, and four more complete the fade.
    EXPECT_EQ(Alpha(c), 51);
    for (int i = 0; i < 4; ++i)
        Frontend().Tick();
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "C");

    // Switching to the dialog already current keeps it visible at full alpha instead of fading it
    // out.
    Frontend().SwitchDialog("C");
    for (int i = 0; i < 5; ++i)
        Frontend().Tick();
    EXPECT_TRUE(c->bVisible);
    EXPECT_EQ(Alpha(c), 255);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "C");
}

TEST_F(FrontendManagerTest, RegistrationRefusesDuplicateIdsIgnoringCase) {
    AddDialog("Main");
    // The same id in another case is refused for dialogs, as panel\one is for controls, so each
    // list keeps one entry.
    CEntity* copy = Create("Copy.xml", DialogXml("MAIN"));
    Create("One.xml", Entity("One", R"(<AI Name="CAIButton" sID="Panel\One"/>)"));
    Create("Two.xml", Entity("Two", R"(<AI Name="CAIButton" sID="panel\one"/>)"));
    EXPECT_EQ(Frontend().GetDialogs().size(), 1u);
    EXPECT_EQ(Frontend().GetControls().size(), 1u);
    const std::string log = Log();
    EXPECT_NE(log.find("Warning: Trying to register dialog with non-unique ID: \"MAIN\". Skipping."), std::string::npos);
    EXPECT_NE(log.find("Warning: Trying to register control with non-unique ID: \"panel\\one\". Skipping."),
              std::string::npos);
    // The first control registered took the focus; the refused copy's end leaves the original.
    EXPECT_EQ(Frontend().GetActiveControlID(), "Panel\\One");
    // Deleting the refused copy tries to unregister "MAIN", which is logged as not registered and
    // leaves Main findable.
    delete copy;
    EXPECT_NE(Frontend().FindDialog("main"), nullptr);
    EXPECT_NE(Log().find("Warning: Trying to unregister non-registered dialog with ID \"MAIN\". Skipping."),
              std::string::npos);
}

TEST_F(FrontendManagerTest, StartAndStopMessages) {
    CEntity* a = AddDialog("A");
    CEntity* b = AddDialog("B");
    Post("FrontendStart(B)");
    // Two ticks let the posted start arrive and take effect: the manager runs and A is hidden
    // while B fades in.
    Ticks(2);
    EXPECT_TRUE(Frontend().IsRunning());
    EXPECT_FALSE(a->bVisible);
    EXPECT_TRUE(Frontend().IsSwitching());
    Ticks(5);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "B");
    // A second start while a dialog is current changes nothing.
    Post("FrontendStart(A)");
    Ticks(7);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "B");

    Post("FrontendStop");
    // After the stop, the last current dialog's id is left in the broker under
    // Frontend\sLastShownDialogID.
    Ticks(2);
    EXPECT_FALSE(Frontend().IsRunning());
    EXPECT_FALSE(b->bVisible);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "");
    std::string last;
    EXPECT_TRUE(GetBroker().GetStringSubParameter("Frontend\\sLastShownDialogID", last));
    EXPECT_EQ(last, "B");
}

TEST_F(FrontendManagerTest, StartDuringASwitchLeavesOnlyTheSwitchedDialogsOnScreen) {
    // The menus' scene loaded with every dialog showing, and a switch asked for before the start
    // arrives (game over, "No": the high scores): the others must not stay under it.
    CEntity* main = AddDialog("Main");
    CEntity* options = AddDialog("Options");
    CEntity* scores = AddDialog("HighScores");
    Tick();
    ASSERT_TRUE(Frontend().SwitchDialog("HighScores"));
    Post("FrontendStart(Main)");
    Ticks(2);
    EXPECT_FALSE(main->bVisible);
    EXPECT_FALSE(options->bVisible);
    EXPECT_TRUE(scores->bVisible);
    Ticks(5);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "HighScores");
    EXPECT_FALSE(main->bVisible);
    EXPECT_FALSE(options->bVisible);
}

TEST_F(FrontendManagerTest, StartWithoutArgumentShowsTheFirstDialogOrOnlyTheCursor) {
    // An entity named "Mouse Cursor" with no AI, hidden at first; a start shows it even without
    // any dialog, and Stop hides it again.
    CEntity* cursor = Create("Cursor.xml", Entity("Mouse Cursor", "", "bVisible=\"false\""));
    Post("FrontendStart");
    Ticks(2);
    EXPECT_TRUE(Frontend().IsRunning());
    EXPECT_TRUE(cursor->bVisible);
    EXPECT_FALSE(Frontend().IsSwitching());

    Frontend().Stop();
    EXPECT_FALSE(cursor->bVisible);
    AddDialog("First");
    AddDialog("Second");
    Post("FrontendStart");
    // Without an argument the start picks the first dialog registered, here First.
    Ticks(7);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "First");
}

TEST_F(FrontendManagerTest, PressingAnEmptyIdReleasesThePressedControl) {
    Create("One.xml", Entity("One", R"(<AI Name="CAIButton" sID="One"/>)"));
    auto* one = static_cast<CAIButton*>(Control("One"));
    ASSERT_TRUE(Frontend().PressControl("One"));
    EXPECT_EQ(one->GetState(), CAIButton::Pressed);
    // An empty id returns false but still releases the button pressed before it.
    EXPECT_FALSE(Frontend().PressControl(""));
    EXPECT_EQ(one->GetState(), CAIButton::Normal);
    EXPECT_FALSE(Frontend().PressControl("Unknown"));
    EXPECT_NE(Log().find("Warning: Unable to find control by the following ID \"Unknown\"."), std::string::npos);
}

TEST_F(FrontendManagerTest, LinksOpenOnlyWebAddressesAndDocuments) {
    game.WriteText("run.sh", "#!/bin/sh\n");
    // Made executable so that its refusal does not rest on a missing file. The other refusals are
    // a missing file, a folder, an ftp address, shell text and the empty string.
    ASSERT_EQ(::chmod(game.HostFile("run.sh").c_str(), 0755), 0);
    game.WriteText("folder/readme.txt", "text");
    const std::string base = game.Engine() + "\\";
    for (const std::string& refused : {base + "run.sh", base + "missing.txt", base + "folder", std::string("ftp://x"),
                                       std::string("; rm -rf /"), std::string()})
        EXPECT_FALSE(OpenFrontendLink(refused)) << refused;
}

} // namespace
