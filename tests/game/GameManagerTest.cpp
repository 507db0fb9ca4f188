/*
 * Tests the game flow: new games, episode ends, the shop between episodes, world splashes and the
 * finished game, saves and replay, pause, score, high scores and per-episode statistics. The
 * fixture writes empty scenes and eggless levels for worlds 1..5, episodes 1..10, into a temp
 * folder, plus a shop keeper whose script clears Game\bVendorFinished as the shop loads. It hooks
 * the frontend so requested dialogs and stops land in file statics. Tests drive the flow by posted
 * messages and broker values, tick the managers in the application's order, and read results from
 * the log and the game manager's getters.
 */
#include "game/GameManager.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "game/GameStats.h"
#include "game/LevelManager.h"
#include "game/SceneManager.h"
#include "input/InputControllerManager.h"
#include "sound/MusicManager.h"

namespace {

// These record what the ShowDialog hook was asked for, in order, and what it answers. They are
// statics because the hooks are lambdas without captures, and SetUp resets them.
std::vector<std::string> s_dialogs;
bool s_dialogsExist = true;
// Counts how many times the frontend's Stop hook ran.
int s_frontendStops = 0;

// The flow over scenes that create nothing: which scenes, music and dialogs it asks for is read
// from the log and the frontend stand-in.
class GameManagerTest : public GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        // Drone is the enemy an egg hatches. Zevezodoz is the player's ship, which is created
        // again when it respawns.
        DefineEntity("Drone", R"(<Entity Name="Drone" sHitGroup="Enemy"><AIList/></Entity>)");
        DefineEntity("Zevezodoz", R"(<Entity Name="Zevezodoz" sHitGroup="Zevezodoz"><AIList/></Entity>)");
        // The shop's keeper takes the visit on as its scene loads; the test says when it is over.
        DefineEntity("Keeper", R"(<Entity Name="Keeper"><AIList><PrefixAIList>
            <AI Name="CAIFSM" sScriptSource="Keeper.lua"/></PrefixAIList></AIList></Entity>)");
        // The keeper's script sets Game\bVendorFinished to false as the shop scene loads, so the
        // shop lasts until a test sets it true.
        m_folder.WriteText("Scripts/Keeper.lub", R"(function CreateFSM(root)
            GetBroker():SetBoolSubParameter("Game\\bVendorFinished", false)
        end)");
        // Scripts are read from the game folder, which the game makes its current folder.
        m_previousFolder = std::filesystem::current_path();
        // Restored in TearDown.
        std::filesystem::current_path(m_folder.Host());
        WriteCatalogue();
        // Every scene the flow asks for exists and is empty, so the log shows which ones loaded
        // and nothing else enters the world.
        for (const char* scene : {"Game.xml", "WorldInvariants.xml", "NewLevel.xml", "World2.xml",
                                  "World3.xml", "GameFinish.xml", "NextWorld.xml"})
            WriteFile(std::string("Scenes/") + scene, "<Scene/>");
        WriteFile("Scenes/Vendor.xml",
                  R"(<Scene><AllEntities><Entity Name="Keeper"/></AllEntities></Scene>)");
        // Each world gets its two scenery lists and ten episodes with no eggs. An episode with
        // nothing to hatch completes at once.
        for (int world = 1; world <= 5; ++world) {
            const std::string prefix = "Levels/e" + std::to_string(world);
            WriteFile(prefix + "land_fog.xml", "<Level/>");
            WriteFile(prefix + "land_planets.xml", "<Level/>");
            for (int episode = 1; episode <= 10; ++episode)
                WriteFile(prefix + "l" + std::to_string(episode) + ".xml", "<Level><EggList/></Level>");
        }
        // Episode 1 of world 1 holds one drone, hatching in the third tick after the load.
        WriteFile("Levels/e1l1.xml",
                  R"(<Level><EggList><Egg sEntityName="Drone" p3Position="0,-40.25,0" p3Rotation="0,0,0"/>
                     </EggList></Level>)");
        // The statics start over for each test.
        s_dialogs.clear();
        s_dialogsExist = true;
        s_frontendStops = 0;
        tGameFrontendHooks& frontend = GetGameFrontendHooks();
        frontend.ShowDialog = [](std::string_view id) {
            s_dialogs.emplace_back(id);
            return s_dialogsExist;
        };
        frontend.Stop = [] { ++s_frontendStops; };
        CBroker& broker = GetBroker();
        // The player is Ann, and her ship is alive with 3 lives.
        broker.SetStringSubParameter("Profile\\sPlayerName", "Ann");
        broker.SetBoolSubParameter("Zevezodoz\\State\\bAlive", true);
        broker.SetIntSubParameter("Zevezodoz\\State\\iLives", 3);
    }

    void TearDown() override {
        // The fixture tears down first, then the previous current folder comes back.
        GameWorldTest::TearDown();
        std::filesystem::current_path(m_previousFolder);
    }

    static gaGameManager& Game() { return gaGameManager::GetInstance(); }
    // One game tick in the application's order (the managers this flow touches).
    static void Tick() {
        enEntityManager::GetInstance().Tick();
        CSceneManager::GetInstance().Tick();
        CLevelManager::GetInstance().Tick();
        CMusicManager::GetInstance().SoundTick();
        enGameManager::GetInstance().Tick();
    }
    static void Post(const char* text) { CMessagesBroker::GetInstance().PostText(text); }
    // Scenes loaded since the last call, in order.
    std::vector<std::string> Scenes() {
        // LogLines returns the log's "Load scene: " lines. Each line is cut between the
        // 12-character prefix and the closing full stop, so "Load scene: Game.xml." gives
        // "Game.xml". Lines already returned are skipped by count.
        std::vector<std::string> all = LogLines("Load scene: ");
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_scenesSeen), all.end());
        m_scenesSeen = all.size();
        for (std::string& line : fresh)
            line = line.substr(12, line.size() - 13);
        return fresh;
    }
    // Music files asked for, in order.
    [[nodiscard]] std::vector<std::string> Music() const {
        std::vector<std::string> files;
        // Each music request is a log line holding "\Music\", and the file name follows the last
        // backslash.
        for (const std::string& line : LogLines("\\Music\\"))
            files.push_back(line.substr(line.rfind('\\') + 1));
        return files;
    }
    // Starts `episode` of `world` by its message and forgets the scenes that loaded.
    void PlayTo(int world, int episode) {
        // One tick carries the message. The scenes it loaded are read and dropped so later calls
        // see only newer ones.
        Post(("LoadLevel(" + std::to_string(world) + "," + std::to_string(episode) + ")").c_str());
        Tick();
        (void)Scenes();
    }
    static std::string SavedName(size_t i) {
        std::string name;
        (void)Game().GetSavedGames()[i]->GetStringAttribute("Name", name);
        return name;
    }

    size_t m_scenesSeen = 0;
    std::filesystem::path m_previousFolder;
};

TEST_F(GameManagerTest, NewGameRunsTheEpisodeToTheShopAndTheShopToTheNextEpisode) {
    // The new-game dialog's messages.
    for (const char* text : {"ResetScene", "LoadScene(Game.xml)", "LoadScene(WorldInvariants.xml)",
                             "LoadLevel(1,1)", "MusicStart(action_world1.ogg,CrossFade)"})
        Post(text);
    // Five ticks for the five posted messages.
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ((std::vector<std::string>{"Game.xml", "WorldInvariants.xml", "NewLevel.xml"}), Scenes());
    EXPECT_EQ(1, Game().GetWorldNumber());
    EXPECT_EQ(1, Game().GetEpisodeNumber());
    EXPECT_TRUE(Game().GetSavedGames().empty()) << "the first episode is not worth a save";

    // The drone hatches; while it lives the episode goes on.
    for (int i = 0; i < 4; ++i)
        Tick();
    // The egg hatches in the third tick after the level load, so four more ticks show the drone
    // and no new scene.
    ASSERT_EQ(std::vector<std::string>{"Drone"}, World());
    EXPECT_TRUE(Scenes().empty());
    // Killing the only enemy clears the episode. Two ticks later the shop scene has loaded, the
    // episode number is 2 and a save records it.
    enEntityManager::GetInstance().GetActiveEntities().front()->Kill();
    Tick();
    Tick();
    EXPECT_EQ(std::vector<std::string>{"Vendor.xml"}, Scenes());
    EXPECT_TRUE(Game().IsShopRunning());
    EXPECT_EQ(2, Game().GetEpisodeNumber());
    ASSERT_EQ(1u, Game().GetSavedGames().size());
    int episode = 0;
    EXPECT_TRUE(Game().GetSavedGames()[0]->GetIntAttribute("iEpisode", episode));
    EXPECT_EQ(2, episode);

    // The keeper's script cleared the flag as its scene loaded, so the shop still runs.
    Tick();
    EXPECT_TRUE(Scenes().empty()) << "the shop runs until its content says it is done";
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    Tick();
    EXPECT_EQ(std::vector<std::string>{"NewLevel.xml"}, Scenes());
    EXPECT_FALSE(Game().IsShopRunning());
    // The episode's music, then the shop's, then the episode's again.
    EXPECT_EQ((std::vector<std::string>{"action_world1.ogg", "pad_world1.ogg", "action_world1.ogg"}),
              Music());
    EXPECT_EQ(1u, LogLines("Load level: World 1, Episode 2").size());
}

// Each episode gives one line as it ends, saying how; what the trader takes between two
// episodes goes into the next one's line, and fights outside an episode count nowhere.
TEST_F(GameManagerTest, StatisticsWriteOneLinePerEpisodeSayingHowItEnded) {
    // Episodes 2 and 3 hold a drone too, so they last until they are left.
    for (const char* level : {"Levels/e1l2.xml", "Levels/e1l3.xml"})
        WriteFile(level, R"(<Level><EggList><Egg sEntityName="Drone" p3Position="0,-40.25,0" p3Rotation="0,0,0"/>
                            </EggList></Level>)");
    std::string error;
    // Statistics go to fight.jsonl in the game folder, one JSON line per episode.
    ASSERT_TRUE(CGameStats::GetInstance().Open(m_folder.HostFile("fight.jsonl"), error)) << error;
    CGameStats& stats = CGameStats::GetInstance();
    stats.CountFightEvent(eFightEvent::EnemyShot); // before any episode

    // Episode 1's drone is killed to clear it and reach the shop.
    PlayTo(1, 1);
    for (int i = 0; i < 4; ++i)
        Tick();
    ASSERT_EQ(std::vector<std::string>{"Drone"}, World());
    enEntityManager::GetInstance().GetActiveEntities().front()->Kill();
    Tick();
    Tick();
    ASSERT_TRUE(Game().IsShopRunning());
    stats.CountFightEvent(eFightEvent::EnemyShot); // in the shop
    // Money spent in the shop belongs to the line of episode 2, which starts after it.
    stats.CountMoneySpent(300);
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    Tick();
    ASSERT_EQ(2, Game().GetEpisodeNumber());
    Tick();
    // Stopping ends episode 2 as "stopped". The next PlayTo starts episode 3, and destroying the
    // stats while it runs writes its line as "run end".
    Post("StopGame");
    Tick();
    PlayTo(1, 3);
    CGameStats::DestroyInstance();

    std::vector<std::string> lines;
    std::istringstream in(m_folder.ReadText("fight.jsonl"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // There are three lines, and the shot before any episode and the one in the shop count in none
    // of them.
    ASSERT_EQ(3u, lines.size()) << m_folder.ReadText("fight.jsonl");
    const struct {
        std::vector<std::string> holds;
    } expected[] = {
        {{R"("world":1,"episode":1,)", R"("difficulty":"Pilot","player":"Ann","end":"cleared")",
          R"("enemies_hatched":1,)", R"("enemy_shots":0,)", R"("money_spent":0,)"}},
        {{R"("world":1,"episode":2,)", R"("end":"stopped")", R"("seconds":0.03,)", R"("enemy_shots":0,)",
          R"("money_spent":300,)"}},
        {{R"("world":1,"episode":3,)", R"("end":"run end")", R"("money_spent":0,)"}},
    };
    // Each line must hold every fragment listed for it, anywhere in the line.
    for (size_t i = 0; i < lines.size(); ++i)
        for (const std::string& part : expected[i].holds)
            EXPECT_NE(std::string::npos, lines[i].find(part)) << part << " not in\n" << lines[i];
}

TEST_F(GameManagerTest, AWorldEndsInItsSplashAndTheLastWorldInTheFinishedGame) {
    PlayTo(2, 10); // an empty episode completes at once
    EXPECT_TRUE(Game().IsShopRunning());
    // With world 2's last episode done, the flow moves to world 3, episode 1, with the shop in
    // between.
    EXPECT_EQ(3, Game().GetWorldNumber());
    EXPECT_EQ(1, Game().GetEpisodeNumber());
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    // The shop's end brings the world 3 scene and the splash dialog.
    Tick();
    EXPECT_EQ(std::vector<std::string>{"World3.xml"}, Scenes());
    EXPECT_EQ(std::vector<std::string>{"WorldSplash"}, s_dialogs);
    EXPECT_EQ(std::vector<std::string>{"pad_world2.ogg"}, Music()) << "the shop plays the world just played";
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", false); // as the next shop starts

    // The splash holds the flow until its message starts the next episode.
    EXPECT_TRUE(Game().IsSplashHold());
    // Two ticks under the hold load nothing.
    Tick();
    Tick();
    EXPECT_TRUE(Scenes().empty());
    // The level message releases the hold. World 3's episode 1 is empty, so it completes and the
    // shop loads in the same tick.
    Post("LoadLevel(3,1)");
    Tick();
    EXPECT_FALSE(Game().IsSplashHold());
    EXPECT_EQ((std::vector<std::string>{"NewLevel.xml", "Vendor.xml"}), Scenes());

    s_dialogs.clear();
    GetBroker().SetIntSubParameter("Zevezodoz\\Score\\iScore", 900);
    // With the game stopped, world 5's last episode ends the game. World 6 means finished: the
    // splash dialog is asked for once more, the finish scene loads, the score of 900 enters the
    // high scores and the save records world 6.
    Game().StopGame();
    PlayTo(5, 10);
    EXPECT_EQ(6, Game().GetWorldNumber());
    EXPECT_EQ(std::vector<std::string>{"WorldSplash"}, s_dialogs);
    EXPECT_EQ(1u, LogLines("Load scene: GameFinish.xml.").size());
    ASSERT_EQ(1u, Game().GetHighScores().size());
    EXPECT_EQ(900, Game().GetHighScores()[0].score);
    int world = 0;
    EXPECT_TRUE(Game().GetSavedGames()[0]->GetIntAttribute("iWorld", world));
    EXPECT_EQ(6, world);
    // A finished game stays finished: no second entry, no second finish.
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(1u, LogLines("Load scene: GameFinish.xml.").size());
    EXPECT_EQ(1u, Game().GetHighScores().size());
}

TEST_F(GameManagerTest, AWonGameHoldsNothingForTheGameLoadedAfterIt) {
    PlayTo(1, 2); // Ann's ordinary save: world 1, episode 3, after the shop
    const std::vector<const char*> ways[] = {{"LoadGame(1)"}, {"StopGame", "LoadGame(1)"}};
    // Both ways load index 1, Ann's save behind Cid's winning one. They go straight into the shop
    // at world 1, with nothing of the finished game carried over.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.front());
        Game().StopGame();
        GetBroker().SetStringSubParameter("Profile\\sPlayerName", "Cid");
        PlayTo(5, 10); // Cid wins: the newest save, Ann's is the next
        ASSERT_EQ(6, Game().GetWorldNumber());
        for (const char* message : way) {
            Post(message);
            Tick();
        }
        ASSERT_TRUE(Game().IsShopRunning());
        EXPECT_EQ(1, Game().GetWorldNumber());
        Tick();
        // The flag is set after the shop's first tick, since the keeper's script clears it as the
        // scene loads.
        GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
        (void)Scenes();
        Tick();
        EXPECT_EQ(std::vector<std::string>{"NewLevel.xml"}, Scenes()) << "the next episode starts";
        EXPECT_FALSE(Game().IsShopRunning());
    }
    // Episode 3 of world 1 loads once for each way.
    EXPECT_EQ(2u, LogLines("Load level: World 1, Episode 3").size());
}

TEST_F(GameManagerTest, ANewWorldWithoutASplashStartsItsFirstEpisode) {
    s_dialogsExist = false;
    PlayTo(3, 10); // world 4 has no splash scene, and the splash dialog is missing too
    ASSERT_TRUE(Game().IsShopRunning());
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    for (int i = 0; i < 3; ++i)
        Tick();
    // Three ticks after the shop, no hold is left waiting on a dialog that does not exist.
    EXPECT_FALSE(Game().IsSplashHold());
    const std::vector<std::string> scenes = Scenes();
    ASSERT_GE(scenes.size(), 4u);
    // The world scene is asked for although none was written, then the shared scenes and the first
    // episode follow.
    EXPECT_EQ(
        (std::vector<std::string>{"World4.xml", "WorldInvariants.xml", "NextWorld.xml", "NewLevel.xml"}),
        std::vector<std::string>(scenes.begin(), scenes.begin() + 4));
    EXPECT_EQ(1u, LogLines("Load level: World 4, Episode 1").size());
    EXPECT_EQ(1u, LogLines("Warning. No splash for world 4. Starting its first episode.").size());
}

TEST_F(GameManagerTest, AShopWhoseKeeperCannotRunLetsTheFlowGoOn) {
    // The keeper's script does not load: nothing would ever say the visit is over.
    m_folder.WriteText("Scripts/Keeper.lub", "function CreateFSM(root");
    PlayTo(1, 2);
    ASSERT_TRUE(Game().IsShopRunning());
    // One tick after the shop starts, the flow goes on without the keeper's flag.
    Tick();
    EXPECT_FALSE(Game().IsShopRunning());
    EXPECT_EQ(std::vector<std::string>{"NewLevel.xml"}, Scenes());
    EXPECT_EQ(1u, LogLines("Load level: World 1, Episode 3").size());
}

TEST_F(GameManagerTest, ADamagedSceneryListStillStartsTheEpisode) {
    // The fog list has the wrong root element, and the planets list is text where a binary file is
    // expected.
    WriteFile("Levels/e2land_fog.xml", "<Stage/>");
    m_folder.WriteText("Levels/e2land_planets.lbm", "not a binary file");
    Post("LoadLevel(2,1)");
    Tick();
    // The world is still set, and the empty episode runs through to the shop.
    EXPECT_EQ(2, Game().GetWorldNumber());
    EXPECT_EQ((std::vector<std::string>{"NewLevel.xml", "Vendor.xml"}), Scenes())
        << "the empty episode is played and completed";
    EXPECT_EQ(2, Game().GetEpisodeNumber());
}

TEST_F(GameManagerTest, LoadLevelFaultsChangeNothing) {
    // Episode 3 of world 2 is empty, so it completes at once and leaves episode 4.
    PlayTo(2, 3);
    Game().SetSplashHold(true);
    // Episode 11 has no file. One argument and three arguments are both refused, the semicolons
    // counting as separators.
    Post("LoadLevel(2,11)");
    Tick();
    Post("LoadLevel(2)");
    Tick();
    Post("LoadLevel(2;4;5)");
    Tick();
    EXPECT_TRUE(Scenes().empty()) << "no new level scene for a level that is not there";
    // The hold set above survives every refused message.
    EXPECT_TRUE(Game().IsSplashHold());
    EXPECT_EQ(2, Game().GetWorldNumber());
    EXPECT_EQ(4, Game().GetEpisodeNumber()) << "as the completed episode 3 left it";
    EXPECT_EQ((std::vector<std::string>{"Error! Failed to load level: World 2, Episode 11."}),
              LogLines("Failed to load level"));
    EXPECT_EQ(
        (std::vector<std::string>{"Wrong number of arguments in the LoadLevel message. Expected 2, got 1.",
                                  "Wrong number of arguments in the LoadLevel message. Expected 2, got 3."}),
        LogLines("Wrong number of arguments"));
}

TEST_F(GameManagerTest, ShipRespawnsWhileLivesRemain) {
    PlayTo(1, 2);
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    Tick();
    // The ship is lost with one life left, so the next tick takes that life and creates a new
    // ship.
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bAlive", false);
    GetBroker().SetIntSubParameter("Zevezodoz\\State\\iLives", 1);
    Tick();
    int lives = -1;
    EXPECT_TRUE(GetBroker().GetIntSubParameter("Zevezodoz\\State\\iLives", lives));
    EXPECT_EQ(0, lives);
    EXPECT_EQ(std::vector<std::string>{"Zevezodoz"}, NewNames());
    // At 0 lives the loss is left alone, and no ship is created.
    Tick();
    EXPECT_TRUE(GetBroker().GetIntSubParameter("Zevezodoz\\State\\iLives", lives));
    EXPECT_EQ(0, lives) << "with no life left the ship's own lifetime ends the game";
    EXPECT_TRUE(NewNames().empty());
}

TEST_F(GameManagerTest, ReplayOfTheFirstEpisodeStartsANewGame) {
    // Replaying the first episode starts a new game: the world resets to -1 and the five messages
    // of a new game wait in the queue.
    PlayTo(1, 1);
    Post("ReplayLastEpisode");
    Tick();
    EXPECT_EQ(-1, Game().GetWorldNumber());
    EXPECT_EQ(5u, CMessagesBroker::GetInstance().GetPendingCount());
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ((std::vector<std::string>{"Game.xml", "WorldInvariants.xml", "NewLevel.xml"}), Scenes());
    EXPECT_EQ(1, Game().GetWorldNumber());
    EXPECT_EQ(1, Game().GetEpisodeNumber());
}

TEST_F(GameManagerTest, SavedGamesResumeAtTheShopAndReplayTakesThePlayersOwnNewest) {
    PlayTo(1, 2); // Ann saved at world 1, episode 3 (after the shop)
    // Lives are 3 at Ann's save and 2 at Bob's. They are set to 7 afterwards, so the restore on
    // load is visible.
    GetBroker().SetIntSubParameter("Zevezodoz\\State\\iLives", 2);
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "Bob");
    PlayTo(3, 5); // Bob saved at 3, 5
    GetBroker().SetIntSubParameter("Zevezodoz\\State\\iLives", 7);
    ASSERT_EQ(2u, Game().GetSavedGames().size());
    EXPECT_EQ("Bob", SavedName(0));
    EXPECT_TRUE(Game().HasSavedGame("Ann"));
    // Player names match case by case.
    EXPECT_FALSE(Game().HasSavedGame("ann"));

    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "Ann");
    // Replay takes Ann's own save, not Bob's newer one. It stops the frontend once, resumes at the
    // shop of world 1, episode 3, and restores her 3 lives.
    Post("ReplayLastEpisode");
    Tick();
    EXPECT_EQ(1, Game().GetWorldNumber());
    EXPECT_EQ(3, Game().GetEpisodeNumber());
    EXPECT_EQ((std::vector<std::string>{"Game.xml", "WorldInvariants.xml", "Vendor.xml"}), Scenes());
    EXPECT_EQ(1, s_frontendStops);
    int lives = 0;
    EXPECT_TRUE(GetBroker().GetIntSubParameter("Zevezodoz\\State\\iLives", lives));
    EXPECT_EQ(3, lives) << "the ship as Ann saved it";
    EXPECT_EQ(1, CLevelManager::GetInstance().GetLoadedWorld());
    EXPECT_TRUE(Game().IsShopRunning());

    // A finished game shows its screen.
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "Cid");
    Game().StopGame();
    PlayTo(5, 10);
    // Index 0 is now Cid's finished game. Index 7 has no save, and loading it changes nothing.
    Post("LoadGame(0)");
    Tick();
    EXPECT_EQ(6, Game().GetWorldNumber());
    EXPECT_EQ((std::vector<std::string>{"GameFinish.xml"}), Scenes());
    Post("LoadGame(7)");
    Tick();
    EXPECT_TRUE(Scenes().empty());
}

TEST_F(GameManagerTest, PauseButtonTogglesEvenWithoutAGameAndHoldsTheEggs) {
    // The pause action is read from the action state the controllers were set up with.
    tActionState actions{};
    ASSERT_TRUE(CInputControllerManager::GetInstance().Init(actions));
    actions.PauseGame.bPressed = true;
    // Pause pressed with no game running still pauses both the game manager and the entity
    // manager.
    Tick();
    EXPECT_TRUE(Game().IsPaused());
    EXPECT_TRUE(enEntityManager::GetInstance().IsGamePaused());
    actions.PauseGame.bPressed = false;
    PlayTo(1, 1);
    const float eggY = CLevelManager::GetInstance().GetEpisodeList().GetEgg(0).position.y;
    // The egg of a level loaded while paused does not move in a paused tick.
    Tick();
    EXPECT_EQ(eggY, CLevelManager::GetInstance().GetEpisodeList().GetEgg(0).position.y);
    actions.PauseGame.bPressed = true;
    // A second press resumes.
    Tick();
    EXPECT_FALSE(Game().IsPaused());
    Game().SetPaused(true);
    // Stopping a paused game releases the entity manager's pause.
    Game().StopGame();
    EXPECT_FALSE(enEntityManager::GetInstance().IsGamePaused());
    CInputControllerManager::DestroyInstance();
}

TEST_F(GameManagerTest, APausedGameStandsStill) {
    // Behind the quit prompt nothing of the flow moves on: a finished episode does not bring the
    // trader, a lost ship does not come back; both happen once the game goes on.
    PlayTo(1, 1);
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bAlive", true);
    for (int i = 0; i < 4; ++i)
        Tick();
    ASSERT_EQ(std::vector<std::string>{"Drone"}, World());
    // The episode is cleared while paused, yet three ticks bring no shop.
    enEntityManager::GetInstance().GetActiveEntities().front()->Kill();
    Game().SetPaused(true);
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(Scenes().empty());
    EXPECT_FALSE(Game().IsShopRunning());
    Game().SetPaused(false);
    Tick();
    EXPECT_EQ(std::vector<std::string>{"Vendor.xml"}, Scenes());
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    Tick();
    ASSERT_EQ(std::vector<std::string>{"NewLevel.xml"}, Scenes());

    // Losing the ship with 2 lives while paused brings no new ship until the game resumes.
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bAlive", false);
    GetBroker().SetIntSubParameter("Zevezodoz\\State\\iLives", 2);
    Game().SetPaused(true);
    Tick();
    EXPECT_TRUE(NewNames().empty());
    Game().SetPaused(false);
    Tick();
    EXPECT_EQ(std::vector<std::string>{"Zevezodoz"}, NewNames());
}

TEST_F(GameManagerTest, ScoreScalesWithTheDifficultyAndMoneyDoesNot) {
    // Points are added twice at each difficulty. Difficulty 0 halves toward zero (5 gives 2, -5
    // gives -2), 1 keeps the points, 2 doubles them, and 7 scores as 1. Money takes the points as
    // they are.
    struct Case {
        int difficulty;
        int points;
        int score;
        int money;
    } cases[] = {{0, 5, 2, 5}, {0, -5, -2, -5}, {1, 5, 5, 5}, {2, 5, 10, 5}, {7, 5, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        // The ship's node is emptied so each case starts with no score and no money.
        GetBroker().FindNode("Zevezodoz")->DeleteChildren();
        Game().SetDifficultyLevel(c.difficulty);
        Game().AddScore(c.points);
        Game().AddScore(c.points);
        int score = 0;
        int money = 0;
        EXPECT_TRUE(GetBroker().GetIntSubParameter("Zevezodoz\\Score\\iScore", score));
        EXPECT_TRUE(GetBroker().GetIntSubParameter("Zevezodoz\\Score\\iMoney", money));
        EXPECT_EQ(2 * c.score, score);
        EXPECT_EQ(2 * c.money, money);
    }
}

TEST_F(GameManagerTest, HighScoresRankByScoreThenDifficultyAndKeepTen) {
    CBroker& broker = GetBroker();
    // Enters the current score for the given name at the given difficulty, after setting both
    // through the broker and the game manager.
    auto enter = [&](const char* name, int difficulty, int score) {
        broker.SetStringSubParameter("Profile\\sPlayerName", name);
        broker.SetIntSubParameter("Zevezodoz\\Score\\iScore", score);
        Game().SetDifficultyLevel(difficulty);
        Game().AddHighScore();
    };
    enter("A", 1, 500);
    enter("B", 0, 500); // same score, lower difficulty: below A
    enter("C", 1, 500); // same score and difficulty: above A
    enter("D", 2, 100);
    std::vector<std::string> order;
    for (const tHighScore& entry : Game().GetHighScores())
        order.push_back(entry.name);
    // C and A both have 500 at difficulty 1, and C, the newer, goes above. B follows with 500 at
    // difficulty 0, then D with 100.
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B", "D"}), order);
    std::string text;
    EXPECT_TRUE(broker.GetStringSubParameter("Game\\LastHighScore\\sName", text));
    // The last entry made is D's, at index 3, and difficulty 2 reads "Ace".
    EXPECT_EQ("D", text);
    EXPECT_TRUE(broker.GetStringSubParameter("Game\\LastHighScore\\sDifficulty", text));
    EXPECT_EQ("Ace", text);
    EXPECT_EQ(3, gaGameManager::GetLastHighScorePosition());

    // Six E entries at 300 fill the table to ten. Each new equal entry goes above the older ones,
    // so the sixth E lands at index 3.
    for (int i = 0; i < 6; ++i)
        enter("E", 1, 300);
    EXPECT_EQ(10u, Game().GetHighScores().size());
    enter("Low", 1, 100); // below D's higher difficulty, last in a full table: no entry
    EXPECT_EQ("D", Game().GetHighScores().back().name);
    EXPECT_EQ(3, gaGameManager::GetLastHighScorePosition()) << "still the last entry made, the sixth E";
    // The score of 1000 goes to the top and pushes D out of the full table.
    enter("Top", 0, 1000);
    EXPECT_EQ("Top", Game().GetHighScores().front().name);
    EXPECT_EQ("E", Game().GetHighScores().back().name);
    EXPECT_EQ(0, gaGameManager::GetLastHighScorePosition());

    // A cheating ship's score is not entered, and the last entry stays Top's.
    broker.SetBoolSubParameter("Zevezodoz\\State\\bCheater", true);
    enter("Cheat", 2, 99999);
    EXPECT_EQ("Top", Game().GetHighScores().front().name);
    EXPECT_TRUE(broker.GetStringSubParameter("Game\\LastHighScore\\sName", text));
    EXPECT_EQ("Top", text);
}

TEST_F(GameManagerTest, ProgressKeepsOneRecordPerPlayerNewestFirstAndAtMostTen) {
    Game().RecordProgress();
    EXPECT_TRUE(Game().GetSavedGames().empty()) << "no game running";
    const char* names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10"};
    // Eleven players each save at world 2, episode 2. With at most ten saves, P0's, the oldest, is
    // dropped.
    for (const char* name : names) {
        GetBroker().SetStringSubParameter("Profile\\sPlayerName", name);
        PlayTo(2, 1);
    }
    ASSERT_EQ(10u, Game().GetSavedGames().size());
    EXPECT_EQ("P10", SavedName(0));
    EXPECT_EQ("P1", SavedName(9));
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "P5");
    // P5 saving again replaces its own record and moves it to the front, so the count stays ten.
    PlayTo(2, 4);
    EXPECT_EQ("P5", SavedName(0));
    EXPECT_EQ("P10", SavedName(1));
    EXPECT_EQ(10u, Game().GetSavedGames().size());
    std::string time;
    EXPECT_TRUE(Game().GetSavedGames()[0]->GetStringAttribute("sTime", time));
    // The time string is 15 characters long, with two spaces at positions 5 and 6.
    EXPECT_EQ(15u, time.size()) << time;
    EXPECT_EQ("  ", time.substr(5, 2));

    // With no player name there is nobody to save for, so the newest record stays P5's.
    GetBroker().FindNode("Profile")->DeleteChildren();
    PlayTo(2, 6);
    EXPECT_EQ("P5", SavedName(0)) << "nobody to save for";
}

} // namespace
