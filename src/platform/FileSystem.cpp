/*
 * Maps the engine's Windows-form paths (drive letter, backslashes, names compared without case)
 * onto host POSIX paths and back, and builds file operations on that mapping. Operations that take
 * an engine path convert it through ToHostPath, which resolves each component by an exact stat
 * first and a case-folded folder scan second. Saves write a sibling "<target>.tmpXXXXXX" and
 * rename it into place; KeepCopy and RemoveStaleTemporaries rely on the same naming. Folder
 * queries answer in engine form through FromHostPath, and two file-level strings let callers
 * override the executable and user-data folders.
 */
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Hash.h"

namespace FileSystem {
namespace {

// Empty means no override; a non-empty value is returned verbatim by the matching getter.
std::string g_executableFolderOverride;
std::string g_userDataFolderOverride;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool HostExists(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0;
}

// Finds `name` in host folder `dir` ignoring case; empty when there is no such entry.
std::string FindCaseInsensitive(const std::string& dir, const std::string& name) {
    // An empty folder means the current one, which ToHostPath passes while resolving the first
    // component of a relative path.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // When several entries differ only by case, the first in readdir order wins.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Keeps a lone separator and a drive root such as "Z:\" (three characters with a colon second), so
// a root never shrinks to "Z:"; "Z:\game\\" becomes "Z:\game".
std::string TrimTrailingSeparators(std::string path) {
    while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

// A per-user base folder: the variable when it holds an absolute path (relative ones are
// invalid and ignored), else `homeTail` under $HOME; engine form, no trailing backslash.
std::string XdgFolder(const char* variable, const char* homeTail) {
    const char* xdg = std::getenv(variable);
    if (xdg && *xdg == '/')
        return TrimTrailingSeparators(FromHostPath(xdg));
    const char* home = std::getenv("HOME");
    // A missing or relative HOME falls back to /tmp; HOME=/home/a with tail "/.local/share" yields
    // "Z:\home\a\.local\share".
    std::string base = (home && *home == '/') ? home : "/tmp";
    return TrimTrailingSeparators(FromHostPath(base + homeTail));
}

} // namespace

std::string ToHostPath(std::string_view path) {
    std::string host;
    size_t pos = 0;
    // Any drive letter is dropped and the path is taken from the root, so "C:foo" and "Z:\foo"
    // both start at "/".
    if (path.size() >= 2 && path[1] == ':') {
        // Every drive maps to the host root; Z: is the one the engine writes.
        host = "/";
        pos = 2;
    } else if (!path.empty() && IsSeparator(path[0])) {
        host = "/";
    }
    // Runs of separators collapse to one; "a/b/" traces to "a/", then "a/b/", and the final pass
    // finds an empty component and stops, keeping one trailing slash.
    while (pos < path.size()) {
        while (pos < path.size() && IsSeparator(path[pos]))
            ++pos;
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end == pos)
            break;
        std::string component(path.substr(pos, end - pos));
        pos = end;
        std::string candidate = host + component;
        // "." and ".." are kept as written; a component with no match keeps its spelling, so every
        // later component is then looked up under a folder that does not exist and also keeps its
        // spelling.
        if (component != "." && component != ".." && !HostExists(candidate)) {
            std::string match = FindCaseInsensitive(host, component);
            if (!match.empty())
                candidate = host + match;
        }
        host = candidate;
        if (pos < path.size())
            host += '/';
    }
    // Reached only for an empty path, since any leading separator has already set "/".
    if (host.empty())
        host = ".";
    return host;
}

std::string FromHostPath(std::string_view hostPath) {
    std::string out = "Z:";
    // A host path without a leading slash still gets a backslash after the drive: "a/b" becomes
    // "Z:\a\b" and "" becomes "Z:\".
    if (hostPath.empty() || hostPath[0] != '/')
        out += '\\';
    for (char c : hostPath)
        out += (c == '/') ? '\\' : c;
    return out;
}

std::string GetExecutableFolder() {
    if (!g_executableFolderOverride.empty())
        return g_executableFolderOverride;
    char buffer[4096];
    // readlink does not terminate the buffer, so only the returned length is used; on failure the
    // current folder stands in.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return GetCurrentFolder();
    std::string exe(buffer, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    // An executable directly in "/" gives "Z:\"; "/home/a/game/vl" gives "Z:\home\a\game".
    return FromHostPath(slash == 0 ? std::string("/") : exe.substr(0, slash));
}

std::string GetUserDataFolder() {
    if (!g_userDataFolderOverride.empty())
        return g_userDataFolderOverride;
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string GetUserStateFolder() {
    // Unlike the data folder, state and cache take no override and carry the game's own subfolder.
    return XdgFolder("XDG_STATE_HOME", "/.local/state") + "\\VoidLancer";
}

std::string GetUserCacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", "/.cache") + "\\VoidLancer";
}

std::string GetCurrentFolder() {
    char buffer[4096];
    // getcwd fails when the path does not fit the buffer, among other reasons; the drive root is
    // returned then.
    if (!::getcwd(buffer, sizeof buffer))
        return "Z:\\";
    return TrimTrailingSeparators(FromHostPath(buffer));
}

bool SetCurrentFolder(std::string_view path, std::string& error) {
    if (::chdir(ToHostPath(path).c_str()) == 0)
        return true;
    error = std::strerror(errno);
    return false;
}

void OverrideExecutableFolder(std::string_view path) {
    // Trimmed so the getters match the no-trailing-backslash form; an empty string clears the
    // override because the getters test for empty.
    g_executableFolderOverride = TrimTrailingSeparators(std::string(path));
}

void OverrideUserDataFolder(std::string_view path) {
    g_userDataFolderOverride = TrimTrailingSeparators(std::string(path));
}

bool Exists(std::string_view path) {
    return HostExists(ToHostPath(path));
}

bool IsFolder(std::string_view path) {
    struct stat st;
    return ::stat(ToHostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(std::string_view path) {
    struct stat st;
    return ::stat(ToHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsWritableFolder(std::string_view path) {
    const std::string host = ToHostPath(path);
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(host.c_str(), W_OK | X_OK) == 0;
}

bool IsExecutable(std::string_view path) {
    struct stat st;
    return ::stat(ToHostPath(path).c_str(), &st) == 0 && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Folders and other non-regular entries report -1 as well.
int64_t FileSize(std::string_view path) {
    struct stat st;
    if (::stat(ToHostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool LastWriteTime(std::string_view path, int64_t& seconds) {
    struct stat st;
    if (::stat(ToHostPath(path).c_str(), &st) != 0)
        return false;
    seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

FILE* Open(std::string_view path, const char* mode) {
    std::string host = ToHostPath(path);
    // Reading a folder "succeeds" with fopen on Linux and a FIFO blocks until a writer comes;
    // refuse both as Windows would.
    if (mode[0] == 'r') {
        struct stat st;
        if (::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return nullptr;
    }
    return std::fopen(host.c_str(), mode);
}

bool ReadFile(std::string_view path, std::vector<uint8_t>& out) {
    out.clear();
    // Opened without blocking, then checked on the open file itself: a FIFO or device put where
    // a file should be is refused, never waited on.
    const int fd = ::open(ToHostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // The size comes from fstat: if the file shrinks meanwhile, read returns 0 and the whole
        // read fails; an empty file succeeds with no bytes.
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

bool ReadFileRange(std::string_view path, uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
    out.clear();
    int64_t size = FileSize(path);
    // Written as length > size - offset so offset + length cannot overflow: size 100, offset 90,
    // length 20 compares 20 > 10 and is refused.
    if (size < 0 || offset > static_cast<uint64_t>(size) || length > static_cast<uint64_t>(size) - offset)
        return false;
    FILE* f = Open(path, "rb");
    if (!f)
        return false;
    bool ok = ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(length));
        // A zero length skips fread, whose buffer pointer may then be null.
        ok = length == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

bool WriteFileAtomic(std::string_view path, const void* data, size_t size, std::string* error) {
    std::string host = ToHostPath(path);
    // The temporary sits beside the target so rename stays within one filesystem and replaces it
    // in one step.
    std::string temp = host + ".tmpXXXXXX";
    int failure = 0;
    // Records only the first failure's errno (EIO if errno is zero), so later cleanup steps cannot
    // overwrite the reason.
    const auto failed = [&failure](bool ok) {
        if (!ok && failure == 0)
            failure = errno != 0 ? errno : EIO;
        return !ok;
    };
    // Cleared so a stale errno from earlier calls is never reported for mkstemp.
    errno = 0;
    int fd = ::mkstemp(temp.data());
    if (failed(fd >= 0)) {
        if (error)
            *error = std::strerror(failure);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever; it is reported as a full disk.
        if (n == 0)
            errno = ENOSPC;
        if (failed(n > 0))
            break;
        written += static_cast<size_t>(n);
    }
    // fsync runs before the rename so the new contents reach disk before the name points at them.
    bool ok = written == size && !failed(::fsync(fd) == 0);
    // mkstemp creates the file 0600; a saved file gets the usual permissions.
    ok = !failed(::fchmod(fd, 0644) == 0) && ok;
    ok = !failed(::close(fd) == 0) && ok;
    if (ok)
        ok = !failed(::rename(temp.c_str(), host.c_str()) == 0);
    if (!ok) {
        ::unlink(temp.c_str());
        if (error)
            *error = std::strerror(failure);
    }
    return ok;
}

bool KeepCopy(std::string_view existing, std::string_view copy) {
    const std::string from = ToHostPath(existing);
    const std::string to = ToHostPath(copy);
    std::string temp = to + ".tmpXXXXXX";
    // mkstemp only reserves a free name; the link then takes its place.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(temp.c_str());
    // A hard link shares the file's data; since WriteFileAtomic replaces `existing` by renaming a
    // new file over it, the old contents stay reachable under `copy`.
    if (::link(from.c_str(), temp.c_str()) == 0) {
        if (::rename(temp.c_str(), to.c_str()) == 0)
            return true;
        ::unlink(temp.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    // When linking fails, for instance across filesystems, a byte copy is written atomically
    // instead.
    return ReadFile(existing, bytes) && WriteFileAtomic(copy, bytes.data(), bytes.size());
}

bool RenameNew(std::string_view from, std::string_view to) {
    const std::string target = ToHostPath(to);
    struct stat st;
    // lstat counts even a dangling symbolic link as an existing name.
    if (::lstat(target.c_str(), &st) == 0)
        return false;
    return ::rename(ToHostPath(from).c_str(), target.c_str()) == 0;
}

int RemoveStaleTemporaries(std::string_view path) {
    // Either separator splits folder from name; without one the current folder is searched.
    const size_t slash = path.find_last_of("\\/");
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash);
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    constexpr int64_t kStaleSeconds = 60;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    int deleted = 0;
    // Six '?' match mkstemp's six-character suffix; matching ignores case.
    for (const std::string& file : Enumerate(folder, name + ".tmp??????")) {
        const std::string full = std::string(folder) + "\\" + file;
        int64_t written = 0;
        // A write time in the future gives a negative age and is kept.
        if (LastWriteTime(full, written) && now - written >= kStaleSeconds && DeleteFile(full))
            ++deleted;
    }
    return deleted;
}

bool CreateFolder(std::string_view path) {
    std::string host = ToHostPath(path);
    ::mkdir(host.c_str(), 0755);
    return IsFolder(path);
}

bool CreateFolders(std::string_view path) {
    std::string p(path);
    for (size_t i = 0; i < p.size(); ++i) {
        // Skips the leading root separator and the one after a drive colon: "Z:\a\b" creates
        // "Z:\a" first; failures on the way are ignored and only the last call decides.
        if (IsSeparator(p[i]) && i > 0 && p[i - 1] != ':')
            CreateFolder(p.substr(0, i));
    }
    return CreateFolder(p);
}

bool DeleteFile(std::string_view path) {
    return ::unlink(ToHostPath(path).c_str()) == 0;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with a single backtrack point for the last '*'.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // '?' takes any single character; other characters compare after ASCII lowering.
        if (p < pattern.size() && (pattern[p] == '?' || ToLowerAscii(pattern[p]) == ToLowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab" matches "ab**".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> Enumerate(std::string_view folder, std::string_view pattern, bool includeFolders) {
    std::vector<std::string> names;
    std::string host = ToHostPath(folder);
    DIR* d = ::opendir(host.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || !MatchesPattern(name, pattern))
            continue;
        struct stat st;
        std::string full = host + "/" + e->d_name;
        // stat follows links, so a broken link is skipped and a link to a file counts as a file.
        if (::stat(full.c_str(), &st) != 0)
            continue;
        // FIFOs, sockets and devices are never listed.
        if (S_ISDIR(st.st_mode) ? includeFolders : S_ISREG(st.st_mode))
            names.emplace_back(name);
    }
    ::closedir(d);
    // Byte-order sort, so uppercase names come before lowercase ones.
    std::sort(names.begin(), names.end());
    return names;
}

int DeleteMatching(std::string_view folder, std::string_view pattern) {
    int deleted = 0;
    // Trimmed so the joined path gets exactly one backslash; Enumerate lists no folders, so only
    // files are deleted.
    std::string base = TrimTrailingSeparators(std::string(folder));
    for (const std::string& name : Enumerate(base, pattern))
        deleted += DeleteFile(base + "\\" + name) ? 1 : 0;
    return deleted;
}

} // namespace FileSystem
