#pragma once

// The dialogs that work with the game flow: the splash screen, new game, load game, high scores,
// game over, the quit prompt and the in-game help.

#include <string>

#include "data/MessageQueue.h"
#include "frontend/FrontendElement.h"

// Holds the game flow while it is up; any input posts its messages, once.
class CAISplashScreenDialog final : public CAIDialog {
public:
    explicit CAISplashScreenDialog(const enXml& node);
    void Tick() override;

private:
    tMessageList messages;
    bool bPosted = false;
};

// The player's name (bound to "Profile\sPlayerName" by its edit box) and the difficulty; Ok
// starts the game, or asks first when a game is saved under that name.
class CAINewGameDialog final : public CAIDialog {
public:
    explicit CAINewGameDialog(const enXml& node);
    void Tick() override;

private:
    static void ShowDifficulty();

    tMessageList okMessages;
    bool bNameValid = true;
};

// The saved games, newest first (listed when built); Load posts "LoadGame(row)".
class CAILoadGameDialog final : public CAIDialog {
public:
    explicit CAILoadGameDialog(const enXml& node);
    void Tick() override;

private:
    bool bLoadEnabled = false;
};

// The high-score table (listed when built), with this run's new entry marked.
class CAIHighScoresDialog final : public CAIDialog {
public:
    explicit CAIHighScoresDialog(const enXml& node);
};

// Game over: play the episode again, or end the game and go to the high scores.
class CAIGameOverDialog final : public CAIDialog {
public:
    explicit CAIGameOverDialog(const enXml& node) : CAIDialog(node) {}
    void Tick() override;

private:
    void HandleButton(const std::string& id);

    bool bFirstTick = true;
    // Set once an answer was acted on: a second Escape or click does nothing more.
    bool bAnswered = false;
};

// The quit prompt of a running game, a pause: Escape (or the pad's Start) opens and closes it,
// not in the shop and not over another dialog. It opens on "No", so a key that fires in play
// cannot quit the game.
class CAIExitDialog final : public CAIDialog {
public:
    explicit CAIExitDialog(const enXml& node) : CAIDialog(node) {}
    void Tick() override;

private:
    void Open();
    void Close();
};

// The help page over a paused game; any input closes it without reaching the game.
class CAIHelpInGameDialog final : public CAIDialog {
public:
    explicit CAIHelpInGameDialog(const enXml& node) : CAIDialog(node) {}
    void Tick() override;
};
