// A tour of the built game's screens, driven by keys in a windowed run (the GL device on SDL's
// offscreen driver): the menus, the game, the quit prompt over the game and while the trader
// comes, the help, the trader, the game over, the high scores and the load game. Each screen's
// picture is checked for what must be there and what must not (one dialog panel, a title lit),
// and kept as build/tour/<screen>.png for people to look at.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "platform/Input.h"
#include "support/GameRun.h"
#include "support/KeyRecording.h"
#include "support/XmlFixture.h"

namespace stdfs = std::filesystem;

namespace {

// Screenshots are taken every kEvery ticks; a screen is looked at on such a tick.
constexpr int kEvery = 5;

// One 640 x 480 picture as 0xAARRGGBB words, rows top first.
struct tPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    [[nodiscard]] bool Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        DecodedImage image;
        if (bytes.empty() || DecodeImage(bytes.data(), bytes.size(), image) != kDeviceOk || image.levels.empty() ||
            !LevelToArgb(image.format, image.width, image.height, image.levels[0].data(), image.levels[0].size(),
                         argb))
            return false;
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        return true;
    }
    [[nodiscard]] uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

int Red(uint32_t c) { return (c >> 16) & 0xFF; }
int Green(uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(uint32_t c) { return c & 0xFF; }

// A rectangle of the 640 x 480 picture, right and bottom excluded.
struct tArea {
    int left, top, right, bottom;
};

// The share of the area's pixels that pass `test`.
double Share(const tPicture& picture, const tArea& area, const std::function<bool(uint32_t)>& test) {
    int hits = 0, all = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x, ++all)
            hits += test(picture.At(x, y)) ? 1 : 0;
    return all ? static_cast<double>(hits) / all : 0.0;
}

// Text and bright art: light pixels.
bool Light(uint32_t c) {
    return Red(c) + Green(c) + Blue(c) > 3 * 150;
}

// The bright ends of a list's highlighted row.
bool Highlight(uint32_t c) {
    return Blue(c) > 220 && Green(c) > 190;
}

// The green of a full gauge.
bool Gauge(uint32_t c) {
    return Green(c) > 150 && Green(c) > Red(c) + 40 && Green(c) > Blue(c) + 40;
}

// The lit blue rim of a dialog panel (buttons and fields have thinner, paler rims; the HUD's
// lines are less blue).
bool PanelRim(uint32_t c) {
    return Red(c) >= 70 && Red(c) <= 110 && Green(c) >= 170 && Green(c) <= 210 && Blue(c) >= 245;
}

// How many panel rims a column crosses from top to bottom (runs of at least two rim pixels):
// one panel shows two, its top and its bottom edge; dialogs piled up show more.
int RimsCrossed(const tPicture& picture, int x) {
    int rims = 0;
    int run = 0;
    for (int y = 0; y <= picture.height; ++y) {
        if (y < picture.height && PanelRim(picture.At(x, y))) {
            ++run;
            continue;
        }
        rims += run >= 2 ? 1 : 0;
        run = 0;
    }
    return rims;
}

} // namespace

namespace {

constexpr int kEscape = kScanEscape, kEnter = kScanEnter, kSpace = kScanSpace, kUp = kScanUp, kDown = kScanDown,
              kRight = kScanRight;

// A share of an area's pixels that must pass a test: at least `least` and at most `most`.
struct tCheck {
    const char* what;
    tArea area;
    bool (*test)(uint32_t);
    double least;
    double most;
};

tCheck Lit(const char* what, tArea area, double least = 0.04) {
    return {what, area, Light, least, 1.0};
}
tCheck Dark(const char* what, tArea area, double most = 0.01) {
    return {what, area, Light, 0.0, most};
}

// One screen of a tour: when it is looked at, how many panel rims column `rimColumn` crosses
// (two for one panel, none for none) and what its picture must show.
struct tScreen {
    std::string name;
    int tick = 0;
    int rims = 2;
    std::vector<tCheck> checks;
    int rimColumn = 320;
};

// A run of the game: its start, the keys it is given and the screens looked at on the way.
class Tour {
public:
    explicit Tour(std::string start) : m_start(std::move(start)) {}
    // A key held for three steps, then `after` steps of nothing.
    Tour& Press(int key, int after) {
        keys.Hold(key, 3).Wait(after);
        return *this;
    }
    // Waits to the next screenshot tick and looks at the screen there.
    Tour& Look(const std::string& name, int rims, std::vector<tCheck> checks) {
        keys.Wait((kEvery - keys.Frames() % kEvery) % kEvery);
        m_screens.push_back({name, keys.Frames(), rims, std::move(checks)});
        return *this;
    }
    // Skips the intro clip and both pictures, then waits for the main menu to fade in.
    Tour& ToMainMenu() {
        keys.Wait(10).Tap(kSpace, "", 10).Tap(kSpace, "", 10).Tap(kSpace, "", 10).Wait(40);
        return *this;
    }
    [[nodiscard]] const std::string& Start() const { return m_start; }
    [[nodiscard]] const std::vector<tScreen>& Screens() const { return m_screens; }

    KeyRecording keys;

private:
    std::string m_start;
    std::vector<tScreen> m_screens;
};

class ScreenTourRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
        // Three saved games, newest first, and a high-score table.
        WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/Profiles/Profiles.xml",
                      R"(<Profiles><Profile Name="Newest" iWorld="2" iEpisode="3" iDifficulty="1"/>)"
                      R"(<Profile Name="WWWWWWWWWWWW" iWorld="1" iEpisode="5" iDifficulty="0"/>)"
                      R"(<Profile Name="Oldest" iWorld="1" iEpisode="1" iDifficulty="2"/></Profiles>)");
        WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/HighScores/HighScores.xml",
                      R"(<HighScores><HighScore><sName Value="Ace"/><iDifficulty Value="2"/><iScore Value="9000"/>)"
                      R"(</HighScore><HighScore><sName Value="Cadet"/><iDifficulty Value="0"/>)"
                      R"(<iScore Value="1200"/></HighScore></HighScores>)");
    }

    // A game of world 1 started straight away, as the new-game dialog starts one, whose last
    // life is lost `ticks` into the flight: the game over comes up as it does then.
    void WriteGameLostAfter(int ticks) {
        WriteNewGameScene(R"(<AI Name="CAIEditBox" sBrokerPath="Profile\sPlayerName" sText="Tour"/>)", "Loss.xml");
        WriteXmlAsLbm(game, "Entities/Test/Loser.xml",
                      R"(<Entity Name="Loser" iHitPoints="1"><AIList><AILifeTime Name="CAIDetonatorLifeTime" iTimer=")" +
                          std::to_string(ticks) +
                          R"X("><sDeathMessage Value="LoadScene(GameOver.xml)"/></AILifeTime></AIList></Entity>)X");
        WriteXmlAsLbm(game, "Scenes/Loss.xml",
                      R"(<Scene><AllEntities><Entity FileName="Test\Loser.xml"/></AllEntities></Scene>)");
    }

    // Plays the tour and checks each of its screens; the pictures are kept as
    // build/tour/<name>.png whether they pass or not.
    void Play(const Tour& tour) {
        // Paths typed on the command line are taken from where the game is started.
        const std::string shots = here.HostFile("shots");
        stdfs::create_directories(shots);
        tour.keys.Save(here.HostFile("tour.vlin"));
        const int last = tour.Screens().empty() ? 1 : tour.Screens().back().tick;
        ASSERT_EQ(Run("--headless --fixed-step --ticks " + std::to_string(last + 1) +
                      " --replay tour.vlin --screenshot shots --every " + std::to_string(kEvery) + " " + tour.Start()),
                  0)
            << game.ReadText("out.txt");
        const stdfs::path kept = stdfs::path(std::getenv("VL_GAME_DIR")).parent_path() / "tour";
        stdfs::create_directories(kept);
        for (const tScreen& screen : tour.Screens()) {
            char name[32];
            std::snprintf(name, sizeof name, "/Shot%06d.png", screen.tick);
            const stdfs::path keep = kept / (screen.name + ".png");
            std::error_code ec;
            stdfs::copy_file(shots + name, keep, stdfs::copy_options::overwrite_existing, ec);
            SCOPED_TRACE("screen " + screen.name + " at tick " + std::to_string(screen.tick) + ": " + keep.string());
            tPicture picture;
            if (!picture.Load(shots + name)) {
                ADD_FAILURE() << "no picture";
                continue;
            }
            EXPECT_EQ(RimsCrossed(picture, screen.rimColumn), screen.rims)
                << "panel rims down column " << screen.rimColumn << " (2: one dialog; 0: none)";
            for (const tCheck& check : screen.checks) {
                const double share = Share(picture, check.area, check.test);
                EXPECT_GE(share, check.least) << check.what;
                EXPECT_LE(share, check.most) << check.what;
            }
        }
    }
};

// Screen areas (640 x 480) that the checks look at.
constexpr tArea kMainTitle{220, 55, 420, 85};
constexpr tArea kNewGameTitle{240, 105, 400, 135};
constexpr tArea kLoadGameTitle{230, 85, 410, 115};
constexpr tArea kOptionsTitle{240, 50, 400, 80};
constexpr tArea kFirstRowEnd{61, 140, 64, 157};  // the left end of a list's first row
constexpr tArea kSecondRowEnd{61, 166, 64, 180}; // and of its second
// The gap before Load Game's progress column on its second row, where a long name would run on.
constexpr tArea kSecondRowNameGap{212, 162, 224, 176};
constexpr tArea kFirstPickerLeft{332, 102, 350, 118}; // the left of the first key picker's box
constexpr tArea kHighScoresHeadings{65, 107, 160, 121};
constexpr tArea kHighScoresTitle{230, 65, 410, 95};
constexpr tArea kHullGauge{375, 460, 465, 466};
constexpr tArea kQuitQuestion{250, 195, 390, 215};
constexpr tArea kHelpTitle{270, 80, 370, 110};
constexpr tArea kTraderTitle{250, 13, 390, 43};
constexpr tArea kGameOverTitle{230, 175, 410, 205};
constexpr tArea kGameOverQuestion{240, 228, 400, 242};

TEST_F(ScreenTourRun, MainMenuAndNewGame) {
    Tour tour("");
    tour.ToMainMenu().Look("01-Main", 2, {Lit("the title", kMainTitle)});
    tour.Press(kEnter, 30).Look("02-NewGame", 2, {Lit("the title", kNewGameTitle), Dark("no main title", kMainTitle)});
    Play(tour);
}

TEST_F(ScreenTourRun, LoadGameChoosesTheSecondRow) {
    Tour tour("");
    tour.ToMainMenu().Press(kDown, 5).Press(kEnter, 30);
    tour.Look("03-LoadGame", 2,
              {Lit("the title", kLoadGameTitle), {"the newest save chosen", kFirstRowEnd, Highlight, 0.6, 1.0},
               {"no other", kSecondRowEnd, Highlight, 0.0, 0.1},
               Dark("the longest name clear of the progress", kSecondRowNameGap)});
    tour.Press(kDown, 10);
    tour.Look("04-LoadGameSecondRow", 2,
              {{"the second save chosen", kSecondRowEnd, Highlight, 0.6, 1.0},
               {"the newest no longer", kFirstRowEnd, Highlight, 0.0, 0.1}});
    Play(tour);
}

TEST_F(ScreenTourRun, OptionsAndTheKeyPicker) {
    Tour tour("");
    tour.ToMainMenu().Press(kDown, 5).Press(kDown, 5).Press(kEnter, 30);
    tour.Look("05-Options", 2, {Lit("the title", kOptionsTitle)});
    tour.Press(kUp, 5).Press(kUp, 5).Press(kEnter, 30);
    tour.Look("06-Keyboard", 2, {Lit("the title", kOptionsTitle), Dark("the short key name", kFirstPickerLeft)});
    tour.Press(kEnter, 10);
    tour.Look("07-KeyboardPicking", 2, {Lit("the prompt for a key", kFirstPickerLeft)});
    Play(tour);
}

TEST_F(ScreenTourRun, HighScoresWithHeadings) {
    Tour tour("");
    tour.ToMainMenu().Press(kDown, 5).Press(kDown, 5).Press(kDown, 5).Press(kEnter, 30);
    tour.Look("08-HighScores", 2, {Lit("the title", kHighScoresTitle), Lit("the headings", kHighScoresHeadings)});
    Play(tour);
}

TEST_F(ScreenTourRun, GameQuitPromptAndHelp) {
    Tour tour("");
    tour.ToMainMenu().Press(kEnter, 30);
    tour.keys.Type("Tour");
    tour.Press(kDown, 5).Press(kEnter, 150);
    tour.Look("09-Game", 0, {{"the hull gauge", kHullGauge, Gauge, 0.5, 1.0}, Dark("no prompt", kQuitQuestion)});
    tour.Press(kEscape, 20).Look("10-QuitPromptOverTheGame", 2, {Lit("the question", kQuitQuestion)});
    tour.Press(kRight, 5).Press(kEnter, 30); // from No to Help
    tour.Look("11-Help", 2, {Lit("the title", kHelpTitle)});
    tour.Press(kSpace, 30).Look("12-GameAfterTheHelp", 0, {Dark("no prompt", kQuitQuestion)});
    Play(tour);
}

TEST_F(ScreenTourRun, TheTraderAndEscape) {
    // Escape while the ship flies in: one dialog at most once the trader is due, either the
    // quit prompt over the game standing still or the trader; never both.
    Tour prompt("/scene Vendor.xml");
    prompt.keys.Wait(100);
    prompt.Press(kEscape, 200).Look("13-QuitPromptOverTheTrader", 2, {});
    Play(prompt);
}

TEST_F(ScreenTourRun, TheTraderClosedByEscape) {
    Tour tour("/scene Vendor.xml");
    tour.keys.Wait(300);
    tour.Look("14-Trader", 2, {Lit("the title", kTraderTitle)});
    tour.Press(kEscape, 20).Look("15-TraderClosedByEscape", 0,
                                 {Dark("no trader", kTraderTitle), Dark("no prompt", kQuitQuestion)});
    Play(tour);
}

TEST_F(ScreenTourRun, GameOverAnsweredYesPlaysTheEpisodeAgain) {
    WriteGameLostAfter(120);
    Tour tour("/scene NewGame.xml");
    tour.keys.Wait(160);
    tour.Look("16-GameOver", 2, {Lit("the title", kGameOverTitle)});
    tour.Press(kEnter, 150).Look("17-GameOverYes", 0, {{"the hull gauge", kHullGauge, Gauge, 0.5, 1.0},
                                                      Dark("no game over", kGameOverTitle)});
    Play(tour);
}

TEST_F(ScreenTourRun, GameOverAnsweredNoShowsTheHighScores) {
    WriteGameLostAfter(120);
    Tour tour("/scene NewGame.xml");
    tour.keys.Wait(160);
    tour.Press(kRight, 5).Press(kEnter, 60);
    tour.Look("18-GameOverNo", 2,
              {Lit("the high scores", kHighScoresTitle), Dark("no game-over question", kGameOverQuestion)});
    Play(tour);
}

} // namespace
