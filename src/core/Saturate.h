#pragma once

// Integer sums of amounts read from data (bonuses, scores): they stop at the ends of int32
// instead of wrapping round to the other sign.

#include <algorithm>
#include <cstdint>
#include <limits>

[[nodiscard]] constexpr int32_t SaturateToInt32(int64_t value) noexcept {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

[[nodiscard]] constexpr int32_t SaturatingAdd(int32_t a, int32_t b) noexcept {
    return SaturateToInt32(static_cast<int64_t>(a) + b);
}
