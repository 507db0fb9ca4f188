// The saved games and the high-score table on disk: "\Profiles\Profiles.xml" and
// "\HighScores\HighScores.xml" in the per-user folder, in the binary data form.

#include <algorithm>
#include <charconv>

#include "core/Hash.h"
#include "data/Broker.h"
#include "data/Paths.h"
#include "data/SaveFile.h"
#include "data/Xml.h"
#include "game/GameManager.h"
#include "log/DebugLog.h"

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

// A whole number only: the typed readers take the leading number of "2.5" or "12abc", and a
// saved game must not come back as something it never was.
[[nodiscard]] bool ReadWholeInt(const tXmlAttribute& attribute, int& value) {
    if (attribute.GetType() == eXmlType::Int) {
        value = attribute.ReadInt();
        return true;
    }
    const std::string_view text = attribute.Text();
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

[[nodiscard]] bool GetWholeIntAttribute(const enXml& node, std::string_view name, int& value) {
    const tXmlAttribute* found = node.FindAttribute(name);
    return found && ReadWholeInt(*found, value);
}

[[nodiscard]] bool GetWholeIntSubParameter(const enXml& node, std::string_view name, int& value) {
    const enXml* child = node.FindChild(name);
    const tXmlAttribute* found = child ? child->FindAttribute("Value") : nullptr;
    return found && ReadWholeInt(*found, value);
}

// Every value of the record named as a whole number ("iLives", as attribute or sub-parameter)
// holds one.
[[nodiscard]] bool HasOnlyWholeInts(const enXml& node) {
    int value = 0;
    for (const tXmlAttribute& attribute : node.GetAttributes()) {
        const std::string& name =
            EqualsNoCase(attribute.name->text, "Value") ? node.GetName() : attribute.name->text;
        if (GetNameType(name) == eXmlType::Int && !ReadWholeInt(attribute, value))
            return false;
    }
    for (const enXml* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        if (!HasOnlyWholeInts(*child))
            return false;
    return true;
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
    return record.GetStringAttribute("Name", name) && GetWholeIntAttribute(record, "iWorld", world) &&
           GetWholeIntAttribute(record, "iEpisode", episode) &&
           GetWholeIntAttribute(record, "iDifficulty", difficulty) && InRange(world, 1, kLastWorld + 1) &&
           InRange(episode, 1, kEpisodesPerWorld) && InRange(difficulty, 0, 2) && HasOnlyWholeInts(record);
}

void gaGameManager::LoadProfiles() {
    CDebugLog& log = CDebugLog::GetInstance();
    const std::unique_ptr<enXml> root = SaveFile::Load(GetProfilesPath(), "Profiles", "Profiles");
    if (!root) {
        log.WriteLevel(2, "Warning. Failed to load profiles.");
        return;
    }
    // Records that cannot be played are kept out of play, not out of existence.
    int rejected = 0;
    int index = 0;
    for (const enXml* record = root->GetFirstChild(); record; record = record->GetNextSibling(), ++index) {
        // A damaged record would start a game in a world or episode that does not exist.
        if (!IsValidRecord(*record)) {
            log.WriteLevel(1, "Error! Saved game %i has a bad name, world, episode or difficulty. Skipped.",
                           index);
            ++rejected;
            continue;
        }
        m_savedGames.push_back(record->Clone());
    }
    if (rejected > 0)
        SaveFile::SetAside(*root, GetProfilesPath(), rejected, "saved games");
}

void gaGameManager::SaveProfiles() const {
    enXml tree("Profiles");
    for (const auto& record : m_savedGames)
        tree.AddChild(record->Clone().release());
    (void)SaveFile::Save(tree, GetProfilesPath(), "profiles");
}

void gaGameManager::LoadHighScores() {
    CDebugLog& log = CDebugLog::GetInstance();
    const std::unique_ptr<enXml> root = SaveFile::Load(GetHighScoresPath(), "HighScores", "High Scores");
    if (!root) {
        log.WriteLevel(2, "Warning. Failed to load High Scores.");
        return;
    }
    int rejected = 0;
    int index = 0;
    for (const enXml* node = root->GetFirstChild(); node; node = node->GetNextSibling(), ++index) {
        tHighScore entry;
        (void)node->GetStringSubParameter("sName", entry.name);
        entry.difficulty = -1;
        const bool complete = GetWholeIntSubParameter(*node, "iDifficulty", entry.difficulty) &&
                              GetWholeIntSubParameter(*node, "iScore", entry.score);
        if (!complete || !InRange(entry.difficulty, 0, 2)) {
            log.WriteLevel(1, "Error! High score %i has a bad difficulty or score. Skipped.", index);
            ++rejected;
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
        rejected += static_cast<int>(m_highScores.size() - kMaxHighScores);
        m_highScores.resize(kMaxHighScores);
    }
    if (rejected > 0)
        SaveFile::SetAside(*root, GetHighScoresPath(), rejected, "high scores");
}

void gaGameManager::SaveHighScores() const {
    enXml tree("HighScores");
    for (const tHighScore& entry : m_highScores) {
        enXml* node = tree.AddChild("HighScore");
        node->SetStringSubParameter("sName", entry.name);
        node->SetIntSubParameter("iDifficulty", entry.difficulty);
        node->SetIntSubParameter("iScore", entry.score);
    }
    (void)SaveFile::Save(tree, GetHighScoresPath(), "high scores");
}

bool gaGameManager::HasLastHighScore() {
    return GetBroker().FindNode("Game\\LastHighScore") != nullptr;
}

int gaGameManager::GetLastHighScorePosition() {
    int position = 0;
    (void)GetBroker().GetIntSubParameter("Game\\LastHighScore\\iScorePosition", position);
    return position;
}
