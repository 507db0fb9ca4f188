// The mixer's cost per second of audio: 32 playing effect instances (half at 44100 Hz, half at
// 22050 Hz, so half are resampled) and two looping OGG Vorbis music streams decoded as they play,
// mixed through the manual output (the streams' decoding included). One iteration mixes one
// second.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/Audio.h"
#include "platform/AudioDecoder.h"
#include "platform/FileSystem.h"

namespace {

// Returns interleaved samples: frames is rate * seconds truncated, and channel c plays a sine at
// hz * (c + 1) with amplitude 0.2, so a stereo tone's second channel is an octave above its first.
// For example, 22050 Hz over 2.0 s gives 44100 frames.
std::vector<float> Tone(int rate, int channels, double seconds, double hz) {
    const int frames = static_cast<int>(rate * seconds);
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(0.2 * std::sin(6.283185307 * hz * (c + 1) * i / rate));
    }
    return out;
}

void BM_MixOneSecond32Channels(benchmark::State& state) {
    const int streamCount = static_cast<int>(state.range(0));
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "vl_audio_mixer_bench";
    fs::create_directories(folder);
    // With the manual output, nothing mixes until Audio::Mix is called, so the timed loop does all
    // the mixing. A failure skips the run before any fixture is made.
    if (!Audio::Init(Audio::EOutput::Manual) || !Audio::Start()) {
        state.SkipWithError("no manual output");
        return;
    }
    std::vector<Audio::Handle> channels;
    // Each rate yields one sample shared by 16 channels, giving 32 in all.
    for (int rate : {44100, 22050}) {
        const std::vector<float> tone = Tone(rate, 1, 2.0, 440.0);
        std::vector<uint8_t> wav;
        // The frame count, rate * 2, matches the 2.0 s tone. A failure leaves fewer than 32
        // channels, which the fixture check below turns into a skip.
        if (!EncodeAudio(EAudioFileFormat::Wav16, tone.data(), rate * 2, 1, rate, 0.0, wav))
            break;
        const Audio::Handle sample = Audio::LoadSampleFromMemory(wav.data(), wav.size(), 16);
        for (int i = 0; i < 16; ++i)
            channels.push_back(Audio::GetSampleChannel(sample));
    }
    std::vector<Audio::Handle> streams;
    for (int i = 0; i < streamCount; ++i) {
        // Each stream gets its own pitch (220 Hz, 440 Hz, ...). The 441000 frames passed to the
        // encoder are these 10 s at 44100 Hz.
        const std::vector<float> music = Tone(44100, 2, 10.0, 220.0 * (i + 1));
        std::vector<uint8_t> ogg;
        const std::string host = (folder / ("music" + std::to_string(i) + ".ogg")).string();
        if (!EncodeAudio(EAudioFileFormat::OggVorbis, music.data(), 441000, 2, 44100, 0.4, ogg) ||
            !FileSystem::WriteFileAtomic(FileSystem::FromHostPath(host), ogg.data(), ogg.size()))
            break;
        streams.push_back(Audio::CreateStream(FileSystem::FromHostPath(host), 0, 0));
        Audio::PlayChannel(streams.back(), true);
    }
    // A zero handle counts as a failed load or stream creation.
    if (channels.size() != 32 || static_cast<int>(streams.size()) != streamCount ||
        std::count(streams.begin(), streams.end(), 0u) != 0) {
        state.SkipWithError("fixture audio could not be made");
        Audio::Free();
        return;
    }
    // One second of stereo output: 44100 frames, two floats each.
    std::vector<float> out(44100 * 2);
    for (auto _ : state) {
        // The effect samples last two seconds while each iteration mixes one, so they are played
        // again at the top of every iteration.
        for (Audio::Handle c : channels)
            Audio::PlayChannel(c, true);
        Audio::Mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    // A rate of iterations per second, where each iteration is one second of audio: 150 means
    // mixing runs 150 times faster than playback.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The audio system is freed before the folder is removed, because the streams decode from
    // files in it.
    Audio::Free();
    fs::remove_all(folder);
}
// Argument: music streams playing besides the 32 effects (2 during a cross-fade).
BENCHMARK(BM_MixOneSecond32Channels)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
