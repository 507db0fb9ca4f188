#pragma once

// Files and folders behind the engine's Windows-form paths. Every path the engine handles keeps
// that form: backslashes, a drive letter for absolute paths, names compared without regard to
// case. Host absolute paths live on drive Z: ("/home/a/game/" is "Z:\home\a\game\"); a path
// without a drive is relative to the current folder, which the game makes its own folder. This
// is the only place that turns such a path into a host path, resolving each component
// case-insensitively (an exact name first, else a case-folded match in the folder).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace FileSystem {

// Host path for an engine path; components that do not exist yet keep their spelling, so the
// result also serves for creating files. Forward slashes are accepted as separators too.
[[nodiscard]] std::string ToHostPath(std::string_view enginePath);
// Engine path (Z:\...) for an absolute host path.
[[nodiscard]] std::string FromHostPath(std::string_view hostPath);

// Folder of the running executable, as an engine path without a trailing backslash
// (from /proc/self/exe unless overridden).
[[nodiscard]] std::string GetExecutableFolder();
// Per-user application-data root ($XDG_DATA_HOME, else ~/.local/share), engine form, no
// trailing backslash.
[[nodiscard]] std::string GetUserDataFolder();
// Per-user folders of the game's state ($XDG_STATE_HOME, else ~/.local/state) and caches
// ($XDG_CACHE_HOME, else ~/.cache), each + "\VoidLancer"; engine form, no trailing backslash.
// What the game writes beside its executable goes there when that folder is read-only.
[[nodiscard]] std::string GetUserStateFolder();
[[nodiscard]] std::string GetUserCacheFolder();
// Current folder, engine form, no trailing backslash.
[[nodiscard]] std::string GetCurrentFolder();
// Makes `path` the current folder; false (with the system's reason in `error`) when it cannot.
[[nodiscard]] bool SetCurrentFolder(std::string_view path, std::string& error);
// Tests (and the content tool) point these at another game folder; an empty string restores
// the real one.
void OverrideExecutableFolder(std::string_view enginePath);
void OverrideUserDataFolder(std::string_view enginePath);

[[nodiscard]] bool Exists(std::string_view path);
[[nodiscard]] bool IsFolder(std::string_view path);
// True for a regular file (or a link to one): not a folder, FIFO, socket or device.
[[nodiscard]] bool IsRegularFile(std::string_view path);
// True when `path` is a folder in which this process may create and replace files.
[[nodiscard]] bool IsWritableFolder(std::string_view path);
// A file anyone may execute (a program or script the desktop would run when opened).
[[nodiscard]] bool IsExecutable(std::string_view path);
// Size in bytes, or -1 when the file cannot be examined.
[[nodiscard]] int64_t FileSize(std::string_view path);
// Last write time in seconds since the epoch; false when the file cannot be examined.
[[nodiscard]] bool LastWriteTime(std::string_view path, int64_t& seconds);

// Opens with an fopen mode; nullptr on failure. The caller closes the stream. Reading takes
// regular files only: a FIFO would block the caller until someone writes to it.
[[nodiscard]] FILE* Open(std::string_view path, const char* mode);
// Reads a whole regular file without ever blocking on a FIFO or device; false (and `out`
// cleared) on failure.
[[nodiscard]] bool ReadFile(std::string_view path, std::vector<uint8_t>& out);
// Reads `length` bytes at `offset`; false unless all of them were read.
[[nodiscard]] bool ReadFileRange(std::string_view path, uint64_t offset, uint64_t length,
                                 std::vector<uint8_t>& out);
// Replaces the file with `size` bytes. Writes a temporary file in the same folder and renames it
// over the old one, so a failure never leaves a truncated or half-written file. On failure
// `error`, when given, receives the system's reason ("No space left on device").
[[nodiscard]] bool WriteFileAtomic(std::string_view path, const void* data, size_t size,
                                   std::string* error = nullptr);
// Makes `copy` hold what `existing` holds now, replacing `copy` atomically: a second name of the
// same file (a byte copy where the folder cannot hold one), so replacing `existing` later leaves
// `copy` as it was. False when `existing` cannot be read or `copy` cannot be made.
[[nodiscard]] bool KeepCopy(std::string_view existing, std::string_view copy);
// Renames `from` to `to` unless something named `to` exists already. False when it does or the
// rename fails.
[[nodiscard]] bool RenameNew(std::string_view from, std::string_view to);

// Deletes the temporaries WriteFileAtomic leaves beside `path` ("<name>.tmpXXXXXX") when a
// save is killed before its rename. Only those untouched for a minute go, so a save in
// progress elsewhere keeps its file. Returns how many were deleted.
int RemoveStaleTemporaries(std::string_view path);

// Creates one folder (its parent must exist); true if it exists afterwards.
bool CreateFolder(std::string_view path);
// Creates the folder and any missing parents.
bool CreateFolders(std::string_view path);
bool DeleteFile(std::string_view path);

// Names (not paths) of the entries of `folder` whose names match `pattern` ('*' and '?'
// wildcards, case ignored), in sorted order. Folders are included only when asked.
[[nodiscard]] std::vector<std::string> Enumerate(std::string_view folder, std::string_view pattern,
                                                 bool includeFolders = false);
// Deletes the files of `folder` matching `pattern`; returns how many were deleted.
int DeleteMatching(std::string_view folder, std::string_view pattern);

// Wildcard match ('*', '?') ignoring ASCII case.
[[nodiscard]] bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace FileSystem
