#pragma once

// Every game is recorded as it is played and kept as a replay when it ends in a game over or is
// finished; a kept replay can be watched. The game manager tells this manager when a game
// starts, ends or stops; the menus list, delete and start replays; the application runs more
// ticks per frame step while one is watched faster.
//
// A run is reproduced from its start: the same difficulty, player name and saved game, the
// random generator seeded with the run's seed at the moment the game starts, the devices
// showing the step before the first, then the recorded input step by step. While a replay
// plays the player's own input reaches nothing but the watch keys: Escape ends it, 1, 2 and 4
// set the speed, Tab steps through the speeds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "game/ReplayFile.h"
#include "input/ReplayInput.h"

class enXml;

class CReplays : public tmSingleton<CReplays> {
public:
    // Room kept for more than an hour of busy play, so that recording never allocates in a tick.
    static constexpr size_t kRecordingReserve = 4u << 20;

    CReplays();
    ~CReplays();
    CReplays(const CReplays&) = delete;
    CReplays& operator=(const CReplays&) = delete;

    // A game has just started (at the end of the tick that loaded it): a new one, or the saved
    // game `savedGame`. Starts recording it, or the playback a watch is waiting for.
    void OnGameStarted(const enXml* savedGame);
    // The game is over or finished: the recording is kept (a watched replay ends instead).
    void OnGameEnded(bool finished);
    // The game was left: an unfinished recording is dropped; a watched replay ends.
    void OnGameStopped();
    // First in the game manager's tick: the watch keys, a saved game's playback to start, the
    // end of a playback whose input ran out.
    void Tick();

    [[nodiscard]] bool IsRecording() const noexcept { return m_encoder.IsRecording(); }
    [[nodiscard]] bool IsWatching() const noexcept { return m_watching || m_pending; }
    // Frame steps the application runs per frame: the watch speed while a replay plays, else 1.
    [[nodiscard]] int GetStepsPerFrame() const noexcept { return m_watching ? m_speed : 1; }
    // 1, 2 or 4; kept for the next watch.
    [[nodiscard]] int GetSpeed() const noexcept { return m_speed; }
    void SetSpeed(int speed) noexcept;

    // Starts watching the file: false, with the reason (a text to translate) in `refusal`, when
    // it cannot be read or was recorded by another version of the game or other game data.
    // `returnDialog` is the menu shown when it ends (empty: the main menu).
    bool Watch(const std::string& path, std::string& refusal, const std::string& returnDialog = "Replays");

    // The checksum of this game's content, worked out when first asked.
    [[nodiscard]] const std::string& GetContentChecksum();

private:
    void StartRecording(const enXml* savedGame);
    void KeepRecording(bool finished);
    void StartPlayback();
    void EndWatch(const char* why);

    std::string m_contentChecksum;
    CReplayInputEncoder m_encoder;
    tReplayHead m_recording;
    std::vector<uint8_t> m_recordingSavedGame;

    // A watch: waiting for its game to start (pending), then playing.
    bool m_pending = false;
    bool m_watching = false;
    int m_speed = 1;
    tReplayHead m_watched;
    std::unique_ptr<enXml> m_watchedSavedGame;
    std::vector<uint8_t> m_watchedInput;
    CReplayInputPlayer* m_player = nullptr; // owned by the device manager while it plays
    int m_ticksAtEnd = 0;
    std::string m_returnDialog;
    // What the watch changed, given back when it ends.
    std::string m_playerBefore;
    int m_difficultyBefore = 1;
    bool m_fastForwardBefore = false;
};
