#include "data/XmlAttribute.h"

#include <charconv>
#include <cstring>

namespace {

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

float FloatOfWord(uint32_t word) noexcept {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The shortest text that reads back to the same float.
char* WriteExactFloat(char* out, uint32_t word) noexcept {
    return std::to_chars(out, out + 32, FloatOfWord(word)).ptr;
}

} // namespace

tXmlAttribute::tXmlAttribute(const tXmlName* name_, eXmlType type, const uint32_t* words) noexcept
    : name(name_), m_type(type), m_textReady(false) {
    std::memcpy(m_words, words, WordCount(type) * sizeof(uint32_t));
}

float tXmlAttribute::Float(int index) const noexcept {
    return FiniteXmlFloat(FloatOfWord(m_words[index]));
}

const std::string& tXmlAttribute::Text() const {
    if (m_textReady)
        return m_text;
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
    case eXmlType::Bool: {
        const char* text = FormatXmlBool(m_words[0] != 0);
        m_text.assign(text);
        m_textReady = true;
        return m_text;
    }
    default:
        break;
    }
    m_text.assign(buffer, static_cast<size_t>(end - buffer));
    m_textReady = true;
    return m_text;
}

void tXmlAttribute::SetText(std::string_view text) {
    m_text.assign(text);
    m_type = eXmlType::None;
    m_textReady = true;
}

std::string tXmlAttribute::ExactText() const {
    const size_t floats = m_type == eXmlType::Float                                   ? 1
                          : (m_type == eXmlType::Vector3 || m_type == eXmlType::Box3) ? WordCount(m_type)
                                                                                      : 0;
    if (floats == 0)
        return Text();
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
    return m_type == eXmlType::Int ? static_cast<int32_t>(m_words[0]) : ParseXmlInt(Text());
}

void tXmlAttribute::ReadHex(uint32_t& value) const {
    if (m_type == eXmlType::Hex)
        value = m_words[0];
    else
        ParseXmlHex(Text(), value);
}

bool tXmlAttribute::ReadBool() const {
    return m_type == eXmlType::Bool ? m_words[0] != 0 : ParseXmlBool(Text());
}

float tXmlAttribute::ReadFloat() const {
    return m_type == eXmlType::Float ? Float(0) : ParseXmlFloat(Text());
}

void tXmlAttribute::ReadVector3(Vec3& value) const {
    if (m_type == eXmlType::Vector3)
        value = {Float(0), Float(1), Float(2)};
    else
        ParseXmlVector3(Text(), value);
}

void tXmlAttribute::ReadBox3(Box3& value) const {
    if (m_type == eXmlType::Box3)
        value = {{Float(0), Float(1), Float(2)}, {Float(3), Float(4), Float(5)}};
    else
        ParseXmlBox3(Text(), value);
}
