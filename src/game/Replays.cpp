/*
 * Records every game's input and keeps it as a replay file, and plays such a file back. While no
 * replay plays, the device manager's frame tap feeds each frame step's input to the encoder; when
 * the game ends, KeepRecording composes the head, the saved game and the input into a file and
 * prunes older ones. Watch reads and checks a file, swaps in the recorded difficulty and player
 * name, and marks the watch pending. The watched game then starts, either at once for a new game
 * or in the next Tick for a saved one, and OnGameStarted calls StartPlayback. Tick then handles
 * the watch keys until EndWatch restores what the watch changed and posts the way back to the
 * menus.
 */
#include "game/Replays.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "data/BinaryXml.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Xml.h"
#include "game/GameManager.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

// Local time as "2026-12-13 18:42:05" (shown, and sorted as text) and "20261213-184205-123"
// (file names: two runs ended within a second still sort in the order they ended).
void Timestamps(std::string& date, std::string& stamp) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The count since the epoch modulo 1000 gives the milliseconds within the second, e.g.
    // 1734111725345 ms gives 345.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, hence the +1900 and +1: tm_year 126 and
    // tm_mon 11 print as 2026-12.
    localtime_r(&seconds, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    date = text;
    // %03d pads the milliseconds, so 7 prints as "007" and the stamps compare as text in time
    // order.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
    stamp = text;
}

// Null when no controller manager exists; every caller checks before using the state.
tActionState* Actions() {
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    return controllers ? controllers->GetActionState() : nullptr;
}

int32_t CurrentScore() {
    int score = 0;
    (void)GetBroker().GetIntSubParameter("Zevezodoz\\Score\\iScore", score);
    return score;
}

} // namespace

CReplays::CReplays() = default;

CReplays::~CReplays() {
    if (CInputDeviceManager* devices = CInputDeviceManager::PeekInstance()) {
        devices->SetFrameTap(nullptr);
        if (m_watching)
            devices->SetPlayback(nullptr);
    }
}

const std::string& CReplays::GetContentChecksum() {
    // An empty string means "not yet worked out": the checksum reads all the content, so it is
    // computed once and kept.
    if (m_contentChecksum.empty())
        m_contentChecksum = ReplayFile::ComputeContentChecksum();
    return m_contentChecksum;
}

void CReplays::SetSpeed(int speed) noexcept {
    // Rounds down to a supported speed: 3 gives 2, 7 gives 4, and 0 or a negative value gives 1.
    m_speed = speed >= 4 ? 4 : speed >= 2 ? 2 : 1;
}

void CReplays::OnGameStarted(const enXml* savedGame) {
    // A pending watch wins, so the game just started is the replay's and is played back, not
    // recorded; while a replay plays nothing is recorded either.
    if (m_pending) {
        StartPlayback();
        return;
    }
    if (!m_watching)
        StartRecording(savedGame);
}

void CReplays::StartRecording(const enXml* savedGame) {
    gaGameManager& game = gaGameManager::GetInstance();
    // A fresh head, so no field of the previous run carries over.
    m_recording = tReplayHead{};
    m_recording.version = VL_VERSION;
    m_recording.content = GetContentChecksum();
    (void)GetBroker().GetStringSubParameter("Profile\\sPlayerName", m_recording.player);
    m_recording.difficulty = game.GetDifficultyLevel();
    // The run's own seed comes from the generator as it stands, so a run started the same way
    // is the same run, and the replay can start the generator where this run starts it.
    m_recording.seed = static_cast<uint32_t>(std::rand()) ^ (static_cast<uint32_t>(std::rand()) << 15);
    // Reseeding with the stored seed is what StartPlayback repeats at the same point of a watched
    // run.
    std::srand(m_recording.seed);
    const tActionState* actions = Actions();
    m_recording.fastForward = actions && actions->bFastForward;
    m_recordingSavedGame.clear();
    // A saved game that fails to convert is stored as none, so Watch would start the replay as a
    // new game.
    if (savedGame && !CXmlBmlConverter::Convert(*savedGame, m_recordingSavedGame))
        m_recordingSavedGame.clear();
    // Begin reserves kRecordingReserve bytes up front; the tap then hands the encoder each frame
    // step's input.
    m_encoder.Begin(kRecordingReserve);
    if (CInputDeviceManager* devices = CInputDeviceManager::PeekInstance())
        devices->SetFrameTap(&m_encoder);
}

void CReplays::OnGameEnded(bool finished) {
    if (m_watching) {
        // A watched replay that reaches its end only ends the watch; nothing is written.
        EndWatch(finished ? "the game is finished" : "game over");
        return;
    }
    if (m_encoder.IsRecording())
        KeepRecording(finished);
}

void CReplays::KeepRecording(bool finished) {
    // Ending first fixes the frame count read below.
    m_encoder.End();
    const gaGameManager& game = gaGameManager::GetInstance();
    tReplayHead& head = m_recording;
    head.finished = finished;
    // max(1, ...) keeps world and episode at least 1.
    head.world = finished ? gaGameManager::kLastWorld + 1 : std::max(1, game.GetWorldNumber());
    head.episode = finished ? 1 : std::max(1, game.GetEpisodeNumber());
    head.score = CurrentScore();
    head.steps = m_encoder.GetFrameCount();
    std::string stamp;
    Timestamps(head.date, stamp);
    // Finish hands over the encoded input, which Compose deflates into the file.
    const std::vector<uint8_t> bytes = ReplayFile::Compose(head, m_recordingSavedGame, m_encoder.Finish());

    const std::string folder = ReplayFile::GetFolder();
    std::string path = folder + "\\" + ReplayFile::MakeFileName(head.player, stamp, head.score);
    // Two runs ended in the same second keep both files.
    for (int i = 2; FileSystem::Exists(path) && i < 100; ++i)
        path = folder + "\\" + ReplayFile::MakeFileName(head.player, stamp + "-" + std::to_string(i), head.score);
    // The reason logged when there is no per-user folder.
    std::string error = "no per-user folder";
    // The replays live in a folder of their own: a write that fails touches nothing else.
    if (folder.empty() || !FileSystem::CreateFolders(folder) ||
        !FileSystem::WriteFileAtomic(path, bytes.data(), bytes.size(), &error)) {
        // The failure goes to stderr with the host path and to the debug log; returning here also
        // skips the pruning, so no older replay is deleted.
        std::fprintf(stderr, "VoidLancer: the replay %s could not be written: %s\n",
                     FileSystem::ToHostPath(path).c_str(), error.c_str());
        CDebugLog::GetInstance().WriteLevel(1, "Error! The replay \"%s\" could not be written: %s.", path.c_str(),
                                            error.c_str());
        return;
    }
    // The file's name holds the time: the log leaves it out, so a replayed run logs the same lines.
    CDebugLog::GetInstance().WriteLevel(2, "[Replays]: Kept the run of \"%s\": %lld steps in %zu bytes, score %d.",
                                        head.player.c_str(), static_cast<long long>(head.steps), bytes.size(),
                                        head.score);
    // Prune spares the runs behind every high-score entry and this file.
    std::vector<ReplayFile::tKeptScore> kept;
    for (const tHighScore& entry : game.GetHighScores())
        kept.push_back({entry.name, entry.difficulty, entry.score});
    // This run's own entry is made after the game-over prompt: until then it counts as one.
    kept.push_back({head.player, head.difficulty, head.score});
    if (const int pruned = ReplayFile::Prune(kept, path))
        CDebugLog::GetInstance().WriteLevel(3, "[Replays]: Pruned %d older replays.", pruned);
}

void CReplays::OnGameStopped() {
    if (m_watching) {
        EndWatch("the game was left");
        return;
    }
    if (m_encoder.IsRecording()) {
        // The recording is ended and its output thrown away; Finish is called only to log its
        // size.
        m_encoder.End();
        CDebugLog::GetInstance().WriteLevel(3, "[Replays]: The unfinished run of %lld steps (%zu bytes) is not kept.",
                                            static_cast<long long>(m_encoder.GetFrameCount()),
                                            m_encoder.Finish().size());
    }
}

bool CReplays::Watch(const std::string& path, std::string& refusal, const std::string& returnDialog) {
    std::vector<uint8_t> bytes;
    tReplayHead head;
    size_t body = 0;
    // The whole file is read into memory; ParseHead gets no file size, so only the bytes read are
    // checked.
    if (!FileSystem::ReadFile(path, bytes) || !ReplayFile::ParseHead(bytes.data(), bytes.size(), head, body)) {
        refusal = "This replay cannot be read.";
        CDebugLog::GetInstance().WriteLevel(1, "Error! \"%s\" is no replay.", path.c_str());
        return false;
    }
    // A non-null reason means the file came from another version or other content; it is shown to
    // the player as the refusal.
    if (const char* reason = ReplayFile::CheckPlayable(head, GetContentChecksum())) {
        refusal = reason;
        CDebugLog::GetInstance().WriteLevel(
            1, "[Replays]: Refused \"%s\": recorded by version %s with content %s; this game is version %s with "
               "content %s.",
            path.c_str(), head.version.c_str(), head.content.c_str(), VL_VERSION,
            GetContentChecksum().c_str());
        return false;
    }
    // Any saved game left from an earlier watch is dropped.
    m_watchedSavedGame.reset();
    if (head.savedBytes > 0) {
        // The saved game's bytes start at the body offset; ReadInput takes the input that follows
        // them.
        m_watchedSavedGame = ParseBinaryXml(bytes.data() + body, head.savedBytes);
        if (!m_watchedSavedGame) {
            refusal = "This replay cannot be read.";
            CDebugLog::GetInstance().WriteLevel(1, "Error! The saved game in the replay \"%s\" is damaged.", path.c_str());
            return false;
        }
    }
    if (!ReplayFile::ReadInput(bytes, head, body, m_watchedInput)) {
        refusal = "This replay cannot be read.";
        CDebugLog::GetInstance().WriteLevel(1, "Error! The input in the replay \"%s\" is damaged.", path.c_str());
        return false;
    }
    // State changes only after every check has passed, so a refused watch leaves the game as it
    // was.
    head.path = path;
    m_watched = std::move(head);
    m_returnDialog = returnDialog;
    m_pending = true;

    gaGameManager& game = gaGameManager::GetInstance();
    // The player's own name and difficulty are kept for EndWatch, then the recorded ones are set
    // so the run starts as it did.
    m_playerBefore.clear();
    (void)GetBroker().GetStringSubParameter("Profile\\sPlayerName", m_playerBefore);
    m_difficultyBefore = game.GetDifficultyLevel();
    game.SetDifficultyLevel(m_watched.difficulty);
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", m_watched.player);
    CDebugLog::GetInstance().WriteLevel(2, "[Replays]: Watching \"%s\" (%s, %s, %lld steps, score %d) at %dx.",
                                        path.c_str(), m_watched.player.c_str(),
                                        gaGameManager::GetDifficultyLabel(m_watched.difficulty),
                                        static_cast<long long>(m_watched.steps), m_watched.score, m_speed);
    // A new game starts as the new-game menu starts one; a saved game's, in the next tick.
    if (!m_watchedSavedGame) {
        // With a saved game neither message is posted: Tick starts that game in the next tick,
        // because both m_pending and m_watchedSavedGame are set.
        CMessagesBroker::GetInstance().PostText("FrontendStop");
        game.PostNewGame();
    }
    return true;
}

void CReplays::StartPlayback() {
    m_pending = false;
    CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    if (!devices) {
        EndWatch("there is no input");
        return;
    }
    m_watching = true;
    // Same seed at the same moment as StartRecording's srand, so the random sequence repeats.
    std::srand(m_watched.seed);
    // The tap is removed so the replayed input is not recorded as a new run.
    devices->SetFrameTap(nullptr);
    // The device manager owns the player; m_player stays valid until SetPlayback(nullptr) in
    // EndWatch or the destructor.
    auto player = std::make_unique<CReplayInputPlayer>(std::move(m_watchedInput));
    m_player = player.get();
    m_ticksAtEnd = 0;
    devices->SetPlayback(std::move(player));
    // Prime puts the devices in the state of the step before the first.
    m_player->Prime(*devices);
    if (tActionState* actions = Actions()) {
        // The player's own fast-forward setting is kept for EndWatch, and the recorded one is
        // applied.
        m_fastForwardBefore = actions->bFastForward;
        actions->bFastForward = m_watched.fastForward;
    }
}

void CReplays::Tick() {
    CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    // Each tick outside a watch reinstalls the encoder as the tap.
    if (devices && !m_watching)
        devices->SetFrameTap(&m_encoder);
    if (m_pending && m_watchedSavedGame) {
        // Started where the load menu starts one: first in the game manager's tick.
        const std::unique_ptr<enXml> saved = std::move(m_watchedSavedGame);
        gaGameManager::GetInstance().StartFromSavedGame(*saved);
        // StartFromSavedGame leads to OnGameStarted, which clears m_pending; if it is still set,
        // no game began.
        if (m_pending)
            EndWatch("its saved game starts no game");
        return;
    }
    if (!m_watching || !devices)
        return;
    // The live keys are the player's own, not the replayed input.
    if (devices->WasLiveKeyPressed(kScanEscape)) {
        EndWatch("stopped by the player");
        return;
    }
    constexpr int kScan1 = 2, kScan2 = 3, kScan4 = 5;
    if (devices->WasLiveKeyPressed(kScan1))
        SetSpeed(1);
    if (devices->WasLiveKeyPressed(kScan2))
        SetSpeed(2);
    if (devices->WasLiveKeyPressed(kScan4))
        SetSpeed(4);
    if (devices->WasLiveKeyPressed(kScanTab))
        SetSpeed(m_speed == 4 ? 1 : m_speed * 2);
    // The last step's tick may still end the game itself; a tick later the input has run out.
    if (m_player && m_player->IsAtEnd() && ++m_ticksAtEnd > 1)
        EndWatch(m_player->Failed() ? "its input is damaged" : "its input ran out");
}

void CReplays::EndWatch(const char* why) {
    // EndWatch also runs from the pending state, when StartPlayback never ran; then
    // m_fastForwardBefore was never set, so it is not restored.
    const bool wasPlaying = m_watching;
    m_watching = false;
    m_pending = false;
    m_watchedSavedGame.reset();
    m_watchedInput.clear();
    m_player = nullptr;
    if (CInputDeviceManager* devices = CInputDeviceManager::PeekInstance()) {
        // Dropping the playback frees the player, and recording resumes through the tap.
        devices->SetPlayback(nullptr);
        devices->SetFrameTap(&m_encoder);
    }
    if (tActionState* actions = Actions(); actions && wasPlaying)
        actions->bFastForward = m_fastForwardBefore;
    gaGameManager& game = gaGameManager::GetInstance();
    // The reached and recorded world, episode and score are logged side by side so a run that
    // diverged shows.
    CDebugLog::GetInstance().WriteLevel(
        2, "[Replays]: The replay ends (%s): world %d, episode %d, score %d (recorded: world %d, episode %d, score %d).",
        why, game.GetWorldNumber(), game.GetEpisodeNumber(), CurrentScore(), m_watched.world, m_watched.episode,
        m_watched.score);
    game.SetDifficultyLevel(m_difficultyBefore);
    GetBroker().SetStringSubParameter("Profile\\sPlayerName", m_playerBefore);
    CMessagesBroker& queue = CMessagesBroker::GetInstance();
    // The scene manager handles messages in order, so ResetScene empties the world before
    // StartUp.xml fills it.
    queue.PostText("FrontendStop");
    queue.PostText("StopGame");
    queue.PostText("ResetScene");
    queue.PostText("LoadScene(StartUp.xml)");
    // With no return dialog, no switch is posted.
    if (!m_returnDialog.empty())
        queue.PostText("FrontendSwitchDialog(" + m_returnDialog + ")");
}
