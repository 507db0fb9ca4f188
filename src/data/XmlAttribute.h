#pragma once

// One attribute of an enXml node: an interned name and a value. A value read from a binary file
// keeps its type and binary payload: its text is formatted only when someone asks for it, and
// the typed getters of the same type read the payload without parsing. Every other value is
// text.
//
// Texts live in XmlMemory blocks (cut in reading order while a file is read), always
// terminated by a zero byte; a shorter text replaces a longer one in place, so values that are
// written again and again do not reach the heap.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Box3.h"
#include "core/Math.h"
#include "data/XmlMemory.h"
#include "data/XmlValue.h"

struct tXmlName;

class tXmlAttribute {
public:
    tXmlAttribute(const tXmlName* name_, std::string_view text) : name(name_) {
        // Inline for a short text: loading a file makes thousands of these.
        if (AllocateShortText(text.size()))
            CopyShortText(m_text, text.data(), text.size());
        else
            Assign(text);
    }
    // A typed value (not String, not None) from `count` 32-bit words: 1 for Int, Hex, Float and
    // Bool, 3 for Vector3, 6 for Box3.
    tXmlAttribute(const tXmlName* name_, eXmlType type, const uint32_t* words, size_t count) noexcept
        : name(name_), m_type(type) {
        for (size_t i = 0; i < count; ++i)
            m_words[i] = words[i];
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
    // A block for a text of `size` bytes that fits a pooled block, terminated; false for a longer one.
    bool AllocateShortText(size_t size) {
        const size_t bytes = size + 1;
        if (bytes > XmlMemory::kMaxPooledBytes)
            return false;
        m_capacity = static_cast<uint32_t>(XmlMemory::RoundToGranule(bytes));
        m_text = static_cast<char*>(XmlMemory::Allocate(m_capacity));
        m_text[size] = '\0';
        m_size = static_cast<uint32_t>(size);
        return true;
    }

    // Copies of up to 32 bytes as two overlapping moves: no call, and no register spilled
    // around one, in the loops that build trees.
    static void CopyShortText(char* out, const char* in, size_t size) noexcept {
        if (size >= 8 && size <= 16) {
            CopyOverlapping<8>(out, in, size);
        } else if (size > 16 && size <= 32) {
            CopyOverlapping<16>(out, in, size);
        } else if (size >= 4 && size < 8) {
            CopyOverlapping<4>(out, in, size);
        } else {
            std::memcpy(out, in, size);
        }
    }
    // The first and the last `kBlock` bytes of `size` (kBlock <= size <= 2 * kBlock).
    template <size_t kBlock> static void CopyOverlapping(char* out, const char* in, size_t size) noexcept {
        char head[kBlock];
        char tail[kBlock];
        std::memcpy(head, in, kBlock);
        std::memcpy(tail, in + size - kBlock, kBlock);
        std::memcpy(out, head, kBlock);
        std::memcpy(out + size - kBlock, tail, kBlock);
    }

    mutable char* m_text = nullptr; // m_capacity bytes from XmlMemory; null: no text yet
    mutable uint32_t m_size = 0;
    mutable uint32_t m_capacity = 0;
    uint32_t m_words[6];
    eXmlType m_type = eXmlType::None;
};
