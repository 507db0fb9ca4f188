/*
 * Implements tXmlAttribute, whose value is either text in an XmlMemory block or up to six 32-bit
 * words tagged with a type. Typed reads use the words when the tag matches and otherwise parse
 * Text(). Text() formats typed words once and keeps the result in the block through Assign, which
 * reuses the block whenever the new text fits. Copies duplicate only the words that WordCount
 * counts for the type, plus any text, while a move takes over the block.
 */
#include "data/XmlAttribute.h"

#include <charconv>
#include <cstring>

#include "data/XmlMemory.h"

namespace {

// How many of m_words hold payload for a type. Text and None hold none, so copies read no unset
// words.
size_t WordCount(eXmlType type) noexcept {
    switch (type) {
    case eXmlType::Vector3:
        return 3;
    case eXmlType::Box3:
        return 6;
    case eXmlType::Int:
    case eXmlType::Hex:
    case eXmlType::Float:
    case eXmlType::Bool:
        return 1;
    default:
        return 0;
    }
}

// memcpy reinterprets the stored bits as a float without breaking aliasing rules.
float FloatOfWord(uint32_t word) noexcept {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The shortest text that reads back to the same float.
char* WriteExactFloat(char* out, uint32_t word) noexcept {
    // Unformatted std::to_chars gives the shortest round-trip form, and 32 bytes bound each float.
    return std::to_chars(out, out + 32, FloatOfWord(word)).ptr;
}

} // namespace

tXmlAttribute::tXmlAttribute(const tXmlAttribute& other) : name(other.name), m_type(other.m_type) {
    std::memcpy(m_words, other.m_words, WordCount(m_type) * sizeof(uint32_t));
    if (other.m_text)
        Assign({other.m_text, other.m_size});
}

tXmlAttribute::tXmlAttribute(tXmlAttribute&& other) noexcept
    : name(other.name), m_text(other.m_text), m_size(other.m_size), m_capacity(other.m_capacity),
      m_type(other.m_type) {
    std::memcpy(m_words, other.m_words, WordCount(m_type) * sizeof(uint32_t));
    // The source gives up its block so that only this attribute's destructor frees it.
    other.m_text = nullptr;
    other.m_size = other.m_capacity = 0;
}

tXmlAttribute& tXmlAttribute::operator=(const tXmlAttribute& other) {
    if (this == &other)
        return *this;
    name = other.name;
    m_type = other.m_type;
    std::memcpy(m_words, other.m_words, WordCount(m_type) * sizeof(uint32_t));
    // With no source text, the old text is dropped too; otherwise Text() would return it instead
    // of formatting the copied words.
    if (other.m_text)
        Assign({other.m_text, other.m_size});
    else
        ReleaseText();
    return *this;
}

tXmlAttribute::~tXmlAttribute() {
    ReleaseText();
}

void tXmlAttribute::ReleaseText() const noexcept {
    XmlMemory::Free(m_text, m_capacity);
    m_text = nullptr;
    m_size = m_capacity = 0;
}

void tXmlAttribute::Assign(std::string_view text) const {
    // The strict less-than keeps a byte for the terminator: a 16-byte block takes up to 15
    // characters in place.
    if (m_text && text.size() < m_capacity) {
        // memmove, since `text` may point into this same block.
        std::memmove(m_text, text.data(), text.size());
    } else {
        const size_t bytes = text.size() + 1;
        // A pooled block is a whole size class: the room is there for a later, longer text.
        const size_t capacity =
            bytes <= XmlMemory::kMaxPooledBytes ? XmlMemory::RoundToGranule(bytes) : bytes;
        auto* fresh = static_cast<char*>(XmlMemory::Allocate(capacity));
        std::memcpy(fresh, text.data(), text.size());
        // Freed only now: `text` may be this attribute's own.
        ReleaseText();
        m_text = fresh;
        m_capacity = static_cast<uint32_t>(capacity);
    }
    m_text[text.size()] = '\0';
    m_size = static_cast<uint32_t>(text.size());
}

float tXmlAttribute::Float(int index) const noexcept {
    return FiniteXmlFloat(FloatOfWord(m_words[index]));
}

std::string_view tXmlAttribute::Text() const {
    // Stored text always wins, whether it was set or formatted on an earlier call.
    if (m_text)
        return {m_text, m_size};
    char buffer[kXmlValueTextMax];
    const char* end = buffer;
    switch (m_type) {
    case eXmlType::Int:
        end = WriteXmlInt(buffer, static_cast<int32_t>(m_words[0]));
        break;
    case eXmlType::Hex:
        end = WriteXmlHex(buffer, m_words[0]);
        break;
    case eXmlType::Float:
        end = WriteXmlFloat(buffer, FloatOfWord(m_words[0]));
        break;
    case eXmlType::Vector3:
        end = WriteXmlVector3(buffer,
                              {FloatOfWord(m_words[0]), FloatOfWord(m_words[1]), FloatOfWord(m_words[2])});
        break;
    case eXmlType::Box3:
        end = WriteXmlBox3(buffer,
                           {{FloatOfWord(m_words[0]), FloatOfWord(m_words[1]), FloatOfWord(m_words[2])},
                            {FloatOfWord(m_words[3]), FloatOfWord(m_words[4]), FloatOfWord(m_words[5])}});
        break;
    case eXmlType::Bool:
        // Bool returns FormatXmlBool's text without storing it, so it allocates nothing.
        return FormatXmlBool(m_words[0] != 0);
    default:
        return "";
    }
    // Caches the formatted text, so a second call returns it without formatting again.
    Assign({buffer, static_cast<size_t>(end - buffer)});
    return {m_text, m_size};
}

void tXmlAttribute::SetText(std::string_view text) {
    Assign(text);
    // Tagging the value None makes typed reads parse the new text instead of the old words.
    m_type = eXmlType::None;
}

std::string tXmlAttribute::ExactText() const {
    const size_t floats = m_type == eXmlType::Float                                   ? 1
                          : (m_type == eXmlType::Vector3 || m_type == eXmlType::Box3) ? WordCount(m_type)
                                                                                      : 0;
    if (floats == 0)
        return std::string(Text());
    // Six floats of at most 32 characters plus five commas need 197 bytes, within 240.
    char buffer[6 * 40];
    char* out = buffer;
    for (size_t i = 0; i < floats; ++i) {
        if (i)
            *out++ = ',';
        out = WriteExactFloat(out, m_words[i]);
    }
    return std::string(buffer, out);
}

int32_t tXmlAttribute::ReadInt() const {
    // The parsers are given Text().data(), which relies on the terminator that Assign always
    // writes.
    return m_type == eXmlType::Int ? static_cast<int32_t>(m_words[0]) : ParseXmlInt(Text().data());
}

void tXmlAttribute::ReadHex(uint32_t& value) const {
    if (m_type == eXmlType::Hex)
        value = m_words[0];
    else
        ParseXmlHex(Text().data(), value);
}

bool tXmlAttribute::ReadBool() const {
    return m_type == eXmlType::Bool ? m_words[0] != 0 : ParseXmlBool(Text());
}

float tXmlAttribute::ReadFloat() const {
    return m_type == eXmlType::Float ? Float(0) : ParseXmlFloat(Text().data());
}

void tXmlAttribute::ReadVector3(Vec3& value) const {
    if (m_type == eXmlType::Vector3)
        value = {Float(0), Float(1), Float(2)};
    else
        ParseXmlVector3(Text().data(), value);
}

void tXmlAttribute::ReadBox3(Box3& value) const {
    if (m_type == eXmlType::Box3)
        value = {{Float(0), Float(1), Float(2)}, {Float(3), Float(4), Float(5)}};
    else
        ParseXmlBox3(Text().data(), value);
}
