#pragma once

// Group files for tests, written byte by byte from the format (not by vltool), so readers are
// checked against the layout rather than against our own writer.

#include <cstdint>
#include <string>
#include <vector>

struct GrpFileSpec {
    std::string name;
    std::string data;
};

struct GrpDirSpec {
    std::string name;
    std::vector<GrpFileSpec> files;
    std::vector<GrpDirSpec> dirs;
};

void PutU32(std::string& out, uint32_t value);
void PatchU32(std::string& out, size_t at, uint32_t value);
// The archive: version, directory records (files before subfolders), then the file data in
// directory order. `directoryEnd` receives the size of the version plus the directory.
[[nodiscard]] std::string BuildGroupFile(const GrpDirSpec& root, uint32_t version = 1,
                                         size_t* directoryEnd = nullptr);
