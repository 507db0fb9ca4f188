// Process entry: our own run options first, everything else is the game's command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/MyD3DApplication.h"
#include "game/GameStats.h"
#include "game/ReplayFile.h"
#include "log/ExternalDebug.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace {

constexpr int kIconResource = 101;
constexpr int kAcceleratorResource = 113;

const char* const kUsage =
    "Usage: VoidLancer [options] [/scene FILE]\n"
    "\n"
    "  /scene FILE       start with the scene FILE instead of the intro\n"
    "  --headless        no window on a display (nothing is shown; runs without a desktop)\n"
    "  --fixed-step      every frame step runs exactly one tick; no wall clock\n"
    "  --ticks N         close the window after N ticks\n"
    "  --screenshot DIR  save screenshots into DIR (with --every N: every N ticks)\n"
    "  --every N         screenshot interval in ticks (default 30)\n"
    "  --record FILE     write the input of every frame step to FILE\n"
    "  --replay FILE     play the input of every frame step back from FILE\n"
    "  --stats FILE      append one line of numbers (JSON) per episode played to FILE\n"
    "  --autopilot [cadet|pilot|ace]\n"
    "                    a built-in player plays through the menus and the game (a new game at\n"
    "                    the difficulty named, pilot when none is)\n"
    "  --cheat           the built-in player keeps its ship alive with the cheat keys\n"
    "  --frame-time      show the frame rate and frame time from the start (F3 in the game)\n"
    "  --help            this text\n"
    "  --version         the version\n";

bool ParseCount(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// What is wrong with the paths given to our own switches, or nothing. A recording or a
// screenshot folder needs an existing folder to go into (the screenshot folder itself is
// made); a replay needs its file.
std::string CheckRunPaths(const tRunOptions& options) {
    namespace fs = std::filesystem;
    std::error_code error;
    auto folderOf = [](const std::string& path) {
        const fs::path parent = fs::path(path).parent_path();
        return parent.empty() ? fs::path(".") : parent;
    };
    if (!options.screenshotFolder.empty()) {
        const fs::path folder(options.screenshotFolder);
        if (fs::exists(folder, error) && !fs::is_directory(folder, error))
            return "--screenshot: " + options.screenshotFolder + " is not a folder";
        if (!fs::is_directory(folderOf(options.screenshotFolder), error))
            return "--screenshot: the folder " + folderOf(options.screenshotFolder).string() +
                   " does not exist";
    }
    if (!options.recordFile.empty() && !fs::is_directory(folderOf(options.recordFile), error))
        return "--record: the folder " + folderOf(options.recordFile).string() + " does not exist";
    if (!options.statsFile.empty()) {
        if (fs::is_directory(options.statsFile, error))
            return "--stats: " + options.statsFile + " is a folder";
        if (!fs::is_directory(folderOf(options.statsFile), error))
            return "--stats: the folder " + folderOf(options.statsFile).string() + " does not exist";
    }
    if (!options.replayFile.empty() && !fs::is_regular_file(options.replayFile, error))
        return "--replay: there is no file " + options.replayFile;
    if (!options.replayFile.empty() && options.autopilot)
        return "--replay and --autopilot both want to drive the input";
    return {};
}

// A path typed on the command line, taken from the folder the user stood in, so that it keeps
// its meaning once the game has moved into its own folder.
void MakeAbsolute(std::string& path) {
    std::error_code error;
    if (!path.empty()) {
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error)
            path = absolute.lexically_normal().string();
    }
}

// The game reads its scripts, scenes and data relative to its own folder, wherever it was
// started from (another folder, a link, a desktop entry): it moves there, as a shortcut starts
// a game in its folder. Our own paths are made absolute first.
void EnterGameFolder(tRunOptions& options) {
    for (std::string* path :
         {&options.screenshotFolder, &options.recordFile, &options.replayFile, &options.statsFile})
        MakeAbsolute(*path);
    const std::string folder = FileSystem::GetExecutableFolder();
    std::string error;
    if (!FileSystem::SetCurrentFolder(folder, error))
        std::fprintf(stderr, "VoidLancer: cannot enter the game folder %s (%s)\n",
                     FileSystem::ToHostPath(folder).c_str(), error.c_str());
}

// The difficulty named by the autopilot's optional word, or -1 when the word names none.
int ParseDifficulty(const char* word) {
    const char* const names[] = {"cadet", "pilot", "ace"};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(word, names[i]) == 0)
            return i;
    return -1;
}

// Joins the game's arguments into one command line, quoting words that hold spaces, so that
// the game cuts it back into the same words.
void AppendArgument(std::string& commandLine, const char* argument) {
    if (!commandLine.empty())
        commandLine += ' ';
    if (std::strchr(argument, ' ')) {
        commandLine += '"';
        commandLine += argument;
        commandLine += '"';
    } else {
        commandLine += argument;
    }
}

} // namespace

int main(int argc, char** argv) {
    tRunOptions options;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("Void Lancer %s\n", VL_VERSION);
            return 0;
        }
        if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--fixed-step") == 0) {
            options.fixedStep = true;
        } else if (std::strcmp(arg, "--ticks") == 0 || std::strcmp(arg, "--every") == 0) {
            int& target = arg[2] == 't' ? options.tickLimit : options.screenshotEvery;
            if (!hasValue || !ParseCount(argv[++i], target)) {
                std::fprintf(stderr, "VoidLancer: %s needs a positive number\n\n%s", arg, kUsage);
                return 2;
            }
        } else if (std::strcmp(arg, "--autopilot") == 0) {
            options.autopilot = true;
            if (hasValue) {
                const int difficulty = ParseDifficulty(argv[i + 1]);
                if (difficulty >= 0) {
                    options.autopilotDifficulty = difficulty;
                    ++i;
                }
            }
        } else if (std::strcmp(arg, "--cheat") == 0) {
            options.autopilot = options.cheat = true;
        } else if (std::strcmp(arg, "--frame-time") == 0) {
            options.showFrameTime = true;
        } else if (std::strcmp(arg, "--screenshot") == 0 || std::strcmp(arg, "--record") == 0 ||
                   std::strcmp(arg, "--replay") == 0 || std::strcmp(arg, "--stats") == 0) {
            const bool folder = std::strcmp(arg, "--screenshot") == 0;
            if (!hasValue) {
                std::fprintf(stderr, "VoidLancer: %s needs a %s\n\n%s", arg, folder ? "folder" : "file", kUsage);
                return 2;
            }
            std::string& target = folder                                ? options.screenshotFolder
                                  : std::strcmp(arg, "--record") == 0 ? options.recordFile
                                  : std::strcmp(arg, "--stats") == 0  ? options.statsFile
                                                                      : options.replayFile;
            target = argv[++i];
        } else {
            AppendArgument(commandLine, arg);
        }
    }
    if (!options.screenshotFolder.empty() && options.screenshotEvery == 0)
        options.screenshotEvery = 30;
    const std::string pathProblem = CheckRunPaths(options);
    if (!pathProblem.empty()) {
        std::fprintf(stderr, "VoidLancer: %s\n\n%s", pathProblem.c_str(), kUsage);
        return 2;
    }
    EnterGameFolder(options);
    // A player's replay of another version or other game data would play wrong: it is refused.
    if (!options.replayFile.empty()) {
        const std::string path = FileSystem::FromHostPath(options.replayFile);
        tReplayHead head;
        if (ReplayFile::IsReplayFile(path)) {
            const char* refusal = ReplayFile::ReadHead(path, head)
                                      ? ReplayFile::CheckPlayable(head, ReplayFile::ComputeContentChecksum())
                                      : "This replay cannot be read.";
            if (refusal) {
                std::fprintf(stderr, "VoidLancer: --replay %s: %s\n", options.replayFile.c_str(), refusal);
                return 2;
            }
        }
    }
    if (!options.statsFile.empty()) {
        std::string error;
        if (!CGameStats::GetInstance().Open(options.statsFile, error)) {
            std::fprintf(stderr, "VoidLancer: --stats: cannot open %s (%s)\n", options.statsFile.c_str(),
                         error.c_str());
            CGameStats::DestroyInstance();
            return 2;
        }
    }

    // Before SDL starts, which leaves handlers it finds in place.
    Process::CatchTerminationSignals();
    CMyD3DApplication::Install();
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    app.SetRunOptions(options);

    int exitCode = 1;
    // A failed start has already told why (box, standard error and log); it ends the process
    // with a failure code rather than pretending success.
    if (!Failed(app.CreateApplication(kIconResource))) {
        app.ProcessCommandLine(commandLine);
        exitCode = app.RunMessageLoop(kAcceleratorResource);
    } else if (!options.headless) {
        std::fputs("VoidLancer: could not start on this display; try --headless\n", stderr);
    }
    app.ReleaseInstance();
    // Normally closed by the game's shutdown; a start that failed closes it here.
    CGameStats::DestroyInstance();
    // The shared block of the call-stack viewer is removed with it.
    CExternalDebug::DestroyInstance();
    return exitCode;
}
