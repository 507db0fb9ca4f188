#pragma once

// One attribute of an enXml node: an interned name and a value. A value read from a binary file
// keeps its type and binary payload: its text is formatted only when someone asks for it, and
// the typed getters of the same type read the payload without parsing. Every other value is
// text.
//
// Texts live in XmlMemory blocks (the document's own while a file is being read), always
// terminated by a zero byte; a shorter text replaces a longer one in place, so values that are
// written again and again do not reach the heap.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Box3.h"
#include "core/Math.h"
#include "data/XmlValue.h"

struct tXmlName;

class tXmlAttribute {
public:
    tXmlAttribute(const tXmlName* name_, std::string_view text) : name(name_) { Assign(text); }
    // A typed value (not String, not None) from six 32-bit words, of which the type uses the
    // first 1 (Int, Hex, Float, Bool), 3 (Vector3) or 6 (Box3).
    tXmlAttribute(const tXmlName* name_, eXmlType type, const uint32_t (&words)[6]) noexcept
        : name(name_), m_type(type) {
        std::memcpy(m_words, words, sizeof m_words);
    }
    tXmlAttribute(const tXmlAttribute& other);
    tXmlAttribute(tXmlAttribute&& other) noexcept;
    tXmlAttribute& operator=(const tXmlAttribute& other);
    tXmlAttribute& operator=(tXmlAttribute&&) = delete;
    ~tXmlAttribute();

    // The value as text, followed by a zero byte; a typed value is formatted on the first call
    // (the engine's own forms: "%d", "%x", "%g", "true"/"false"). Valid until the value changes.
    [[nodiscard]] std::string_view Text() const;
    // Replaces the value by a text.
    void SetText(std::string_view text);
    // The type of a binary payload, or None for a text value.
    [[nodiscard]] eXmlType GetType() const noexcept { return m_type; }
    // The value as text that reads back to exactly the same payload: floats in their shortest
    // exact form (for tools that turn binary files back into text).
    [[nodiscard]] std::string ExactText() const;
    // The raw 32-bit words of a typed value.
    [[nodiscard]] const uint32_t* GetWords() const noexcept { return m_words; }

    // Typed reads: the payload when the type matches, else the parsed text, with the rules of
    // XmlValue.h (hex, vectors and boxes keep what does not scan).
    [[nodiscard]] int32_t ReadInt() const;
    void ReadHex(uint32_t& value) const;
    [[nodiscard]] bool ReadBool() const;
    [[nodiscard]] float ReadFloat() const;
    void ReadVector3(Vec3& value) const;
    void ReadBox3(Box3& value) const;

    const tXmlName* name;

private:
    [[nodiscard]] float Float(int index) const noexcept;
    // Stores `text` (in place when it fits); logically const for the lazy formatting.
    void Assign(std::string_view text) const;
    void ReleaseText() const noexcept;

    mutable char* m_text = nullptr; // m_capacity bytes from XmlMemory; null: no text yet
    mutable uint32_t m_size = 0;
    mutable uint32_t m_capacity = 0;
    uint32_t m_words[6];
    eXmlType m_type = eXmlType::None;
};
