#pragma once

// One JSON object written into a fixed buffer, for records appended one line at a time: no heap,
// so it can be filled anywhere. Keys are the caller's literals; strings are escaped. A number
// that is not finite becomes null (JSON has no NaN or infinity). A line that does not fit is
// refused as a whole rather than cut into text no reader can parse.

#include <cstddef>
#include <cstdint>
#include <string_view>

class tJsonLine {
public:
    static constexpr size_t kCapacity = 4096;

    tJsonLine() noexcept { Clear(); }

    // Starts a new empty object.
    void Clear() noexcept;
    void Int(std::string_view key, int64_t value) noexcept;
    // Written with up to `decimals` digits after the point (at most 9), trailing zeros dropped.
    void Number(std::string_view key, double value, int decimals = 3) noexcept;
    void String(std::string_view key, std::string_view value) noexcept;
    // Opens a nested object under `key`; EndObject closes it.
    void BeginObject(std::string_view key) noexcept;
    void EndObject() noexcept;

    // The finished object and a newline; empty when it did not fit.
    [[nodiscard]] std::string_view Finish() noexcept;

private:
    void Key(std::string_view key) noexcept;
    void Raw(std::string_view text) noexcept;
    void Escaped(std::string_view text) noexcept;

    char m_text[kCapacity];
    size_t m_length = 0;
    bool m_first = true; // no member written yet at the current depth
    bool m_overflow = false;
};
