/*
 * Starts programs with a double fork so they run detached, splits command lines, reads resident
 * memory from /proc, and turns SIGTERM and SIGINT into a flag. The signal handler only sets
 * g_terminationRequested. TakeTerminationRequest reads and clears the flag from the main loop, so
 * the flag can only ever be set after CatchTerminationSignals has run.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_terminationRequested = 0;

extern "C" void NoteTerminationRequest(int) {
    g_terminationRequested = 1;
}

} // namespace

namespace Process {

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    // These pointers point into `program` and `arguments`, which outlive the call; the child's
    // copy of memory keeps them valid for execvp.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through a close-on-exec pipe: end of file means the
    // program is running. The middle child exits at once, so the program is re-parented and
    // never becomes our zombie.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        // A new session detaches the program from our terminal and the signals it sends.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t n = write(report[1], &error, sizeof error);
            // _exit, not exit: the child must not run our atexit handlers or flush stdio buffers
            // copied from the parent.
            _exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t n = write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    // The parent must close its own write end, or the read below would never see end of file.
    close(report[1]);
    int status = 0;
    // Only the middle child is waited for. It exits at once, so this returns quickly and leaves no
    // zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // 0 bytes means the pipe closed on a successful exec; any written errno, or a read error,
    // counts as failure.
    return got == 0;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Quotes toggle and are dropped: `a "b c"  d` gives a, b c, d. Runs of spaces make no empty
    // words, and an unclosed quote keeps the rest as one word. Only ' ' separates words; tabs stay
    // inside them.
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool ShellOpen(const std::string& target) {
    return StartDetached("xdg-open", {target});
}

long GetResidentKilobytes() {
    // statm: total program size, then resident pages.
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &size, &resident) == 2;
    std::fclose(file);
    // Pages to kilobytes: with 4096-byte pages, 1000 resident pages give 4000.
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void CatchTerminationSignals() {
    struct sigaction action = {};
    action.sa_handler = NoteTerminationRequest;
    sigemptyset(&action.sa_mask);
    // Reset after the first: a shutdown that hangs can still be ended the usual way.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TakeTerminationRequest() noexcept {
    if (!g_terminationRequested)
        return false;
    g_terminationRequested = 0;
    return true;
}

} // namespace Process
