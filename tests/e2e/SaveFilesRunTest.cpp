// The built game with damaged or strange save files: a start and an exit never lose one.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

using SaveFilesRun = GameRunTest;

// Ends with a slash because the paths below are built by plain concatenation, as in kUser +
// "Options.lbm".
const std::string kUser = "data/Quillon Games/VoidLancer/1.0/";

// Names of the files in `folder` (relative) starting with `prefix`.
std::vector<std::string> StartingWith(const TempFolder& game, const std::string& folder,
                                      const std::string& prefix) {
    std::vector<std::string> names;
    // With the error_code overload, a missing or unreadable folder gives no entries instead of
    // throwing, so the caller just sees an empty list.
    std::error_code ec;
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(game.HostFile(folder), ec)) {
        const std::string name = entry.path().filename().string();
        // A search from position 0 can only match at the start, so this is a prefix test:
        // "Profiles.lbm.damaged-" matches a set-aside copy but never "Profiles.lbm" itself.
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

TEST_F(SaveFilesRun, CutShortSavesSurviveAStartAndAnExitUnderTheirSetAsideNames) {
    WriteXmlAsLbm(game, kUser + "Profiles/Profiles.xml",
                  R"(<Profiles><Profile Name="Ann" iWorld="3" iEpisode="2" iDifficulty="1"/></Profiles>)");
    WriteXmlAsLbm(
        game, kUser + "HighScores/HighScores.xml",
        R"(<HighScores><HighScore><sName Value="Ann"/><iDifficulty Value="1"/><iScore Value="4200"/></HighScore></HighScores>)");
    WriteXmlAsLbm(game, kUser + "Options.xml", R"(<Options><iMusicVolume Value="40"/></Options>)");
    const struct {
        std::string folder;
        std::string name;
        // Must be smaller than the saved file, which the loop asserts before truncating, so that
        // every save really is cut short.
        size_t keep; // bytes left of the file
    } cases[] = {
        {kUser + "Profiles/", "Profiles.lbm", 30},
        {kUser + "HighScores/", "HighScores.lbm", 12},
        {kUser, "Options.lbm", 25},
    };
    // The truncated bytes, kept in the same order as cases, so that each set-aside copy can be
    // compared byte for byte after the run.
    std::vector<std::string> cut;
    for (const auto& c : cases) {
        std::string bytes = game.ReadText(c.folder + c.name);
        ASSERT_GT(bytes.size(), c.keep) << c.name;
        bytes.resize(c.keep);
        game.WriteBytes(c.folder + c.name, bytes.data(), bytes.size());
        cut.push_back(bytes);
    }

    ASSERT_EQ(Run("--headless --fixed-step --ticks 30"), 0) << game.ReadText("out.txt");
    const std::string out = game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    // Indexed because cut[i] belongs to cases[i].
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::vector<std::string> aside = StartingWith(game, c.folder, c.name + ".damaged-");
        // Exactly one set-aside copy per save; whatever follows ".damaged-" in its name is not
        // checked.
        ASSERT_EQ(aside.size(), 1u) << c.name << "\n" << out;
        EXPECT_EQ(game.ReadText(c.folder + aside[0]), cut[i]) << c.name;
        // The same sentence, built from host paths, must appear in both stdout (after "VoidLancer:
        // ") and the debug log.
        const std::string line = game.HostFile(c.folder + c.name) + " is damaged or cut short; kept as " +
                                 game.HostFile(c.folder + aside[0]);
        EXPECT_NE(out.find("VoidLancer: " + line), std::string::npos) << out;
        EXPECT_NE(log.find(line), std::string::npos) << c.name;
        // The exit wrote a new, readable file in its place.
        EXPECT_GT(game.ReadText(c.folder + c.name).size(), 8u) << c.name;
    }
}

TEST_F(SaveFilesRun, FifosWhereSavesShouldBeDoNotHoldTheStart) {
    const std::vector<std::string> files = {kUser + "Profiles/Profiles.lbm",
                                            kUser + "HighScores/HighScores.lbm", kUser + "Options.lbm"};
    for (const std::string& file : files) {
        stdfs::remove(game.HostFile(file));
        // Each save is replaced by a FIFO, so a plain open for reading would wait for a writer.
        ASSERT_EQ(::mkfifo(game.HostFile(file).c_str(), 0644), 0) << file;
    }
    // Run on its own thread so that this thread can time out and unblock a game that hangs.
    std::future<int> run =
        std::async(std::launch::async, [this] { return Run("--headless --fixed-step --ticks 30"); });
    const bool finished = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the start waits on a FIFO";
    // A game stuck on a FIFO is let go by a writer that comes and goes, so the test ends either way.
    while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        for (const std::string& file : files) {
            const int fd = ::open(game.HostFile(file).c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
    // The start must still succeed, and each FIFO must be reported as not a file instead of being
    // read.
    EXPECT_EQ(run.get(), 0) << game.ReadText("out.txt");
    const std::string out = game.ReadText("out.txt");
    for (const std::string& file : files)
        EXPECT_NE(out.find("VoidLancer: " + game.HostFile(file) +
                           " is not a file (a folder, FIFO or device); not read"),
                  std::string::npos)
            << out;
}

} // namespace
