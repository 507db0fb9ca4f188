#include "frontend/IntroDialogs.h"
#include "frontend/OptionsDialogs.h"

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
    const tPictureTiming timing{0, 10, 30};
    const struct {
        int t, brightness;
    } table[] = {{0, 0}, {1, 25}, {2, 51}, {10, 255}, {40, 255}, {41, 229}, {42, 204}, {50, 0}};
    for (const auto& row : table)
        EXPECT_EQ(timing.Brightness(row.t), row.brightness) << row.t;
    // A press in the fade-in continues from the same brightness in the fade-out.
    EXPECT_EQ(timing.Brightness(timing.Skip(4, false)), 102);
    EXPECT_EQ(timing.Skip(20, false), 40);
    EXPECT_EQ(timing.Skip(45, false), 45);
    EXPECT_EQ(tPictureTiming({5, 10, 30}).Skip(2, false), 55);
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
    CEntity* intro = Create("Intro.xml", Entity("Intro", R"(<AI Name="CAIIntroDialog" sID="Intro" iBlankDelay="0" )"
                                                         R"(iFadeTime="10" iScreenDelay="30" sSceneToStart="Next.xml">)"
                                                         R"(<sScreen Value="One.xml"/><sScreen Value="Missing.xml"/>)"
                                                         R"(<sScreen Value="Two.xml"/></AI>)"));
    const auto* dialog = static_cast<const CAIIntroDialog*>(intro->GetPrefixAIs().front().get());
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
    Ticks(10);
    EXPECT_FALSE(enEntityManager::GetInstance().IsEntityPresent(intro));
    EXPECT_EQ(enEntityManager::GetInstance().FindEntityByName("Two"), nullptr);
    const std::vector<std::string> posted = TakePosted();
    EXPECT_EQ(posted.back(), "LoadScene(Next.xml)");
}

TEST(OptionsModes, ClassicSizesOverFortyHertzOnceEachElseTheDisplaysOwn) {
    const auto mode = [](int w, int h, int hz) { return tDisplayMode{w, h, hz, 32, 1}; };
    const std::vector<tDisplayMode> offered = CAIOptionsDialog::FilterModes(
        {mode(800, 600, 60), mode(800, 600, 75), mode(800, 600, 40), mode(1920, 1080, 60), mode(800, 600, 60),
         mode(640, 480, 60)});
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].refreshRate, 60);
    EXPECT_EQ(offered[1].refreshRate, 75);
    EXPECT_EQ(offered[2].width, 640);
    // A display with only other sizes still offers them; one size is a list.
    const std::vector<tDisplayMode> own = CAIOptionsDialog::FilterModes({mode(1920, 1080, 0)});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].width, 1920);
}

TEST_F(DialogsTest, OptionsShowTheRefreshRateOnlyWhenTheDisplayTellsIt) {
    std::vector<std::string> subs;
    for (const char* name : {"Resolution", "Frequency"}) {
        WriteXml(std::string("Entities/") + name + ".xml",
                 Entity(name, std::string(R"(<AI Name="CAIStatic" sID="Options\)") + name + R"(" sOwnerID="Options"/>)",
                        R"(bTextLabel="true")"));
        subs.push_back(std::string(name) + ".xml");
    }
    Create("Options.xml", Entity("Options", R"(<AI Name="CAIOptionsDialog" sID="Options"/>)", "", subs));
    tFrontendAppHooks& hooks = GetFrontendAppHooks();
    hooks.GetCurrentDisplay = [](tDisplayMode& mode, bool& windowed) {
        mode = {};
        windowed = false;
        return true;
    };
    // The display's one mode, and what the two labels then say.
    const struct {
        std::vector<tDisplayMode> (*modes)();
        const char* resolution;
        const char* frequency;
    } cases[] = {
        {[] { return std::vector<tDisplayMode>{{1280, 800, 0, 32, 1}}; }, "1280 x 800", "Unknown"},
        {[] { return std::vector<tDisplayMode>{{800, 600, 75, 32, 1}}; }, "800 x 600", "75 Hz"},
    };
    for (const auto& c : cases) {
        hooks.EnumerateDisplayModes = c.modes;
        ASSERT_TRUE(CFrontendManager::GetInstance().ActivateDialog("Options"));
        EXPECT_EQ(Control("Options\\Resolution")->GetEntity()->GetText(), c.resolution);
        EXPECT_EQ(Control("Options\\Frequency")->GetEntity()->GetText(), c.frequency);
        CFrontendManager::GetInstance().DeactivateDialog();
    }
    hooks = {};
}

TEST(TypedText, EditingKeysBecomeControlCharacters) {
    EXPECT_EQ(ControlCharacterOf('\b'), 8);      // SDLK_BACKSPACE
    EXPECT_EQ(ControlCharacterOf('\r'), 13);     // SDLK_RETURN
    EXPECT_EQ(ControlCharacterOf('\x1b'), 27);   // SDLK_ESCAPE
    EXPECT_EQ(ControlCharacterOf('a'), 0);
}

} // namespace
