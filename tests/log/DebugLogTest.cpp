/*
 * Checks the singleton debug log, where each accepted Write or WriteLevel call appends a numbered,
 * time-stamped line to DebugLogs/DebugNNNN.log under the game folder. The fixture points the game
 * at a fresh temporary folder and destroys any instance before and after each test. The next
 * GetInstance therefore builds a new log that numbers from 0001 and writes file 0000 in that
 * folder. The tests cover the line layout, the move to a new file at entry 1000, filtered lines,
 * removal of the previous run's logs, truncation of long messages and a missing log folder.
 */
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Splits on newlines; a trailing newline adds no empty entry, so the count equals the lines
// written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DebugLogTest : public ::testing::Test {
protected:
    // The folder must exist and the old instance must be gone before any test calls GetInstance,
    // so the new log opens in this temporary game folder.
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CDebugLog::DestroyInstance();
    }
    void TearDown() override { CDebugLog::DestroyInstance(); }
    TempFolder game;
};

TEST_F(DebugLogTest, LineFormatAndNumbering) {
    CDebugLog::GetInstance().Write("Hello %s %d", "world", 7);
    CDebugLog::GetInstance().Write("second");
    auto lines = Lines(game.ReadText("DebugLogs/Debug0000.log"));
    ASSERT_EQ(lines.size(), 2u);
    // The time stamp is replaced by a placeholder of the same width, so only the total length is
    // compared; the fixed characters are checked one by one below.
    ASSERT_EQ(lines[0].size(), std::string("0001 (hh:mm:ss.mmm): Hello world 7").size());
    // In "0001 (hh:mm:ss.mmm): " the hours start at index 6, the colon after them is index 8, the
    // dot is index 14 and ")" is index 18.
    EXPECT_EQ(lines[0].substr(0, 6), "0001 (");
    EXPECT_EQ(lines[0][8], ':');
    EXPECT_EQ(lines[0][14], '.');
    EXPECT_EQ(lines[0].substr(18), "): Hello world 7");
    EXPECT_EQ(lines[1].substr(0, 5), "0002 ");
}

// Entries 1 to 999 fill Debug0000.log and entry 1000 opens Debug0001.log, so 1001 writes leave 999
// lines and 2 lines, and the file index becomes 1.
TEST_F(DebugLogTest, Line1000OpensTheNextFile) {
    for (int i = 1; i <= 1001; ++i)
        CDebugLog::GetInstance().Write("line %d", i);
    auto first = Lines(game.ReadText("DebugLogs/Debug0000.log"));
    auto second = Lines(game.ReadText("DebugLogs/Debug0001.log"));
    ASSERT_EQ(first.size(), 999u);
    EXPECT_EQ(first.back().substr(0, 4), "0999");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second.front().substr(0, 5), "1000 ");
    EXPECT_EQ(CDebugLog::GetInstance().GetFileIndex(), 1);
}

// The level-5 line is dropped and the level-1 line is kept; the dropped call neither writes nor
// counts, so "after" gets number 0002 and the count is 2.
TEST_F(DebugLogTest, FilteredLinesTakeNoNumber) {
    CDebugLog::GetInstance().WriteLevel(1, "kept");
    CDebugLog::GetInstance().WriteLevel(5, "dropped");
    CDebugLog::GetInstance().Write("after");
    auto lines = Lines(game.ReadText("DebugLogs/Debug0000.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 5), "0002 ");
    EXPECT_EQ(CDebugLog::GetInstance().GetEntryCount(), 2);
}

// Both stale logs match whatever the letter case, and notes.txt does not match; the recreated
// Debug0000.log holds only this run's single line.
TEST_F(DebugLogTest, CreationDeletesThePreviousRunsLogs) {
    game.WriteText("DebugLogs/Debug0000.log", "old\n");
    game.WriteText("DebugLogs/DEBUG0007.LOG", "old\n");
    game.WriteText("DebugLogs/notes.txt", "keep\n");
    CDebugLog::GetInstance().Write("new run");
    EXPECT_FALSE(game.Has("DebugLogs/DEBUG0007.LOG"));
    EXPECT_TRUE(game.Has("DebugLogs/notes.txt"));
    EXPECT_EQ(Lines(game.ReadText("DebugLogs/Debug0000.log")).size(), 1u);
}

TEST_F(DebugLogTest, LongMessagesAreCutAndMissingFolderIsSilent) {
    std::string big(5000, 'x');
    CDebugLog::GetInstance().Write("%s", big.c_str());
    auto lines = Lines(game.ReadText("DebugLogs/Debug0000.log"));
    ASSERT_EQ(lines.size(), 1u);
    // The 21-character prefix "0001 (hh:mm:ss.mmm): " is followed by the 5000-character message
    // cut to 1023 characters.
    EXPECT_EQ(lines[0].size(), 21u + 1023u);

    // This game folder has no DebugLogs folder, so the log file cannot open and the line goes
    // nowhere.
    TempFolder noLogFolder;
    noLogFolder.PointGameHere();
    CDebugLog::DestroyInstance();
    CDebugLog::GetInstance().Write("goes nowhere");
    EXPECT_EQ(CDebugLog::GetInstance().GetEntryCount(), 1) << "the count advances even when the file fails";
}

} // namespace
