#include "data/BinaryXml.h"

#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "data/Xml.h"
#include "data/XmlMemory.h"
#include "data/XmlNamePool.h"
#include "data/XmlValue.h"
#include "log/DebugLog.h"

namespace {

template <class T> T Load(const void* p) noexcept {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t ReadLe32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendLeFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendLe32(out, bits);
}

// Reads one file's records. Every read checks the bytes left before touching them. The 8-byte
// trailer follows the body, so a word may be loaded from any position inside the body. The read
// position travels in a local variable (by value into each record, back as the result), so that
// it stays in a register while texts are copied and nodes are made.
class Reader {
public:
    Reader(const uint8_t* begin, const uint8_t* end) : m_begin(begin), m_end(end), m_summed(begin) {}

    // The tree of the root record; nullptr when the content is malformed.
    [[nodiscard]] std::unique_ptr<enXml> ReadRoot() {
        const uint8_t* pos = m_begin;
        const tXmlName* name;
        if (!ReadName(pos, name))
            return nullptr;
        auto root = std::make_unique<enXml>(name);
        if (!ReadTree(*root, pos))
            return nullptr;
        return root;
    }

    // The trailer value over every byte of the body, read or not.
    [[nodiscard]] uint64_t FinishChecksum() noexcept {
        m_checksum += BinaryXml::ComputeChecksum(m_summed, static_cast<size_t>(m_end - m_summed));
        m_summed = m_end;
        return m_checksum;
    }

private:
    // A name met in this file, known by its whole string reference ("record": two length bytes
    // and the text): its first 8 bytes under a mask, its last 8 bytes, and what lies between.
    struct tKnownName {
        const tXmlName* name;
        uint64_t head;
        uint64_t headMask;
        uint64_t tail; // 0 for records of up to 8 bytes
        size_t record;
        // The names read after this one the last two times (a name followed by one of two in
        // turn, as a value name in two kinds of element, is still guessed).
        tKnownName* successors[2];

        // Whether the record at `pos`, `left` bytes before the end of the body, is this name.
        [[nodiscard]] bool IsRecordAt(const uint8_t* pos, size_t left) const noexcept {
            return ((Load<uint64_t>(pos) ^ head) & headMask) == 0 && record <= left &&
                   (record <= 8 || (Load<uint64_t>(pos + record - 8) == tail &&
                                    (record <= 16 || std::memcmp(pos + 8, name->text.data() + 6, record - 16) == 0)));
        }
    };

    // The kind byte and everything after the name of the record of `root` at `pos`, and the
    // records of everything below it; false when the content is malformed. One loop over the
    // children of one element at a time, with the elements still reading children on a stack,
    // so that the read position, the element and its count stay in registers.
    [[nodiscard]] bool ReadTree(enXml& root, const uint8_t* pos) {
        struct tOpenElement {
            enXml* node;
            int childrenLeft;
        };
        tOpenElement open[BinaryXml::kMaxDepth];
        int children;
        if (!(pos = ReadRecordBody(root, pos, children)))
            return false;
        enXml* parent = &root;
        int childrenLeft = children;
        int depth = 0; // of `parent`, and the number of elements on `open`
        for (;;) {
            while (childrenLeft == 0) {
                if (depth == 0)
                    return true;
                --depth;
                parent = open[depth].node;
                childrenLeft = open[depth].childrenLeft;
            }
            --childrenLeft;
            const tXmlName* name;
            if (!ReadName(pos, name))
                return false;
            // Linked before it is filled, so a failure further down frees it with the tree.
            auto* child = new enXml(name);
            parent->AddNewChild(child);
            // Most children are value nodes.
            if (pos != m_end && *pos == 1) {
                if (!(pos = ReadValueNode(pos + 1, *child)))
                    return false;
                continue;
            }
            if (!(pos = ReadRecordBody(*child, pos, children)))
                return false;
            if (children > 0) {
                if (depth + 1 >= BinaryXml::kMaxDepth)
                    return false;
                open[depth++] = {parent, childrenLeft};
                parent = child;
                childrenLeft = children;
            }
        }
    }

    // The kind byte and what follows it up to the children of `node`'s record at `pos`; the
    // position of its first child's record (or after the record), or nullptr. `children` is set
    // to the number of child records that follow.
    [[nodiscard]] [[gnu::always_inline]] const uint8_t* ReadRecordBody(enXml& node, const uint8_t* pos,
                                                                       int& children) {
        SumPassedBytes(pos);
        children = 0;
        if (pos == m_end)
            return nullptr;
        const uint8_t kind = *pos++;
        if (kind == 1)
            return ReadValueNode(pos, node);
        if (kind != 0)
            return pos;
        if (m_end - pos < 2)
            return nullptr;
        const uint8_t a = pos[0];
        const uint8_t b = pos[1];
        pos += 2;
        const int attributes = a & 0x3F;
        if (attributes > 1)
            node.ReserveAttributes(static_cast<size_t>(attributes));
        for (int i = 0; i < attributes; ++i) {
            const tXmlName* name;
            std::string_view value;
            if (!ReadName(pos, name) || !ReadText(pos, value))
                return nullptr;
            node.AppendAttribute(name, value);
        }
        children = b + (a >> 6) * 256;
        return pos;
    }

    // Inlined, like the other small readers: names are most of what a file holds, and a call per
    // name costs more than the lookup itself.
    [[nodiscard]] [[gnu::always_inline]] bool ReadName(const uint8_t*& pos, const tXmlName*& name) {
        if (pos == m_end)
            return false;
        const uint8_t first = *pos;
        // Built-in names are a number: no text to look up.
        if (first & 0x80) {
            const size_t index = first & 0x7F;
            if (index >= BinaryXml::kBuiltInCount)
                return false;
            ++pos;
            const tXmlName*& builtIn = m_builtInNames[index];
            if (!builtIn)
                builtIn = m_pool.Intern(BinaryXml::kBuiltInStrings[index]);
            name = builtIn;
            return true;
        }
        // A file repeats a few names many times, mostly in the same order: the name that followed
        // the previous one last time is tried first, then the names met so far, then the pool.
        const size_t left = static_cast<size_t>(m_end - pos);
        if (m_previous) {
            for (tKnownName* guess : m_previous->successors) {
                if (guess && guess->IsRecordAt(pos, left)) {
                    name = guess->name;
                    pos += guess->record;
                    m_previous = guess;
                    return true;
                }
            }
        }
        const tNameRead read = ReadNewName(pos, first);
        name = read.name;
        pos = read.next;
        return pos != nullptr;
    }

    // A name and the position after its record (nullptr when the record is malformed).
    struct tNameRead {
        const tXmlName* name;
        const uint8_t* next;
    };

    // Out of line: after the first few records nearly every name is the guess.
    // The position travels by value, so that the caller's stays in a register.
    [[nodiscard]] [[gnu::noinline]] tNameRead ReadNewName(const uint8_t* pos, uint8_t first) {
        const uint8_t* const start = pos;
        std::string_view text;
        if (!ReadLengthAndText(pos, first, text))
            return {nullptr, nullptr};
        const tXmlName* name;
        const size_t record = text.size() + 2;
        const uint64_t headMask = record >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} << (8 * record));
        const uint64_t head = Load<uint64_t>(start) & headMask;
        const uint64_t tail = record > 8 ? Load<uint64_t>(start + record - 8) : 0;
        for (size_t slot = NameSlot(head, tail);; slot = (slot + 1) % kNameSlots) {
            if (m_nameSlots[slot] == 0) {
                name = m_pool.Intern(text);
                // A file of very many names asks the pool for the rest.
                if (m_knownCount < kMaxKnownNames) {
                    tKnownName& known = m_knownNames[m_knownCount++];
                    known = {name, head, headMask, tail, record, {nullptr, nullptr}};
                    m_nameSlots[slot] = static_cast<uint8_t>(m_knownCount);
                    Follow(&known);
                } else {
                    m_previous = nullptr;
                }
                return {name, pos};
            }
            tKnownName& known = m_knownNames[m_nameSlots[slot] - 1];
            if (known.IsRecordAt(start, record)) {
                Follow(&known);
                return {known.name, pos};
            }
        }
    }

    // A name read that was not guessed: it becomes the previous name's newer successor.
    void Follow(tKnownName* known) noexcept {
        if (m_previous) {
            m_previous->successors[1] = m_previous->successors[0];
            m_previous->successors[0] = known;
        }
        m_previous = known;
    }

    // The checksum is additive over blocks (mod 2^64): the bytes passed are summed a block at a
    // time while they are still in the cache.
    void SumPassedBytes(const uint8_t* pos) noexcept {
        if (pos - m_summed >= kChecksumBlock) {
            m_checksum += BinaryXml::ComputeChecksum(m_summed, static_cast<size_t>(pos - m_summed));
            m_summed = pos;
        }
    }

    // The rest of a string reference whose first byte (a length byte) is at `pos`.
    [[nodiscard]] [[gnu::always_inline]] bool ReadLengthAndText(const uint8_t*& pos, uint8_t first,
                                                                std::string_view& text) const {
        if (m_end - pos < 2)
            return false;
        const size_t length = static_cast<size_t>(first) * 256 + pos[1];
        if (length >= BinaryXml::kMaxTextLength || static_cast<size_t>(m_end - pos - 2) < length)
            return false;
        text = std::string_view(reinterpret_cast<const char*>(pos + 2), length);
        pos += 2 + length;
        return true;
    }

    [[nodiscard]] [[gnu::always_inline]] bool ReadText(const uint8_t*& pos, std::string_view& text) const {
        if (pos == m_end)
            return false;
        const uint8_t first = *pos;
        if (first & 0x80) {
            const size_t index = first & 0x7F;
            if (index >= BinaryXml::kBuiltInCount)
                return false;
            ++pos;
            text = BinaryXml::kBuiltInStrings[index];
            return true;
        }
        return ReadLengthAndText(pos, first, text);
    }

    // The type byte and payload of a value node at `pos`; the position after them, or nullptr.
    // Typed values stay binary: their text is made only if someone asks for it.
    [[nodiscard]] [[gnu::always_inline]] const uint8_t* ReadValueNode(const uint8_t* pos, enXml& node) {
        if (pos == m_end)
            return nullptr;
        const auto type = static_cast<eXmlType>(*pos++);
        // A branch per payload size rather than a table: the position of the next record then
        // waits on a predicted branch instead of on two loads in a row.
        switch (type) {
        case eXmlType::Int:
        case eXmlType::Hex:
        case eXmlType::Float:
            return ReadPayload<1>(pos, node, type);
        case eXmlType::Vector3:
            return ReadPayload<3>(pos, node, type);
        case eXmlType::Box3:
            return ReadPayload<6>(pos, node, type);
        case eXmlType::String: {
            std::string_view text;
            if (!ReadText(pos, text))
                return nullptr;
            node.AppendAttribute(m_pool.GetValueName(), text);
            return pos;
        }
        case eXmlType::Bool: {
            if (pos == m_end)
                return nullptr;
            const uint32_t flag = *pos != 0u;
            node.AppendAttribute(m_pool.GetValueName(), type, &flag, 1);
            return pos + 1;
        }
        case eXmlType::None:
            break;
        }
        return nullptr;
    }

    // The `kWords` little-endian words of a typed value at `pos`; the position after them, or nullptr.
    template <size_t kWords>
    [[nodiscard]] [[gnu::always_inline]] const uint8_t* ReadPayload(const uint8_t* pos, enXml& node, eXmlType type) {
        if (static_cast<size_t>(m_end - pos) < 4 * kWords)
            return nullptr;
        uint32_t payload[kWords];
        for (size_t i = 0; i < kWords; ++i)
            payload[i] = ReadLe32(pos + 4 * i);
        node.AppendAttribute(m_pool.GetValueName(), type, payload, kWords);
        return pos + 4 * kWords;
    }

    static constexpr size_t kMaxKnownNames = 128;
    static constexpr size_t kNameSlots = 256;

    static size_t NameSlot(uint64_t head, uint64_t tail) noexcept {
        const uint64_t key = head ^ (tail * 0xC2B2AE3D27D4EB4Fu);
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 56);
    }

    static constexpr ptrdiff_t kChecksumBlock = 4096;

    const uint8_t* m_begin;
    const uint8_t* m_end;
    const uint8_t* m_summed; // bytes before this are in m_checksum
    uint64_t m_checksum = 0;
    CXmlNamePool& m_pool = CXmlNamePool::GetInstance();
    // Open addressing over the names met so far: 1 + their index in m_knownNames, 0 when free.
    uint8_t m_nameSlots[kNameSlots] = {};
    tKnownName m_knownNames[kMaxKnownNames]; // the first m_knownCount are filled
    size_t m_knownCount = 0;
    tKnownName* m_previous = nullptr; // the known name read last
    const tXmlName* m_builtInNames[BinaryXml::kBuiltInCount] = {};
};

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}

    [[nodiscard]] bool WriteNode(const enXml& node) {
        if (!WriteText(node.GetName()))
            return false;
        const auto& attributes = node.GetAttributes();
        const eXmlType type = GetNameType(node.GetName());
        if (type != eXmlType::None && attributes.size() == 1 &&
            EqualsNoCase(attributes[0].name->text, "Value") && !node.HasChildren())
            return WriteValue(type, attributes[0]);

        const size_t children = static_cast<size_t>(node.CountChildren());
        if (children > BinaryXml::kMaxChildren || attributes.size() > BinaryXml::kMaxAttributes) {
            CDebugLog::GetInstance().Write("Error! CXmlBmlConverter::  Overflowed num children or pairs.");
            return false;
        }
        m_out.push_back(0);
        m_out.push_back(static_cast<uint8_t>(attributes.size() | ((children >> 2) & 0xC0)));
        m_out.push_back(static_cast<uint8_t>(children & 0xFF));
        for (const enXml::tAttribute& attribute : attributes) {
            if (!WriteText(attribute.name->text) || !WriteText(attribute.Text()))
                return false;
        }
        for (const enXml* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
            if (!WriteNode(*child))
                return false;
        }
        return true;
    }

private:
    [[nodiscard]] bool WriteText(std::string_view text) {
        // Only the exact spelling: the reader gives back the built-in's own letter case.
        for (size_t i = 0; i < BinaryXml::kBuiltInCount; ++i) {
            if (BinaryXml::kBuiltInStrings[i] == text) {
                m_out.push_back(static_cast<uint8_t>(0x80 | i));
                return true;
            }
        }
        // The reader refuses such texts; writing one would make the whole file unreadable.
        if (text.size() >= BinaryXml::kMaxTextLength) {
            CDebugLog::GetInstance().Write("Error! CXmlBmlConverter::  Text of %zu bytes is too long.",
                                           text.size());
            return false;
        }
        m_out.push_back(static_cast<uint8_t>(text.size() >> 8));
        m_out.push_back(static_cast<uint8_t>(text.size() & 0xFF));
        m_out.insert(m_out.end(), text.begin(), text.end());
        return true;
    }

    [[nodiscard]] bool WriteValue(eXmlType type, const enXml::tAttribute& value) {
        m_out.push_back(1);
        m_out.push_back(static_cast<uint8_t>(type));
        // A value read from a binary file with this very type goes back bit for bit.
        if (value.GetType() == type) {
            if (type == eXmlType::Bool) {
                m_out.push_back(value.GetWords()[0] != 0 ? 1 : 0);
                return true;
            }
            const size_t words = type == eXmlType::Vector3 ? 3 : type == eXmlType::Box3 ? 6 : 1;
            for (size_t i = 0; i < words; ++i)
                AppendLe32(m_out, value.GetWords()[i]);
            return true;
        }
        const std::string_view text = value.Text();
        switch (type) {
        case eXmlType::String:
            return WriteText(text);
        case eXmlType::Int:
            AppendLe32(m_out, static_cast<uint32_t>(ParseXmlInt(text.data())));
            break;
        case eXmlType::Hex: {
            uint32_t value = 0;
            ParseXmlHex(text.data(), value);
            AppendLe32(m_out, value);
            break;
        }
        case eXmlType::Float:
            AppendLeFloat(m_out, ParseXmlFloat(text.data()));
            break;
        case eXmlType::Vector3: {
            Vec3 value;
            ParseXmlVector3(text.data(), value);
            AppendLeFloat(m_out, value.x);
            AppendLeFloat(m_out, value.y);
            AppendLeFloat(m_out, value.z);
            break;
        }
        case eXmlType::Box3: {
            // Fields that do not scan keep these: an empty box just below the origin.
            constexpr float kEpsilon = 1.0f / 8388608.0f;
            Box3 value{{0, 0, 0}, {-kEpsilon, -kEpsilon, -kEpsilon}};
            ParseXmlBox3(text.data(), value);
            for (float f :
                 {value.vMin.x, value.vMin.y, value.vMin.z, value.vMax.x, value.vMax.y, value.vMax.z})
                AppendLeFloat(m_out, f);
            break;
        }
        case eXmlType::Bool:
            m_out.push_back(ParseXmlBool(text) ? 1 : 0);
            break;
        case eXmlType::None:
            return false;
        }
        return true;
    }

    std::vector<uint8_t>& m_out;
};

} // namespace

namespace {

// The portable loop, and the tail of the vector one.
uint64_t SumBytesAndSquares(const uint8_t* data, size_t length) noexcept {
    uint64_t sum = 0;
    uint64_t squares = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t b = data[i];
        sum += b;
        squares += (b * b) & 0xFF;
    }
    return (squares << 32) + sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Summing is a tenth of reading a file. The byte sums of SAD instructions take 32 bytes a step:
// the squares are the low bytes of 16-bit products.
__attribute__((target("avx2"))) uint64_t SumBytesAndSquaresAvx2(const uint8_t* data, size_t length) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lowBytes = _mm256_set1_epi16(0xFF);
    __m256i sum = zero;
    __m256i squares = zero;
    size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i low = _mm256_unpacklo_epi8(bytes, zero);
        const __m256i high = _mm256_unpackhi_epi8(bytes, zero);
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(bytes, zero));
        const __m256i lowSquares = _mm256_and_si256(_mm256_mullo_epi16(low, low), lowBytes);
        const __m256i highSquares = _mm256_and_si256(_mm256_mullo_epi16(high, high), lowBytes);
        // Both hold one byte per 16-bit lane: packed, they are 32 bytes to add up.
        squares = _mm256_add_epi64(squares, _mm256_sad_epu8(_mm256_packus_epi16(lowSquares, highSquares), zero));
    }
    alignas(32) uint64_t sums[4];
    alignas(32) uint64_t squareSums[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), sum);
    _mm256_store_si256(reinterpret_cast<__m256i*>(squareSums), squares);
    const uint64_t rest = SumBytesAndSquares(data + i, length - i);
    return rest + ((squareSums[0] + squareSums[1] + squareSums[2] + squareSums[3]) << 32) + sums[0] + sums[1] +
           sums[2] + sums[3];
}

const bool g_hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

} // namespace

uint64_t BinaryXml::ComputeChecksum(const uint8_t* data, size_t length) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_hasAvx2)
        return SumBytesAndSquaresAvx2(data, length);
#endif
    return SumBytesAndSquares(data, length);
}

std::unique_ptr<enXml> ParseBinaryXml(const uint8_t* data, size_t length) {
    if (!data || length < BinaryXml::kTrailerSize)
        return nullptr;
    const size_t body = length - BinaryXml::kTrailerSize;
    const uint64_t stored = static_cast<uint64_t>(ReadLe32(data + body)) |
                            (static_cast<uint64_t>(ReadLe32(data + body + 4)) << 32);
    // The checksum is summed while reading; a tree read from a file whose trailer does not
    // match is thrown away. The tree's memory is cut in reading order (XmlMemory).
    XmlMemory::tDocumentScope document;
    Reader reader(data, data + body);
    std::unique_ptr<enXml> root = reader.ReadRoot();
    if (!root || reader.FinishChecksum() != stored)
        return nullptr;
    return root;
}

bool CXmlBmlConverter::Convert(const enXml& root, std::vector<uint8_t>& out) {
    out.clear();
    Writer writer(out);
    if (!writer.WriteNode(root)) {
        out.clear();
        return false;
    }
    const uint64_t checksum = BinaryXml::ComputeChecksum(out.data(), out.size());
    AppendLe32(out, static_cast<uint32_t>(checksum));
    AppendLe32(out, static_cast<uint32_t>(checksum >> 32));
    return true;
}
