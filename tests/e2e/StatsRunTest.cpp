// The built game keeps the numbers of the fight when asked: one JSON line per episode appended
// to a file named from where the player stood, consistent with itself and with the run.

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

// A JSON value as the lines hold them: numbers, strings, null and objects of those.
struct tValue {
    // kind tells which one field holds the value: number for Number, text for String, members for
    // Object. A fresh value is Null.
    enum class eKind { Null, Number, String, Object } kind = eKind::Null;
    double number = 0.0;
    std::string text;
    // The members are held through shared_ptr so that tValue can contain values of its own type.
    // Keys are kept sorted and unique.
    std::map<std::string, std::shared_ptr<tValue>> members;
};

// A strict reader of one JSON object per line; false at the first thing JSON does not allow.
class tReader {
public:
    // Only a reference to the text is kept, so the text must outlive the reader. ReadLines uses a
    // temporary reader within one expression, which keeps the text alive long enough.
    explicit tReader(const std::string& text) : m_text(text) {}

    // The whole line must be one object and nothing more. Blanks are not skipped after the closing
    // brace, so "{} " fails, and a line that is an array fails at the opening brace check.
    bool ReadLine(tValue& out) {
        if (!Object(out))
            return false;
        return m_at == m_text.size();
    }

private:
    // Only spaces and tabs are skipped; getline has already removed the newline, so any other
    // character, such as a carriage return, makes the line fail.
    void Blanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    // Blanks are skipped first; on a mismatch the position stays just past them.
    bool Take(char c) {
        Blanks();
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // The text is appended to out, which the callers pass in empty. An unescaped control
    // character, an unknown escape, or a missing closing quote all give false.
    bool String(std::string& out) {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else if (e == 'u' && m_at + 4 <= m_text.size()) {
                out += static_cast<char>(std::strtol(m_text.substr(m_at, 4).c_str(), nullptr, 16));
                m_at += 4;
            } else if (e == 'n' || e == 't' || e == 'r' || e == 'b' || e == 'f') {
                // The whitespace escapes each become a single space rather than their control
                // character.
                out += ' ';
            } else {
                return false;
            }
        }
        return false;
    }
    // Only objects, strings, null and numbers are accepted; true and false reach the number branch
    // and fail its first digit check.
    bool Value(tValue& out) {
        Blanks();
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '{')
            return Object(out);
        if (c == '"') {
            out.kind = tValue::eKind::String;
            return String(out.text);
        }
        // For null the kind is left as it was, which is Null for the fresh values that Object
        // passes in.
        if (m_text.compare(m_at, 4, "null") == 0) {
            m_at += 4;
            return true;
        }
        // JSON's number grammar: no leading '+', no bare '.', no leading zeros.
        const size_t start = m_at;
        if (m_text[m_at] == '-')
            ++m_at;
        if (m_at >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[m_at])))
            return false;
        // A zero followed by another digit is rejected, so "01" fails while "0.5" and "-0" pass.
        if (m_text[m_at] == '0' && m_at + 1 < m_text.size() &&
            std::isdigit(static_cast<unsigned char>(m_text[m_at + 1])))
            return false;
        // The scan takes every digit, dot, exponent letter and sign it meets. strtod must then
        // consume all of them, so "1.2.3" is scanned whole, stops at the second dot, and fails.
        while (m_at < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '.' ||
                m_text[m_at] == 'e' || m_text[m_at] == 'E' || m_text[m_at] == '+' || m_text[m_at] == '-'))
            ++m_at;
        char* end = nullptr;
        const std::string number = m_text.substr(start, m_at - start);
        out.kind = tValue::eKind::Number;
        out.number = std::strtod(number.c_str(), &end);
        return end == number.c_str() + number.size();
    }
    // The kind is set to Object before anything is read, even when reading then fails. After a
    // comma another key must follow, so {"a":1,} fails when String meets the brace.
    bool Object(tValue& out) {
        out.kind = tValue::eKind::Object;
        if (!Take('{'))
            return false;
        if (Take('}'))
            return true;
        do {
            std::string key;
            Blanks();
            if (!String(key) || !Take(':'))
                return false;
            auto value = std::make_shared<tValue>();
            // A repeated key fails the line, so {"a":1,"a":2} is rejected.
            if (!Value(*value) || out.members.count(key))
                return false;
            out.members[key] = value;
        } while (Take(','));
        return Take('}');
    }

    const std::string& m_text;
    size_t m_at = 0;
};

// What every line holds, numbers unless said.
const char* const kNumberKeys[] = {"world",
                                   "episode",
                                   "seconds",
                                   "enemies_hatched",
                                   "enemies_killed",
                                   "enemies_escaped",
                                   "enemies_in_view_mean",
                                   "enemies_in_view_peak",
                                   "enemy_shots",
                                   "hits_taken",
                                   "damage_taken",
                                   "lives_lost",
                                   "energy_spent",
                                   "empty_energy_seconds",
                                   "rockets_fired",
                                   "money_earned",
                                   "money_spent",
                                   "score_earned",
                                   "score"};
// These keys must hold strings.
const char* const kStringKeys[] = {"difficulty", "player", "end"};
// Each of these keys holds an object with exactly the seven parts below.
const char* const kPartKeys[] = {"hits_by_part", "damage_by_part"};
const char* const kParts[] = {"Cabin", "WingR", "WingL", "EngineR", "EngineL", "RocketR", "RocketL"};

class StatsRun : public GameRunTest {
protected:
    // The lines of `file` in `here`, each read as JSON (a line that does not read fails the test).
    std::vector<tValue> ReadLines(const std::string& file, size_t skip = 0) {
        std::vector<tValue> lines;
        std::istringstream in(here.ReadText(file));
        std::string text;
        for (size_t number = 0; std::getline(in, text); ++number) {
            if (number < skip)
                continue;
            tValue line;
            EXPECT_TRUE(tReader(text).ReadLine(line)) << "not one JSON object: " << text;
            lines.push_back(line);
        }
        return lines;
    }
};

// An absent key gives -1, which fails every at-least-zero check. A member that is not a number
// gives 0.
double Number(const tValue& line, const char* key) {
    const auto found = line.members.find(key);
    return found == line.members.end() ? -1.0 : found->second->number;
}

// An absent key gives an empty string.
std::string Text(const tValue& line, const char* key) {
    const auto found = line.members.find(key);
    return found == line.members.end() ? "" : found->second->text;
}

// Sums the number of every member of the object at key; an absent key sums to 0.
double PartSum(const tValue& line, const char* key) {
    double sum = 0.0;
    const auto found = line.members.find(key);
    if (found != line.members.end())
        for (const auto& [part, value] : found->second->members)
            sum += value->number;
    return sum;
}

TEST_F(StatsRun, ACheatRunAppendsOneConsistentLinePerEpisode) {
    // A line of an earlier run stays: the file is appended to.
    const std::string earlier = "{\"earlier\":1}\n";
    // The temporary stream is flushed and closed at the end of this statement, before the game
    // runs and appends to the file.
    std::ofstream(here.HostFile("fight.jsonl")) << earlier;

    ASSERT_EQ(Run("--headless --fixed-step --cheat --ticks 12000 --stats fight.jsonl"), 0)
        << game.ReadText("out.txt");
    // The file must still begin with the earlier line.
    ASSERT_EQ(here.ReadText("fight.jsonl").compare(0, earlier.size(), earlier), 0)
        << "the earlier line was lost";
    // Skipping one line leaves out the earlier line written before the run.
    const std::vector<tValue> lines = ReadLines("fight.jsonl", 1);
    ASSERT_GE(lines.size(), 4u) << "12000 ticks with the cheat clear several episodes";

    // score carries the previous line's total score. killed and shots accumulate over every
    // episode.
    double score = 0.0;
    double killed = 0.0;
    double shots = 0.0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const tValue& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        for (const char* key : kNumberKeys) {
            // An ASSERT here ends the whole test at the first line missing a key.
            ASSERT_TRUE(line.members.count(key)) << key;
            EXPECT_EQ(line.members.at(key)->kind, tValue::eKind::Number) << key;
            EXPECT_GE(Number(line, key), 0.0) << key;
        }
        for (const char* key : kStringKeys)
            ASSERT_TRUE(line.members.count(key) && line.members.at(key)->kind == tValue::eKind::String)
                << key;
        for (const char* key : kPartKeys) {
            ASSERT_TRUE(line.members.count(key)) << key;
            EXPECT_EQ(line.members.at(key)->members.size(), std::size(kParts)) << key;
            for (const char* part : kParts)
                EXPECT_TRUE(line.members.at(key)->members.count(part)) << key << " " << part;
        }

        // Episode after episode of the same game, from the first.
        const int world = static_cast<int>(Number(line, "world"));
        const int episode = static_cast<int>(Number(line, "episode"));
        const int expected = static_cast<int>(i);
        EXPECT_EQ(world, 1 + expected / 10);
        EXPECT_EQ(episode, 1 + expected % 10);
        EXPECT_EQ(Text(line, "difficulty"), "Pilot");
        EXPECT_EQ(Text(line, "player"), "Autopilot");
        // Only the run's end cuts an episode short, and only the last.
        const std::string end = Text(line, "end");
        // "run end" is allowed only on the last line; every earlier line must say cleared.
        EXPECT_TRUE(end == "cleared" || (end == "run end" && i + 1 == lines.size())) << end;

        EXPECT_GT(Number(line, "seconds"), 0.0);
        EXPECT_LE(Number(line, "empty_energy_seconds"), Number(line, "seconds"));
        // Enemies still alive when an episode is cut short make killed plus escaped smaller than
        // hatched.
        EXPECT_LE(Number(line, "enemies_killed") + Number(line, "enemies_escaped"),
                  Number(line, "enemies_hatched"));
        if (Text(line, "end") == "cleared") {
            EXPECT_GT(Number(line, "enemies_hatched"), 0.0);
            // Nothing is left when an episode is cleared: each enemy that came was shot or got away.
            EXPECT_EQ(Number(line, "enemies_killed") + Number(line, "enemies_escaped"),
                      Number(line, "enemies_hatched"));
        }
        EXPECT_LE(Number(line, "enemies_in_view_mean"), Number(line, "enemies_in_view_peak"));
        EXPECT_LE(Number(line, "enemies_in_view_peak"), Number(line, "enemies_hatched"));
        // The part objects must add up to the totals: for example, hits_by_part entries of 2, 1
        // and 0 require hits_taken to be 3.
        EXPECT_EQ(Number(line, "hits_taken"), PartSum(line, "hits_by_part"));
        EXPECT_EQ(Number(line, "damage_taken"), PartSum(line, "damage_by_part"));
        EXPECT_LE(Number(line, "hits_taken"), Number(line, "damage_taken")) << "a hit takes at least 1";
        EXPECT_EQ(Number(line, "lives_lost"), 0.0) << "the cheat keeps the ship alive";
        // At Pilot the score is not scaled: every point earned is also money.
        EXPECT_EQ(Number(line, "money_earned"), Number(line, "score_earned"));
        // The first line must start from 0. A line with score 300 and score_earned 120 requires a
        // total of 180 on the line before.
        EXPECT_EQ(Number(line, "score"), score + Number(line, "score_earned")) << "the score runs on";
        score = Number(line, "score");
        killed += Number(line, "enemies_killed");
        shots += Number(line, "energy_spent");
    }
    EXPECT_GT(score, 0.0);
    EXPECT_GT(killed, 0.0);
    EXPECT_GT(shots, 0.0) << "the autopilot fires its lasers";
}

// Each --stats argument that cannot take the lines must make the run exit with code 2 and print
// its message to out.txt.
TEST_F(StatsRun, APathThatCannotTakeTheLinesIsAUsageError) {
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--stats", "--stats needs a file"},
        {"--stats missing/fight.jsonl", "--stats: the folder missing does not exist"},
        {"--stats .", "--stats: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(std::string("--headless --fixed-step --ticks 10 ") + c.arguments), 2);
        EXPECT_NE(game.ReadText("out.txt").find(c.says), std::string::npos) << game.ReadText("out.txt");
    }
}

} // namespace
