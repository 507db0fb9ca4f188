#pragma once

// The binary form of data files (".lbm" on disk): one node record (the root) and an 8-byte
// checksum trailer.
//
// String reference: a first byte 0x80..0xFF is built-in string (byte & 0x7F); otherwise a
// big-endian 15-bit length and that many bytes of text. Node record: name, kind byte (0 element,
// 1 value node, anything else an empty element); an element has two count bytes A, B
// (attributes = A & 0x3F, children = B + (A >> 6) * 256), its attribute name/value pairs and its
// child records; a value node has a type byte (eXmlType 0..6) and a little-endian payload, and
// becomes an element with the single attribute "Value". Trailer: the little-endian 64-bit
// (sum of squares mod 256) << 32 + (sum of bytes) over everything before it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class enXml;

namespace BinaryXml {
// The strings a file may refer to by number; "Entity" is there twice.
inline constexpr std::string_view kBuiltInStrings[] = {
    "Entity", "Name",          "FileName",     "Model",      "AI",
    "AIList", "PrefixAIList",  "SuffixAIList", "AILifeTime", "AIPhysics",
    "Entity", "SubEntityList", "SubEntity",
};
inline constexpr size_t kBuiltInCount = sizeof(kBuiltInStrings) / sizeof(kBuiltInStrings[0]);
// A text read from a file must be shorter than this.
inline constexpr size_t kMaxTextLength = 4096;
inline constexpr size_t kMaxAttributes = 63;
inline constexpr size_t kMaxChildren = 1023;
// Elements nested deeper than this make a file unreadable: no data file comes near it, and a
// hostile file must not exhaust the stack of the reader or of the tree's destructor.
inline constexpr int kMaxDepth = 1024;
inline constexpr size_t kTrailerSize = 8;

// The trailer value over `length` bytes.
[[nodiscard]] uint64_t ComputeChecksum(const uint8_t* data, size_t length) noexcept;
} // namespace BinaryXml

// Builds a new tree from the bytes of a whole file (trailer included). nullptr when the file is
// shorter than the trailer, the trailer does not match, or the content is malformed (an unknown
// value type, a string, count or record that runs past the end, an unknown built-in string, a
// text of kMaxTextLength bytes or more, nesting deeper than kMaxDepth). Bytes after the root
// record are ignored.
[[nodiscard]] std::unique_ptr<enXml> ParseBinaryXml(const uint8_t* data, size_t length);

// Turns trees into the binary form.
class CXmlBmlConverter {
public:
    // Replaces `out` with the bytes of a file holding `root`, trailer included. An element with
    // more attributes or children than the format holds, or a text too long to be read back, is
    // logged and gives false with `out` empty: nothing corrupt is ever produced.
    [[nodiscard]] static bool Convert(const enXml& root, std::vector<uint8_t>& out);
};
