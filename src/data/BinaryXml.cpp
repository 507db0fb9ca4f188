#include "data/BinaryXml.h"

#include <cstring>
#include <string>

#include "data/Xml.h"
#include "data/XmlMemory.h"
#include "data/XmlNamePool.h"
#include "data/XmlValue.h"
#include "log/DebugLog.h"

namespace {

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
        if (!ReadBody(*root, 0, pos))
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
    // Kind byte and everything after the name of a node record at `pos`; the position after the
    // record, or nullptr.
    [[nodiscard]] const uint8_t* ReadBody(enXml& node, int depth, const uint8_t* pos) {
        SumPassedBytes(pos);
        const uint8_t* const end = m_end;
        if (pos == end)
            return nullptr;
        const uint8_t kind = *pos++;
        if (kind == 1)
            return ReadValueNode(pos, node) ? pos : nullptr;
        if (kind != 0)
            return pos;
        if (end - pos < 2)
            return nullptr;
        const uint8_t a = pos[0];
        const uint8_t b = pos[1];
        pos += 2;
        const int attributes = a & 0x3F;
        const int children = b + (a >> 6) * 256;
        if (attributes > 1)
            node.ReserveAttributes(static_cast<size_t>(attributes));
        for (int i = 0; i < attributes; ++i) {
            const tXmlName* name;
            std::string_view value;
            if (!ReadName(pos, name) || !ReadText(pos, value))
                return nullptr;
            node.AppendAttribute(name, value);
        }
        if (children > 0 && depth >= BinaryXml::kMaxDepth)
            return nullptr;
        for (int i = 0; i < children; ++i) {
            const tXmlName* name;
            if (!ReadName(pos, name))
                return nullptr;
            // Linked before it is filled, so a failure further down frees it with the tree.
            auto* child = new enXml(name);
            node.AddChild(child);
            // Most children are value nodes: read here, without a call.
            if (pos != end && *pos == 1) {
                ++pos;
                if (!ReadValueNode(pos, *child))
                    return nullptr;
            } else if (!(pos = ReadBody(*child, depth + 1, pos))) {
                return nullptr;
            }
        }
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
        std::string_view text;
        if (!ReadLengthAndText(pos, first, text))
            return false;
        // A file repeats a few names many times: remember them before asking the pool. Up to 16
        // bytes a name is told apart by its length and its first and last 8 bytes alone.
        const size_t n = text.size();
        const uint64_t head = Load<uint64_t>(text.data()) & (n >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} << (8 * n)));
        const uint64_t tail = n > 8 ? Load<uint64_t>(text.data() + n - 8) : 0;
        for (size_t slot = NameSlot(head, tail, n);; slot = (slot + 1) % kKnownNames) {
            tKnownName& known = m_knownNames[slot];
            if (!known.name) {
                name = m_pool.Intern(text);
                // A file of very many names asks the pool for the rest.
                if (m_knownCount < kKnownNames / 2) {
                    known = {name, head, tail, n};
                    ++m_knownCount;
                }
                return true;
            }
            if (known.head == head && known.tail == tail && known.length == n &&
                (n <= 16 || std::memcmp(known.name->text.data(), text.data(), n) == 0)) {
                name = known.name;
                return true;
            }
        }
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

    // Typed values stay binary: their text is made only if someone asks for it.
    [[nodiscard]] [[gnu::always_inline]] bool ReadValueNode(const uint8_t*& pos, enXml& node) {
        if (pos == m_end)
            return false;
        const auto type = static_cast<eXmlType>(*pos++);
        size_t words = 0;
        switch (type) {
        case eXmlType::String: {
            std::string_view text;
            if (!ReadText(pos, text))
                return false;
            node.AppendAttribute(m_pool.GetValueName(), text);
            return true;
        }
        case eXmlType::Bool: {
            if (pos == m_end)
                return false;
            const uint32_t flag = *pos++ != 0u;
            node.AppendAttribute(m_pool.GetValueName(), type, &flag, 1);
            return true;
        }
        case eXmlType::Int:
        case eXmlType::Hex:
        case eXmlType::Float:
            words = 1;
            break;
        case eXmlType::Vector3:
            words = 3;
            break;
        case eXmlType::Box3:
            words = 6;
            break;
        default:
            return false;
        }
        if (static_cast<size_t>(m_end - pos) < 4 * words)
            return false;
        uint32_t payload[6];
        for (size_t i = 0; i < words; ++i)
            payload[i] = ReadLe32(pos + 4 * i);
        pos += 4 * words;
        node.AppendAttribute(m_pool.GetValueName(), type, payload, words);
        return true;
    }

    template <class T> static T Load(const char* p) noexcept {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }

    // The names met so far, by length and first and last 8 bytes (open addressing).
    struct tKnownName {
        const tXmlName* name;
        uint64_t head;
        uint64_t tail;
        size_t length;
    };
    static constexpr size_t kKnownNames = 256;

    static size_t NameSlot(uint64_t head, uint64_t tail, size_t length) noexcept {
        const uint64_t key = head ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ length;
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 56);
    }

    static constexpr ptrdiff_t kChecksumBlock = 4096;

    const uint8_t* m_begin;
    const uint8_t* m_end;
    const uint8_t* m_summed; // bytes before this are in m_checksum
    uint64_t m_checksum = 0;
    CXmlNamePool& m_pool = CXmlNamePool::GetInstance();
    tKnownName m_knownNames[kKnownNames] = {};
    size_t m_knownCount = 0;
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

// Summing is a sixth of reading a file: where the processor has wider vectors, a copy of the
// loop for them is chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
uint64_t BinaryXml::ComputeChecksum(const uint8_t* data, size_t length) noexcept {
    uint64_t sum = 0;
    uint64_t squares = 0;
    // 16-bit partial sums over runs of 256 bytes cannot overflow (256 x 255 < 65536) and let the
    // compiler use eight lanes per vector.
    constexpr size_t kRun = 256;
    size_t start = 0;
    for (; start + kRun <= length; start += kRun) {
        uint16_t runSum = 0;
        uint16_t runSquares = 0;
        for (size_t i = start; i < start + kRun; ++i) {
            const uint16_t b = data[i];
            runSum = static_cast<uint16_t>(runSum + b);
            runSquares = static_cast<uint16_t>(runSquares + static_cast<uint8_t>(b * b));
        }
        sum += runSum;
        squares += runSquares;
    }
    for (; start < length; ++start) {
        const uint32_t b = data[start];
        sum += b;
        squares += (b * b) & 0xFF;
    }
    return (squares << 32) + sum;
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
