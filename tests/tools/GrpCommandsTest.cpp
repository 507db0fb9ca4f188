// Runs the built vltool binary the way the content build does.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

namespace stdfs = std::filesystem;

// vltool is built into <build>/bin, the game into <build>/game.
std::string VltoolPath() {
    // The tool sits in a bin folder beside the game folder. Without VL_GAME_DIR, the shell finds
    // vltool on its PATH.
    const char* game = std::getenv("VL_GAME_DIR");
    return game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
}

// Exit code of `vltool ARGS`, output discarded.
int Vltool(const std::string& args) {
    const std::string command = "'" + VltoolPath() + "' " + args + " >/dev/null 2>&1";
    // A tool that did not exit normally, for example one killed by a signal, gives -1, which
    // matches no expected code.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps a path in single quotes so the shell keeps a path with spaces as one word.
std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// Appends v as four little-endian bytes: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Version 1, root with one file `fileName` in a subfolder `folderName` (or in the root when empty).
std::string ArchiveWithNames(const std::string& folderName, const std::string& fileName) {
    // Layout: version, root name length (0), root file count, root files, root subfolder count;
    // then, for the subfolder, name length, name, file count, its file and its own subfolder count
    // (0). The four data bytes come last.
    std::string out;
    PutU32(out, 1);
    PutU32(out, 0); // root name
    const bool inRoot = folderName.empty();
    auto putFile = [&](uint32_t offset) {
        PutU32(out, static_cast<uint32_t>(fileName.size()));
        out += fileName;
        PutU32(out, offset);
        PutU32(out, 4);
    };
    // Counts every byte before the data, so the file's offset lands on it. For folder "Sub" and
    // file "ok.txt": 4+4+4+4 = 16 for the root, plus 4+3+4+(12+6)+4 = 33 for the subfolder, giving
    // 49.
    const uint32_t headerSize =
        static_cast<uint32_t>(4 + 4 + 4 + (inRoot ? 12 + fileName.size() : 0) + 4 +
                              (inRoot ? 0 : 4 + folderName.size() + 4 + 12 + fileName.size() + 4));
    PutU32(out, inRoot ? 1 : 0);
    if (inRoot)
        putFile(headerSize);
    PutU32(out, inRoot ? 0 : 1);
    if (!inRoot) {
        PutU32(out, static_cast<uint32_t>(folderName.size()));
        out += folderName;
        PutU32(out, 1);
        putFile(headerSize);
        PutU32(out, 0);
    }
    // The file's data: exactly the four bytes putFile records as its size.
    out += "evil";
    return out;
}

// 70000 bytes is more than 65535, so a size wider than 16 bits must survive the round trip,
// alongside an empty file and files two folders deep.
TEST(GrpCommandsTest, PackThenUnpackGivesBackTheSameBytes) {
    TempFolder work;
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 131 + 7) & 0xFF);
    work.WriteBytes("src/Data.bin", binary.data(), binary.size());
    work.WriteText("src/Empty.txt", "");
    work.WriteText("src/Sound/AllSounds.lbm", "sounds");
    work.WriteText("src/Models/Ships/ship.x", "xof 0302txt 0032");
    ASSERT_EQ(Vltool("grp pack " + Quote(work.Host() + "/src") + " " + Quote(work.Host() + "/out/Game.grp")),
              0);
    ASSERT_TRUE(work.Has("out/Game.grp"));
    EXPECT_EQ(Vltool("grp list " + Quote(work.Host() + "/out/Game.grp")), 0);
    ASSERT_EQ(
        Vltool("grp unpack " + Quote(work.Host() + "/out/Game.grp") + " " + Quote(work.Host() + "/back")), 0);
    // Names come back as the game sees them: lower case.
    EXPECT_EQ(work.ReadText("back/data.bin"), binary);
    EXPECT_TRUE(work.Has("back/empty.txt"));
    EXPECT_EQ(work.ReadText("back/empty.txt"), "");
    EXPECT_EQ(work.ReadText("back/sound/allsounds.lbm"), "sounds");
    EXPECT_EQ(work.ReadText("back/models/ships/ship.x"), "xof 0302txt 0032");
}

// Each name pair must make unpack exit with 1 and create nothing, not even the target a/b. This
// covers "..", parent steps inside a folder path, either slash, a drive-like "Z:", "." and an
// empty name.
TEST(GrpCommandsTest, UnpackRefusesNamesThatLeaveItsFolder) {
    const struct {
        const char* folder;
        const char* file;
    } hostile[] = {
        {"", ".."},           {"..", "escaped.txt"}, {"", "../escaped.txt"}, {"", "..\\escaped.txt"},
        {"a/../..", "x.txt"}, {"", "Z:x.txt"},       {".", "x.txt"},         {"", ""},
    };
    for (const auto& h : hostile) {
        // A fresh folder per case, so a file written by one case cannot hide or fake a result in
        // another.
        TempFolder work;
        const std::string bytes = ArchiveWithNames(h.folder, h.file);
        work.WriteBytes("evil.grp", bytes.data(), bytes.size());
        EXPECT_EQ(
            Vltool("grp unpack " + Quote(work.Host() + "/evil.grp") + " " + Quote(work.Host() + "/a/b")), 1)
            << h.folder << " / " << h.file;
        EXPECT_FALSE(work.Has("a/b")) << "nothing is written for " << h.folder << " / " << h.file;
        EXPECT_FALSE(work.Has("a/escaped.txt"));
        EXPECT_FALSE(work.Has("escaped.txt"));
    }
    // The same layout with ordinary names unpacks.
    TempFolder work;
    // The same byte layout with plain names must unpack. The name comes back lower-cased as
    // out/sub/ok.txt, holding the four data bytes.
    const std::string bytes = ArchiveWithNames("Sub", "ok.txt");
    work.WriteBytes("fine.grp", bytes.data(), bytes.size());
    EXPECT_EQ(Vltool("grp unpack " + Quote(work.Host() + "/fine.grp") + " " + Quote(work.Host() + "/out")),
              0);
    EXPECT_EQ(work.ReadText("out/sub/ok.txt"), "evil");
}

// Usage mistakes exit with 2, help exits with 0, and a command that fails at run time exits with
// 1.
TEST(GrpCommandsTest, ErrorsGiveNonZeroExitCodes) {
    TempFolder work;
    EXPECT_EQ(Vltool(""), 2);
    EXPECT_EQ(Vltool("--help"), 0);
    EXPECT_EQ(Vltool("grp --help"), 0);
    EXPECT_EQ(Vltool("nosuchcommand"), 2);
    EXPECT_EQ(Vltool("grp"), 2);
    EXPECT_EQ(Vltool("grp pack onlyone"), 2);
    EXPECT_EQ(Vltool("grp list " + Quote(work.Host() + "/missing.grp")), 1);
    EXPECT_EQ(Vltool("grp pack " + Quote(work.Host() + "/nofolder") + " " + Quote(work.Host() + "/x.grp")),
              1);
    std::string wrongVersion;
    // A version field of 2 followed by twelve zero bytes: both list and unpack must refuse it.
    PutU32(wrongVersion, 2);
    wrongVersion += std::string(12, '\0');
    work.WriteBytes("v2.grp", wrongVersion.data(), wrongVersion.size());
    EXPECT_EQ(Vltool("grp list " + Quote(work.Host() + "/v2.grp")), 1);
    EXPECT_EQ(Vltool("grp unpack " + Quote(work.Host() + "/v2.grp") + " " + Quote(work.Host() + "/o")), 1);

    // A hostile archive nested 100000 folders deep: listed without exhausting the call stack.
    std::string deep;
    // Version 1; then each pass adds a folder named "d" with no files and one subfolder, so the
    // root is the first "d". The trailing twelve zero bytes end the chain with an empty-named
    // folder that has no files or subfolders.
    PutU32(deep, 1);
    for (int i = 0; i < 100000; ++i) {
        PutU32(deep, 1); // name "d"
        deep += 'd';
        PutU32(deep, 0); // files
        PutU32(deep, 1); // subfolders
    }
    deep += std::string(12, '\0');
    work.WriteBytes("deep.grp", deep.data(), deep.size());
    EXPECT_EQ(Vltool("grp list " + Quote(work.Host() + "/deep.grp")), 0);
}

} // namespace
