#pragma once

#include <cstdint>
#include <vector>

// A 16-bit PCM WAV file image built byte by byte, so tests know every decoded value exactly
// (a sample s decodes to s / 32768).
[[nodiscard]] std::vector<uint8_t> MakeWav(int rate, int channels, const std::vector<int16_t>& samples);

// `frames` mono frames of a sine of `hz` at `amplitude` (0..1) at `rate`.
[[nodiscard]] std::vector<int16_t> SineSamples(int rate, double hz, double amplitude, int frames);
