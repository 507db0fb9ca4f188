#pragma once

#include <cstdint>
#include <string_view>

// The engine's one string hash: h = 0; for each byte c taken as signed, h = rotl(h, 8) + c.
[[nodiscard]] constexpr uint32_t RotateLeft8(uint32_t h) noexcept { return (h << 8) | (h >> 24); }

[[nodiscard]] constexpr char ToLowerAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True if the texts are equal ignoring ASCII letter case.
[[nodiscard]] constexpr bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

[[nodiscard]] constexpr uint32_t HashString(std::string_view text) noexcept {
    uint32_t h = 0;
    for (char c : text)
        h = RotateLeft8(h) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h;
}

// Same hash over the lower-cased text (entity catalogue names).
[[nodiscard]] constexpr uint32_t HashStringLower(std::string_view text) noexcept {
    uint32_t h = 0;
    for (char c : text)
        h = RotateLeft8(h) +
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ToLowerAscii(c))));
    return h;
}

// Case-insensitive name hash of the XML name pool: the lower-cased hash with bit 31 set, so a
// cached value is never 0 and "computed" can be told from "not yet computed".
[[nodiscard]] constexpr uint32_t HashStringNoCase(std::string_view text) noexcept {
    return HashStringLower(text) | 0x80000000u;
}
