#include "data/SaveFile.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "data/BinaryXml.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

std::string LbmPath(std::string_view path) {
    if (path.size() < 3)
        return std::string(path);
    return std::string(path.substr(0, path.size() - 3)) + "lbm";
}

// The previous generation of the save file `path`.
std::string PreviousPath(std::string_view path) {
    return LbmPath(path) + ".bak";
}

std::string Host(const std::string& path) {
    return FileSystem::ToHostPath(path);
}

// A line for the player on standard error and the same in the log: losing or replacing a save
// must never go unseen, and most players never open the log.
void Tell(int level, const char* format, ...) VL_PRINTF_FORMAT(2, 3);
void Tell(int level, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "VoidLancer: %s\n", text);
    std::fflush(stderr);
    CDebugLog::GetInstance().WriteLevel(level, "%s %s", level <= 1 ? "Error!" : "Warning.", text);
}

// "<file>.<kind>-<local time>", with a number added when that name is taken (two in a second).
std::string FreeAsideName(const std::string& file, const char* kind) {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "0";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    const std::string base = file + "." + kind + "-" + stamp;
    std::string name = base;
    for (int n = 2; FileSystem::Exists(name) && n < 1000; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Whether the bytes end in their own checksum: enough to tell a save worth keeping from a damaged
// one without building its tree, whose memory (cut in reading order) would come back only in bulk.
bool HasItsChecksum(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < BinaryXml::kTrailerSize)
        return false;
    const size_t body = bytes.size() - BinaryXml::kTrailerSize;
    uint64_t stored = 0;
    for (size_t i = 0; i < BinaryXml::kTrailerSize; ++i)
        stored |= static_cast<uint64_t>(bytes[body + i]) << (8 * i);
    return BinaryXml::ComputeChecksum(bytes.data(), body) == stored;
}

// Moves an unreadable file out of the way of the next save. False when it stays where it is.
bool MoveAside(const std::string& file, const char* why) {
    const std::string aside = FreeAsideName(file, "damaged");
    if (!FileSystem::RenameNew(file, aside)) {
        Tell(1, "%s %s and could not be moved aside; it is left as it is and not saved over",
             Host(file).c_str(), why);
        return false;
    }
    Tell(1, "%s %s; kept as %s", Host(file).c_str(), why, Host(aside).c_str());
    return true;
}

enum class eRead { Missing, NotAFile, Damaged, WrongRoot, Read };

eRead Read(const std::string& file, std::string_view rootName, std::unique_ptr<enXml>& tree) {
    if (!FileSystem::Exists(file))
        return eRead::Missing;
    // Checked before opening: a FIFO would hold the start until someone wrote to it.
    if (!FileSystem::IsRegularFile(file))
        return eRead::NotAFile;
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(file, bytes))
        return eRead::Damaged;
    tree = ParseBinaryXml(bytes.data(), bytes.size());
    if (!tree)
        return eRead::Damaged;
    if (!tree->NameIs(rootName)) {
        tree.reset();
        return eRead::WrongRoot;
    }
    tree->SetSourcePath(file);
    return eRead::Read;
}

// Reads one generation; what cannot be read is said and, when it is a file, moved aside.
std::unique_ptr<enXml> ReadOrSetAside(const std::string& file, std::string_view rootName, const char* label,
                                      bool& present) {
    std::unique_ptr<enXml> tree;
    const eRead result = Read(file, rootName, tree);
    present = result != eRead::Missing;
    switch (result) {
    case eRead::Missing:
    case eRead::Read:
        break;
    case eRead::NotAFile:
        Tell(1, "%s is not a file (a folder, FIFO or device); not read", Host(file).c_str());
        break;
    case eRead::Damaged:
        (void)MoveAside(file, "is damaged or cut short");
        break;
    case eRead::WrongRoot:
        CDebugLog::GetInstance().WriteLevel(1, "%s file has wrong format.", label);
        (void)MoveAside(file, "holds something else");
        break;
    }
    return tree;
}

} // namespace

namespace SaveFile {

std::unique_ptr<enXml> Load(std::string_view path, std::string_view rootName, const char* label) {
    const std::string file = LbmPath(path);
    const std::string previous = PreviousPath(path);
    (void)FileSystem::RemoveStaleTemporaries(file);
    (void)FileSystem::RemoveStaleTemporaries(previous);
    bool present = false;
    if (std::unique_ptr<enXml> tree = ReadOrSetAside(file, rootName, label, present))
        return tree;
    bool previousPresent = false;
    std::unique_ptr<enXml> tree = ReadOrSetAside(previous, rootName, label, previousPresent);
    if (tree)
        Tell(2, "%s %s; the previous save %s is used", Host(file).c_str(),
             present ? "could not be read" : "is missing", Host(previous).c_str());
    return tree;
}

bool Save(const enXml& tree, std::string_view path, const char* what) {
    const std::string file = LbmPath(path);
    FileSystem::CreateFolders(file.substr(0, file.find_last_of('\\')));
    std::vector<uint8_t> bytes;
    if (!CXmlBmlConverter::Convert(tree, bytes)) {
        Tell(1, "Failed to save %s to %s: they do not fit the file format", what, Host(file).c_str());
        return false;
    }
    // The file there now is the previous generation, but only if it is whole: one damaged since
    // the start (or never read) is kept aside rather than replaced.
    if (FileSystem::IsRegularFile(file)) {
        std::vector<uint8_t> old;
        if (FileSystem::ReadFile(file, old) && HasItsChecksum(old)) {
            if (!FileSystem::KeepCopy(file, PreviousPath(path)))
                Tell(2, "could not keep the previous save of the %s as %s", what,
                     Host(PreviousPath(path)).c_str());
        } else if (!MoveAside(file, "is damaged or cut short")) {
            return false;
        }
    }
    std::string error;
    if (!FileSystem::WriteFileAtomic(file, bytes.data(), bytes.size(), &error)) {
        Tell(1, "Failed to save %s to %s: %s", what, Host(file).c_str(), error.c_str());
        return false;
    }
    return true;
}

void SetAside(const enXml& loaded, std::string_view path, int count, const char* what) {
    const std::string aside = FreeAsideName(LbmPath(path), "rejected");
    // The file as it was, not the records written anew: the writer would retype a value such as
    // "12abc" and lose what was there.
    std::vector<uint8_t> bytes;
    std::string error = "the file cannot be read again";
    if (FileSystem::ReadFile(loaded.GetSourcePath(), bytes) &&
        FileSystem::WriteFileAtomic(aside, bytes.data(), bytes.size(), &error))
        Tell(1, "%i %s in %s could not be used; the file as it was is kept as %s", count, what,
             Host(loaded.GetSourcePath()).c_str(), Host(aside).c_str());
    else
        Tell(1, "%i %s in %s could not be used, and the file could not be kept as %s: %s", count, what,
             Host(loaded.GetSourcePath()).c_str(), Host(aside).c_str(), error.c_str());
}

} // namespace SaveFile
