#pragma once

// The game flow: which world (1..5) and episode (1..10) is played, the pause switch, the
// difficulty, the passage from a finished episode through the shop to the next episode or
// world, the end of the game, respawning the ship while lives remain, the score, the saved games
// (profiles) and the high-score table. The engine asks for enGameManager and gets the game's
// gaGameManager; the application ticks it last among the managers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"

class enXml;
struct tMessage;

class enGameManager : public tmSingletonGI<enGameManager> {
public:
    enGameManager() = default;
    ~enGameManager() override = default;
    enGameManager(const enGameManager&) = delete;
    enGameManager& operator=(const enGameManager&) = delete;

    // Ends the running game: no world, no episode, no shop, no pause.
    virtual void StopGame() = 0;
    // Once per game tick, after every other manager.
    virtual void Tick() = 0;
};

// One row of the high-score table.
struct tHighScore {
    std::string name;
    int32_t difficulty = 0;
    int32_t score = 0;
};

// What the flow asks of the menus above it; the frontend installs these. Without them no menu is
// ever up and dialogs are not shown.
struct tGameFrontendHooks {
    // A menu is up: the game does not advance meanwhile.
    bool (*IsRunning)() = nullptr;
    // Shows the dialog with that ID (the world splash); false when there is no such dialog.
    bool (*ShowDialog)(std::string_view id) = nullptr;
    // Takes the menus down.
    void (*Stop)() = nullptr;
};
[[nodiscard]] tGameFrontendHooks& GetGameFrontendHooks() noexcept;

class gaGameManager : public tmSingletonGD<gaGameManager, enGameManager> {
public:
    static constexpr int kLastWorld = 5;
    static constexpr int kEpisodesPerWorld = 10;
    static constexpr size_t kMaxSavedGames = 10;
    static constexpr size_t kMaxHighScores = 10;

    gaGameManager();
    ~gaGameManager() override;

    void StopGame() override;
    void Tick() override;

    // The broker's "Zevezodoz\State\bAlive" (false when absent).
    [[nodiscard]] static bool IsZevezodozAlive();
    [[nodiscard]] int GetWorldNumber() const noexcept { return m_world; }
    [[nodiscard]] int GetEpisodeNumber() const noexcept { return m_episode; }
    [[nodiscard]] int GetDifficultyLevel() const noexcept { return m_difficulty; }
    void SetDifficultyLevel(int difficulty) noexcept { m_difficulty = difficulty; }
    // The high-score label of a difficulty: "Cadet", "Pilot" or "Ace" ("Cadet" for any other).
    [[nodiscard]] static const char* GetDifficultyLabel(int difficulty) noexcept;

    // Eggs and planets stand still and pausable entities are not ticked while paused.
    [[nodiscard]] bool IsPaused() const noexcept { return m_paused; }
    void SetPaused(bool paused) noexcept;
    // Set while a splash screen is up (the flow waits); cleared by the next "LoadLevel" and
    // whenever a game starts, stops or is loaded.
    [[nodiscard]] bool IsSplashHold() const noexcept { return m_splashHold; }
    void SetSplashHold(bool hold) noexcept { m_splashHold = hold; }
    [[nodiscard]] bool IsShopRunning() const noexcept { return m_shopRunning; }

    // Score += points scaled by the difficulty (half, unchanged, double); money += points.
    // Returns the scaled points.
    int32_t AddScore(int32_t points);
    // Enters the current player's score in the high-score table (never a cheater's).
    void AddHighScore();
    // Saves the current game under the broker's player name, once past the first episode, and
    // writes the profiles file.
    void RecordProgress();
    // A saved game is held under exactly that name (case counts).
    [[nodiscard]] bool HasSavedGame(std::string_view playerName) const;
    // Resumes saved game `index` (0 = newest) at the shop before its episode, or shows the
    // finished game; an index outside the list does nothing.
    void LoadSavedGame(int index);
    // The same for a saved game's record ("Profile" node), listed or not (a replay's).
    void StartFromSavedGame(const enXml& record);
    // Posts what the new-game menu posts to start a game at world 1, episode 1.
    void PostNewGame() const;

    // Saved games, newest first: "Profile" nodes with Name, iWorld, iEpisode, iDifficulty, sTime
    // and the ship's state as children.
    [[nodiscard]] const std::vector<std::unique_ptr<enXml>>& GetSavedGames() const noexcept {
        return m_savedGames;
    }
    // Best first.
    [[nodiscard]] const std::vector<tHighScore>& GetHighScores() const noexcept { return m_highScores; }

    // The two lists' files in the per-user folder; read once at start-up, written at shutdown and
    // whenever the list changes. Loaded records are checked, bad ones skipped with a log line.
    void LoadProfiles();
    void SaveProfiles() const;
    void LoadHighScores();
    void SaveHighScores() const;
    [[nodiscard]] static std::string GetProfilesPath();
    [[nodiscard]] static std::string GetHighScoresPath();
    // The broker holds "Game\LastHighScore": an entry was made in this run.
    [[nodiscard]] static bool HasLastHighScore();
    // Its iScorePosition (0 when absent).
    [[nodiscard]] static int GetLastHighScorePosition();

private:
    void HandleMessage(const tMessage& message);
    void HandleLoadLevel(std::string_view arguments);
    void HandleReplay();
    [[nodiscard]] bool IsLevelComplete() const;
    // True when the game continues into the respawn check.
    bool FinishEpisode();
    bool LeaveShop();
    void StartShop();
    void RespawnCheck();
    void StartMusic(const char* format, int world) const;
    // Resets the field and shows the splash of the new world (its scene and the splash dialog);
    // false, with nothing held, when neither can be found.
    bool ShowWorldSplash();
    void EndInFinishedGame();
    [[nodiscard]] static bool IsValidRecord(const enXml& record);

    bool m_paused = false;
    int m_world = -1;
    int m_episode = -1;
    int m_difficulty = 1;
    bool m_shopRunning = false;
    bool m_splashHold = false;
    std::vector<std::unique_ptr<enXml>> m_savedGames;
    std::vector<tHighScore> m_highScores;
};
