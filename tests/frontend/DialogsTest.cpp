/*
 * Checks the intro dialog and the options dialog. The picture timing arithmetic and the
 * display-mode filter are called directly. The intro and options tests build entities in the
 * fixture's menu world and drive them tick by tick. The intro tests read the dialog's current
 * screen and tick counter after scripted key taps, with the video hook switched per case. The
 * options test replaces the display hooks and reads the two labels the dialog fills when it is
 * activated. Each test that sets a hook resets the hook set at its end.
 */
#include "frontend/IntroDialogs.h"
#include "frontend/OptionsDialogs.h"

#include <array>
#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "data/MessageQueue.h"
#include "frontend/FrontendAppHooks.h"
#include "frontend/FrontendManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "platform/Window.h"

namespace {

class DialogsTest : public FrontendTest {};

TEST(PictureTiming, FadesHoldsAndSkips) {
    // Blank 0, fade 10, hold 30. Brightness rises over ticks 0..10 as 255 * t / 10 rounded down,
    // so t = 1 gives 25 and t = 41 gives 229. It holds at 255 until 40 and falls back to 0 by 50.
    const tPictureTiming timing{0, 10, 30};
    const struct {
        int t, brightness;
    } table[] = {{0, 0}, {1, 25}, {2, 51}, {10, 255}, {40, 255}, {41, 229}, {42, 204}, {50, 0}};
    for (const auto& row : table)
        EXPECT_EQ(timing.Brightness(row.t), row.brightness) << row.t;
    // A press in the fade-in continues from the same brightness in the fade-out.
    EXPECT_EQ(timing.Brightness(timing.Skip(4, false)), 102);
    // In the hold the skip goes to the fade-out's start, 40; a tick already in the fade-out, 45,
    // is returned unchanged.
    EXPECT_EQ(timing.Skip(20, false), 40);
    EXPECT_EQ(timing.Skip(45, false), 45);
    // During a 5-tick blank the skip goes straight to the end, 5 + 10 + 30 + 10 = 55.
    EXPECT_EQ(tPictureTiming({5, 10, 30}).Skip(2, false), 55);
    // With the second argument true, the skip goes to the picture's end, 50, even from the hold.
    EXPECT_EQ(timing.Skip(20, true), 50);
    // No fade time: no division by zero, the picture is cut in and out.
    const tPictureTiming cut{2, 0, 5};
    EXPECT_EQ(cut.Brightness(1), 0);
    EXPECT_EQ(cut.Brightness(2), 255);
    EXPECT_EQ(cut.Brightness(7), 0);
}

TEST_F(DialogsTest, IntroShowsEachScreenThenStartsTheScene) {
    WriteXml("Entities/One.xml", R"(<Entity Name="One"><AIList/></Entity>)");
    WriteXml("Entities/Two.xml", R"(<Entity Name="Two"><AIList/></Entity>)");
    // The screens are One, Missing, Two; Missing.xml is never written, and the test expects the
    // dialog to pass from One straight to Two.
    CEntity* intro = Create("Intro.xml", Entity("Intro", R"(<AI Name="CAIIntroDialog" sID="Intro" iBlankDelay="0" )"
                                                         R"(iFadeTime="10" iScreenDelay="30" sSceneToStart="Next.xml">)"
                                                         R"(<sScreen Value="One.xml"/><sScreen Value="Missing.xml"/>)"
                                                         R"(<sScreen Value="Two.xml"/></AI>)"));
    const auto* dialog = static_cast<const CAIIntroDialog*>(intro->GetPrefixAIs().front().get());
    // The first tick loads One with the counter at 0, 49 more leave it at 49, and the 50th reaches
    // the picture's end at 0 + 10 + 30 + 10, loading the next screen.
    Tick();
    ASSERT_NE(dialog->GetScreen(), nullptr);
    EXPECT_EQ(dialog->GetScreen()->Name, "One");
    Ticks(49);
    EXPECT_EQ(dialog->GetScreen()->Name, "One");
    EXPECT_EQ(dialog->GetTickCounter(), 49);
    Tick();
    EXPECT_EQ(dialog->GetScreen()->Name, "Two");
    // A key in the hold skips to the fade-out (40), one tick before the key's release.
    Ticks(15);
    Tap(kScanSpace);
    EXPECT_EQ(dialog->GetTickCounter(), 41);
    // Ten more ticks carry Two past its end at 50. Two is the last screen, so the intro entity is
    // gone, Two's entity is destroyed and the scene load is the last message posted.
    Ticks(10);
    EXPECT_FALSE(enEntityManager::GetInstance().IsEntityPresent(intro));
    EXPECT_EQ(enEntityManager::GetInstance().FindEntityByName("Two"), nullptr);
    const std::vector<std::string> posted = TakePosted();
    EXPECT_EQ(posted.back(), "LoadScene(Next.xml)");
}

// Read by the IsVideoPlaying hook set below; each case sets it before its intro is created, and
// the test clears it at the end.
bool g_clipPlaying = false;

TEST_F(DialogsTest, IntroPicturesGoOnUnderAClipAndAKeyThenEndsThePicture) {
    WriteXml("Entities/One.xml", R"(<Entity Name="One"><AIList/></Entity>)");
    WriteXml("Entities/Two.xml", R"(<Entity Name="Two"><AIList/></Entity>)");
    GetFrontendAppHooks().IsVideoPlaying = [] { return g_clipPlaying; };
    // 15 ticks into the first picture's hold (t = 15 of 0 + 10 + 30 + 10), a key or none.
    const struct {
        bool clipPlaying;
        bool press;
        const char* screen; // shown after the key's two ticks
        int tickCounter;
    } cases[] = {
        {false, true, "One", 41}, // the hold skips to the fade-out
        {true, true, "Two", 0},   // under a clip the picture ends: the next one is loaded
        {true, false, "One", 17},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.clipPlaying) + " " + std::to_string(c.press));
        g_clipPlaying = c.clipPlaying;
        // A distinct file per case (Intro0.xml, Intro1.xml, ...) so that each case creates its own
        // intro entity.
        CEntity* intro = Create("Intro" + std::to_string(index++) + ".xml",
                                Entity("Intro", R"(<AI Name="CAIIntroDialog" sID="Intro" iBlankDelay="0" )"
                                                R"(iFadeTime="10" iScreenDelay="30" sSceneToStart="Next.xml">)"
                                                R"(<sScreen Value="One.xml"/><sScreen Value="Two.xml"/></AI>)"));
        const auto* dialog = static_cast<const CAIIntroDialog*>(intro->GetPrefixAIs().front().get());
        // One tick loads One at counter 0; 15 more put the counter at 15, inside the hold
        // (10..40).
        Ticks(16);
        if (c.press) {
            Tap(kScanSpace);
        } else {
            // Without a key the counter just advances two ticks, from 15 to 17.
            Ticks(2);
        }
        ASSERT_NE(dialog->GetScreen(), nullptr);
        EXPECT_EQ(dialog->GetScreen()->Name, c.screen);
        EXPECT_EQ(dialog->GetTickCounter(), c.tickCounter);
        // Killing the intro and ticking once removes it before the next case builds another.
        intro->Kill();
        Tick();
    }
    g_clipPlaying = false;
    // Resets every frontend hook so that the video hook does not reach other tests.
    GetFrontendAppHooks() = {};
}

TEST(OptionsModes, ClassicSizesOverFortyHertzOnceEachElseTheDisplaysOwnNeverAtFortyOrLess) {
    using Modes = std::vector<std::array<int, 3>>; // width, height, rate
    // In the first case, rates of 40 or less, the 1920 x 1080 size and the repeated 800 x 600 at
    // 60 are dropped, and display order is kept. The displays without 800 x 600 or 640 x 480 keep
    // their own sizes, offer a rate of 0 and drop any other rate of 40 or less, so the last case
    // offers nothing.
    const struct {
        Modes display;
        Modes offered;
    } cases[] = {
        {{{800, 600, 60}, {800, 600, 75}, {800, 600, 40}, {1920, 1080, 60}, {800, 600, 60}, {640, 480, 60}},
         {{800, 600, 60}, {800, 600, 75}, {640, 480, 60}}},
        // A display with only other sizes still offers them; one size is a list.
        {{{1920, 1080, 0}}, {{1920, 1080, 0}}},
        {{{1920, 1080, 30}, {1920, 1080, 60}, {1280, 720, 40}, {1280, 800, 0}, {1280, 720, 41}},
         {{1920, 1080, 60}, {1280, 800, 0}, {1280, 720, 41}}},
        {{{800, 600, 40}, {1920, 1080, 24}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<tDisplayMode> display;
        // Every mode gets depth 32 and 1 in its last field; no case varies either.
        for (const auto& [w, h, hz] : c.display)
            display.push_back(tDisplayMode{w, h, hz, 32, 1});
        Modes offered;
        for (const tDisplayMode& mode : CAIOptionsDialog::FilterModes(display))
            offered.push_back({mode.width, mode.height, mode.refreshRate});
        EXPECT_EQ(offered, c.offered) << "display of " << c.display.size() << " modes, first "
                                      << c.display.front()[0] << " x " << c.display.front()[1];
    }
}

TEST_F(DialogsTest, OptionsShowTheRefreshRateOnlyWhenTheDisplayTellsIt) {
    std::vector<std::string> subs;
    // Two text-label sub-entities with static AIs whose ids are Options\Resolution and
    // Options\Frequency, owned by the Options dialog, which fills their text.
    for (const char* name : {"Resolution", "Frequency"}) {
        WriteXml(std::string("Entities/") + name + ".xml",
                 Entity(name, std::string(R"(<AI Name="CAIStatic" sID="Options\)") + name + R"(" sOwnerID="Options"/>)",
                        R"(bTextLabel="true")"));
        subs.push_back(std::string(name) + ".xml");
    }
    // A translation is data: one whose format would read the rate as a text gives way to the
    // key's own format instead of reaching printf.
    WriteXml("Localisation.xml", R"(<Localisation><Translator String="%d Hz" LocalString="%s Hz"/>)"
                                 R"(<Translator String="Unknown" LocalString="Inconnue"/></Localisation>)");
    Create("Options.xml", Entity("Options", R"(<AI Name="CAIOptionsDialog" sID="Options"/>)", "", subs));
    tFrontendAppHooks& hooks = GetFrontendAppHooks();
    // The current display reports a zeroed mode, full-screen, while the list of modes comes from
    // EnumerateDisplayModes, set per case.
    hooks.GetCurrentDisplay = [](tDisplayMode& mode, bool& windowed) {
        mode = {};
        windowed = false;
        return true;
    };
    // The display's one mode, and what the two labels then say.
    const struct {
        // A plain function pointer, so that the captureless lambdas below convert to it and can be
        // assigned to the hook.
        std::vector<tDisplayMode> (*modes)();
        const char* resolution;
        const char* frequency;
    } cases[] = {
        {[] { return std::vector<tDisplayMode>{{1280, 800, 0, 32, 1}}; }, "1280 x 800", "Inconnue"},
        {[] { return std::vector<tDisplayMode>{{800, 600, 75, 32, 1}}; }, "800 x 600", "75 Hz"},
    };
    // A rate of 0 shows the translated "Unknown". The rate 75 is formatted through "%d Hz", whose
    // "%s Hz" translation is refused, so the label reads "75 Hz".
    for (const auto& c : cases) {
        hooks.EnumerateDisplayModes = c.modes;
        ASSERT_TRUE(CFrontendManager::GetInstance().ActivateDialog("Options"));
        EXPECT_EQ(Control("Options\\Resolution")->GetEntity()->GetText(), c.resolution);
        EXPECT_EQ(Control("Options\\Frequency")->GetEntity()->GetText(), c.frequency);
        CFrontendManager::GetInstance().DeactivateDialog();
    }
    // Clears both display hooks for later tests.
    hooks = {};
}

TEST(TypedText, EditingKeysBecomeControlCharacters) {
    EXPECT_EQ(ControlCharacterOf('\b'), 8);      // SDLK_BACKSPACE
    EXPECT_EQ(ControlCharacterOf('\r'), 13);     // SDLK_RETURN
    EXPECT_EQ(ControlCharacterOf('\x1b'), 27);   // SDLK_ESCAPE
    // A printable letter is not an editing key and maps to 0.
    EXPECT_EQ(ControlCharacterOf('a'), 0);
}

} // namespace
