#pragma once

#include <cstdint>

// Length of one game tick: 1/30 s, the 32-bit float 0x3D088889. Every behaviour integrates
// over this, never over the measured frame time.
inline constexpr float g_fTickLength = 1.0f / 30.0f;
inline constexpr uint32_t kTickLengthBits = 0x3D088889u;
inline constexpr int kTicksPerSecond = 30;
