#pragma once

// The game's random numbers: the C library's generator (srand seeds it), scaled to the range
// 0..32767 that the data and the behaviours are written for, whatever RAND_MAX the platform has.

#include <cstdlib>

inline constexpr int kRandomMax = 32767;

static_assert(RAND_MAX >= kRandomMax, "the C library generator yields at least 15 bits");

// Uniform in 0..32767; takes the generator's high bits.
[[nodiscard]] inline int RandomInt() noexcept {
    constexpr unsigned kDivisor =
        (static_cast<unsigned>(RAND_MAX) + 1u) / (static_cast<unsigned>(kRandomMax) + 1u);
    return static_cast<int>(static_cast<unsigned>(std::rand()) / kDivisor);
}
