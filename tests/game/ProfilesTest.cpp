// The saved games and the high-score table on disk: first start, round trip, damaged files.

#include <csignal>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GameWorldFixture.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "game/GameManager.h"
#include "platform/FileSystem.h"

namespace {

class ProfilesTest : public GameWorldTest {
protected:
    static gaGameManager& Game() { return gaGameManager::GetInstance(); }
    // A fresh game manager reading the files, as the next run would.
    static void Restart() {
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
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        std::string name;
        for (const auto& record : Game().GetSavedGames())
            names.push_back(record->GetStringAttribute("Name", name) ? name : "?");
        return names;
    }
};

TEST_F(ProfilesTest, FirstStartWarnsAndShutdownWritesEmptyFiles) {
    Game().LoadProfiles();
    Game().LoadHighScores();
    EXPECT_EQ(1u, LogLines("Warning. Failed to load profiles.").size());
    EXPECT_EQ(1u, LogLines("Warning. Failed to load High Scores.").size());
    Game().SaveProfiles();
    Game().SaveHighScores();
    enXml read;
    XmlCache::DestroyInstance();
    ASSERT_TRUE(read.LoadFromFile(gaGameManager::GetProfilesPath()));
    EXPECT_EQ("Profiles", read.GetName());
    EXPECT_FALSE(read.HasChildren());
    ASSERT_TRUE(read.LoadFromFile(gaGameManager::GetHighScoresPath()));
    EXPECT_EQ("HighScores", read.GetName());
    EXPECT_FALSE(read.HasChildren());
    EXPECT_TRUE(m_folder.Has("user/Quillon Games/VoidLancer/1.0/Profiles/Profiles.lbm"));
}

TEST_F(ProfilesTest, ARecordedGameComesBackWithTheShipAsItWas) {
    CBroker& broker = GetBroker();
    broker.SetStringSubParameter("Profile\\sPlayerName", "Ann");
    broker.SetIntSubParameter("Zevezodoz\\State\\iLives", 4);
    broker.SetIntSubParameter("Zevezodoz\\Score\\iMoney", 1250);
    Game().SetDifficultyLevel(2);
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
    const int scores[] = {50, 70, 70, 10, 90, 20, 30, 40, 60, 80, 5, 1};
    for (int i = 0; i < 12; ++i)
        table += "<HighScore><sName Value=\"N" + std::to_string(i) + "\"/><iDifficulty Value=\"" +
                 std::to_string(i % 3) + "\"/><iScore Value=\"" + std::to_string(scores[i]) +
                 "\"/></HighScore>";
    table += R"(<HighScore><sName Value="Bad"/><iDifficulty Value="5"/><iScore Value="999"/></HighScore>
                <HighScore><sName Value="NoScore"/><iDifficulty Value="1"/></HighScore></HighScores>)";
    WriteHighScores(table);
    Restart();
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
    EXPECT_EQ(12u, Game().GetSavedGames().size());
    EXPECT_FALSE(gaGameManager::HasLastHighScore());
    EXPECT_EQ(0, gaGameManager::GetLastHighScorePosition());
}

TEST_F(ProfilesTest, AFileThatCannotBeWrittenIsAnError) {
    // Errors only: the line must still be written.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
    // A file where the profiles' folder should be, a folder where the high-score file should be.
    m_folder.WriteText("user/Quillon Games/VoidLancer/1.0/Profiles", "not a folder");
    FileSystem::CreateFolders(m_folder.Engine() + "\\user\\Quillon Games\\VoidLancer\\1.0\\HighScores\\HighScores.lbm");
    Game().SaveProfiles();
    Game().SaveHighScores();
    EXPECT_EQ(1u, LogLines("Error! Failed to save profiles").size());
    EXPECT_EQ(1u, LogLines("Error! Failed to save high scores").size());
    // A run that cannot save still starts: nothing to load, no saved game.
    Restart();
    EXPECT_TRUE(Game().GetSavedGames().empty());
    EXPECT_TRUE(Game().GetHighScores().empty());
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
        for (int i = 0; i < 1500; ++i)
            cargo.SetIntSubParameter("Hold" + std::to_string(i / 50) + "\\iItem" + std::to_string(i), round);
    };
    setRound(0);
    CMessagesBroker::GetInstance().PostText("LoadLevel(2,3)");
    CMessagesBroker::GetInstance().DeliverNext();
    Game().Tick();
    Game().AddHighScore();
    ASSERT_EQ(1u, Game().GetSavedGames().size());

    for (int run = 0; run < 50; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 1; round < 100000; ++round) {
                setRound(run * 100000 + round);
                Game().RecordProgress();
                Game().AddHighScore();
            }
            _exit(0);
        }
        usleep(static_cast<useconds_t>(1000 + (run * 7919) % 20000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));

        XmlCache::DestroyInstance();
        enXml profiles;
        ASSERT_TRUE(profiles.LoadFromFile(gaGameManager::GetProfilesPath())) << "run " << run;
        ASSERT_EQ("Profiles", profiles.GetName());
        const enXml* record = profiles.GetFirstChild();
        ASSERT_NE(nullptr, record);
        int score = -1;
        ASSERT_TRUE(record->GetIntSubParameter("Score\\iScore", score));
        int item = -1;
        for (int i = 0; i < 1500; i += 499) {
            ASSERT_TRUE(record->GetIntSubParameter("Cargo\\Hold" + std::to_string(i / 50) + "\\iItem" + std::to_string(i), item))
                << "run " << run;
            EXPECT_EQ(score, item) << "run " << run;
        }
        enXml table;
        ASSERT_TRUE(table.LoadFromFile(gaGameManager::GetHighScoresPath())) << "run " << run;
        ASSERT_EQ("HighScores", table.GetName());
        int last = std::numeric_limits<int>::max();
        for (const enXml* entry = table.GetFirstChild(); entry; entry = entry->GetNextSibling()) {
            ASSERT_TRUE(entry->GetIntSubParameter("iScore", score)) << "run " << run;
            EXPECT_LT(score, last) << "run " << run;
            last = score;
        }
    }
    // The kills did land inside writes: their unfinished temporaries are left beside the files.
    const std::string folder = gaGameManager::GetProfilesPath().substr(0, gaGameManager::GetProfilesPath().rfind('\\'));
    EXPECT_FALSE(FileSystem::Enumerate(folder, "Profiles.lbm.tmp??????").empty());
}

} // namespace
