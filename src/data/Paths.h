#pragma once

// Path helpers every content loader uses. Paths keep the engine's Windows form (backslashes,
// "Z:" for host-absolute paths, names compared without regard to case); FileSystem turns them
// into host paths.

#include <string>
#include <string_view>
#include <vector>

// Folder of the running executable, ending with a backslash.
[[nodiscard]] std::string GetModuleFolder();
// "<application data>\Quillon Games\VoidLancer\1.0"; each level is created if missing (failures
// ignored). Empty when the platform reports no application-data folder.
[[nodiscard]] std::string GetUserFolder();
// True if a file or folder exists there; one trailing backslash is ignored and a bare drive
// ("C:") counts as existing.
[[nodiscard]] bool FileExists(std::string_view path);
// A path with a drive is returned as is; without a base it is put under the folder of the
// executable; with a base it is resolved against the base's folder (the base up to its last
// backslash when it names a file, that is contains a '.').
[[nodiscard]] std::string MakeFullPath(std::string_view path, std::string_view base = {});
// Resolves leading "." and ".." components of `path` against `baseFolder`; a path that is only
// "." starts from the folder of the executable. A path with a drive is returned as is.
[[nodiscard]] std::string ResolvePath(std::string_view path, std::string_view baseFolder);
// '/' becomes '\', letters become lower-case, and runs of backslashes shrink to one (a backslash
// in the first position is kept, so "\\server" survives).
[[nodiscard]] std::string NormalisePath(std::string_view path);
// Cuts at '\' and '/', dropping empty components.
[[nodiscard]] std::vector<std::string_view> SplitPathComponents(std::string_view path);

// Walks folders for files matching a wildcard pattern (loose model files).
class CFileEnumerator {
public:
    CFileEnumerator() = default;
    virtual ~CFileEnumerator() = default;

    // Appends the normalised full paths (folder, '\', name) of the matching files of `folder`,
    // in the order the platform lists them; with `recursive`, then those of every subfolder,
    // depth first. Returns the whole list gathered so far.
    const std::vector<std::string>& Enumerate(std::string_view folder, std::string_view pattern,
                                              bool recursive);
    [[nodiscard]] const std::vector<std::string>& GetFiles() const noexcept { return m_files; }

private:
    std::vector<std::string> m_files;
};
