/*
 * Writes a group archive in one pass. PutDirectory writes the directory records depth-first and
 * leaves a zero in place of each file's data offset, noting where that field sits. BuildGroupFile
 * then appends each file's data in the order noted and patches its field with the absolute
 * position. All integers are little-endian 32-bit.
 */
#include "support/GroupFileBuilder.h"

namespace {

// `field` is the byte position of the zero placeholder. `data` points into the caller's spec and
// is read before BuildGroupFile returns.
struct PendingOffset {
    size_t field;
    const std::string* data;
};

// The record is: name length, name, file count, then for each file its name length, name, offset
// and size, then the subfolder count and each subfolder's record. A folder "a" holding one file
// "x" takes 4+1+4+13+4 = 26 bytes.
void PutDirectory(std::string& out, const GrpDirSpec& dir, std::vector<PendingOffset>& pending) {
    PutU32(out, static_cast<uint32_t>(dir.name.size()));
    out += dir.name;
    PutU32(out, static_cast<uint32_t>(dir.files.size()));
    for (const GrpFileSpec& file : dir.files) {
        PutU32(out, static_cast<uint32_t>(file.name.size()));
        out += file.name;
        pending.push_back({out.size(), &file.data});
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(file.data.size()));
    }
    PutU32(out, static_cast<uint32_t>(dir.dirs.size()));
    for (const GrpDirSpec& sub : dir.dirs)
        PutDirectory(out, sub, pending);
}

} // namespace

// Writes the value lowest byte first: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Overwrites four existing bytes in place, so `at` + 3 must lie inside `out`.
void PatchU32(std::string& out, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Version 1 with an unnamed root holding "x" = "hi" gives 4 + 25 = 29 bytes of directory. The
// offset field at byte 17 is then patched to 29, and the output ends at 31.
std::string BuildGroupFile(const GrpDirSpec& root, uint32_t version, size_t* directoryEnd) {
    std::string out;
    PutU32(out, version);
    std::vector<PendingOffset> pending;
    PutDirectory(out, root, pending);
    if (directoryEnd)
        *directoryEnd = out.size();
    for (const PendingOffset& p : pending) {
        PatchU32(out, p.field, static_cast<uint32_t>(out.size()));
        out += *p.data;
    }
    return out;
}
