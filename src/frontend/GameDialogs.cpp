/*
 * Runs the menu dialogs of the game flow once per tick: each Tick calls HandleEscape, then reads
 * the broker's current ButtonPressed messages and answers by posting messages, switching or
 * activating dialogs through the frontend manager, or changing the game manager's state.
 * Constructors read message lists from the dialog's XML node or fill list boxes that already
 * exist. The splash, game over and quit prompt keep flags between ticks so that one answer acts
 * only once. The quit prompt and the help pause the game while they are current.
 */
#include "frontend/GameDialogs.h"


#include "core/Hash.h"
#include "data/Broker.h"
#include "data/Localisation.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "frontend/ValueControls.h"
#include "game/GameManager.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"

namespace {

// A device manager that does not exist yet counts as no input.
bool AnyInput() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices && devices->AnyInput();
}

// Visits only the messages the broker holds for this tick, and does nothing without a broker; the
// handler gets each message's arguments, which the dialogs compare with control IDs.
template <class F>
void ForEachButtonPressed(F&& handle) {
    if (const CMessagesBroker* queue = CMessagesBroker::PeekInstance())
        for (const tMessage& message : queue->GetCurrentMessages())
            if (message.type == eMessageType::ButtonPressed)
                handle(message.arguments);
}

// Null when no control has the ID (FindControl logs that) or when the control is not a list box.
CAIListBox* FindList(const char* id) {
    return dynamic_cast<CAIListBox*>(CFrontendManager::GetInstance().FindControl(id));
}

std::string Localised(const char* key) {
    return CLocalisation::GetInstance().Translate(key);
}

// For example PostType(eMessageType::LoadGame, "2") asks for the game in row 2; the arguments
// default to empty.
void PostType(eMessageType type, const std::string& arguments = {}) {
    tMessage message;
    message.type = type;
    message.arguments = arguments;
    CMessagesBroker::GetInstance().PostMessage(message);
}

} // namespace

CAISplashScreenDialog::CAISplashScreenDialog(const enXml& node) : CAIDialog(node) {
    CMessagesBroker::ReadMessageList(node, "sMessage", messages);
    gaGameManager::GetInstance().SetSplashHold(true);
}

void CAISplashScreenDialog::Tick() {
    HandleEscape();
    // A world's splash starts its first episode with a "LoadLevel" message and nothing removes
    // the splash with it: posting again at every later key or shot would restart the episode.
    if (!bPosted && AnyInput()) {
        bPosted = true;
        CMessagesBroker::GetInstance().PostMessages(messages);
    }
}

CAINewGameDialog::CAINewGameDialog(const enXml& node) : CAIDialog(node) {
    CMessagesBroker::ReadMessageList(node, "sOkMessage", okMessages);
    // The name is emptied each time the dialog is built; because bNameValid starts true, the first
    // Tick sees a change and disables Ok.
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", "");
    ShowDifficulty();
}

void CAINewGameDialog::ShowDifficulty() {
    SetControlText("NewGame\\Difficulty",
                   Localised(gaGameManager::GetDifficultyLabel(gaGameManager::GetInstance().GetDifficultyLevel())));
}

void CAINewGameDialog::Tick() {
    HandleEscape();
    std::string name;
    const bool valid = GetBroker().GetStringSubParameter("Profile\\sPlayerName", name) && !name.empty();
    // Acts only when validity changes, so the focus moves to Ok once when a name appears, not on
    // every tick.
    if (valid != bNameValid) {
        EnableControl("NewGame\\Ok", valid);
        if (valid)
            CFrontendManager::GetInstance().ActivateControl("NewGame\\Ok");
        bNameValid = valid;
    }
    ForEachButtonPressed([&](const std::string& id) {
        gaGameManager& game = gaGameManager::GetInstance();
        if (EqualsNoCase(id, "NewGame\\Ok")) {
            // A saved game under this name leads to the ReplaceProfile dialog, and okMessages are
            // then not posted.
            if (game.HasSavedGame(name)) {
                CFrontendManager::GetInstance().SwitchDialog("ReplaceProfile");
                return;
            }
            CDebugLog::GetInstance().WriteLevel(3, "[NewGame]: New game for \"%s\" at difficulty %d.", name.c_str(),
                                                game.GetDifficultyLevel());
            CMessagesBroker::GetInstance().PostMessages(okMessages);
        } else if (EqualsNoCase(id, "NewGame\\Difficulty")) {
            // Any stored value outside 0..2 cycles back in at the start.
            const int next = game.GetDifficultyLevel() + 1;
            // From 2 the next value is 3, which wraps to 0; from -5 it is -4, also 0.
            game.SetDifficultyLevel(next >= 0 && next <= 2 ? next : 0);
            ShowDifficulty();
        }
    });
}

// The list box is built before the dialog (sub-entities come before behaviours).
CAILoadGameDialog::CAILoadGameDialog(const enXml& node) : CAIDialog(node) {
    // Without the list box nothing is filled (the lookup logs the miss).
    CAIListBox* list = FindList("LoadGame\\ListBox");
    if (!list)
        return;
    list->ClearRows();
    int row = 0;
    for (const auto& saved : gaGameManager::GetInstance().GetSavedGames()) {
        std::string name, time;
        int world = 0, episode = 0;
        saved->GetStringAttribute("Name", name);
        saved->GetIntAttribute("iWorld", world);
        saved->GetIntAttribute("iEpisode", episode);
        saved->GetStringAttribute("sTime", time);
        // Worlds below 6 show the translated text with the world and episode filled in; any higher
        // world shows "Completed".
        const std::string progress = world < 6
                                         ? CLocalisation::GetInstance().TranslateNumbers("World %i Episode %i", {world, episode})
                                         : Localised("Completed");
        list->AddRow();
        list->SetCellText(row, 0, name);
        list->SetCellText(row, 1, progress);
        list->SetCellText(row, 2, time);
        ++row;
    }
    list->ShowCursor(true);
    list->SelectRow(0);
}

void CAILoadGameDialog::Tick() {
    HandleEscape();
    const bool any = !gaGameManager::GetInstance().GetSavedGames().empty();
    // bLoadEnabled starts false, so with no saved games nothing changes; otherwise the first tick
    // enables Load and gives it the focus.
    if (any != bLoadEnabled) {
        EnableControl("LoadGame\\Load", any);
        if (any)
            CFrontendManager::GetInstance().ActivateControl("LoadGame\\Load");
        bLoadEnabled = any;
    }
    ForEachButtonPressed([](const std::string& id) {
        if (!EqualsNoCase(id, "LoadGame\\Load"))
            return;
        const CAIListBox* list = FindList("LoadGame\\ListBox");
        // The argument is the selected row as decimal text, for example "0" for the first row.
        if (list && list->GetRowCount() > 0)
            PostType(eMessageType::LoadGame, std::to_string(list->GetSelectedRow()));
    });
}

CAIHighScoresDialog::CAIHighScoresDialog(const enXml& node) : CAIDialog(node) {
    CAIListBox* list = FindList("HighScores\\ListBox");
    if (!list)
        return;
    list->ClearRows();
    int row = 0;
    for (const tHighScore& entry : gaGameManager::GetInstance().GetHighScores()) {
        list->AddRow();
        // Ranks are one-based: row 0 shows "1".
        list->SetCellText(row, 0, std::to_string(row + 1));
        list->SetCellText(row, 1, entry.name);
        list->SetCellText(row, 2, Localised(gaGameManager::GetDifficultyLabel(entry.difficulty)));
        list->SetCellText(row, 3, std::to_string(entry.score));
        ++row;
    }
    // Only a new entry from this run gets the cursor, locked on its position so that the player
    // cannot move it; otherwise no row is marked.
    if (gaGameManager::HasLastHighScore()) {
        list->ShowCursor(true);
        list->SelectRow(gaGameManager::GetLastHighScorePosition());
        list->SetSelectable(false);
    } else {
        list->ShowCursor(false);
    }
}

void CAIGameOverDialog::HandleButton(const std::string& id) {
    // After one answer, every later button or Escape is ignored.
    if (bAnswered)
        return;
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    if (EqualsNoCase(id, "GameOver\\Yes")) {
        bAnswered = true;
        // Yes only posts the replay request; the dialog stays current.
        PostType(eMessageType::ReplayLastEpisode);
    } else if (EqualsNoCase(id, "GameOver\\No")) {
        bAnswered = true;
        // No drops the dialog first and records the high score, then queues four texts in this
        // order: stop the game, reset the scene, load StartUp.xml, and switch to the high scores.
        frontend.DeactivateDialog();
        gaGameManager::GetInstance().AddHighScore();
        CMessagesBroker& queue = CMessagesBroker::GetInstance();
        queue.PostText("StopGame");
        queue.PostText("ResetScene");
        queue.PostText("LoadScene(StartUp.xml)");
        queue.PostText("FrontendSwitchDialog(HighScores)");
    }
}

void CAIGameOverDialog::Tick() {
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // On its first tick the dialog fades itself in, under its own ID or "GameOver" when it has
    // none, and shows the cursor at 320,240.
    if (bFirstTick) {
        bFirstTick = false;
        frontend.SwitchDialog(sID.empty() ? "GameOver" : sID);
        frontend.ShowMouseCursor();
        frontend.SetMouseCursorPosition(320.0f, 240.0f);
    }
    HandleEscape();
    // Escape counts as No, but only while this dialog is current.
    if (bActive && MenuInput::EscapePressed())
        HandleButton("GameOver\\No");
    ForEachButtonPressed([this](const std::string& id) { HandleButton(id); });
}

void CAIExitDialog::Open() {
    // The game is paused and the prompt shown before activation; the focus goes to "Exit\No" only
    // when activation succeeds.
    gaGameManager::GetInstance().SetPaused(true);
    SetVisible(true);
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    if (!frontend.ActivateDialog(sID))
        return;
    frontend.ActivateControl("Exit\\No");
    frontend.ShowMouseCursor();
    frontend.SetMouseCursorPosition(320.0f, 240.0f);
    CDebugLog::GetInstance().WriteLevel(3, "[Exit]: The quit prompt is up; the game is paused.");
}

void CAIExitDialog::Close() {
    gaGameManager::GetInstance().SetPaused(false);
    SetVisible(false);
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // Only its own activation is dropped: a dialog that took over stays current.
    if (bActive)
        frontend.DeactivateDialog();
    frontend.HideMouseCursor();
    CDebugLog::GetInstance().WriteLevel(3, "[Exit]: The quit prompt is closed.");
}

void CAIExitDialog::Tick() {
    HandleEscape();
    const CFrontendManager& frontend = CFrontendManager::GetInstance();
    // A prompt that is no longer current (another dialog took over) takes no input: it leaves
    // the screen rather than lie there dead.
    if (!bActive && entity && entity->bVisible) {
        Close();
        return;
    }
    // A missing value counts as true; a false one stops Escape and Pause from opening or closing
    // the prompt.
    if (GetBroker().GetBoolSubParameterDefault("Game\\bVendorFinished", true)) {
        if (bActive && (MenuInput::EscapePressed() || MenuInput::PausePressed())) {
            Close();
            return;
        }
        // Over another dialog (game over, a world's title, a fade running) it would take that
        // dialog's input away and leave it shown but dead.
        if (!bActive && MenuInput::PausePressed() && frontend.GetCurrentDialogID().empty() && !frontend.IsSwitching())
            Open();
    }
    // The game is paused again on each tick while the prompt is current, so an unpause from
    // elsewhere is overridden on the next tick.
    if (bActive)
        gaGameManager::GetInstance().SetPaused(true);
    ForEachButtonPressed([&](const std::string& id) {
        // Yes only drops the activation; on the next tick the check for a prompt that is no longer
        // current closes it, which unpauses the game and hides the prompt.
        if (!bActive)
            return;
        if (EqualsNoCase(id, "Exit\\Yes"))
            CFrontendManager::GetInstance().DeactivateDialog();
        else if (EqualsNoCase(id, "Exit\\No"))
            Close();
    });
}

void CAIHelpInGameDialog::Tick() {
    HandleEscape();
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // The help takes the input while it is up: the key that closes it reaches no other dialog's
    // button (a menu left current behind it would act on it, even leave the game).
    if (!bActive)
        frontend.ActivateDialog(sID);
    gaGameManager& game = gaGameManager::GetInstance();
    game.SetPaused(true);
    // Until some input arrives, the help stays up and the game stays paused.
    if (!AnyInput())
        return;
    if (bActive)
        frontend.DeactivateDialog();
    game.SetPaused(false);
    // Once answered, the help removes its own entity.
    if (entity)
        entity->Kill();
    // The controllers' action state is told to suppress input, so the input that closed the help
    // does not also act in the game.
    if (const CInputControllerManager* controllers = CInputControllerManager::PeekInstance())
        if (tActionState* actions = controllers->GetActionState())
            actions->bSuppressInput = true;
}
