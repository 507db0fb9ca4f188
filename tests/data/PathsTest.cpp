/*
 * Exercises the path helpers: NormalisePath's lower-casing and separator folding, ResolvePath and
 * MakeFullPath against a base folder, FileExists, the user folder and CFileEnumerator's recursive
 * walk. Tests that resolve relative paths call PointGameHere first, so expected strings are built
 * from game.Engine() rather than written out.
 */
#include "data/Paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "support/TempFolder.h"

namespace {

// Each case shows one rule: letters are lowered, '/' becomes '\\', and runs of separators collapse
// to one except at the start; the empty path stays empty.
TEST(PathsTest, NormalisePath) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\Sound\\AllSounds.xml", "\\sound\\allsounds.xml"},
        {"/sound//allsounds.xml", "\\sound\\allsounds.xml"},
        {"Z:\\Game\\\\\\Sound/", "z:\\game\\sound\\"},
        {"\\\\Server\\\\Share", "\\\\server\\share"}, // the leading backslash stays, the run after it shrinks
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalisePath(c.in), c.out) << c.in;
}

// Z:\\g\\Levels holds two folders, so four '..' steps use both up and the surplus two stop at
// Z:\\. A path that already has a drive comes back as given, dots included, and '.' yields the
// engine folder set by PointGameHere.
TEST(PathsTest, ResolvePathWithDots) {
    TempFolder game;
    game.PointGameHere();
    const struct {
        const char* path;
        const char* base;
        std::string expected;
    } cases[] = {
        {"..\\Scenes\\Game.xml", "Z:\\g\\Levels", "Z:\\g\\Scenes\\Game.xml"},
        {"../../x.xml", "Z:\\g\\Levels\\World1", "Z:\\g\\x.xml"},
        {"..\\..\\..\\..\\x.xml", "Z:\\g\\Levels", "Z:\\x.xml"}, // the drive is never removed
        {".\\a\\b.xml", "Z:\\g", "Z:\\g\\a\\b.xml"},
        {"a/b.xml", "Z:\\g\\", "Z:\\g\\a\\b.xml"},
        {"C:\\other\\..\\x.xml", "Z:\\g", "C:\\other\\..\\x.xml"}, // a drive: unchanged
        {".", "Z:\\g", game.Engine()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.path, c.base), c.expected) << c.path << " against " << c.base;
}

// A bare name resolves against the engine folder, and a drive path ignores any base.
// GetModuleFolder ends with a separator, which is why its result is joined directly to file names.
TEST(PathsTest, MakeFullPath) {
    TempFolder game;
    game.PointGameHere();
    EXPECT_EQ(MakeFullPath("Options.xml"), game.Engine() + "\\Options.xml");
    EXPECT_EQ(MakeFullPath("Z:\\x\\y.xml"), "Z:\\x\\y.xml");
    EXPECT_EQ(MakeFullPath("Z:\\x\\y.xml", "Z:\\base\\f.xml"), "Z:\\x\\y.xml");
    // A base naming a file resolves against its folder; a base without a '.' is the folder.
    EXPECT_EQ(MakeFullPath("..\\Scenes\\a.xml", "Z:\\g\\Levels\\L1.xml"), "Z:\\g\\Scenes\\a.xml");
    EXPECT_EQ(MakeFullPath("..\\Scenes\\a.xml", "Z:\\g\\Levels"), "Z:\\g\\Scenes\\a.xml");
    EXPECT_EQ(GetModuleFolder(), game.Engine() + "\\");
}

// Lookup ignores case and a trailing separator, accepts a drive with or without its backslash, and
// reports false for an empty path.
TEST(PathsTest, FileExists) {
    TempFolder game;
    game.WriteText("Sound/Shot.wav", "x");
    EXPECT_TRUE(FileExists(game.Engine() + "\\sound\\shot.WAV"));
    EXPECT_TRUE(FileExists(game.Engine() + "\\Sound\\"));
    EXPECT_TRUE(FileExists("C:"));
    EXPECT_TRUE(FileExists("C:\\"));
    EXPECT_FALSE(FileExists(game.Engine() + "\\Sound\\Missing.wav"));
    EXPECT_FALSE(FileExists(""));
}

// GetUserFolder returns its path without a trailing separator and creates each missing level on
// disk, as game.Has confirms for both data roots.
TEST(PathsTest, UserFolderCreatesItsThreeLevels) {
    TempFolder game;
    game.PointGameHere();
    const std::string folder = GetUserFolder();
    EXPECT_EQ(folder, game.Engine() + "\\user\\Quillon Games\\VoidLancer\\1.0");
    EXPECT_TRUE(game.Has("user/Quillon Games/VoidLancer/1.0"));

    // A data root that does not exist yet (a fresh account) is created with the levels.
    FileSystem::OverrideUserDataFolder(game.Engine() + "\\fresh\\share");
    EXPECT_EQ(GetUserFolder(), game.Engine() + "\\fresh\\share\\Quillon Games\\VoidLancer\\1.0");
    EXPECT_TRUE(game.Has("fresh/share/Quillon Games/VoidLancer/1.0"));
}

// Results come back normalised, so expected strings are built from n. Only the '.x' extension
// matches, in any case, so c.lbm is skipped. In a deep walk a folder's own files come before its
// subfolders, and Sub comes before Zed.
TEST(PathsTest, EnumeratorListsMatchingFilesDepthFirst) {
    TempFolder game;
    for (const char* f : {"Models/a.x", "Models/b.X", "Models/c.lbm", "Models/Sub/d.x",
                          "Models/Sub/Deeper/e.x", "Models/Zed/f.x"})
        game.WriteText(f, "x");
    const std::string models = game.Engine() + "\\Models";
    const std::string n = NormalisePath(models);
    // flat keeps its list between calls: its two hits plus f.x from Zed give the 3 checked at the
    // end.
    CFileEnumerator flat;
    EXPECT_EQ(flat.Enumerate(models, "*.x", false), (std::vector<std::string>{n + "\\a.x", n + "\\b.x"}));
    CFileEnumerator deep;
    EXPECT_EQ(deep.Enumerate(models, "*.x", true),
              (std::vector<std::string>{n + "\\a.x", n + "\\b.x", n + "\\sub\\d.x", n + "\\sub\\deeper\\e.x",
                                        n + "\\zed\\f.x"}));
    // Appends: a second walk adds to the list.
    EXPECT_EQ(flat.Enumerate(models + "\\Zed", "*.x", false).size(), 3u);
}

} // namespace
