// The saved games and the high-score table on disk: "\Profiles\Profiles.xml" and
// "\HighScores\HighScores.xml" in the per-user folder, in the binary data form.

#include <algorithm>

#include "data/Broker.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "game/GameManager.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

// The per-user folder, or the folder of the executable when the platform has none.
[[nodiscard]] std::string BaseFolder() {
    std::string folder = GetUserFolder();
    if (folder.empty()) {
        folder = GetModuleFolder();
        folder.pop_back();
    }
    return folder;
}

[[nodiscard]] bool InRange(int value, int low, int high) noexcept {
    return value >= low && value <= high;
}

[[nodiscard]] bool RanksAbove(const tHighScore& a, const tHighScore& b) noexcept {
    return a.score > b.score || (a.score == b.score && a.difficulty > b.difficulty);
}

// Writes `tree` in its folder (made first); a file that cannot be written is an error in the log,
// and the old file stays as it was.
void SaveList(const enXml& tree, const std::string& path, const char* what) {
    FileSystem::CreateFolders(path.substr(0, path.rfind('\\')));
    if (!tree.SaveToFile(path))
        CDebugLog::GetInstance().WriteLevel(1, "Error! Failed to save %s to \"%s\".", what, path.c_str());
}

// The temporaries of saves killed before their rename, left beside the file.
void RemoveLeftovers(const std::string& path) {
    (void)FileSystem::RemoveStaleTemporaries(path.substr(0, path.size() - 3) + "lbm");
}

} // namespace

std::string gaGameManager::GetProfilesPath() {
    return BaseFolder() + "\\Profiles\\Profiles.xml";
}

std::string gaGameManager::GetHighScoresPath() {
    return BaseFolder() + "\\HighScores\\HighScores.xml";
}

bool gaGameManager::IsValidRecord(const enXml& record) {
    int world = 0;
    int episode = 0;
    int difficulty = -1;
    std::string name;
    // World 6 marks a finished game.
    return record.GetStringAttribute("Name", name) && record.GetIntAttribute("iWorld", world) &&
           record.GetIntAttribute("iEpisode", episode) && record.GetIntAttribute("iDifficulty", difficulty) &&
           InRange(world, 1, kLastWorld + 1) && InRange(episode, 1, kEpisodesPerWorld) &&
           InRange(difficulty, 0, 2);
}

void gaGameManager::LoadProfiles() {
    CDebugLog& log = CDebugLog::GetInstance();
    RemoveLeftovers(GetProfilesPath());
    const enXml* root = XmlCache::GetInstance().Get(GetProfilesPath());
    if (!root) {
        log.WriteLevel(2, "Warning. Failed to load profiles.");
        return;
    }
    if (!root->NameIs("Profiles")) {
        log.WriteLevel(1, "Profiles file has wrong format.");
        return;
    }
    int index = 0;
    for (const enXml* record = root->GetFirstChild(); record; record = record->GetNextSibling(), ++index) {
        // A damaged record would start a game in a world or episode that does not exist.
        if (!IsValidRecord(*record)) {
            log.WriteLevel(1, "Error! Saved game %i has a bad name, world, episode or difficulty. Skipped.",
                           index);
            continue;
        }
        m_savedGames.push_back(record->Clone());
    }
}

void gaGameManager::SaveProfiles() const {
    enXml tree("Profiles");
    for (const auto& record : m_savedGames)
        tree.AddChild(record->Clone().release());
    SaveList(tree, GetProfilesPath(), "profiles");
}

void gaGameManager::LoadHighScores() {
    CDebugLog& log = CDebugLog::GetInstance();
    RemoveLeftovers(GetHighScoresPath());
    const enXml* root = XmlCache::GetInstance().Get(GetHighScoresPath());
    if (!root) {
        log.WriteLevel(2, "Warning. Failed to load High Scores.");
        return;
    }
    if (!root->NameIs("HighScores")) {
        log.WriteLevel(1, "High Scores file has wrong format.");
        return;
    }
    int index = 0;
    for (const enXml* node = root->GetFirstChild(); node; node = node->GetNextSibling(), ++index) {
        tHighScore entry;
        (void)node->GetStringSubParameter("sName", entry.name);
        entry.difficulty = -1;
        const bool complete = node->GetIntSubParameter("iDifficulty", entry.difficulty) &&
                              node->GetIntSubParameter("iScore", entry.score);
        if (!complete || !InRange(entry.difficulty, 0, 2)) {
            log.WriteLevel(1, "Error! High score %i has a bad difficulty or score. Skipped.", index);
            continue;
        }
        m_highScores.push_back(std::move(entry));
    }
    // New entries are ranked by walking the table from the top, which needs it best first.
    if (!std::is_sorted(m_highScores.begin(), m_highScores.end(), RanksAbove)) {
        log.WriteLevel(2, "Warning. High Scores are not in order. Sorted.");
        std::stable_sort(m_highScores.begin(), m_highScores.end(), RanksAbove);
    }
    if (m_highScores.size() > kMaxHighScores) {
        log.WriteLevel(2, "Warning. High Scores hold %i entries. The last are dropped.",
                       static_cast<int>(m_highScores.size()));
        m_highScores.resize(kMaxHighScores);
    }
}

void gaGameManager::SaveHighScores() const {
    enXml tree("HighScores");
    for (const tHighScore& entry : m_highScores) {
        enXml* node = tree.AddChild("HighScore");
        node->SetStringSubParameter("sName", entry.name);
        node->SetIntSubParameter("iDifficulty", entry.difficulty);
        node->SetIntSubParameter("iScore", entry.score);
    }
    SaveList(tree, GetHighScoresPath(), "high scores");
}

bool gaGameManager::HasLastHighScore() {
    return GetBroker().FindNode("Game\\LastHighScore") != nullptr;
}

int gaGameManager::GetLastHighScorePosition() {
    int position = 0;
    (void)GetBroker().GetIntSubParameter("Game\\LastHighScore\\iScorePosition", position);
    return position;
}
