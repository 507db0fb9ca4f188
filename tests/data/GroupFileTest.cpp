/*
 * Tests the group-file archive reader. The fixture writes archive bytes built from a GrpDirSpec
 * tree into a temporary game folder and opens them through the CGroupFile singleton. Entries are
 * then looked up by absolute paths under the engine folder. SetUp and TearDown destroy the
 * CGroupFile and CDebugLog singletons, so each test starts with no open archive and a fresh
 * Debug0000.log, which the tests read back to check logged errors. The cases cover lookup rules,
 * listing, rejection of bad versions, truncated directories and hostile counts or offsets, deep
 * nesting, and loose files taking precedence over grouped entries.
 */
#include "data/GroupFile.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Paths.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/GroupFileBuilder.h"
#include "support/TempFolder.h"

namespace {

// The root holds two files, one of them empty; Sound holds two files; Models holds three files
// plus the Sub folder, so a recursive listing of Models must descend one level. Mixed-case names
// such as Shot.WAV and b.X exercise case-insensitive matching.
GrpDirSpec SampleTree() {
    GrpDirSpec root;
    root.files = {{"Options.lbm", "options-bytes"}, {"Empty.txt", ""}};
    GrpDirSpec sound{"Sound", {{"AllSounds.lbm", "sounds"}, {"Shot.WAV", "wave-data"}}, {}};
    GrpDirSpec sub{"Sub", {{"b.X", "bx"}, {"c.txt", "c"}}, {}};
    GrpDirSpec models{"Models", {{"ship.x", "sx"}, {"ship.lbm", "sl"}, {"rock.x", "rx"}}, {sub}};
    root.dirs = {sound, models};
    return root;
}

// Copies the bytes into a string so EXPECT_EQ can compare them against literals and print readable
// contents on failure.
std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

class GroupFileTest : public ::testing::Test {
protected:
    // PointGameHere runs first so that Engine() refers to the temporary folder, and DebugLogs is
    // created so the log can be written there. Destroying both singletons makes the next
    // GetInstance build them against this folder.
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CDebugLog::DestroyInstance();
        CGroupFile::DestroyInstance();
    }
    void TearDown() override {
        CGroupFile::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    // Each call overwrites the same archive name and reopens it on the current singleton, so a
    // test can reopen modified bytes without destroying the instance first.
    bool OpenBytes(const std::string& bytes) {
        game.WriteBytes("VoidLancer.grp", bytes.data(), bytes.size());
        return Group().Open("VoidLancer.grp");
    }
    // Lookups take absolute paths, so this prefixes the engine folder with a backslash; for
    // example, Full("Empty.txt") gives Engine() + "\\Empty.txt".
    std::string Full(const std::string& relative) const { return game.Engine() + "\\" + relative; }
    std::string Log() const { return game.ReadText("DebugLogs/Debug0000.log"); }
    static CGroupFile& Group() { return CGroupFile::GetInstance(); }

    TempFolder game;
};

TEST_F(GroupFileTest, FindsEntriesIgnoringCaseAndSlashDirection) {
    ASSERT_TRUE(OpenBytes(BuildGroupFile(SampleTree())));
    std::vector<uint8_t> out;
    // The three spellings differ in case, in slash direction and by a doubled backslash, and each
    // one must resolve to the same entry.
    for (const char* request : {"Sound\\AllSounds.lbm", "sound/allsounds.LBM", "SOUND\\\\ALLSOUNDS.lbm"}) {
        ASSERT_TRUE(Group().ReadFile(Full(request), out)) << request;
        EXPECT_EQ(Bytes(out), "sounds");
    }
    ASSERT_TRUE(Group().ReadFile(Full("options.lbm"), out));
    EXPECT_EQ(Bytes(out), "options-bytes");

    // LocateFile yields the entry's byte range inside the archive, and reading that range straight
    // from the archive file proves that offset and size point at the stored data.
    uint32_t offset = 0, size = 0;
    ASSERT_TRUE(Group().LocateFile(Full("Sound\\shot.wav"), offset, size));
    std::vector<uint8_t> raw;
    ASSERT_TRUE(FileSystem::ReadFileRange(Full("VoidLancer.grp"), offset, size, raw));
    EXPECT_EQ(Bytes(raw), "wave-data");

    EXPECT_FALSE(Group().ReadFile(Full("Sound\\Missing.lbm"), out));
    EXPECT_FALSE(Group().ReadFile(Full("Nowhere\\AllSounds.lbm"), out));
    EXPECT_FALSE(Group().ReadFile(Full("Sound"), out)); // a folder is not an entry
}

TEST_F(GroupFileTest, EmptyEntryReadsAsEmptyBuffer) {
    ASSERT_TRUE(OpenBytes(BuildGroupFile(SampleTree())));
    // The buffer starts non-empty, so the check shows that ReadFile clears it instead of leaving
    // the old bytes.
    std::vector<uint8_t> out{1, 2, 3};
    ASSERT_TRUE(Group().ReadFile(Full("Empty.txt"), out));
    EXPECT_TRUE(out.empty());
}

TEST_F(GroupFileTest, PathsOutsideTheGameFolderAreNeverLookedUp) {
    ASSERT_TRUE(OpenBytes(BuildGroupFile(SampleTree())));
    std::vector<uint8_t> out;
    uint32_t offset = 0, size = 0;
    // Same tail, other folder; another drive; the folder itself; a sibling whose name starts alike.
    for (const std::string& path : {std::string("Z:\\elsewhere\\Options.lbm"), std::string("C:\\Options.lbm"),
                                    game.Engine() + "\\", game.Engine() + "x\\Options.lbm"}) {
        // The last path shares a string prefix with the engine folder but names a sibling folder,
        // so a plain prefix test would wrongly accept it.
        EXPECT_FALSE(Group().ReadFile(path, out)) << path;
        EXPECT_FALSE(Group().LocateFile(path, offset, size)) << path;
    }
}

TEST_F(GroupFileTest, ListsModelFilesFilesBeforeSubfolders) {
    ASSERT_TRUE(OpenBytes(BuildGroupFile(SampleTree())));
    const std::string models = Full("Models");
    // The stale element shows that ListModelFiles replaces the list instead of appending to it.
    std::vector<std::string> list{"stale"};
    Group().ListModelFiles(models, list, "*.X", true);
    // Models' own matches come first in stored order, then Sub's. Sub\\b.X comes back as sub\\b.x,
    // so returned names are lowercased and the pattern matches regardless of case.
    EXPECT_EQ(list,
              (std::vector<std::string>{models + "\\ship.x", models + "\\rock.x", models + "\\sub\\b.x"}));
    // A trailing backslash on the folder is accepted, and non-recursive mode leaves out Sub.
    Group().ListModelFiles(models + "\\", list, "*.x", false);
    EXPECT_EQ(list, (std::vector<std::string>{models + "\\ship.x", models + "\\rock.x"}));
    // Models holds ship.lbm, yet the expected result for this pattern is empty.
    Group().ListModelFiles(models, list, "*.lbm", true);
    EXPECT_TRUE(list.empty());
    // An unknown folder still clears the list.
    Group().ListModelFiles(Full("NoSuchFolder"), list, "*.x", true);
    EXPECT_TRUE(list.empty());
}

TEST_F(GroupFileTest, VersionTwoIsRejectedWithTheVersionLine) {
    // The second argument of BuildGroupFile sets the version field. Version 2 must be refused with
    // a log line naming both the found and the required version, and afterwards no entry may be
    // readable.
    EXPECT_FALSE(OpenBytes(BuildGroupFile(SampleTree(), 2)));
    EXPECT_NE(Log().find("Wrong version of the group file 2. Must be 1."), std::string::npos) << Log();
    std::vector<uint8_t> out;
    EXPECT_FALSE(Group().ReadFile(Full("Options.lbm"), out));
}

TEST_F(GroupFileTest, MissingArchiveIsLogged) {
    // No archive was written, so Open fails and the log names the full path built from the engine
    // folder.
    EXPECT_FALSE(Group().Open("VoidLancer.grp"));
    EXPECT_NE(Log().find("Failed to open group file " + Full("VoidLancer.grp") + "."), std::string::npos);
}

TEST_F(GroupFileTest, EveryTruncationInsideTheDirectoryFailsSilently) {
    size_t directoryEnd = 0;
    // directoryEnd receives the length of the header and directory part. Every shorter prefix,
    // including the empty one, must fail Open, leave GetRoot null and keep ReadFile failing.
    const std::string bytes = BuildGroupFile(SampleTree(), 1, &directoryEnd);
    for (size_t length = 0; length < directoryEnd; ++length) {
        EXPECT_FALSE(OpenBytes(bytes.substr(0, length))) << length;
        EXPECT_EQ(Group().GetRoot(), nullptr);
        std::vector<uint8_t> out;
        EXPECT_FALSE(Group().ReadFile(Full("Options.lbm"), out));
    }
    // The log file must not exist at the end, so none of these failures writes to the log.
    EXPECT_FALSE(game.Has("DebugLogs/Debug0000.log")) << Log();
}

TEST_F(GroupFileTest, HostileCountsAndLengthsFailWithoutHugeAllocations) {
    // Name of 260 bytes: longer than any stored name may be.
    GrpDirSpec longName;
    longName.files = {{std::string(260, 'a'), "x"}};
    EXPECT_FALSE(OpenBytes(BuildGroupFile(longName)));
    // 259 bytes is the longest accepted name, so this is the boundary next to the refused 260.
    longName.files = {{std::string(259, 'a'), "x"}};
    EXPECT_TRUE(OpenBytes(BuildGroupFile(longName)));

    // Counts of four billion in a file of a few bytes.
    std::string bytes;
    // Fields are version, the root's name length, then its file count; a count of 0xFFFFFFFF with
    // no bytes behind it must make Open fail.
    PutU32(bytes, 1);
    PutU32(bytes, 0);
    PutU32(bytes, 0xFFFFFFFFu); // files
    EXPECT_FALSE(OpenBytes(bytes));
    // The bytes are cut back to version and name length, then a file count of 0 and a subdirectory
    // count of 0xFFFFFFFF are appended.
    bytes.resize(8);
    PutU32(bytes, 0);
    PutU32(bytes, 0xFFFFFFFFu); // subdirectories
    EXPECT_FALSE(OpenBytes(bytes));
}

TEST_F(GroupFileTest, EntryPointingPastTheEndIsAReadError) {
    GrpDirSpec root;
    root.files = {{"a.lbm", "abcd"}};
    std::string bytes = BuildGroupFile(root);
    // A one-file root ends with the entry's offset and size fields, the root's subdirectory count,
    // then the four data bytes. Stepping back 12 bytes from the end lands on the size field, and
    // 16 bytes lands on the offset field.
    const size_t sizeField = bytes.size() - 4 /* data */ - 4 /* subdirectory count */ - 4;
    PatchU32(bytes, sizeField, 0xFFFFFFF0u);
    // Open still succeeds with the bad size; the error appears only at ReadFile, which must leave
    // out empty and log the failed read.
    ASSERT_TRUE(OpenBytes(bytes));
    std::vector<uint8_t> out;
    EXPECT_FALSE(Group().ReadFile(Full("a.lbm"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(Log().find("Error in group file! Failed to read file " + Full("a.lbm")), std::string::npos);

    // 0x7FFFFFF0 is 2147483632, the position quoted in the expected seek error.
    PatchU32(bytes, sizeField - 4, 0x7FFFFFF0u); // offset far past the end
    ASSERT_TRUE(OpenBytes(bytes));
    EXPECT_FALSE(Group().ReadFile(Full("a.lbm"), out));
    EXPECT_NE(Log().find("Error in group file! Failed to seek to position 2147483632 for reading file"),
              std::string::npos);
}

TEST_F(GroupFileTest, DeeplyNestedFoldersNeitherOverflowTheStackNorLeak) {
    // Builds 200000 nested folders, each with an empty name, no files and one subdirectory, closed
    // by an all-zero innermost folder. Opening, listing recursively from the engine folder and
    // destroying the tree must all complete.
    const int depth = 200000;
    std::string bytes;
    PutU32(bytes, 1);
    for (int i = 0; i < depth; ++i) {
        PutU32(bytes, 0); // name
        PutU32(bytes, 0); // files
        PutU32(bytes, 1); // one subdirectory
    }
    bytes += std::string(12, '\0'); // the innermost folder: empty
    ASSERT_TRUE(OpenBytes(bytes));
    std::vector<std::string> list;
    Group().ListModelFiles(game.Engine(), list, "*.x", true);
    EXPECT_TRUE(list.empty());
    CGroupFile::DestroyInstance();
    // Dropping the innermost folder's 12 bytes leaves the deepest subdirectory count unsatisfied,
    // so Open must fail.
    bytes.resize(bytes.size() - 12); // now truncated at the bottom
    EXPECT_FALSE(OpenBytes(bytes));
}

TEST_F(GroupFileTest, LooseFileWinsOverTheGroupEntry) {
    GrpDirSpec root;
    root.dirs = {{"Data", {{"Both.lbm", "grouped"}, {"OnlyGrouped.lbm", "only-in-group"}}, {}}};
    ASSERT_TRUE(OpenBytes(BuildGroupFile(root)));
    // The loose copy is written under a differently cased path. ReadContentFile must prefer it and
    // report Generic, report Grouped for an entry only in the archive, and report None with an
    // empty buffer when the file exists in neither place.
    game.WriteText("data/both.lbm", "loose");
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadContentFile("Data\\Both.lbm", out), eContentSource::Generic);
    EXPECT_EQ(Bytes(out), "loose");
    EXPECT_EQ(ReadContentFile("Data\\OnlyGrouped.lbm", out), eContentSource::Grouped);
    EXPECT_EQ(Bytes(out), "only-in-group");
    EXPECT_EQ(ReadContentFile("Data\\Neither.lbm", out), eContentSource::None);
    EXPECT_TRUE(out.empty());
}

} // namespace
