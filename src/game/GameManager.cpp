#include "game/GameManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/Saturate.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Xml.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "game/GameStats.h"
#include "game/LevelManager.h"
#include "game/Replays.h"
#include "game/SceneManager.h"
#include "input/InputControllerManager.h"
#include "log/DebugLog.h"
#include "sound/MusicManager.h"

namespace {

tGameFrontendHooks s_frontendHooks;

// Enemy, Bonus, Meteorit, Enemy Laser, Enemy Rocket, Platform: while any of these lives the
// episode is not over.
constexpr uint32_t kEpisodeBlockingGroups = 0x1AE;

// Counts the parts of `text` cut at ',' and ';' (empty parts dropped) and reads the first two.
int SplitTwoNumbers(std::string_view text, int& first, int& second) {
    int count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            // Text that is not a number reads as 0.
            const int value = std::atoi(std::string(text.substr(start, end - start)).c_str());
            if (count == 0)
                first = value;
            else if (count == 1)
                second = value;
            ++count;
        }
        start = end + 1;
    }
    return count;
}

[[nodiscard]] std::string FormatSaveTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int year = local.tm_year;
    if (year >= 100)
        year -= 100;
    char text[40];
    std::snprintf(text, sizeof text, "%02i:%02i  %02i/%02i/%02i", local.tm_hour, local.tm_min, local.tm_mday,
                  local.tm_mon + 1, year);
    return text;
}

} // namespace

tGameFrontendHooks& GetGameFrontendHooks() noexcept {
    return s_frontendHooks;
}

gaGameManager::gaGameManager() = default;
gaGameManager::~gaGameManager() = default;

void gaGameManager::StopGame() {
    if (CGameStats* stats = CGameStats::Active())
        stats->EndEpisode("stopped");
    CReplays::GetInstance().OnGameStopped();
    m_world = -1;
    m_episode = -1;
    m_shopRunning = false;
    m_splashHold = false;
    SetPaused(false);
}

void gaGameManager::SetPaused(bool paused) noexcept {
    m_paused = paused;
    enEntityManager::GetInstance().SetGamePaused(paused);
}

bool gaGameManager::IsZevezodozAlive() {
    return GetBroker().GetBoolSubParameterDefault("Zevezodoz\\State\\bAlive", false);
}

const char* gaGameManager::GetDifficultyLabel(int difficulty) noexcept {
    switch (difficulty) {
    case 1:
        return "Pilot";
    case 2:
        return "Ace";
    default:
        return "Cadet";
    }
}

void gaGameManager::Tick() {
    CReplays::GetInstance().Tick();
    for (const tMessage& message : CMessagesBroker::GetInstance().GetCurrentMessages())
        HandleMessage(message);

    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    if (const tActionState* actions = controllers ? controllers->GetActionState() : nullptr)
        if (actions->PauseGame.bPressed)
            SetPaused(!m_paused);

    // A paused game stands still: no episode ends, no trader docks and no ship comes back
    // behind the quit prompt.
    if (m_paused || (s_frontendHooks.IsRunning && s_frontendHooks.IsRunning()))
        return;
    // Past the last world there is no game to advance (a finished game shows its screen).
    if (m_world < 1 || m_world > kLastWorld || m_episode == -1 || m_splashHold)
        return;
    CGameStats* stats = CGameStats::Active();
    if (stats && !m_shopRunning)
        stats->TickInPlay();
    if (m_shopRunning) {
        if (GetBroker().GetBoolSubParameterDefault("Game\\bVendorFinished", false) && !LeaveShop())
            return;
    } else if (IsLevelComplete() && !FinishEpisode()) {
        return;
    }
    RespawnCheck();
}

void gaGameManager::HandleMessage(const tMessage& message) {
    switch (message.type) {
    case eMessageType::LoadLevel:
        HandleLoadLevel(message.arguments);
        break;
    case eMessageType::ClearLevel:
        CLevelManager::GetInstance().ClearLevel();
        break;
    case eMessageType::StopGame:
        StopGame();
        break;
    case eMessageType::LoadGame:
        LoadSavedGame(std::atoi(message.arguments.c_str()));
        break;
    case eMessageType::ReplayLastEpisode:
        HandleReplay();
        break;
    default:
        break;
    }
}

void gaGameManager::HandleLoadLevel(std::string_view arguments) {
    int world = 0;
    int episode = 0;
    const int count = SplitTwoNumbers(arguments, world, episode);
    if (count != 2) {
        CDebugLog::GetInstance().WriteLevel(
            2, "Wrong number of arguments in the LoadLevel message. Expected 2, got %i.", count);
        return;
    }
    // A level that cannot be loaded leaves the game where it was: no new-level scene, and a
    // splash screen stays up rather than uncovering an empty field.
    if (!CLevelManager::GetInstance().LoadLevel(world, episode)) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! Failed to load level: World %i, Episode %i.", world,
                                            episode);
        return;
    }
    const bool newGame = m_world < 1 || m_world > kLastWorld;
    m_world = world;
    m_episode = episode;
    if (CGameStats* stats = CGameStats::Active())
        stats->BeginEpisode(m_world, m_episode, m_difficulty);
    if (m_world > 1 || m_episode > 1)
        RecordProgress();
    (void)CSceneManager::GetInstance().LoadScene("NewLevel.xml");
    m_splashHold = false;
    if (newGame)
        CReplays::GetInstance().OnGameStarted(nullptr);
}

void gaGameManager::PostNewGame() const {
    CMessagesBroker& messages = CMessagesBroker::GetInstance();
    for (const char* text : {"ResetScene", "LoadScene(Game.xml)", "LoadScene(WorldInvariants.xml)",
                             "LoadLevel(1,1)", "MusicStart(action_world1.ogg,CrossFade)"})
        messages.PostText(text);
}

void gaGameManager::HandleReplay() {
    m_splashHold = false;
    if (m_world == 1 && m_episode == 1) {
        m_world = -1;
        m_episode = -1;
        PostNewGame();
        return;
    }
    // The newest record of the player who just lost, not whoever saved last.
    std::string player;
    if (GetBroker().GetStringSubParameter("Profile\\sPlayerName", player)) {
        std::string name;
        for (size_t i = 0; i < m_savedGames.size(); ++i) {
            if (m_savedGames[i]->GetStringAttribute("Name", name) && name == player) {
                LoadSavedGame(static_cast<int>(i));
                return;
            }
        }
    }
    CDebugLog::GetInstance().WriteLevel(
        2, "Warning. No saved game of the player to replay. Starting a new game.");
    m_world = -1;
    m_episode = -1;
    PostNewGame();
}

bool gaGameManager::IsLevelComplete() const {
    return CLevelManager::GetInstance().IsLevelFinished() &&
           !enEntityManager::GetInstance().AnyEntityInGroups(kEpisodeBlockingGroups) && IsZevezodozAlive();
}

void gaGameManager::StartMusic(const char* format, int world) const {
    char name[48];
    std::snprintf(name, sizeof name, format, world);
    CMusicManager::GetInstance().StartMusic(name, eMusicSwitch::CrossFade);
}

bool gaGameManager::ShowWorldSplash() {
    CLevelManager::GetInstance().ResetEggs();
    CSceneManager::GetInstance().ResetScene();
    char scene[32];
    std::snprintf(scene, sizeof scene, "World%i.xml", m_world);
    const bool sceneShown = CSceneManager::GetInstance().LoadScene(scene);
    const bool dialogShown = s_frontendHooks.ShowDialog && s_frontendHooks.ShowDialog("WorldSplash");
    // Held from here, not only once a dialog is built: without the hold the next tick would find
    // an empty world and complete the new world's first episode unplayed. A splash that is not
    // there would never send the "LoadLevel" that ends the hold, so it holds nothing.
    m_splashHold = sceneShown || dialogShown;
    return m_splashHold;
}

void gaGameManager::EndInFinishedGame() {
    CLevelManager::GetInstance().ResetEggs();
    CSceneManager::GetInstance().ResetScene();
    (void)CSceneManager::GetInstance().LoadScene("GameFinish.xml");
    // No hold: past the last world the flow stands still anyway, and nothing would release it
    // for the next game.
    m_splashHold = false;
    if (s_frontendHooks.ShowDialog)
        (void)s_frontendHooks.ShowDialog("WorldSplash");
}

bool gaGameManager::FinishEpisode() {
    if (CGameStats* stats = CGameStats::Active())
        stats->EndEpisode("cleared");
    const int playedWorld = m_world;
    if (++m_episode > kEpisodesPerWorld) {
        m_episode = 1;
        ++m_world;
    }
    if (m_world > kLastWorld) {
        AddHighScore();
        RecordProgress();
        CReplays::GetInstance().OnGameEnded(true);
        EndInFinishedGame();
        return false;
    }
    RecordProgress();
    StartShop();
    StartMusic("pad_world%i.ogg", playedWorld);
    return true;
}

void gaGameManager::StartShop() {
    // The visit is over unless the shop's keeper takes it on as its scene loads: a keeper whose
    // script cannot run then holds nobody in the shop for ever.
    GetBroker().SetBoolSubParameter("Game\\bVendorFinished", true);
    m_shopRunning = CSceneManager::GetInstance().LoadScene("Vendor.xml");
}

bool gaGameManager::LeaveShop() {
    m_shopRunning = false;
    if (m_episode == 1 && m_world > 1) {
        if (ShowWorldSplash())
            return false;
        // Without a splash the new world starts at once, as its splash would start it.
        CDebugLog::GetInstance().WriteLevel(2, "Warning. No splash for world %i. Starting its first episode.",
                                            m_world);
        (void)CSceneManager::GetInstance().LoadScene("WorldInvariants.xml");
        (void)CSceneManager::GetInstance().LoadScene("NextWorld.xml");
    }
    (void)CLevelManager::GetInstance().LoadLevel(m_world, m_episode);
    if (CGameStats* stats = CGameStats::Active())
        stats->BeginEpisode(m_world, m_episode, m_difficulty);
    RecordProgress();
    (void)CSceneManager::GetInstance().LoadScene("NewLevel.xml");
    StartMusic("action_world%i.ogg", m_world);
    return true;
}

void gaGameManager::RespawnCheck() {
    if (IsZevezodozAlive())
        return;
    CBroker& broker = GetBroker();
    int lives = 0;
    (void)broker.GetIntSubParameter("Zevezodoz\\State\\iLives", lives);
    // With no life left the ship's own lifetime has shown the game-over screen.
    if (lives < 1)
        return;
    broker.SetIntSubParameter("Zevezodoz\\State\\iLives", lives - 1);
    (void)enEntityManager::GetInstance().CreateEntityByNameAt("Zevezodoz", Matrix4::Identity(), false);
}

int32_t gaGameManager::AddScore(int32_t points) {
    int32_t adjusted = points;
    if (m_difficulty == 0)
        adjusted = points / 2;
    else if (m_difficulty == 2)
        adjusted = SaturateToInt32(static_cast<int64_t>(points) * 2);
    enXml* score = GetBroker().FindNode("Zevezodoz\\Score", true);
    int value = 0;
    (void)score->GetIntSubParameter("iScore", value);
    score->SetIntSubParameter("iScore", SaturatingAdd(value, adjusted));
    value = 0;
    (void)score->GetIntSubParameter("iMoney", value);
    score->SetIntSubParameter("iMoney", SaturatingAdd(value, points));
    if (CGameStats* stats = CGameStats::Active())
        stats->CountMoneyEarned(points);
    return adjusted;
}

void gaGameManager::AddHighScore() {
    CBroker& broker = GetBroker();
    // A watched replay is someone's game played again, not a game of this player's.
    if (broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bCheater", false) || CReplays::GetInstance().IsWatching())
        return;
    tHighScore entry;
    (void)broker.GetStringSubParameter("Profile\\sPlayerName", entry.name);
    (void)broker.GetIntSubParameter("Zevezodoz\\Score\\iScore", entry.score);
    entry.difficulty = m_difficulty;
    // Ranks above entries of the same score and the same or a lower difficulty.
    size_t at = 0;
    while (at < m_highScores.size() &&
           (m_highScores[at].score > entry.score ||
            (m_highScores[at].score == entry.score && m_highScores[at].difficulty > entry.difficulty)))
        ++at;
    if (m_highScores.size() >= kMaxHighScores && at >= m_highScores.size())
        return;
    m_highScores.insert(m_highScores.begin() + static_cast<std::ptrdiff_t>(at), entry);
    if (m_highScores.size() > kMaxHighScores)
        m_highScores.resize(kMaxHighScores);
    enXml* last = broker.FindNode("Game\\LastHighScore", true);
    last->SetStringSubParameter("sName", entry.name);
    last->SetStringSubParameter("sDifficulty", GetDifficultyLabel(entry.difficulty));
    last->SetIntSubParameter("iScore", entry.score);
    last->SetIntSubParameter("iScorePosition", static_cast<int>(at));
    SaveHighScores();
}

void gaGameManager::RecordProgress() {
    if ((m_world <= 1 && m_episode <= 1) || CReplays::GetInstance().IsWatching())
        return;
    CBroker& broker = GetBroker();
    std::string name;
    if (!broker.GetStringSubParameter("Profile\\sPlayerName", name))
        return;
    std::unique_ptr<enXml> record;
    if (const enXml* ship = broker.FindNode("Zevezodoz"))
        record = ship->Clone();
    else
        record = std::make_unique<enXml>();
    record->SetName("Profile");
    record->SetStringAttribute("Name", name);
    record->SetIntAttribute("iWorld", std::max(m_world, 1));
    record->SetIntAttribute("iEpisode", std::max(m_episode, 1));
    record->SetIntAttribute("iDifficulty", m_difficulty);
    record->SetStringAttribute("sTime", FormatSaveTime());

    std::string recordName;
    const auto same = std::find_if(m_savedGames.begin(), m_savedGames.end(), [&](const auto& saved) {
        return saved->GetStringAttribute("Name", recordName) && recordName == name;
    });
    if (same != m_savedGames.end())
        m_savedGames.erase(same);
    m_savedGames.insert(m_savedGames.begin(), std::move(record));
    if (m_savedGames.size() > kMaxSavedGames)
        m_savedGames.resize(kMaxSavedGames);
    // Written now, so progress survives a run that does not end through the normal shutdown.
    SaveProfiles();
}

bool gaGameManager::HasSavedGame(std::string_view playerName) const {
    std::string name;
    return std::any_of(m_savedGames.begin(), m_savedGames.end(), [&](const auto& saved) {
        return saved->GetStringAttribute("Name", name) && name == playerName;
    });
}

void gaGameManager::LoadSavedGame(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_savedGames.size())
        return;
    StartFromSavedGame(*m_savedGames[static_cast<size_t>(index)]);
}

void gaGameManager::StartFromSavedGame(const enXml& saved) {
    // The shop saves the game as it opens, which reorders the saved games `saved` may belong to;
    // the game starts from a copy of the record as it was loaded.
    const std::unique_ptr<enXml> copy = saved.Clone();
    const enXml& record = *copy;
    if (CGameStats* stats = CGameStats::Active())
        stats->EndEpisode("stopped");
    (void)record.GetIntAttribute("iWorld", m_world);
    (void)record.GetIntAttribute("iEpisode", m_episode);
    (void)record.GetIntAttribute("iDifficulty", m_difficulty);
    m_splashHold = false;
    if (s_frontendHooks.Stop)
        s_frontendHooks.Stop();
    if (m_world > kLastWorld) {
        EndInFinishedGame();
        return;
    }
    CBroker& broker = GetBroker();
    std::string name;
    (void)record.GetStringAttribute("Name", name);
    broker.SetStringSubParameter("Profile\\sPlayerName", name);
    CSceneManager& scenes = CSceneManager::GetInstance();
    scenes.ResetScene();
    (void)scenes.LoadScene("Game.xml");
    (void)scenes.LoadScene("WorldInvariants.xml");
    (void)CLevelManager::GetInstance().LoadLevel(m_world, -1);
    enXml* ship = broker.FindNode("Zevezodoz", true);
    ship->DeleteChildren();
    for (const enXml* child = record.GetFirstChild(); child; child = child->GetNextSibling())
        ship->AddChild(child->Clone().release());
    StartShop();
    StartMusic("pad_world%i.ogg", m_world);
    CReplays::GetInstance().OnGameStarted(&record);
}
