/*
 * Writes one JSON line of fight statistics per episode to a file opened for appending.
 * BeginEpisode opens an episode, first closing any open one as "stopped". While an episode is
 * open, the Count methods and TickInPlay add to the counters. EndEpisode writes the line and
 * zeroes the counters. The destructor closes a still-open episode as "run end" before closing the
 * file.
 */
#include "game/GameStats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/JsonLine.h"
#include "core/Tick.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "game/GameManager.h"
#include "game/LevelManager.h"
#include "game/ZevezodozLifeTime.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

CGameStats::~CGameStats() {
    // Runs before the file closes, so an episode still running at shutdown still gets its line.
    EndEpisode("run end");
    if (m_file)
        std::fclose(m_file);
}

bool CGameStats::Open(const std::string& hostPath, std::string& error) {
    m_path = hostPath;
    // Append mode keeps the lines of earlier runs; the path is kept for the write-error log.
    m_file = FileSystem::Open(FileSystem::FromHostPath(hostPath), "a");
    if (!m_file) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

int64_t CGameStats::ReadScore() {
    // A score missing from the broker reads as 0.
    int score = 0;
    (void)GetBroker().GetIntSubParameter("Zevezodoz\\Score\\iScore", score);
    return score;
}

void CGameStats::BeginEpisode(int world, int episode, int difficulty) {
    // Keeps two episodes from sharing counters when a level loads over an open one.
    EndEpisode("stopped");
    m_open = true;
    m_world = world;
    m_episode = episode;
    m_difficulty = difficulty;
    // Baseline for score_earned, which subtracts it from the score read when the line is written.
    m_scoreAtStart = ReadScore();
    m_player.clear();
    (void)GetBroker().GetStringSubParameter("Profile\\sPlayerName", m_player);
}

void CGameStats::EndEpisode(const char* how) {
    // A closed episode writes nothing, so a later call adds no second line, such as the
    // destructor's call after StopGame.
    if (!m_open)
        return;
    m_open = false;
    WriteLine(how);
    m_counters = tCounters{};
}

void CGameStats::WriteLine(const char* how) {
    const tCounters& c = m_counters;
    const double seconds = static_cast<double>(c.ticks) / kTicksPerSecond;
    int64_t hits = 0;
    int64_t damage = 0;
    for (int i = 0; i < kPartCount; ++i) {
        hits += c.partHits[i];
        damage += c.partDamage[i];
    }
    tJsonLine line;
    line.Int("world", m_world);
    line.Int("episode", m_episode);
    line.String("difficulty", gaGameManager::GetDifficultyLabel(m_difficulty));
    line.String("player", m_player);
    line.String("end", how);
    line.Number("seconds", seconds, 2);
    line.Int("enemies_hatched", c.enemiesEntered);
    line.Int("enemies_killed", c.enemiesKilled);
    line.Int("enemies_escaped", c.enemiesEscaped);
    // Zero ticks gives a mean of 0 instead of dividing by zero; 300 ticks summing 900 enemies in
    // view gives 3.00.
    line.Number("enemies_in_view_mean",
                c.ticks == 0 ? 0.0 : static_cast<double>(c.enemiesInViewSum) / static_cast<double>(c.ticks),
                2);
    line.Int("enemies_in_view_peak", c.enemiesInViewPeak);
    line.Int("enemy_shots", c.enemyShots);
    line.Int("hits_taken", hits);
    line.Int("damage_taken", damage);
    line.BeginObject("hits_by_part");
    for (int i = 0; i < kPartCount; ++i)
        line.Int(CAIZevezodozLifeTime::GetPartName(i), c.partHits[i]);
    line.EndObject();
    line.BeginObject("damage_by_part");
    for (int i = 0; i < kPartCount; ++i)
        line.Int(CAIZevezodozLifeTime::GetPartName(i), c.partDamage[i]);
    line.EndObject();
    line.Int("lives_lost", c.livesLost);
    line.Int("energy_spent", c.energySpent);
    line.Number("empty_energy_seconds", static_cast<double>(c.energyStarvedTicks) / kTicksPerSecond, 2);
    line.Int("rockets_fired", c.rocketsFired);
    line.Int("money_earned", c.moneyEarned);
    line.Int("money_spent", c.moneySpent);
    const int64_t score = ReadScore();
    line.Int("score_earned", score - m_scoreAtStart);
    line.Int("score", score);
    const std::string_view text = line.Finish();
    // An empty result from Finish is logged and nothing is written.
    if (text.empty()) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Error! The statistics of world %i, episode %i do not fit a line.", m_world, m_episode);
        return;
    }
    // No open file, a short write and a failed flush all log the same error. Flushing pushes each
    // line out of the stream buffer at once.
    if (!m_file || std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
        std::fflush(m_file) != 0)
        CDebugLog::GetInstance().WriteLevel(1, "Error! Cannot write the statistics to \"%s\".",
                                            m_path.c_str());
}

// Counts a tick and samples how many live whole enemies are inside the level zone, feeding the
// mean and the peak.
void CGameStats::TickInPlay() {
    if (!m_open)
        return;
    ++m_counters.ticks;
    int64_t inView = 0;
    for (const CEntity* entity : enEntityManager::GetInstance().GetActiveEntities())
        if (!entity->IsKilled() && IsWholeEnemy(*entity) && CLevelManager::IsEntityInsideLevelZone(*entity))
            ++inView;
    m_counters.enemiesInViewSum += inView;
    m_counters.enemiesInViewPeak = std::max(m_counters.enemiesInViewPeak, inView);
}

void CGameStats::CountFightEvent(eFightEvent event) noexcept {
    if (!m_open)
        return;
    switch (event) {
    case eFightEvent::EnemyEntered:
        ++m_counters.enemiesEntered;
        break;
    case eFightEvent::EnemyKilled:
        ++m_counters.enemiesKilled;
        break;
    case eFightEvent::EnemyEscaped:
        ++m_counters.enemiesEscaped;
        break;
    case eFightEvent::EnemyShot:
        ++m_counters.enemyShots;
        break;
    }
}

void CGameStats::CountShipDamage(int part, int32_t damage) noexcept {
    // Parts outside 0..kPartCount-1 and non-positive damage are ignored; each accepted call counts
    // one hit on that part.
    if (!m_open || part < 0 || part >= kPartCount || damage <= 0)
        return;
    ++m_counters.partHits[part];
    m_counters.partDamage[part] += damage;
}

void CGameStats::CountLifeLost() noexcept {
    if (m_open)
        ++m_counters.livesLost;
}

void CGameStats::CountEnergySpent(int32_t energy) noexcept {
    // Non-positive amounts are ignored.
    if (m_open && energy > 0)
        m_counters.energySpent += energy;
}

void CGameStats::CountEnergyStarvedTick() noexcept {
    if (m_open)
        ++m_counters.energyStarvedTicks;
}

void CGameStats::CountRocketFired() noexcept {
    if (m_open)
        ++m_counters.rocketsFired;
}

void CGameStats::CountMoneyEarned(int32_t money) noexcept {
    if (m_open && money > 0)
        m_counters.moneyEarned += money;
}

void CGameStats::CountMoneySpent(int32_t money) noexcept {
    // Only positive amounts are counted.
    if (money > 0)
        m_counters.moneySpent += money;
}
