#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

// Whole-game runs on a private copy of the built game folder: the executable and the model
// metrics cache are copied (its folder is where it finds content and writes its logs and
// caches), everything else of the real folder is linked, and the user's settings live inside. Runs in parallel then never share logs. The game
// is started from another folder, `here`, as a link or a desktop entry starts it.
class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Runs the game with `arguments` from `here`, without a display; its output goes to the
    // game folder's out.txt. Returns the exit code.
    int Run(const std::string& arguments);
    // Options.xml in the per-user folder, as the game reads it at start.
    void WriteUserOptions(const std::string& xml);
    // Loose files beside the group file: "Scenes/NewGame.xml", whose one entity posts, two ticks in,
    // what the new-game dialog posts (world 1, episode 1). `prefixAIs` are AI rows run before;
    // `alsoLoad`, when given, is a scene loaded into the game once its level is.
    void WriteNewGameScene(const std::string& prefixAIs = "", const std::string& alsoLoad = "");
    // The shipped entity catalogue with `rows` (Entity elements) added, loose beside the group file.
    void WriteCatalogueWith(const std::string& rows);
    // The shipped catalogue with a reaper added, and the episode `levelFile` ("Levels/e1l1.xml")
    // made of two reapers: a blast over the whole field, one a second, takes every ship, and the
    // reaper far ahead keeps the episode from ever ending. A game there ends in a game over.
    void WriteEpisodeThatTakesEveryShip(const std::string& levelFile);
    // Every debug log file of the last run, oldest first, as one text (a busy run fills several).
    [[nodiscard]] std::string ReadAllLogs() const;
    // Fails unless every line occurs in `log`, each after the end of the one before.
    static void ExpectInOrder(const std::string& log, std::initializer_list<std::string> lines);

    TempFolder game;
    // Where the player stands when starting the game: paths typed on its command line
    // (recordings, replays, screenshots) are taken from here.
    TempFolder here;
};
