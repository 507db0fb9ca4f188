#pragma once

// The player's own files (options, saved games, high scores), in the binary data form. They are
// never lost to damage: a file that cannot be read is moved aside ("<file>.damaged-<time>") and
// never overwritten, every save keeps the one before as "<file>.bak", and a load that fails falls
// back to that previous generation. What happens to them is said on standard error and in the log.
//
// Paths are given as callers write data files: the last three characters become "lbm"
// ("...\Profiles.xml" is the file "...\Profiles.lbm").

#include <memory>
#include <string_view>

class enXml;

namespace SaveFile {

// The tree of the save file, read at start. `rootName` is the element its root must be;
// `label` names the file in log lines ("Profiles" gives "Profiles file has wrong format.").
// A file that is damaged, has another root or is not a regular file (a folder, FIFO or device,
// never opened) is set aside or skipped with a line, and the previous generation is read
// instead. nullptr when neither gives a tree (also on a first start: no file at all). The tree's
// source path is the file it was read from.
// Temporaries of saves killed before their rename are cleared first.
[[nodiscard]] std::unique_ptr<enXml> Load(std::string_view path, std::string_view rootName,
                                          const char* label);

// Writes `tree` as the save file. The file there now, when it reads, becomes the previous
// generation; one that does not read is moved aside first, and when it cannot be, nothing is
// written. False, with a line on standard error and in the log naming the file and the system's
// reason, when the file could not be written; `what` names the content ("profiles").
bool Save(const enXml& tree, std::string_view path, const char* what);

// Keeps the file `loaded` came from, byte for byte, beside the save file as
// "<file>.rejected-<time>", with a line saying where: `count` of its records (`what`, "saved
// games") are taken out of play, and the next save will not hold them.
void SetAside(const enXml& loaded, std::string_view path, int count, const char* what);

} // namespace SaveFile
