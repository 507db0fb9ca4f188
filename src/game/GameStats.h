#pragma once

// The fight in numbers: with `--stats FILE` the game appends one JSON line per episode to FILE
// as the episode ends (cleared, lost to a game over, left for another game, or cut short by the
// end of the run, which the line's "end" says). The counters are bumped where the events
// happen: the ship's life and weapons, the shop and the game flow call in directly, the entity
// behaviours through their game seam. Nothing here allocates in a tick, so it can stay on in
// every whole-game run. Without an open file the recorder does not exist and every report is
// one null test.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Singleton.h"
#include "entities/GameSeam.h"
#include "game/ZevezodozLifeTime.h"

class CGameStats : public tmSingleton<CGameStats> {
public:
    static constexpr int kPartCount = CAIZevezodozLifeTime::kPartCount;

    CGameStats() = default;
    // Closes the file; an episode still open is written as cut short first.
    ~CGameStats();
    CGameStats(const CGameStats&) = delete;
    CGameStats& operator=(const CGameStats&) = delete;

    // The open recorder, or nullptr when the run keeps no statistics.
    [[nodiscard]] static CGameStats* Active() noexcept { return PeekInstance(); }

    // Opens `hostPath` for appending; false (with the reason in `error`) when it cannot.
    bool Open(const std::string& hostPath, std::string& error);

    // A new episode is played (an open one ends as "stopped" first).
    void BeginEpisode(int world, int episode, int difficulty);
    // The open episode ends: "cleared", "game over", "stopped" or "run end". Nothing is written
    // when no episode is open.
    void EndEpisode(const char* how);
    [[nodiscard]] bool IsEpisodeOpen() const noexcept { return m_open; }

    // Once per game tick while the episode is in play (not paused, no menu, no shop).
    void TickInPlay();

    // Reports from the game's floors; fight events outside an episode are not counted.
    // Enemies coming and going and their shots, as the entity floor tells them.
    void CountFightEvent(eFightEvent event) noexcept;
    void CountShipDamage(int part, int32_t damage) noexcept;
    void CountLifeLost() noexcept;
    void CountEnergySpent(int32_t energy) noexcept;
    // A laser shot was due but waited for energy in this tick.
    void CountEnergyStarvedTick() noexcept;
    void CountRocketFired() noexcept;
    void CountMoneyEarned(int32_t money) noexcept;
    // Counted at any time: the shop is visited between episodes, and what it takes goes into the
    // next episode's line.
    void CountMoneySpent(int32_t money) noexcept;

private:
    struct tCounters {
        int64_t ticks = 0;
        int64_t enemiesEntered = 0;
        int64_t enemiesKilled = 0;
        int64_t enemiesEscaped = 0;
        int64_t enemiesInViewSum = 0;
        int64_t enemiesInViewPeak = 0;
        int64_t enemyShots = 0;
        int64_t partHits[kPartCount] = {};
        int64_t partDamage[kPartCount] = {};
        int64_t livesLost = 0;
        int64_t energySpent = 0;
        int64_t energyStarvedTicks = 0;
        int64_t rocketsFired = 0;
        int64_t moneyEarned = 0;
        int64_t moneySpent = 0;
    };

    static int64_t ReadScore();
    void WriteLine(const char* how);

    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_open = false;
    int m_world = 0;
    int m_episode = 0;
    int m_difficulty = 0;
    int64_t m_scoreAtStart = 0;
    std::string m_player;
    tCounters m_counters;
};
