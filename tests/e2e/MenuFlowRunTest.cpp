// The built game driven by the keyboard alone, its input replayed from a recording made of key
// presses and typed text: the intro is skipped, the main menu opens New Game, a name is typed
// with a typo put right by Backspace, the difficulty is changed and Ok starts the game. A key
// bound to the laser in the keyboard configuration screen fires it in the game, after a restart.
// The menus come back whole from a game over, Escape pauses the game in every world, a saved game
// is loaded from any row, and a gamepad drives the menus without leaving a game by accident.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/KeyRecording.h"
#include "support/XmlFixture.h"

namespace {

// Scan codes of the keys the recording uses.
constexpr int kBackspace = 14, kEnter = 28, kSpace = 57, kUp = 200, kDown = 208, kF = 33, kLeftControl = 29;
constexpr int kEscape = 1;
// Gamepad buttons (the game controller's layout).
constexpr int kPadA = 0, kPadB = 1, kPadDown = 12;

class MenuFlowRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
    }
    // Skips the intro clip and both pictures, then waits for the main menu to fade in.
    static KeyRecording ToMainMenu() {
        KeyRecording r;
        r.Wait(10).Tap(kSpace, "", 10).Tap(kSpace, "", 10).Tap(kSpace, "", 10).Wait(40);
        return r;
    }
    // The run's whole log (it goes on in a new file every 1000 lines).
    std::string RunLog(const std::string& arguments) {
        EXPECT_EQ(Run(arguments), 0) << game.ReadText("out.txt");
        return ReadAllLogs();
    }
};

TEST_F(MenuFlowRun, KeyboardAloneGoesFromTheIntroToANewGame) {
    KeyRecording r = ToMainMenu();
    r.Tap(kEnter, "\r", 20)                        // New Game
        .Type("Pilox")
        .Tap(kBackspace, "\b", 1)
        .Type("t")
        .Wait(5)
        .Tap(kUp, "", 3)                           // the focus was on Ok: up to the difficulty
        .Tap(kEnter, "\r", 3)                      // Pilot -> Ace
        .Tap(kDown, "", 3)
        .Tap(kEnter, "\r", 30);                    // Ok
    r.Save(here.HostFile("flow.vlin"));
    const std::string log = RunLog("--headless --fixed-step --ticks 330 --replay flow.vlin");
    ExpectInOrder(log, {"Load scene: Intro.xml.", "Load scene: StartUp.xml.",
                        "[NewGame]: New game for \"Pilot\" at difficulty 2.", "Reset scene.",
                        "Load scene: Game.xml.", "Load scene: WorldInvariants.xml."});
    EXPECT_EQ(log.find("Failed to create"), std::string::npos) << log;
}

size_t Count(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

TEST_F(MenuFlowRun, AKeyBoundInTheKeyboardScreenFiresTheLaserAfterARestart) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)"); // shots' ends are logged
    KeyRecording bind = ToMainMenu();
    bind.Tap(kDown).Tap(kDown).Tap(kEnter, "\r", 20) // Options, the focus on the music volume
        .Tap(kUp).Tap(kUp).Tap(kEnter, "\r", 20)      // up past Apply to Keyboard
        .Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown)   // from Left down to Fire laser
        .Tap(kEnter, "\r", 5)                         // pick ...
        .Tap(kF, "f", 5)                               // ... F
        .Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown)
        .Tap(kEnter, "\r", 20);                       // Ok
    bind.Save(here.HostFile("bind.vlin"));
    ASSERT_EQ(Run("--headless --fixed-step --ticks 220 --replay bind.vlin"), 0) << game.ReadText("out.txt");

    // Started again straight into a game, each trigger held for two seconds: the new key fires the
    // laser, the old one no longer does.
    const struct {
        int key;
        bool fires;
    } triggers[] = {{kF, true}, {kLeftControl, false}};
    for (const auto& trigger : triggers) {
        KeyRecording flight;
        flight.Wait(30).Hold(trigger.key, 60);
        flight.Save(here.HostFile("flight.vlin"));
        const std::string log = RunLog("--headless --fixed-step --ticks 90 --replay flight.vlin /scene Game.xml");
        const size_t bolts = Count(log, "Entity \"Laser Bolt 1\" was killed.");
        if (trigger.fires)
            EXPECT_GT(bolts, 2u) << "key " << trigger.key;
        else
            EXPECT_EQ(bolts, 0u) << "key " << trigger.key;
    }
}

// The top-level menu screens shown when the game closed, from its entity dump at shutdown.
std::set<std::string> MenusShownAtTheEnd(const std::string& log) {
    static const std::regex shown(R"(\): \t(Menu [^\t\n]*) \(visible\))");
    std::set<std::string> menus;
    for (std::sregex_iterator it(log.begin(), log.end(), shown), end; it != end; ++it)
        menus.insert((*it)[1]);
    return menus;
}

// A scene whose one entity posts `messages` after `ticks` ticks.
void WriteStarterScene(const TempFolder& game, const std::string& name, int ticks,
                       const std::vector<std::string>& messages) {
    std::string entity = R"(<Entity Name=")" + name + R"(" iHitPoints="1"><AIList>)"
                         R"(<AILifeTime Name="CAIDetonatorLifeTime" iTimer=")" + std::to_string(ticks) + R"(">)";
    for (const std::string& message : messages)
        entity += R"(<sDeathMessage Value=")" + message + R"("/>)";
    entity += "</AILifeTime></AIList></Entity>";
    WriteXmlAsLbm(game, "Entities/Test/" + name + ".xml", entity);
    WriteXmlAsLbm(game, "Scenes/" + name + ".xml",
                  R"(<Scene><AllEntities><Entity FileName="Test\)" + name + R"(.xml"/></AllEntities></Scene>)");
}

// Three saved games, newest first: Cy in world 1, Bo in world 2, Al in world 3.
void WriteThreeSavedGames(const TempFolder& game) {
    WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/Profiles/Profiles.xml",
                  R"(<Profiles><Profile Name="Cy" iWorld="1" iEpisode="4" iDifficulty="1" sTime="10:00  01/02/26"/>)"
                  R"(<Profile Name="Bo" iWorld="2" iEpisode="3" iDifficulty="1" sTime="09:00  01/02/26"/>)"
                  R"(<Profile Name="Al" iWorld="3" iEpisode="2" iDifficulty="1" sTime="08:00  01/02/26"/></Profiles>)");
}

TEST_F(MenuFlowRun, AfterAGameOverAnsweredNoTheMenusWorkAndShowOneScreen) {
    // A game, lost a minute in: the game over comes over the field as the ship's end loads it.
    WriteStarterScene(game, "TestGame", 2,
                      {"ResetScene", "LoadScene(Game.xml)", "LoadScene(WorldInvariants.xml)", "LoadLevel(1,1)",
                       "LoadScene(TestLost.xml)"});
    WriteStarterScene(game, "TestLost", 60, {"LoadScene(GameOver.xml)"});
    KeyRecording r;
    r.Wait(100).Tap(kEscape, "", 60); // "No": the high scores
    r.Save(here.HostFile("over.vlin"));
    const std::string scores = RunLog("--headless --fixed-step --ticks 150 --replay over.vlin /scene TestGame.xml");
    ExpectInOrder(scores, {"Load scene: GameOver.xml.", "Load scene: StartUp.xml."});
    EXPECT_EQ(MenusShownAtTheEnd(scores), std::set<std::string>{"Menu High Scores"});
    EXPECT_EQ(scores.find("[Exit]"), std::string::npos) << "Escape at the game over is its \"No\"";

    // On by keys alone: Escape to the main menu, New Game, a name, Ok.
    r.Tap(kEscape, "", 20).Tap(kEnter, "\r", 20).Type("Ann").Wait(5).Tap(kEnter, "\r", 40);
    r.Save(here.HostFile("over.vlin"));
    const std::string log = RunLog("--headless --fixed-step --ticks 300 --replay over.vlin /scene TestGame.xml");
    ExpectInOrder(log, {"Load scene: StartUp.xml.", "[NewGame]: New game for \"Ann\" at difficulty 1.",
                        "Load scene: Game.xml."});
}

TEST_F(MenuFlowRun, EscapeInEveryPhaseOfAVisitThenPausesTheNextWorld) {
    // A game saved before world 2 resumes at the trader: the ship flies in, the shop is closed
    // with Escape, the ship flies out, world 2's title shows, then world 2 is played.
    WriteXmlAsLbm(game, "data/Quillon Games/VoidLancer/1.0/Profiles/Profiles.xml",
                  R"(<Profiles><Profile Name="Ann" iWorld="2" iEpisode="1" iDifficulty="1" sTime="t"/></Profiles>)");
    WriteStarterScene(game, "TestLoad", 2, {"LoadGame(0)"});
    KeyRecording r;
    r.Wait(20).Tap(kEscape, "", 160) // flying in
        .Tap(kEscape, "", 20)        // the shop: closed
        .Tap(kEscape, "", 60)        // flying out
        .Tap(kEscape, "", 100)       // the world's title
        .Tap(kEscape, "", 20)        // in play: the prompt ...
        .Tap(kEscape, "", 20)        // ... closed ...
        .Tap(kEscape, "", 20)        // ... and up again
        .Tap(kEscape, "", 10);
    r.Save(here.HostFile("visit.vlin"));
    const std::string log = RunLog("--headless --fixed-step --ticks 480 --replay visit.vlin /scene TestLoad.xml");
    const std::string up = "[Exit]: The quit prompt is up", closed = "[Exit]: The quit prompt is closed";
    ExpectInOrder(log, {"Load scene: Vendor.xml.", "Load scene: World2.xml.", "Load scene: NextWorld.xml.", up,
                        closed, up, closed});
    EXPECT_EQ(Count(log, up), 2u) << "only in play, one prompt at a time";
    EXPECT_LT(log.find("Load scene: NextWorld.xml."), log.find(up));
}

TEST_F(MenuFlowRun, BehindTheQuitPromptTheGameStandsStill) {
    // The laser's key held behind the prompt fires nothing and nothing in the field ends; held
    // once it is closed, it fires.
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)"); // shots' ends are logged
    WriteNewGameScene();
    KeyRecording r;
    r.Wait(60).Tap(kEscape, "", 3).Hold(kLeftControl, 60).Tap(kEscape, "", 3).Hold(kLeftControl, 60).Wait(5);
    r.Save(here.HostFile("pause.vlin"));
    const std::string log = RunLog("--headless --fixed-step --ticks 200 --replay pause.vlin /scene NewGame.xml");
    const size_t paused = log.find("[Exit]: The quit prompt is up");
    const size_t resumed = log.find("[Exit]: The quit prompt is closed", paused);
    ASSERT_NE(resumed, std::string::npos) << log;
    const std::string behind = log.substr(paused, resumed - paused), after = log.substr(resumed);
    EXPECT_EQ(Count(behind, "was killed."), 0u) << behind;
    EXPECT_GT(Count(after, "Entity \"Laser Bolt 1\" was killed."), 2u);
}

TEST_F(MenuFlowRun, TheSecondOfThreeSavedGamesLoadsByKeysAndByClicks) {
    const struct {
        const char* how;
        void (*pick)(KeyRecording&);
    } ways[] = {
        {"keys", [](KeyRecording& r) { r.Tap(kDown, "", 5); }},
        // The second row's name, on its left half where the name is written.
        {"click", [](KeyRecording& r) { r.Click(120, 174, 5); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        WriteThreeSavedGames(game); // a loaded game is saved again as the newest
        KeyRecording r = ToMainMenu();
        r.Tap(kDown).Tap(kEnter, "\r", 20); // Load Game, the focus on its Load button
        way.pick(r);
        r.Tap(kEnter, "\r", 30);
        r.Save(here.HostFile("load.vlin"));
        const std::string log = RunLog("--headless --fixed-step --ticks 200 --replay load.vlin");
        EXPECT_NE(log.find("Load level: World 2, Episode -1"), std::string::npos) << log;
        EXPECT_EQ(log.find("Load level: World 1, Episode -1"), std::string::npos);
    }
}

TEST_F(MenuFlowRun, AGamepadStepsTheMenusOnceAndCannotLeaveAGameByAccident) {
    // One Down from New Game is Load Game; A opens it and A loads the newest saved game.
    WriteThreeSavedGames(game);
    KeyRecording menus;
    menus.Wait(10).Pad(kPadA, 10).Pad(kPadA, 10).Pad(kPadA, 10).Wait(40);
    menus.Pad(kPadDown, 5).Pad(kPadA, 20).Pad(kPadA, 30);
    menus.Save(here.HostFile("pad.vlin"));
    std::string log = RunLog("--headless --fixed-step --ticks 160 --replay pad.vlin");
    EXPECT_NE(log.find("Load level: World 1, Episode -1"), std::string::npos) << log;

    // In play B fires a rocket and A the laser: neither brings the quit prompt nor answers it.
    WriteNewGameScene();
    KeyRecording play;
    play.Wait(60).Pad(kPadB, 10).Pad(kPadA, 10).Pad(kPadB, 2).Pad(kPadA, 60);
    play.Save(here.HostFile("play.vlin"));
    log = RunLog("--headless --fixed-step --ticks 160 --replay play.vlin /scene NewGame.xml");
    EXPECT_NE(log.find("Load scene: Game.xml."), std::string::npos);
    EXPECT_EQ(log.find("Load scene: StartUp.xml."), std::string::npos) << "the game was left";
    EXPECT_EQ(log.find("[Exit]"), std::string::npos);
}

} // namespace
