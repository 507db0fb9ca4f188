/*
 * Tests the game's menu dialogs: new game, load game, high scores, game over, the exit prompt, the
 * in-game help and the splash. Each test writes entity XML for a dialog and its buttons or list,
 * creates it through the fixture, then drives it with ticks, posted button messages and key taps.
 * It then checks the messages posted, the text shown and the game manager's state. Saved games and
 * high scores are written as XML under the user folder and loaded before the dialog is built,
 * because the list cells are read before any activation. Press is the usual way to push a button,
 * so each check sees the outcome of that one press.
 */
#include "frontend/GameDialogs.h"

#include "FrontendFixture.h"
#include "data/Broker.h"
#include "data/Paths.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "frontend/Controls.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "frontend/ValueControls.h"
#include "game/GameManager.h"

namespace {

class GameDialogsTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The game manager is installed after the frontend fixture is up. TearDown reverses this,
        // tearing the fixture down before destroying the manager.
        gaGameManager::Install();
        // Cell.xml is the text template each list cell is made from (sTextTemplateXml in List).
        // Cursor.xml is the list's sub-entity, which starts hidden and is checked in the
        // high-score test.
        WriteXml("Entities/Cell.xml", R"(<Entity Name="Cell" bTextLabel="true"><AIList/></Entity>)");
        WriteXml("Entities/Cursor.xml", R"(<Entity Name="Cursor" bVisible="false"><AIList/></Entity>)");
    }
    void TearDown() override {
        FrontendTest::TearDown();
        enGameManager::DestroyInstance();
    }
    static gaGameManager& Game() { return gaGameManager::GetInstance(); }
    static CFrontendManager& Frontend() { return CFrontendManager::GetInstance(); }
    // A dialog entity with `children` files and its behaviour, made current at once.
    CEntity* AddDialog(const std::string& file, const std::string& ai, const std::vector<std::string>& children = {}) {
        CEntity* dialog = Create(file, Entity(file, ai, "", children));
        return dialog;
    }
    // The id serves as both the entity name and the button's sID. The owner ties the button to its
    // dialog's sID.
    void Button(const std::string& file, const std::string& id, const std::string& owner) {
        WriteXml("Entities/" + file, Entity(id, "<AI Name=\"CAIButton\" sID=\"" + id + "\" sOwnerID=\"" + owner + "\"/>",
                                            R"(bTextLabel="true")"));
    }
    void List(const std::string& file, const std::string& id, int columns) {
        std::string cols;
        // Each column is offset 100 units along x from the last, so three columns sit at 0, 100
        // and 200.
        for (int i = 0; i < columns; ++i)
            cols += "<C p3Offset=\"" + std::to_string(100 * i) + ",0,0\"/>";
        WriteXml("Entities/" + file,
                 R"(<Entity Name="List"><SubEntityList><SubEntity FileName="Cursor.xml"/></SubEntityList><AIList><PrefixAIList>)"
                 R"(<AI Name="CAIListBox" sID=")" + id + R"(" fTextHeight="20" sTextTemplateXml="Cell.xml"><Columns>)" + cols +
                     "</Columns></AI></PrefixAIList></AIList></Entity>");
    }
    static std::string Cell(const char* list, int row, int column) {
        const auto* box = static_cast<CAIListBox*>(CFrontendManager::GetInstance().FindControl(list));
        const CEntity* cell = box ? box->GetCell(row, column) : nullptr;
        return cell ? cell->GetText() : "<none>";
    }
    // Posts the button's message and ticks until the queue is empty (its own message is not
    // reported by TakePosted).
    void Press(const std::string& id) {
        tMessage pressed;
        pressed.type = eMessageType::ButtonPressed;
        pressed.arguments = id;
        CMessagesBroker& queue = CMessagesBroker::GetInstance();
        queue.PostMessage(pressed);
        TakePosted();
        // At most ten ticks, so a dialog that keeps posting cannot hang the test. The loop ends as
        // soon as the queue is empty.
        for (int i = 0; i < 10 && queue.GetPendingCount() > 0; ++i)
            Tick();
    }
    // Profiles are reloaded right after writing, so a dialog created afterwards lists these
    // records.
    void SaveGames(const std::string& records) {
        WriteXml("user/Quillon Games/VoidLancer/1.0/Profiles/Profiles.xml", "<Profiles>" + records + "</Profiles>");
        Game().LoadProfiles();
    }
};

TEST_F(GameDialogsTest, NewGameEnablesOkForANameCyclesDifficultyAndAsksBeforeReplacing) {
    // Vera is saved at difficulty 1. Her name is reused at the end to bring up the replace prompt.
    SaveGames(R"(<Profile Name="Vera" iWorld="2" iEpisode="3" iDifficulty="1" sTime="t"/>)");
    Button("Ok.xml", "NewGame\\Ok", "NewGame");
    Button("Difficulty.xml", "NewGame\\Difficulty", "NewGame");
    AddDialog("NewGame.xml",
              R"X(<AI Name="CAINewGameDialog" sID="NewGame"><sOkMessage Value="LoadScene(Game.xml)"/></AI>)X",
              {"Ok.xml", "Difficulty.xml"});
    ASSERT_TRUE(Frontend().ActivateDialog("NewGame"));
    auto* ok = static_cast<CAIButton*>(Control("NewGame\\Ok"));
    // The saved difficulty 1 is already shown as "Pilot" before any press.
    EXPECT_EQ(Control("NewGame\\Difficulty")->GetEntity()->GetText(), "Pilot");
    Tick();
    // With no player name set, Ok is disabled after one tick.
    EXPECT_EQ(ok->GetState(), CAIButton::Disabled);
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "Ann");
    Tick();
    // Once a name is in the broker, the next tick moves focus to Ok.
    EXPECT_EQ(Frontend().GetActiveControlID(), "NewGame\\Ok");

    // Pilot -> Ace -> Cadet -> Pilot; a difficulty outside 0..2 comes back at Cadet.
    std::string shown;
    for (int i = 0; i < 3; ++i) {
        Press("NewGame\\Difficulty");
        shown += Control("NewGame\\Difficulty")->GetEntity()->GetText() + " ";
    }
    EXPECT_EQ(shown, "Ace Cadet Pilot ");
    // 7 is outside 0..2, so a single press lands on 0 instead of stepping onwards.
    Game().SetDifficultyLevel(7);
    Press("NewGame\\Difficulty");
    EXPECT_EQ(Game().GetDifficultyLevel(), 0);

    // Earlier messages are cleared, so the next check sees only what the Ok press posts.
    TakePosted();
    Press("NewGame\\Ok");
    // Ok posts its sOkMessage text as it stands.
    EXPECT_EQ(TakePosted(), (std::vector<std::string>{"LoadScene(Game.xml)"}));
    // The log names the player and the difficulty left by the reset above, 0.
    EXPECT_NE(Log().find("[NewGame]: New game for \"Ann\" at difficulty 0."), std::string::npos);

    // A game saved under the name: ask first.
    AddDialog("Replace.xml", R"(<AI Name="CAIDialog" sID="ReplaceProfile"/>)");
    // Vera matches the saved profile, so Ok must not start a game.
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "Vera");
    Press("NewGame\\Ok");
    // Nothing is posted at once. The prompt only becomes current after a few ticks.
    EXPECT_TRUE(TakePosted().empty());
    Ticks(5);
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "ReplaceProfile");
}

TEST_F(GameDialogsTest, LoadGameListsSavedGamesAndLoadsTheSelectedRow) {
    // Row 0 is Vera (world 2, episode 3) and row 1 is Max (world 6), in the order written.
    SaveGames(R"(<Profile Name="Vera" iWorld="2" iEpisode="3" iDifficulty="1" sTime="Mon"/>)"
              R"(<Profile Name="Max" iWorld="6" iEpisode="1" iDifficulty="2" sTime="Tue"/>)");
    // A translation is data: one that would read the world as a text gives way to the key.
    WriteXml("Localisation.xml",
             R"(<Localisation><Translator String="World %i Episode %i" LocalString="Monde %s"/></Localisation>)");
    Button("Load.xml", "LoadGame\\Load", "LoadGame");
    List("List.xml", "LoadGame\\ListBox", 3);
    AddDialog("LoadGame.xml", R"(<AI Name="CAILoadGameDialog" sID="LoadGame"/>)", {"List.xml", "Load.xml"});
    // Column 0 holds the name, column 1 the progress and column 2 the saved sTime.
    EXPECT_EQ(Cell("LoadGame\\ListBox", 0, 0), "Vera");
    // The key's %i fields are filled from iWorld 2 and iEpisode 3.
    EXPECT_EQ(Cell("LoadGame\\ListBox", 0, 1), "World 2 Episode 3");
    // Max's world 6 is shown as "Completed" instead of a world and episode.
    EXPECT_EQ(Cell("LoadGame\\ListBox", 1, 1), "Completed");
    EXPECT_EQ(Cell("LoadGame\\ListBox", 1, 2), "Tue");
    ASSERT_TRUE(Frontend().ActivateDialog("LoadGame"));
    Tick();
    // After one tick the Load button has focus.
    EXPECT_EQ(Frontend().GetActiveControlID(), "LoadGame\\Load");
    auto* list = static_cast<CAIListBox*>(Control("LoadGame\\ListBox"));
    TakePosted();
    // Rows are selected in the order 1 then 0, so the posted index follows the selection, not the
    // order of presses.
    for (int row : {1, 0}) {
        list->SelectRow(row);
        Press("LoadGame\\Load");
        EXPECT_EQ(TakePosted(), (std::vector<std::string>{"LoadGame(" + std::to_string(row) + ")"}));
    }
}

TEST_F(GameDialogsTest, HighScoresListTheTableAndMarkTheNewEntry) {
    // Ann scored 900 at difficulty 2 and Bob scored 50 at difficulty 0.
    WriteXml("user/Quillon Games/VoidLancer/1.0/HighScores/HighScores.xml",
             R"(<HighScores><E><sName Value="Ann"/><iDifficulty Value="2"/><iScore Value="900"/></E>)"
             R"(<E><sName Value="Bob"/><iDifficulty Value="0"/><iScore Value="50"/></E></HighScores>)");
    Game().LoadHighScores();
    // Position 1 marks Bob's row, counting from zero, as the new entry.
    GetBroker().SetIntSubParameter("Game\\LastHighScore\\iScorePosition", 1);
    List("Scores.xml", "HighScores\\ListBox", 4);
    AddDialog("HighScores.xml", R"(<AI Name="CAIHighScoresDialog" sID="HighScores"/>)", {"Scores.xml"});
    // Column 0 is the rank counting from 1, column 1 the name, column 2 the difficulty name (2
    // reads "Ace") and column 3 the score.
    EXPECT_EQ(Cell("HighScores\\ListBox", 0, 0), "1");
    EXPECT_EQ(Cell("HighScores\\ListBox", 0, 2), "Ace");
    EXPECT_EQ(Cell("HighScores\\ListBox", 1, 1), "Bob");
    EXPECT_EQ(Cell("HighScores\\ListBox", 1, 3), "50");
    const auto* list = static_cast<CAIListBox*>(Control("HighScores\\ListBox"));
    // The new entry is selected but the list takes no selection of its own. Its cursor, hidden in
    // Cursor.xml, is shown.
    EXPECT_EQ(list->GetSelectedRow(), 1);
    EXPECT_FALSE(list->IsSelectable());
    EXPECT_TRUE(list->GetEntity()->FindChild("Cursor")->bVisible);
}

TEST_F(GameDialogsTest, GameOverActsOnceEvenOnADoubleEscape) {
    AddDialog("GameOver.xml", R"(<AI Name="CAIGameOverDialog" sID="GameOver"/>)");
    // Seven ticks let the game-over dialog become current before Escape is tapped.
    Ticks(7);
    ASSERT_EQ(Frontend().GetCurrentDialogID(), "GameOver");
    TakePosted();
    // The second Escape must add nothing: the four messages appear once, in this order.
    Tap(kScanEscape);
    Tap(kScanEscape);
    EXPECT_EQ(TakePosted(), (std::vector<std::string>{"StopGame()", "ResetScene()", "LoadScene(StartUp.xml)",
                                                      "FrontendSwitchDialog(HighScores)"}));
}

TEST_F(GameDialogsTest, ExitPromptTogglesOnEscapeOutsideTheShop) {
    CEntity* prompt = Create("Exit.xml", Entity("Exit", R"(<AI Name="CAIExitDialog" sID="Exit"/>)", R"(bVisible="false")"));
    // With no other dialog current, Escape shows the prompt, pauses the game and makes the prompt
    // current.
    Tap(kScanEscape);
    EXPECT_TRUE(prompt->bVisible);
    EXPECT_TRUE(Game().IsPaused());
    EXPECT_EQ(Frontend().GetCurrentDialogID(), "Exit");
    Tap(kScanEscape);
    EXPECT_FALSE(prompt->bVisible);
    EXPECT_FALSE(Game().IsPaused());
    // In the shop Escape does not open it.
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", false);
    Tap(kScanEscape);
    EXPECT_FALSE(prompt->bVisible);
}

TEST_F(GameDialogsTest, ExitPromptOpensOnNoSoThatNoKeyOfPlayQuits) {
    Button("Yes.xml", "Exit\\Yes", "Exit");
    Button("No.xml", "Exit\\No", "Exit");
    Create("Exit.xml", Entity("Exit", R"(<AI Name="CAIExitDialog" sID="Exit"/>)", R"(bVisible="false")",
                              {"Yes.xml", "No.xml"}));
    // What a player presses in play, one after the other: rockets after Escape, the pad's B
    // (rockets) then A (laser), Start then A. None of them may leave the game.
    const struct {
        const char* name;
        std::vector<std::pair<bool, int>> presses; // (pad, key or button)
        bool paused;
    } cases[] = {
        {"Escape, Space", {{false, kScanEscape}, {false, kScanSpace}}, false},
        {"Escape, Enter", {{false, kScanEscape}, {false, kScanEnter}}, false},
        {"B, A", {{true, MenuInput::kPadB}, {true, MenuInput::kPadA}}, false},
        {"Start", {{true, MenuInput::kPadStart}}, true},
        {"Start, A", {{true, MenuInput::kPadStart}, {true, MenuInput::kPadA}}, false},
    };
    // Each case starts from an empty posted list and an unpaused game. The last lines of the loop
    // restore that state for the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TakePosted();
        for (const auto& [pad, code] : c.presses) {
            // Each press is held for one tick, released, then given two more ticks to be handled.
            if (pad)
                backend->SetJoystickButton(code, true);
            else
                Key(code, true);
            Tick();
            backend->ClearAll();
            Ticks(2);
            // Opening the prompt focuses No, so a confirm key that follows answers No and closes
            // it.
            if (code == kScanEscape || code == MenuInput::kPadStart) {
                EXPECT_EQ(Frontend().GetActiveControlID(), "Exit\\No");
            }
        }
        Ticks(2);
        // Only Start alone leaves the game paused. In every other case the second input closes the
        // prompt through No.
        EXPECT_EQ(Game().IsPaused(), c.paused);
        for (const std::string& posted : TakePosted())
            EXPECT_NE(posted, "ButtonPressed(Exit\\Yes)");
        // A prompt still open is closed with Escape, so the next case does not start paused.
        if (Game().IsPaused())
            Tap(kScanEscape);
        ASSERT_FALSE(Game().IsPaused());
    }
}

TEST_F(GameDialogsTest, ExitPromptNeverOpensOverAnotherDialog) {
    CEntity* prompt = Create("Exit.xml", Entity("Exit", R"(<AI Name="CAIExitDialog" sID="Exit"/>)", R"(bVisible="false")"));
    AddDialog("GameOver.xml", R"(<AI Name="CAIGameOverDialog" sID="GameOver"/>)");
    // During the game over's fade and once it is current, Escape is its "No", never the prompt.
    Tick();
    Tap(kScanEscape);
    Ticks(6);
    ASSERT_EQ(Frontend().GetCurrentDialogID(), "GameOver");
    TakePosted();
    // Once it is current, Escape gives the same four messages as in the test above, and the prompt
    // stays hidden.
    Tap(kScanEscape);
    EXPECT_FALSE(prompt->bVisible);
    EXPECT_FALSE(Game().IsPaused());
    EXPECT_EQ(TakePosted(), (std::vector<std::string>{"StopGame()", "ResetScene()", "LoadScene(StartUp.xml)",
                                                      "FrontendSwitchDialog(HighScores)"}));
}

TEST_F(GameDialogsTest, TheKeyThatClosesTheHelpReachesNoOtherDialog) {
    // A menu current behind the help, its button focused: Return closes the help and presses
    // nothing else.
    Button("Quit.xml", "Main\\Exit", "Main");
    AddDialog("Main.xml", R"(<AI Name="CAIDialog" sID="Main"/>)", {"Quit.xml"});
    ASSERT_TRUE(Frontend().ActivateDialog("Main"));
    ASSERT_EQ(Frontend().GetActiveControlID(), "Main\\Exit");
    // The help is added over Main while Main\Exit has focus.
    AddDialog("Help.xml", R"(<AI Name="CAIHelpInGameDialog" sID="Help"/>)");
    Ticks(2);
    // Two ticks after the help appears, the game is paused.
    EXPECT_TRUE(Game().IsPaused());
    TakePosted();
    // Enter closes the help: its entity is gone and the game resumes. Nothing is posted, so
    // Main\Exit was not pressed by the same key.
    Tap(kScanEnter);
    Tick();
    EXPECT_EQ(enEntityManager::GetInstance().FindEntityByName("Help.xml"), nullptr);
    EXPECT_FALSE(Game().IsPaused());
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(GameDialogsTest, SplashHoldsTheFlowAndPostsOnceOnInput) {
    AddDialog("Splash.xml",
              R"X(<AI Name="CAISplashScreenDialog" sID="WorldSplash"><sMessage Value="LoadLevel(2,1)"/></AI>)X");
    // Creating the splash alone puts the game into its hold.
    EXPECT_TRUE(Game().IsSplashHold());
    TakePosted();
    // Two keys in a row still give a single copy of sMessage.
    Tap(kScanSpace);
    Tap(kScanEnter);
    EXPECT_EQ(TakePosted(), (std::vector<std::string>{"LoadLevel(2,1)"}));
}

} // namespace
