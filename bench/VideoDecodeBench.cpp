// The player's cost per second of a 640 x 480 clip at 25 frames a second: demuxing, decoding,
// converting every shown picture to the texture's layout and resampling the sound into the feed,
// ticked at the game's 30 ticks a second. One iteration plays the whole two-second clip; the
// share of one core the clip costs is the time an iteration takes divided by two seconds
// ("core_share").

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/Audio.h"
#include "platform/VideoEncoder.h"
#include "platform/VideoPlayer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFps = 25, kFrames = 50;

// Moving gradients and a noise pattern, so the encoder has detail and motion to code.
void DrawBusyFrame(int index, uint8_t* bgra) {
    uint32_t noise = 2463534242u + static_cast<uint32_t>(index);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            uint8_t* p = bgra + 4 * (static_cast<size_t>(y) * kWidth + x);
            p[0] = static_cast<uint8_t>((x + 4 * index) ^ y);
            p[1] = static_cast<uint8_t>(128 + 100 * std::sin((x + y + 6 * index) * 0.03));
            p[2] = static_cast<uint8_t>((y * 2 + index * 3) + (noise & 31));
            p[3] = 255;
        }
}

std::vector<uint8_t> MakeClip(EVideoContainer container, EVideoCodec video, EClipAudioCodec audio) {
    tVideoClipSpec spec;
    spec.container = container;
    spec.video = video;
    spec.audio = audio;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.framesPerSecond = kFps;
    spec.frames = kFrames;
    spec.audioRate = 22050;
    std::vector<float> sound(static_cast<size_t>(spec.audioRate) * kFrames / kFps);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.07));
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeVideoClip(spec, DrawBusyFrame, sound, bytes, error))
        bytes.clear();
    return bytes;
}

void PlayClip(benchmark::State& state, EVideoContainer container, EVideoCodec video, EClipAudioCodec audio) {
    const std::vector<uint8_t> clip = MakeClip(container, video, audio);
    if (clip.empty() || !Audio::Init(Audio::EOutput::Manual) || !Audio::Start()) {
        state.SkipWithError("cannot make the clip or the output");
        return;
    }
    std::vector<float> mixed(static_cast<size_t>(Audio::kOutputRate / 30) * 2);
    CVideoPlayer player;
    for (auto _ : state) {
        if (!player.OpenMemory(clip)) {
            state.SkipWithError(player.GetFailedStep());
            break;
        }
        while (!player.IsFinished()) {
            player.Advance(1.0 / 30.0);
            Audio::Mix(mixed.data(), Audio::kOutputRate / 30);
        }
        benchmark::DoNotOptimize(player.GetPicture().data());
        player.Close();
    }
    Audio::Free();
    const double clipSeconds = static_cast<double>(kFrames) / kFps;
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * clipSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mpeg4PcmAvi(benchmark::State& state) {
    PlayClip(state, EVideoContainer::Avi, EVideoCodec::Mpeg4, EClipAudioCodec::Pcm16);
}
void BM_TheoraVorbisOgg(benchmark::State& state) {
    PlayClip(state, EVideoContainer::Ogg, EVideoCodec::Theora, EClipAudioCodec::Vorbis);
}

BENCHMARK(BM_Mpeg4PcmAvi)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TheoraVorbisOgg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
