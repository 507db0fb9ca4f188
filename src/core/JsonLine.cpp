/*
 * Builds one JSON object line in the object's fixed buffer. Clear writes the opening brace. Each
 * typed writer calls Key, which uses m_first to put a comma before every member but the first at
 * its depth, and then writes the value through Raw. Raw is the only code that stores bytes. Finish
 * closes the object. Members must be written between Clear and Finish, and each BeginObject needs
 * a matching EndObject before Finish.
 */
#include "core/JsonLine.h"

#include <cmath>
#include <cstdio>

void tJsonLine::Clear() noexcept {
    m_length = 0;
    m_first = true;
    m_overflow = false;
    Raw("{");
}

void tJsonLine::Raw(std::string_view text) noexcept {
    // Overflow is sticky: after one piece is refused, every later write is dropped, so a piece is
    // never stored in part. The size is compared against the space left rather than summed, so
    // size_t cannot wrap.
    if (m_overflow || text.size() > kCapacity - m_length) {
        m_overflow = true;
        return;
    }
    for (const char c : text)
        m_text[m_length++] = c;
}

void tJsonLine::Escaped(std::string_view text) noexcept {
    Raw("\"");
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"') {
            Raw("\\\"");
        } else if (c == '\\') {
            Raw("\\\\");
        } else if (byte < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            Raw(code);
        } else {
            Raw(std::string_view(&c, 1));
        }
    }
    Raw("\"");
}

void tJsonLine::Key(std::string_view key) noexcept {
    if (!m_first)
        Raw(",");
    m_first = false;
    Escaped(key);
    Raw(":");
}

void tJsonLine::Int(std::string_view key, int64_t value) noexcept {
    Key(key);
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    Raw(text);
}

void tJsonLine::Number(std::string_view key, double value, int decimals) noexcept {
    Key(key);
    if (!std::isfinite(value)) {
        Raw("null");
        return;
    }
    char text[64];
    const int precision = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    int length = std::snprintf(text, sizeof text, "%.*f", precision, value);
    // snprintf returns the length it needed, so a result as large as the buffer means the text was
    // truncated.
    if (length <= 0 || length >= static_cast<int>(sizeof text)) {
        // Too large for plain notation in this buffer: the exponent form is still JSON.
        length = std::snprintf(text, sizeof text, "%.*e", precision, value);
        Raw(std::string_view(text, length > 0 ? static_cast<size_t>(length) : 0));
        return;
    }
    std::string_view number(text, static_cast<size_t>(length));
    // Zeros are trimmed only after a point, so "100" keeps its zeros. With 3 decimals, 1.5 prints
    // "1.500" and becomes "1.5", and 2.0 prints "2.000" and becomes "2".
    if (number.find('.') != std::string_view::npos) {
        while (number.back() == '0')
            number.remove_suffix(1);
        if (number.back() == '.')
            number.remove_suffix(1);
    }
    // A value rounded to zero keeps no sign: "-0" reads as a number but says nothing.
    if (number == "-0")
        number = "0";
    Raw(number);
}

void tJsonLine::String(std::string_view key, std::string_view value) noexcept {
    Key(key);
    Escaped(value);
}

void tJsonLine::BeginObject(std::string_view key) noexcept {
    Key(key);
    Raw("{");
    m_first = true;
}

void tJsonLine::EndObject() noexcept {
    Raw("}");
    // The closed object counts as a member of its parent, so the next sibling gets a comma.
    m_first = false;
}

std::string_view tJsonLine::Finish() noexcept {
    Raw("}\n");
    if (m_overflow)
        return {};
    return std::string_view(m_text, m_length);
}
