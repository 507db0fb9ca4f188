#include "data/BinaryXml.h"

#include <cstring>
#include <string>

#include "data/Xml.h"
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

// Reads one file's records. Every read checks the bytes left before touching them.
class Reader {
public:
    Reader(const uint8_t* begin, const uint8_t* end) : m_pos(begin), m_end(end), m_summed(begin) {}

    // The trailer value over every byte of the body, read or not. The reader sums the bytes
    // it has passed in blocks while they are still in the cache; this adds the rest.
    [[nodiscard]] uint64_t FinishChecksum() noexcept {
        m_checksum += BinaryXml::ComputeChecksum(m_summed, static_cast<size_t>(m_end - m_summed));
        m_summed = m_end;
        return m_checksum;
    }

    [[nodiscard]] bool ReadName(const tXmlName*& name) {
        // Built-in names are a number: no text to look up.
        if (m_pos != m_end && (*m_pos & 0x80)) {
            const size_t index = *m_pos & 0x7F;
            if (index >= BinaryXml::kBuiltInCount)
                return false;
            ++m_pos;
            const tXmlName*& builtIn = m_builtInNames[index];
            if (!builtIn)
                builtIn = m_pool.Intern(BinaryXml::kBuiltInStrings[index]);
            name = builtIn;
            return true;
        }
        std::string_view text;
        if (!ReadText(text))
            return false;
        // A file repeats a few names many times: remember recent ones before asking the pool.
        // A name of up to 8 bytes is told apart by its length and packed bytes alone.
        const uint64_t head = PackHead(text);
        tRecentName& recent = m_recentNames[RecentSlot(head, text.size())];
        if (!recent.name || recent.length != text.size() || recent.head != head ||
            (text.size() > 8 && !SameText(recent.name->text, text)))
            recent = {m_pool.Intern(text), head, text.size()};
        name = recent.name;
        return true;
    }

    // Kind byte and everything after the name of a node record.
    [[nodiscard]] bool ReadBody(enXml& node, int depth) {
        uint8_t kind;
        if (!ReadByte(kind))
            return false;
        if (kind == 1)
            return ReadValueNode(node);
        if (kind != 0)
            return true;
        uint8_t a;
        uint8_t b;
        if (!ReadByte(a) || !ReadByte(b))
            return false;
        const int attributes = a & 0x3F;
        const int children = b + (a >> 6) * 256;
        if (attributes > 1)
            node.ReserveAttributes(static_cast<size_t>(attributes));
        for (int i = 0; i < attributes; ++i) {
            const tXmlName* name;
            std::string_view value;
            if (!ReadName(name) || !ReadText(value))
                return false;
            node.AppendAttribute(name, value);
        }
        if (children > 0 && depth >= BinaryXml::kMaxDepth)
            return false;
        for (int i = 0; i < children; ++i) {
            const tXmlName* name;
            if (!ReadName(name))
                return false;
            // Linked before it is filled, so a failure further down frees it with the tree.
            auto* child = new enXml(name);
            node.AddChild(child);
            if (!ReadBody(*child, depth + 1))
                return false;
        }
        return true;
    }

private:
    [[nodiscard]] bool Take(size_t count, const uint8_t*& bytes) {
        if (static_cast<size_t>(m_end - m_pos) < count)
            return false;
        bytes = m_pos;
        m_pos += count;
        // The checksum is additive over blocks (mod 2^64): each block is summed once passed.
        if (m_pos - m_summed >= kChecksumBlock) {
            m_checksum += BinaryXml::ComputeChecksum(m_summed, static_cast<size_t>(m_pos - m_summed));
            m_summed = m_pos;
        }
        return true;
    }

    [[nodiscard]] bool ReadByte(uint8_t& value) {
        const uint8_t* bytes;
        if (!Take(1, bytes))
            return false;
        value = *bytes;
        return true;
    }

    [[nodiscard]] bool ReadText(std::string_view& text) {
        uint8_t first;
        if (!ReadByte(first))
            return false;
        if (first & 0x80) {
            const size_t index = first & 0x7F;
            if (index >= BinaryXml::kBuiltInCount)
                return false;
            text = BinaryXml::kBuiltInStrings[index];
            return true;
        }
        uint8_t second;
        if (!ReadByte(second))
            return false;
        const size_t length = static_cast<size_t>(first) * 256 + second;
        const uint8_t* bytes;
        if (length >= BinaryXml::kMaxTextLength || !Take(length, bytes))
            return false;
        text = std::string_view(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

    // Typed values stay binary: their text is made only if someone asks for it.
    [[nodiscard]] bool ReadValueNode(enXml& node) {
        uint8_t typeByte;
        if (!ReadByte(typeByte))
            return false;
        const auto type = static_cast<eXmlType>(typeByte);
        size_t words = 0;
        switch (type) {
        case eXmlType::String: {
            std::string_view text;
            if (!ReadText(text))
                return false;
            node.AppendAttribute(m_pool.GetValueName(), text);
            return true;
        }
        case eXmlType::Bool: {
            const uint8_t* p;
            if (!Take(1, p))
                return false;
            const uint32_t word = *p != 0;
            node.AppendAttribute(m_pool.GetValueName(), type, &word);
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
        const uint8_t* p;
        if (!Take(4 * words, p))
            return false;
        uint32_t payload[6];
        for (size_t i = 0; i < words; ++i)
            payload[i] = ReadLe32(p + 4 * i);
        node.AppendAttribute(m_pool.GetValueName(), type, payload);
        return true;
    }

    // Names are short: word compares (the last one overlapping) beat a call to memcmp.
    static bool SameText(const std::string& a, std::string_view b) noexcept {
        const size_t n = b.size();
        if (a.size() != n)
            return false;
        const char* x = a.data();
        const char* y = b.data();
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8) {
                if (Load<uint64_t>(x + i) != Load<uint64_t>(y + i))
                    return false;
            }
            return Load<uint64_t>(x + n - 8) == Load<uint64_t>(y + n - 8);
        }
        if (n >= 4)
            return Load<uint32_t>(x) == Load<uint32_t>(y) &&
                   Load<uint32_t>(x + n - 4) == Load<uint32_t>(y + n - 4);
        for (size_t i = 0; i < n; ++i) {
            if (x[i] != y[i])
                return false;
        }
        return true;
    }

    template <class T> static T Load(const char* p) noexcept {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }

    // The first 8 bytes of a text (all of a shorter one), as one number.
    static uint64_t PackHead(std::string_view text) noexcept {
        const size_t n = text.size();
        if (n >= 8)
            return Load<uint64_t>(text.data());
        if (n >= 4)
            return Load<uint32_t>(text.data()) |
                   (static_cast<uint64_t>(Load<uint32_t>(text.data() + n - 4)) << 32);
        uint64_t head = 0;
        for (size_t i = 0; i < n; ++i)
            head |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
        return head;
    }

    struct tRecentName {
        const tXmlName* name;
        uint64_t head;
        size_t length;
    };
    static constexpr size_t kRecentNames = 256;

    static size_t RecentSlot(uint64_t head, size_t length) noexcept {
        return static_cast<size_t>(((head ^ (length * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u) >> 56);
    }

    static constexpr ptrdiff_t kChecksumBlock = 4096;

    const uint8_t* m_pos;
    const uint8_t* m_end;
    const uint8_t* m_summed; // bytes before this are in m_checksum
    uint64_t m_checksum = 0;
    CXmlNamePool& m_pool = CXmlNamePool::GetInstance();
    tRecentName m_recentNames[kRecentNames] = {};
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
        const std::string& text = value.Text();
        switch (type) {
        case eXmlType::String:
            return WriteText(text);
        case eXmlType::Int:
            AppendLe32(m_out, static_cast<uint32_t>(ParseXmlInt(text)));
            break;
        case eXmlType::Hex: {
            uint32_t value = 0;
            ParseXmlHex(text, value);
            AppendLe32(m_out, value);
            break;
        }
        case eXmlType::Float:
            AppendLeFloat(m_out, ParseXmlFloat(text));
            break;
        case eXmlType::Vector3: {
            Vec3 value;
            ParseXmlVector3(text, value);
            AppendLeFloat(m_out, value.x);
            AppendLeFloat(m_out, value.y);
            AppendLeFloat(m_out, value.z);
            break;
        }
        case eXmlType::Box3: {
            // Fields that do not scan keep these: an empty box just below the origin.
            constexpr float kEpsilon = 1.0f / 8388608.0f;
            Box3 value{{0, 0, 0}, {-kEpsilon, -kEpsilon, -kEpsilon}};
            ParseXmlBox3(text, value);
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
    // match is thrown away.
    Reader reader(data, data + body);
    const tXmlName* name;
    if (!reader.ReadName(name))
        return nullptr;
    auto root = std::make_unique<enXml>(name);
    if (!reader.ReadBody(*root, 0) || reader.FinishChecksum() != stored)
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
