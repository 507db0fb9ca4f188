/*
 * Converts and resolves paths in the engine's backslash form and walks folders for matching files;
 * all host access goes through FileSystem. ResolvePath splits the path and its base with
 * SplitPathComponents. It uses up leading "." and ".." against the base, then rejoins the rest
 * with backslashes. MakeFullPath chooses the base and then hands the path to ResolvePath.
 * CFileEnumerator collects results in its own list through EnumerateFolder, which normalises each
 * found path and recurses down to a fixed depth.
 */
#include "data/Paths.h"

#include "platform/FileSystem.h"

namespace {

// The per-user tail names the game, whichever program of the project (game, tool, test) asks,
// so all of them agree on where the user's options live.
constexpr const char* kGameName = "VoidLancer";

// Symbolic links can make a folder its own descendant; real content trees are far shallower.
constexpr int kMaxEnumerateDepth = 32;

// A drive is any character followed by ':' at index 1, as in "C:\data" or "Z:"; a path of one
// character never has one.
bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A folder's own matches are added before its subfolders are entered. Depth starts at 0 and
// recursion stops at kMaxEnumerateDepth, so at most 33 levels are listed.
void EnumerateFolder(std::vector<std::string>& out, const std::string& folder, std::string_view pattern,
                     bool recursive, int depth) {
    for (const std::string& name : FileSystem::Enumerate(folder, pattern, false))
        out.push_back(NormalisePath(folder + "\\" + name));
    if (!recursive || depth >= kMaxEnumerateDepth)
        return;
    // "*" rather than the Windows "*.*": our wildcard match takes the dot literally.
    for (const std::string& name : FileSystem::Enumerate(folder, "*", true)) {
        // Entering "." would list the same folder again, and ".." would climb out of the tree.
        if (name == "." || name == "..")
            continue;
        std::string sub = folder + "\\" + name;
        // Only names that are folders are descended into.
        if (FileSystem::IsFolder(sub))
            EnumerateFolder(out, sub, pattern, recursive, depth + 1);
    }
}

} // namespace

std::string GetModuleFolder() {
    return FileSystem::GetExecutableFolder() + "\\";
}

std::string GetUserFolder() {
    std::string folder = FileSystem::GetUserDataFolder();
    // The empty result is returned as is, so callers can test for it; appending the levels to it
    // would give a path that starts with a backslash.
    if (folder.empty())
        return folder;
    const std::string levels[] = {"\\Quillon Games", std::string("\\") + kGameName, "\\1.0"};
    // A fresh account may not have the data root itself yet ($XDG_DATA_HOME is created lazily
    // on Linux), so missing parents are made too.
    for (const std::string& level : levels) {
        // Each level is appended and then created, so after the loop `folder` is the full path;
        // the result of CreateFolders is not checked.
        folder += level;
        FileSystem::CreateFolders(folder);
    }
    return folder;
}

bool FileExists(std::string_view path) {
    // "C:\" becomes "C:", which the next check accepts; "data\" is looked up as "data".
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.size() == 2 && path[1] == ':')
        return true;
    // An empty path, including one that was only a backslash, gives false.
    return !path.empty() && FileSystem::Exists(path);
}

std::string MakeFullPath(std::string_view path, std::string_view base) {
    if (HasDrive(path))
        return std::string(path);
    if (base.empty())
        return FileSystem::GetExecutableFolder() + "\\" + std::string(path);
    std::string_view baseFolder = base;
    // Any '.' in the base means it names a file: "levels\a.xml" gives the folder "levels", and
    // "a.xml" gives an empty folder.
    if (base.find('.') != std::string_view::npos) {
        const size_t slash = base.find_last_of('\\');
        baseFolder = slash == std::string_view::npos ? std::string_view{} : base.substr(0, slash);
    }
    return ResolvePath(path, baseFolder);
}

std::string ResolvePath(std::string_view path, std::string_view baseFolder) {
    if (HasDrive(path))
        return std::string(path);
    const std::vector<std::string_view> parts = SplitPathComponents(path);
    std::string moduleFolder;
    // "." and ".\" both split to the single component ".". moduleFolder lives until the return
    // because baseFolder only views it.
    if (parts.size() == 1 && parts[0] == ".") {
        moduleFolder = FileSystem::GetExecutableFolder();
        baseFolder = moduleFolder;
    }
    std::vector<std::string_view> result = SplitPathComponents(baseFolder);
    // The drive component is never popped: base "C:\a" with path "..\..\b" pops "a", keeps "C:"
    // and gives "C:\b".
    const size_t keep = (!result.empty() && HasDrive(result.front())) ? 1 : 0;
    size_t i = 0;
    // Only leading "." and ".." are used up. From the first other name on, the rest is appended as
    // is, so "a\..\b" against "C:\x" gives "C:\x\a\..\b".
    for (; i < parts.size(); ++i) {
        if (parts[i] == ".")
            continue;
        if (parts[i] != "..")
            break;
        if (result.size() > keep)
            result.pop_back();
    }
    result.insert(result.end(), parts.begin() + static_cast<std::ptrdiff_t>(i), parts.end());
    std::string joined;
    for (size_t k = 0; k < result.size(); ++k) {
        if (k)
            joined += '\\';
        joined += result[k];
    }
    return joined;
}

std::string NormalisePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // The check needs two characters already written, so the second backslash of a leading
        // pair is still kept. After that, a backslash that follows a backslash is dropped: "a\\\b"
        // gives "a\b".
        if (c == '\\' && out.size() >= 2 && out.back() == '\\')
            continue;
        out += c;
    }
    return out;
}

std::vector<std::string_view> SplitPathComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // `i` runs up to and including the size so the last component is flushed without a trailing
    // separator; "\a\\b\" gives "a" and "b".
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

const std::vector<std::string>& CFileEnumerator::Enumerate(std::string_view folder, std::string_view pattern,
                                                           bool recursive) {
    // m_files is never cleared, so each call appends to what earlier calls gathered.
    EnumerateFolder(m_files, std::string(folder), pattern, recursive, 0);
    return m_files;
}
