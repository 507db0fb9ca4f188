// The built game asked to end by the system while it plays: it closes as a normal close does,
// at once, with its options and the player's files written.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kUserFolder = "data/Quillon Games/VoidLancer/1.0";

class SignalRun : public GameRunTest {
protected:
    void TearDown() override {
        // A game that did not end is not left behind.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the game with `arguments` as Run does, with `environment` added, without waiting
    // for it.
    void Start(const std::string& environment, const std::string& arguments) {
        const std::string command =
            "cd '" + here.Host() + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
            game.Host() + "/config' XDG_DATA_HOME='" + game.Host() + "/data' " + environment + " '" +
            game.Host() + "/VoidLancer' " + arguments + " > '" + game.Host() + "/out.txt' 2>&1";
        m_pid = fork();
        if (m_pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }

    // Waits up to `limit` for the game to end; its wait status, or -1 while it still runs.
    int WaitForEnd(Clock::duration limit) {
        const Clock::time_point until = Clock::now() + limit;
        do {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < until);
        return -1;
    }

    pid_t m_pid = 0;
};

TEST_F(SignalRun, TheGameAskedToEndWhilePlayingClosesNormallyWithinASecond) {
    const struct {
        int signal;
        const char* environment;
    } cases[] = {
        {SIGTERM, ""},
        {SIGINT, ""},
        // A machine where no video driver starts: the headless game plays without any window.
        {SIGTERM, "SDL_VIDEODRIVER=none"},
        {SIGINT, "SDL_VIDEODRIVER=none"},
    };
    for (const auto& [signal, environment] : cases) {
        SCOPED_TRACE(std::to_string(signal) + " " + environment);
        // A first start: the player's files exist only once the game has written them.
        stdfs::remove_all(stdfs::path(game.Host()) / "data");
        // Only this run's log is read.
        for (const stdfs::directory_entry& log : stdfs::directory_iterator(stdfs::path(game.Host()) / "DebugLogs"))
            stdfs::remove(log.path());
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="2"/></Options>)");
        const std::string options = std::string(kUserFolder) + "/Options.lbm";
        const std::string written = game.ReadText(options);
        Start(environment, "--headless --fixed-step --autopilot");
        // Playing: the autopilot has gone through the menus into the first episode.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
        while (ReadAllLogs().find("Load level: World 1, Episode 1") == std::string::npos && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(ReadAllLogs().find("Load level: World 1, Episode 1"), std::string::npos)
            << game.ReadText("out.txt");

        ASSERT_EQ(kill(m_pid, signal), 0);
        const Clock::time_point sent = Clock::now();
        const int status = WaitForEnd(std::chrono::seconds(10));
        EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << game.ReadText("out.txt");
        EXPECT_EQ(WEXITSTATUS(status), 0) << game.ReadText("out.txt");
        EXPECT_NE(game.ReadText(options), written) << "the options are saved whole at the close";
        for (const char* file : {"/Profiles/Profiles.lbm", "/HighScores/HighScores.lbm"})
            EXPECT_TRUE(game.Has(std::string(kUserFolder) + file)) << file;
        const std::string log = ReadAllLogs();
        EXPECT_NE(log.find("Closing: the system asked the game to end."), std::string::npos) << "why it closed";
        EXPECT_EQ(log.rfind("=========== Program Finished ===========\n"),
                  log.size() - std::string("=========== Program Finished ===========\n").size())
            << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    }
}

} // namespace
