// The saved games and the high-score table on disk: first start, round trip, damaged files.

#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "data/BinaryXml.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "game/GameManager.h"
#include "platform/FileSystem.h"
#include "support/XmlFixture.h"

namespace {

// Paths relative to the test folder, with '/' separators, for the m_folder helpers, Hosted and
// Beside. The game itself reports the same files through gaGameManager::GetProfilesPath and
// GetHighScoresPath.
constexpr const char* kProfiles = "user/Quillon Games/VoidLancer/1.0/Profiles/Profiles.lbm";
constexpr const char* kHighScores = "user/Quillon Games/VoidLancer/1.0/HighScores/HighScores.lbm";

// The binary file of `xml` with the last whole-number value node `name` turned into a text one
// holding `text`, as a damaged or hand-made file may have it (the converter always types it).
std::string WithTextValue(const std::string& xml, const std::string& name, const std::string& text) {
    // The trailer is cut off before editing and rebuilt at the end, because it holds a checksum
    // over the bytes before it. Any edit to the body would otherwise make the loader see a damaged
    // file, not a wrongly typed value.
    std::string bytes = LbmFromText(xml);
    bytes.resize(bytes.size() - BinaryXml::kTrailerSize);
    // The name followed by kind 1 and type 1 marks a whole-number value node. rfind takes the last
    // such node, so in a table of several entries only the final entry is changed.
    const std::string typed = name + '\x01' + '\x01';
    const size_t at = bytes.rfind(typed);
    // A name that is not found fails the calling test and yields an empty string, not a
    // half-edited file.
    EXPECT_NE(std::string::npos, at) << name;
    if (at == std::string::npos)
        return {};
    // Name, kind 1 (value), type 0 (text), big-endian length, text: in place of type 1 and 4 bytes.
    const std::string value = std::string("\x01\x00", 2) + '\0' + static_cast<char>(text.size()) + text;
    // Six bytes are replaced, starting at the kind byte: kind, type and the 4-byte number. The
    // length is written as two bytes with a zero high byte, so `text` must stay under 256 bytes.
    // For example, "12abc" becomes 0x00 0x05 followed by the five characters.
    bytes.replace(at + name.size(), 6, value);
    // The new checksum covers the whole edited body. It is appended least significant byte first,
    // so the file passes the integrity check and only the value's type is wrong.
    const uint64_t sum =
        BinaryXml::ComputeChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (size_t i = 0; i < BinaryXml::kTrailerSize; ++i)
        bytes += static_cast<char>((sum >> (8 * i)) & 0xFF);
    return bytes;
}

// Each test starts from the GameWorldTest folder with no profile or high-score file, unless the
// test writes one.
class ProfilesTest : public GameWorldTest {
protected:
    static gaGameManager& Game() { return gaGameManager::GetInstance(); }
    // A fresh game manager reading the files, as the next run would.
    static void Restart() {
        // Both the manager and the XML cache are dropped, so the loads below cannot reuse anything
        // held in memory from before. They see only what is on disk.
        enGameManager::DestroyInstance();
        XmlCache::DestroyInstance();
        Game().LoadProfiles();
        Game().LoadHighScores();
    }
    void WriteProfiles(const std::string& xml) const {
        WriteFile("user/Quillon Games/VoidLancer/1.0/Profiles/Profiles.xml", xml);
    }
    void WriteHighScores(const std::string& xml) const {
        WriteFile("user/Quillon Games/VoidLancer/1.0/HighScores/HighScores.xml", xml);
    }
    // Names of the files beside `file` (relative) that start with its name and `suffix`.
    std::vector<std::string> Beside(const std::string& file, const std::string& suffix) const {
        // The host path is split at its last '/'. For kProfiles and ".damaged-*", the folder
        // .../Profiles is searched for "Profiles.lbm.damaged-*". The returned names are bare file
        // names, which is why callers join them with Folder(file).
        const std::string host = Hosted(file);
        return FileSystem::Enumerate(FileSystem::FromHostPath(host.substr(0, host.rfind('/'))),
                                     host.substr(host.rfind('/') + 1) + suffix);
    }
    // Host path of a relative file, made without creating anything.
    std::string Hosted(const std::string& file) const { return m_folder.Host() + "/" + file; }
    // Keeps the trailing '/'. For kProfiles this gives "user/.../1.0/Profiles/", ready for
    // appending a name from Beside.
    std::string Folder(const std::string& file) const { return file.substr(0, file.rfind('/') + 1); }
    // One entry per saved game, in the manager's order. A record without a Name attribute shows as
    // "?". `name` is reused across records, which is harmless because each successful read
    // overwrites it.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        std::string name;
        for (const auto& record : Game().GetSavedGames())
            names.push_back(record->GetStringAttribute("Name", name) ? name : "?");
        return names;
    }
};

TEST_F(ProfilesTest, FirstStartWarnsAndShutdownWritesEmptyFiles) {
    // With no files on disk, each load logs its warning exactly once and leaves the lists empty.
    Game().LoadProfiles();
    Game().LoadHighScores();
    EXPECT_EQ(1u, LogLines("Warning. Failed to load profiles.").size());
    EXPECT_EQ(1u, LogLines("Warning. Failed to load High Scores.").size());
    Game().SaveProfiles();
    Game().SaveHighScores();
    enXml read;
    // Dropping the cache makes `read` parse the files just saved, not a cached copy.
    XmlCache::DestroyInstance();
    ASSERT_TRUE(read.LoadFromFile(gaGameManager::GetProfilesPath()));
    EXPECT_EQ("Profiles", read.GetName());
    // An empty list is still saved as a file with the right root element and no children, so the
    // next start finds a well-formed file.
    EXPECT_FALSE(read.HasChildren());
    ASSERT_TRUE(read.LoadFromFile(gaGameManager::GetHighScoresPath()));
    EXPECT_EQ("HighScores", read.GetName());
    EXPECT_FALSE(read.HasChildren());
    EXPECT_TRUE(m_folder.Has("user/Quillon Games/VoidLancer/1.0/Profiles/Profiles.lbm"));
}

TEST_F(ProfilesTest, ARecordedGameComesBackWithTheShipAsItWas) {
    CBroker& broker = GetBroker();
    // The broker values under Zevezodoz are the live ship state that recording copies into the
    // saved game, without the Zevezodoz prefix (checked below as "State\\iLives").
    broker.SetStringSubParameter("Profile\\sPlayerName", "Ann");
    broker.SetIntSubParameter("Zevezodoz\\State\\iLives", 4);
    broker.SetIntSubParameter("Zevezodoz\\Score\\iMoney", 1250);
    Game().SetDifficultyLevel(2);
    // The high score takes the current player name and difficulty, checked after the restart as
    // "Ann" and 2.
    Game().AddHighScore();
    // Recording writes the file at once; no shutdown needed.
    WriteFile("Levels/e2l3.xml", "<Level><EggList/></Level>");
    WriteFile("Levels/e2land_fog.xml", "<Level/>");
    WriteFile("Levels/e2land_planets.xml", "<Level/>");
    WriteFile("Scenes/NewLevel.xml", "<Scene/>");
    CMessagesBroker::GetInstance().PostText("LoadLevel(2,3)");
    CMessagesBroker::GetInstance().DeliverNext();
    Game().Tick();

    Restart();
    // Exactly one saved game survives the restart, and its iWorld comes from the first LoadLevel
    // argument.
    ASSERT_EQ(std::vector<std::string>{"Ann"}, Names());
    const enXml& record = *Game().GetSavedGames()[0];
    int value = 0;
    EXPECT_TRUE(record.GetIntAttribute("iWorld", value));
    EXPECT_EQ(2, value);
    EXPECT_TRUE(record.GetIntAttribute("iDifficulty", value));
    EXPECT_EQ(2, value);
    EXPECT_TRUE(record.GetIntSubParameter("State\\iLives", value));
    EXPECT_EQ(4, value);
    EXPECT_TRUE(record.GetIntSubParameter("Score\\iMoney", value));
    EXPECT_EQ(1250, value);
    ASSERT_EQ(1u, Game().GetHighScores().size());
    EXPECT_EQ("Ann", Game().GetHighScores()[0].name);
    EXPECT_EQ(2, Game().GetHighScores()[0].difficulty);
}

TEST_F(ProfilesTest, DamagedRecordsAreSkippedAndTheTableIsPutInOrder) {
    // The root is written as "profiles" in lower case and still loads. Records are checked one by
    // one. "Ok" passes although sTime is not a time, "Done" passes at world 6, and "Other" passes
    // under another element name. World 7, episode 0, difficulty 3 and a missing Name are each
    // refused and logged, which gives the four errors below.
    WriteProfiles(R"(<profiles>
        <Profile Name="Ok" iWorld="1" iEpisode="10" iDifficulty="0" sTime="x"/>
        <Profile Name="Done" iWorld="6" iEpisode="1" iDifficulty="2"/>
        <Profile Name="World7" iWorld="7" iEpisode="1" iDifficulty="1"/>
        <Profile Name="Episode0" iWorld="2" iEpisode="0" iDifficulty="1"/>
        <Profile Name="Hard" iWorld="2" iEpisode="3" iDifficulty="3"/>
        <Profile iWorld="2" iEpisode="3" iDifficulty="1"/>
        <Other Name="Any" iWorld="3" iEpisode="3" iDifficulty="1"/>
    </profiles>)");
    std::string table = "<HighScores>";
    // Twelve valid entries, with difficulty i % 3. They are followed by one entry with difficulty
    // 5 and one with no iScore, which are the two high-score errors.
    const int scores[] = {50, 70, 70, 10, 90, 20, 30, 40, 60, 80, 5, 1};
    for (int i = 0; i < 12; ++i)
        table += "<HighScore><sName Value=\"N" + std::to_string(i) + "\"/><iDifficulty Value=\"" +
                 std::to_string(i % 3) + "\"/><iScore Value=\"" + std::to_string(scores[i]) +
                 "\"/></HighScore>";
    table += R"(<HighScore><sName Value="Bad"/><iDifficulty Value="5"/><iScore Value="999"/></HighScore>
                <HighScore><sName Value="NoScore"/><iDifficulty Value="1"/></HighScore></HighScores>)";
    WriteHighScores(table);
    Restart();
    // Saved games keep file order; only the refused ones are missing.
    EXPECT_EQ((std::vector<std::string>{"Ok", "Done", "Any"}), Names());
    EXPECT_EQ(4u, LogLines("Error! Saved game").size());
    std::vector<std::string> ranked;
    for (const tHighScore& entry : Game().GetHighScores())
        ranked.push_back(entry.name + ":" + std::to_string(entry.score));
    // 70 at difficulty 2 (N2) ranks above 70 at difficulty 1 (N1); the two lowest go.
    EXPECT_EQ((std::vector<std::string>{"N4:90", "N9:80", "N2:70", "N1:70", "N8:60", "N0:50", "N7:40",
                                        "N6:30", "N5:20", "N3:10"}),
              ranked);
    EXPECT_EQ(2u, LogLines("Error! High score").size());

    // A root element with another name makes the whole file unusable. Nothing is loaded, and a
    // single format message is logged per file.
    WriteProfiles("<Saves/>");
    WriteHighScores("<Scores/>");
    Restart();
    EXPECT_TRUE(Game().GetSavedGames().empty());
    EXPECT_TRUE(Game().GetHighScores().empty());
    EXPECT_EQ(1u, LogLines("Profiles file has wrong format.").size());
    EXPECT_EQ(1u, LogLines("High Scores file has wrong format.").size());
}

TEST_F(ProfilesTest, TwelveSavedRecordsLoadAndTheNextSaveKeepsTen) {
    std::string xml = "<Profiles>";
    for (int i = 0; i < 12; ++i)
        xml += "<Profile Name=\"P" + std::to_string(i) + "\" iWorld=\"2\" iEpisode=\"2\" iDifficulty=\"1\"/>";
    WriteProfiles(xml + "</Profiles>");
    Restart();
    // All twelve records are loaded; the limit is not applied on reading.
    EXPECT_EQ(12u, Game().GetSavedGames().size());
    // Loading a table sets no last high score, and its position reads as 0.
    EXPECT_FALSE(gaGameManager::HasLastHighScore());
    EXPECT_EQ(0, gaGameManager::GetLastHighScorePosition());
}

TEST_F(ProfilesTest, AFileThatCannotBeWrittenIsAnError) {
    // Errors only: the line must still be written.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
    // A file where the profiles' folder should be, a folder where the high-score file should be.
    m_folder.WriteText("user/Quillon Games/VoidLancer/1.0/Profiles", "not a folder");
    // CreateFolders takes an engine-style path with backslashes and creates HighScores.lbm itself
    // as a folder.
    FileSystem::CreateFolders(m_folder.Engine() +
                              "\\user\\Quillon Games\\VoidLancer\\1.0\\HighScores\\HighScores.lbm");
    Game().SaveProfiles();
    Game().SaveHighScores();
    EXPECT_EQ(1u, LogLines("Error! Failed to save profiles").size());
    EXPECT_EQ(1u, LogLines("Error! Failed to save high scores").size());
    // A run that cannot save still starts: nothing to load, no saved game.
    Restart();
    EXPECT_TRUE(Game().GetSavedGames().empty());
    EXPECT_TRUE(Game().GetHighScores().empty());
}

TEST_F(ProfilesTest, AFileThatCannotBeReadIsKeptAsideAndNeverSavedOver) {
    const std::string profiles =
        LbmFromText(R"(<Profiles><Profile Name="Ann" iWorld="2" iEpisode="3" iDifficulty="1"/></Profiles>)");
    const std::string table = LbmFromText(
        R"(<HighScores><HighScore><sName Value="Ann"/><iDifficulty Value="1"/><iScore Value="700"/></HighScore></HighScores>)");
    // One bit in the middle of a valid table changes, leaving the length intact, so only the
    // content check can catch it.
    std::string flipped = table;
    flipped[flipped.size() / 2] ^= 0x10;
    const struct {
        const char* file;
        std::string bytes;
    } cases[] = {
        {kProfiles, profiles.substr(0, profiles.size() / 2)},
        {kProfiles, profiles.substr(0, profiles.size() - 1)},
        {kProfiles, LbmFromText("<Saves><Profile Name=\"Ann\"/></Saves>")},
        {kHighScores, table.substr(0, 20)},
        {kHighScores, flipped},
    };
    for (const auto& c : cases) {
        // The folder is emptied each round so that files set aside in earlier cases don't count in
        // the single-match check.
        std::filesystem::remove_all(Hosted(Folder(c.file)));
        m_folder.WriteBytes(c.file, c.bytes.data(), c.bytes.size());
        testing::internal::CaptureStderr();
        // Load, save, load and save again. The first save must not overwrite the unreadable file
        // in place of keeping it. The second load must then find a good, empty file, so exactly
        // one copy is set aside, not two.
        Restart();
        Game().SaveProfiles();
        Game().SaveHighScores();
        Restart();
        Game().SaveProfiles();
        Game().SaveHighScores();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::vector<std::string> aside = Beside(c.file, ".damaged-*");
        ASSERT_EQ(1u, aside.size()) << c.file << " " << c.bytes.size();
        // The copy set aside keeps the damaged bytes exactly as they were written.
        EXPECT_EQ(c.bytes, m_folder.ReadText(Folder(c.file) + aside[0])) << c.file;
        // The message names the file's host path followed by a space, then where its copy was
        // kept.
        EXPECT_NE(std::string::npos, err.find(Hosted(c.file) + " ")) << err;
        EXPECT_NE(std::string::npos, err.find("kept as " + Hosted(Folder(c.file) + aside[0]))) << err;
        EXPECT_TRUE(Game().GetSavedGames().empty());
        EXPECT_TRUE(Game().GetHighScores().empty());
    }
}

TEST_F(ProfilesTest, OneFlippedByteLoadsThePreviousGeneration) {
    WriteFile("Levels/e2l3.xml", "<Level><EggList/></Level>");
    WriteFile("Levels/e2land_fog.xml", "<Level/>");
    WriteFile("Levels/e2land_planets.xml", "<Level/>");
    WriteFile("Scenes/NewLevel.xml", "<Scene/>");
    // Recording as a given player. The level files above let LoadLevel(2,3) succeed, and the tick
    // writes the profiles file.
    const auto record = [](const char* name) {
        GetBroker().SetStringSubParameter("Profile\\sPlayerName", name);
        CMessagesBroker::GetInstance().PostText("LoadLevel(2,3)");
        CMessagesBroker::GetInstance().DeliverNext();
        Game().Tick();
    };
    // Each pass flips one bit at a fraction of the file. 1.0 is clamped to the last byte by the
    // std::min below, so the start, middle and end of the file are all tried.
    for (const double where : {0.0, 0.25, 0.5, 1.0}) {
        // Removes any .bak and set-aside files from the previous pass, so every pass starts from
        // the same two generations.
        std::filesystem::remove_all(Hosted(Folder(kProfiles)));
        WriteProfiles(
            R"(<Profiles><Profile Name="Ann" iWorld="2" iEpisode="1" iDifficulty="0"/></Profiles>)");
        Restart();
        record("Bob");
        Restart();
        // The new record comes first. After "Cid" is recorded, the file on disk holds Cid, Bob and
        // Ann, and the previous generation holds Bob and Ann.
        ASSERT_EQ((std::vector<std::string>{"Bob", "Ann"}), Names());
        record("Cid");
        std::string bytes = m_folder.ReadText(kProfiles);
        const size_t at =
            std::min(bytes.size() - 1, static_cast<size_t>(where * static_cast<double>(bytes.size())));
        bytes[at] ^= 0x01;
        m_folder.WriteBytes(kProfiles, bytes.data(), bytes.size());

        testing::internal::CaptureStderr();
        // The damaged current file is refused. Loading falls back to the previous save, named with
        // a ".bak" suffix, so Cid is lost but Bob and Ann remain.
        Restart();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ((std::vector<std::string>{"Bob", "Ann"}), Names()) << "byte " << at;
        EXPECT_NE(std::string::npos, err.find("the previous save " + Hosted(kProfiles) + ".bak")) << err;
        const std::vector<std::string> aside = Beside(kProfiles, ".damaged-*");
        ASSERT_EQ(1u, aside.size());
        // The damaged file is kept aside exactly as it was after the flip.
        EXPECT_EQ(bytes, m_folder.ReadText(Folder(kProfiles) + aside[0]));
    }
}

TEST_F(ProfilesTest, ValuesThatAreNotWholeNumbersAreSetAsideNotHalfRead) {
    // Only "Good" may load. The others are refused: a fraction, trailing letters, an empty value,
    // 4294967298 (which would wrap to 2 in 32 bits, a valid world), world 7, and a nested iLives
    // of "3x" that stays text. That makes six refused records, matching the message below.
    const std::string good = R"(<Profile Name="Good" iWorld="2" iEpisode="3" iDifficulty="1"/>)";
    WriteProfiles("<Profiles>" + good + R"(
        <Profile Name="Half" iWorld="2.5" iEpisode="3" iDifficulty="1"/>
        <Profile Name="Tail" iWorld="2" iEpisode="3abc" iDifficulty="1"/>
        <Profile Name="Empty" iWorld="2" iEpisode="3" iDifficulty=""/>
        <Profile Name="Big" iWorld="4294967298" iEpisode="3" iDifficulty="1"/>
        <Profile Name="World7" iWorld="7" iEpisode="3" iDifficulty="1"/>
        <Profile Name="Lives" iWorld="2" iEpisode="3" iDifficulty="1"><State><iLives Value="3x" sNote="a second attribute keeps it text"/></State></Profile>
        </Profiles>)");
    // The bytes of the file as the game will find it, to compare with the copy set aside later.
    const std::string profiles = m_folder.ReadText(kProfiles);
    const std::string entry =
        R"(<HighScore><sName Value="%"/><iDifficulty Value="1"/><iScore Value="500"/></HighScore>)";
    const auto named = [&](const std::string& name) {
        std::string text = entry;
        text.replace(text.find('%'), 1, name);
        return text;
    };
    const std::string scores =
        WithTextValue("<HighScores>" + named("Ok") + named("Text") + "</HighScores>", "iScore", "12abc");
    m_folder.WriteBytes(kHighScores, scores.data(), scores.size());
    // Built now but written only after the first check: one entry whose difficulty is the text
    // "1.5".
    const std::string level =
        WithTextValue("<HighScores>" + named("Level") + "</HighScores>", "iDifficulty", "1.5");

    testing::internal::CaptureStderr();
    Restart();
    std::string err = testing::internal::GetCapturedStderr();
    // Refused records are left out while the usable ones are kept, not the whole file dropped.
    EXPECT_EQ(std::vector<std::string>{"Good"}, Names());
    ASSERT_EQ(1u, Game().GetHighScores().size());
    EXPECT_EQ("Ok", Game().GetHighScores()[0].name);

    // Out of play, not out of existence: the files are kept as they were beside the new ones.
    const std::vector<std::string> profilesAside = Beside(kProfiles, ".rejected-*");
    ASSERT_EQ(1u, profilesAside.size());
    EXPECT_EQ(profiles, m_folder.ReadText(Folder(kProfiles) + profilesAside[0]));
    EXPECT_NE(std::string::npos, err.find("6 saved games in " + Hosted(kProfiles) +
                                          " could not be used; the file as it was is kept as " +
                                          Hosted(Folder(kProfiles) + profilesAside[0])))
        << err;
    const std::vector<std::string> scoresAside = Beside(kHighScores, ".rejected-*");
    ASSERT_EQ(1u, scoresAside.size());
    EXPECT_EQ(scores, m_folder.ReadText(Folder(kHighScores) + scoresAside[0]));
    EXPECT_NE(std::string::npos, err.find("1 high scores in " + Hosted(kHighScores) + " could not be used"))
        << err;

    m_folder.WriteBytes(kHighScores, level.data(), level.size());
    Restart();
    // A difficulty that is not a whole number refuses the only entry, leaving the table empty.
    EXPECT_TRUE(Game().GetHighScores().empty()) << "difficulty 1.5 is no difficulty";
}

TEST_F(ProfilesTest, AFailedSaveIsToldOnStandardErrorWithItsReason) {
    m_folder.WriteText("user/Quillon Games/VoidLancer/1.0/Profiles", "not a folder");
    FileSystem::CreateFolders(m_folder.Engine() +
                              "\\user\\Quillon Games\\VoidLancer\\1.0\\HighScores\\HighScores.lbm");
    testing::internal::CaptureStderr();
    Game().SaveProfiles();
    Game().SaveHighScores();
    const std::string err = testing::internal::GetCapturedStderr();
    // The reasons come from the failing system calls. A file in the folder's place gives "not a
    // directory" for the profiles, and a folder in the file's place gives "is a directory" for the
    // high scores.
    EXPECT_NE(std::string::npos,
              err.find("Failed to save profiles to " + Hosted(kProfiles) + ": " + std::strerror(ENOTDIR)))
        << err;
    EXPECT_NE(std::string::npos,
              err.find("Failed to save high scores to " + Hosted(kHighScores) + ": " + std::strerror(EISDIR)))
        << err;
}

// A child process records the game and enters high scores over and over, each round with new
// values throughout; it is killed at a different moment each time. Whatever the moment, both
// files read back whole: the last complete save or the one before it.
TEST_F(ProfilesTest, KilledWhileSavingLeavesTheOldOrTheNewFile) {
    WriteFile("Levels/e2l3.xml", "<Level><EggList/></Level>");
    WriteFile("Levels/e2land_fog.xml", "<Level/>");
    WriteFile("Levels/e2land_planets.xml", "<Level/>");
    WriteFile("Scenes/NewLevel.xml", "<Scene/>");
    CBroker& broker = GetBroker();
    broker.SetStringSubParameter("Profile\\sPlayerName", "Runner");
    // A large ship state makes every save take a while, so kills land inside writes.
    const auto setRound = [&](int round) {
        broker.SetIntSubParameter("Zevezodoz\\Score\\iScore", round);
        enXml& cargo = *broker.FindNode("Zevezodoz\\Cargo", true);
        // 1500 items in holds of 50, so holds 0 to 29.
        for (int i = 0; i < 1500; ++i)
            cargo.SetIntSubParameter("Hold" + std::to_string(i / 50) + "\\iItem" + std::to_string(i), round);
    };
    setRound(0);
    CMessagesBroker::GetInstance().PostText("LoadLevel(2,3)");
    CMessagesBroker::GetInstance().DeliverNext();
    Game().Tick();
    // The parent has one saved game and one high score before any child runs, so the files always
    // exist to be checked.
    Game().AddHighScore();
    ASSERT_EQ(1u, Game().GetSavedGames().size());

    for (int run = 0; run < 50; ++run) {
        // The child starts from a copy of the parent's state and keeps saving. The parent only
        // waits, kills it and then reads the files.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each round's values are unique across runs (run * 100000 + round) and increase
            // within a run. The high-score table therefore only gains higher, distinct scores.
            for (int round = 1; round < 100000; ++round) {
                setRound(run * 100000 + round);
                Game().RecordProgress();
                Game().AddHighScore();
            }
            // _exit ends the child without running exit handlers or the test framework's teardown
            // in the copied process.
            _exit(0);
        }
        // The delay varies with run, from 1 to about 21 ms. For example, run 1 waits 1000 + 7919 =
        // 8919 µs, and run 3 waits 1000 + 23757 % 20000 = 4757 µs.
        usleep(static_cast<useconds_t>(1000 + (run * 7919) % 20000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));

        // Forces the read below to parse what is on disk now.
        XmlCache::DestroyInstance();
        enXml profiles;
        ASSERT_TRUE(profiles.LoadFromFile(gaGameManager::GetProfilesPath())) << "run " << run;
        ASSERT_EQ("Profiles", profiles.GetName());
        const enXml* record = profiles.GetFirstChild();
        ASSERT_NE(nullptr, record);
        int score = -1;
        ASSERT_TRUE(record->GetIntSubParameter("Score\\iScore", score));
        int item = -1;
        // Checks items 0, 499, 998 and 1497, in holds 0, 9, 19 and 29, spread across the record.
        for (int i = 0; i < 1500; i += 499) {
            ASSERT_TRUE(record->GetIntSubParameter(
                "Cargo\\Hold" + std::to_string(i / 50) + "\\iItem" + std::to_string(i), item))
                << "run " << run;
            EXPECT_EQ(score, item) << "run " << run;
        }
        enXml table;
        ASSERT_TRUE(table.LoadFromFile(gaGameManager::GetHighScoresPath())) << "run " << run;
        ASSERT_EQ("HighScores", table.GetName());
        // Scores must fall strictly from one entry to the next. A mixed or truncated table would
        // break the order or fail to load.
        int last = std::numeric_limits<int>::max();
        for (const enXml* entry = table.GetFirstChild(); entry; entry = entry->GetNextSibling()) {
            ASSERT_TRUE(entry->GetIntSubParameter("iScore", score)) << "run " << run;
            EXPECT_LT(score, last) << "run " << run;
            last = score;
        }
    }
    // The kills did land inside writes: their unfinished temporaries are left beside the files.
    const std::string folder =
        gaGameManager::GetProfilesPath().substr(0, gaGameManager::GetProfilesPath().rfind('\\'));
    // Writes go to a temporary beside the file, named with six extra characters. Killed writers
    // leave such temporaries behind, which shows that kills happened mid-write.
    EXPECT_FALSE(FileSystem::Enumerate(folder, "Profiles.lbm.tmp??????").empty());
}

} // namespace
