/*
 * Checks FileSystem's engine paths, which name the host root as drive Z: with backslashes, and the
 * operations built on them. Each path component is matched regardless of letter case, so an engine
 * path reaches a host file whatever case the caller uses. The tests cover whole-file and range
 * reads, atomic replacement, case-insensitive wildcards, enumeration and deletion by pattern,
 * folder creation, per-user folders from the XDG variables, and the writability check.
 */
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(FileSystem, DriveZMapsToTheHostRootAndBack) {
    // Each "/" becomes "\" under Z:, and ToHostPath reverses the mapping.
    EXPECT_EQ(FileSystem::FromHostPath("/home/a/vl/game"), "Z:\\home\\a\\vl\\game");
    TempFolder dir;
    EXPECT_EQ(FileSystem::ToHostPath(dir.Engine()), dir.Host());
    // Engine paths accept both separators.
    EXPECT_EQ(FileSystem::ToHostPath(dir.Engine() + "/x\\y.txt"), dir.Host() + "/x/y.txt");
}

TEST(FileSystem, ComponentsResolveWithoutRegardToCase) {
    TempFolder dir;
    dir.WriteText("Sound/allsounds.lbm", "abc");
    std::vector<uint8_t> bytes;
    // Written as Sound/allsounds.lbm on disk and read back here in different case.
    ASSERT_TRUE(FileSystem::ReadFile(dir.Engine() + "\\SOUND\\AllSounds.LBM", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_TRUE(FileSystem::Exists(dir.Engine() + "\\sound"));
    EXPECT_TRUE(FileSystem::IsFolder(dir.Engine() + "\\sound"));
    EXPECT_FALSE(FileSystem::Exists(dir.Engine() + "\\sound\\missing.lbm"));
    EXPECT_FALSE(FileSystem::ReadFile(dir.Engine() + "\\sound", bytes)) << "a folder is not a file";
}

TEST(FileSystem, ReadRangeChecksBounds) {
    TempFolder dir;
    dir.WriteText("f.bin", "0123456789");
    std::vector<uint8_t> out;
    ASSERT_TRUE(FileSystem::ReadFileRange(dir.Engine() + "\\f.bin", 3, 4, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "3456");
    // A zero-length read at the end (offset 10 of 10 bytes) succeeds; ranges past the end fail.
    EXPECT_TRUE(FileSystem::ReadFileRange(dir.Engine() + "\\f.bin", 10, 0, out));
    EXPECT_FALSE(FileSystem::ReadFileRange(dir.Engine() + "\\f.bin", 8, 3, out));
    EXPECT_FALSE(FileSystem::ReadFileRange(dir.Engine() + "\\f.bin", 11, 0, out));
    // A length of UINT64_MAX is refused instead of wrapping around when added to the offset.
    EXPECT_FALSE(FileSystem::ReadFileRange(dir.Engine() + "\\f.bin", 2, UINT64_MAX, out));
}

TEST(FileSystem, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
    TempFolder dir;
    dir.WriteText("Options.lbm", "old contents that are longer");
    const std::string path = dir.Engine() + "\\options.lbm";
    ASSERT_TRUE(FileSystem::WriteFileAtomic(path, "new", 3));
    EXPECT_EQ(dir.ReadText("Options.lbm"), "new");
    // The folder holds only Options.lbm afterwards: no temporary file remains, and the on-disk
    // name keeps its case even though the path was written as options.lbm.
    EXPECT_EQ(FileSystem::Enumerate(dir.Engine(), "*"), std::vector<std::string>{"Options.lbm"});
    // The missing folder makes the write fail and leaves the existing file unchanged.
    EXPECT_FALSE(FileSystem::WriteFileAtomic(dir.Engine() + "\\no\\such\\folder\\x", "x", 1));
    EXPECT_EQ(dir.ReadText("Options.lbm"), "new");
}

TEST(FileSystem, WildcardsIgnoreCase) {
    struct Case { const char* name; const char* pattern; bool match; };
    const Case cases[] = {
        {"Debug0001.log", "debug*.log", true}, {"debug.log", "debug*.log", true},
        {"Debug0001.txt", "debug*.log", false}, {"a.lbm", "?.LBM", true},
        {"ab.lbm", "?.lbm", false}, {"x", "*", true}, {"", "*", true}, {"abc", "a*c*", true},
        {"abcd", "a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(FileSystem, EnumerateAndDeleteByPattern) {
    TempFolder dir;
    dir.WriteText("Logs/Debug0000.log", "");
    dir.WriteText("Logs/DEBUG0001.LOG", "");
    dir.WriteText("Logs/keep.txt", "");
    dir.WriteText("Logs/debugdir.log/inner", "");
    // The expected order is byte order, in which uppercase sorts before lowercase.
    EXPECT_EQ(FileSystem::Enumerate(dir.Engine() + "\\logs", "debug*.log"),
              (std::vector<std::string>{"DEBUG0001.LOG", "Debug0000.log"}));
    // A trailing backslash is accepted; debugdir.log matches the pattern but is a folder, so the
    // count is 2.
    EXPECT_EQ(FileSystem::DeleteMatching(dir.Engine() + "\\logs\\", "debug*.log"), 2);
    EXPECT_TRUE(dir.Has("Logs/keep.txt"));
    EXPECT_TRUE(dir.Has("Logs/debugdir.log")) << "folders are not deleted";
}

TEST(FileSystem, CreateFoldersAndOverrides) {
    TempFolder dir;
    EXPECT_TRUE(FileSystem::CreateFolders(dir.Engine() + "\\a\\b\\c"));
    EXPECT_TRUE(dir.Has("a/b/c"));
    dir.PointGameHere();
    // After PointGameHere the executable folder is the temporary folder, and user data is its
    // "user" subfolder.
    EXPECT_EQ(FileSystem::GetExecutableFolder(), dir.Engine());
    EXPECT_EQ(FileSystem::GetUserDataFolder(), dir.Engine() + "\\user");
}

TEST(FileSystem, PerUserStateAndCacheFoldersFollowXdg) {
    const struct {
        const char* variable;
        std::string (*folder)();
        const char* homeTail;
    } kinds[] = {{"XDG_STATE_HOME", FileSystem::GetUserStateFolder, "\\.local\\state"},
                 {"XDG_CACHE_HOME", FileSystem::GetUserCacheFolder, "\\.cache"}};
    // A fixed HOME makes the fallback paths predictable.
    setenv("HOME", "/home/player", 1);
    for (const auto& kind : kinds) {
        setenv(kind.variable, "/var/tmp/xdg/", 1);
        // An absolute XDG value is used with its trailing slash dropped and VoidLancer appended.
        EXPECT_EQ(kind.folder(), "Z:\\var\\tmp\\xdg\\VoidLancer") << kind.variable;
        // A relative value is invalid and ignored, as an empty one.
        for (const char* ignored : {"relative/dir", ""}) {
            setenv(kind.variable, ignored, 1);
            EXPECT_EQ(kind.folder(), std::string("Z:\\home\\player") + kind.homeTail + "\\VoidLancer")
                << kind.variable << "=" << ignored;
        }
    }
}

TEST(FileSystem, WritableFolderIsAFolderThisProcessMayWriteIn) {
    TempFolder dir;
    dir.WriteText("file.txt", "x");
    EXPECT_TRUE(FileSystem::IsWritableFolder(dir.Engine()));
    EXPECT_FALSE(FileSystem::IsWritableFolder(dir.Engine() + "\\file.txt"));
    EXPECT_FALSE(FileSystem::IsWritableFolder(dir.Engine() + "\\missing"));
    // Root writes into read-only folders too; the installed-game run covers that case as a player.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir.Host().c_str(), 0555), 0);
        EXPECT_FALSE(FileSystem::IsWritableFolder(dir.Engine()));
        ASSERT_EQ(chmod(dir.Host().c_str(), 0755), 0);
    }
}

} // namespace
