/*
 * Builds a canonical 44-byte-header PCM WAV in memory, followed by the samples as little-endian
 * 16-bit values. SineSamples makes mono test tones whose integer values a test can compute ahead
 * of time.
 */
#include "support/WavFixture.h"

#include <cmath>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<uint8_t> MakeWav(int rate, int channels, const std::vector<int16_t>& samples) {
    // `samples` holds every channel's values interleaved, so a stereo frame counts as two samples.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // 36 covers "WAVE" (4), the fmt chunk with its header (8 + 16), and the data chunk header (8).
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // This is the byte rate: at 44100 Hz in stereo it is 176400, and the block align below is 4.
    Put32(out, static_cast<uint32_t>(rate * channels * 2));
    Put16(out, static_cast<uint32_t>(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<int16_t> SineSamples(int rate, double hz, double amplitude, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames));
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2.0 * pi * hz * i / rate)));
    return out;
}
