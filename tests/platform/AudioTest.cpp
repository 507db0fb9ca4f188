/*
 * Checks the Audio layer with the manual output, where the test pulls mixed interleaved stereo
 * floats through Audio::Mix instead of a device. Samples are loaded from WAV bytes with a limit on
 * how many channels may play them at once, and each playback comes from GetSampleChannel. Streams
 * open on a whole file or a byte window of one and loop until freed. Each channel is scaled by its
 * volume percentage and the bus headroom kBus, then passes a limiter that is linear below a knee.
 * Level, length and pitch are measured by RMS and zero crossings; the last tests drive the NoSound
 * and SDL device outputs on real threads.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AudioDecoder.h"
#include "platform/AudioMixer.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

namespace {

// Every channel reaches the output through the mix bus's headroom.
constexpr float kBus = CAudioMixer::kHeadroom;

// Init and Start run in every SetUp and Free runs in every TearDown, so no sample, stream or
// channel outlives a test.
class AudioManual : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Audio::Init(Audio::EOutput::Manual));
        ASSERT_TRUE(Audio::Start());
    }
    void TearDown() override { Audio::Free(); }

    std::vector<float> Mix(int frames) {
        // Filled with 7.0 so that any frame the mixer leaves unwritten shows up; silence must come
        // out as exact zeros.
        std::vector<float> out(static_cast<size_t>(frames) * 2, 7.0f);
        EXPECT_TRUE(Audio::Mix(out.data(), frames));
        return out;
    }

    // playbacks caps how many channels of this sample may play at once; the takeover test shows
    // the 11th of 10.
    static Audio::Handle LoadWav(int rate, int channels, const std::vector<int16_t>& samples,
                                 int playbacks = 10) {
        const std::vector<uint8_t> wav = MakeWav(rate, channels, samples);
        return Audio::LoadSampleFromMemory(wav.data(), wav.size(), playbacks);
    }

    // Each call takes a new channel from the sample and starts it without restart; it expects a
    // nonzero handle and successful calls.
    static Audio::Handle Play(Audio::Handle sample, int volume) {
        const Audio::Handle channel = Audio::GetSampleChannel(sample);
        EXPECT_NE(channel, 0u);
        EXPECT_TRUE(Audio::SetChannelVolume(channel, volume));
        EXPECT_TRUE(Audio::PlayChannel(channel, false));
        return channel;
    }
};

// RMS of one side (0 left, 1 right) over frames [from, to) of the interleaved buffer.
double Rms(const std::vector<float>& stereo, int from, int to, int side) {
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += double(stereo[2 * i + side]) * stereo[2 * i + side];
    return std::sqrt(sum / (to - from));
}

// Counts sign changes on the left side; a sine of f Hz over t seconds crosses zero about 2·f·t
// times, for example 1000 Hz for 0.25 s gives 500.
int ZeroCrossings(const std::vector<float>& stereo, int from, int to) {
    int n = 0;
    for (int i = from + 1; i < to; ++i)
        n += (stereo[2 * i - 2] < 0.0f) != (stereo[2 * i] < 0.0f);
    return n;
}

// A pattern whose every frame differs from its neighbours, to see which bytes were played.
std::vector<int16_t> Pattern(int frames) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        // Reducing modulo 60000 and subtracting 30000 keeps every value in int16 range; i is
        // 64-bit because 50000 × 104729 would overflow int32.
        s[2 * i] = static_cast<int16_t>((i * 7919) % 60000 - 30000);
        s[2 * i + 1] = static_cast<int16_t>(-((i * 104729) % 60000 - 30000));
    }
    return s;
}

TEST_F(AudioManual, ToneThroughASamplePlaysAtItsLevelForItsLength) {
    const int frames = 11025; // 0.25 s
    const Audio::Handle sample = LoadWav(44100, 1, SineSamples(44100, 1000.0, 0.5, frames));
    ASSERT_NE(sample, 0u);
    const Audio::Handle channel = Play(sample, 50);
    const std::vector<float> out = Mix(2 * frames);

    // A 0.5 sine at volume 50 peaks at 0.25 before the bus, and its RMS is that peak divided by
    // √2.
    const double expected = kBus * 0.5 * 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(Rms(out, 0, frames, 0), expected, expected * 0.01);
    EXPECT_NEAR(Rms(out, 0, frames, 1), expected, expected * 0.01) << "mono feeds both sides";
    EXPECT_NEAR(ZeroCrossings(out, 0, frames), 500, 2) << "1000 Hz for 0.25 s";
    // Exactly zero: nothing of the channel remains after frame 11025.
    EXPECT_EQ(Rms(out, frames, 2 * frames, 0), 0.0) << "silent after its length";
    EXPECT_FALSE(Audio::IsChannelPlaying(channel));
    Audio::ChannelAttributes attributes;
    // Once played out, the channel is no longer playing, yet its handle still answers with the
    // rate and volume it had.
    EXPECT_TRUE(Audio::GetChannelAttributes(channel, attributes)) << "an ended channel stays valid";
    EXPECT_EQ(attributes.rate, 44100);
    EXPECT_EQ(attributes.volume, 50);
}

TEST_F(AudioManual, VolumeIsALinearPercentageClampedTo0To100) {
    const Audio::Handle sample = LoadWav(44100, 1, std::vector<int16_t>(4410, 16384)); // 0.5
    ASSERT_NE(sample, 0u);
    // Out-of-range volumes are clamped, so 150 plays as 100 and -5 as 0, and the clamped value is
    // what GetChannelAttributes reports.
    const struct { int set, applied; } cases[] = {{0, 0}, {25, 25}, {100, 100}, {150, 100}, {-5, 0}};
    for (const auto& c : cases) {
        const Audio::Handle channel = Play(sample, c.set);
        const std::vector<float> out = Mix(100);
        // out[50] is the left side of frame 25; the constant 0.5 input is scaled linearly by the
        // applied percentage.
        EXPECT_FLOAT_EQ(out[50], kBus * 0.5f * c.applied / 100.0f) << "volume " << c.set;
        Audio::ChannelAttributes attributes;
        ASSERT_TRUE(Audio::GetChannelAttributes(channel, attributes));
        EXPECT_EQ(attributes.volume, c.applied);
        // Stopped so that the next case hears only its own channel.
        EXPECT_TRUE(Audio::StopChannel(channel));
    }
}

TEST_F(AudioManual, LoudMixesBendBelowFullScaleAndQuietOnesStayExact) {
    // Ten playbacks of a full-scale square: five times full scale on the bus before the limiter.
    std::vector<int16_t> square(4410);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? -32767 : 32767;
    const Audio::Handle loud = LoadWav(44100, 1, square);
    ASSERT_NE(loud, 0u);
    float previous = 0.0f;
    for (int voices = 1; voices <= 10; ++voices) {
        // Silences the previous round so this round hears exactly `voices` copies.
        Audio::StopSample(loud);
        for (int i = 0; i < voices; ++i)
            Play(loud, 100);
        const std::vector<float> out = Mix(4410);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, CAudioMixer::kLimiterCeiling) << voices << " voices never reach full scale";
        EXPECT_GE(peak, previous) << voices << " voices: louder in, never quieter out";
        previous = peak;
        if (voices == 1) {
            // A single voice stays under the knee, so the peak is exactly kBus times 32767/32768.
            EXPECT_FLOAT_EQ(peak, kBus * 32767 / 32768.0f) << "below the knee the bus is linear";
        } else if (voices == 2) { // 1.0 on the bus: bent, smoothly, between the knee and the ceiling
            // The expected value is the knee 0.8 plus 0.18·tanh of the excess over the knee
            // divided by 0.18; at 1.0 the excess is 0.2, giving about 0.945.
            EXPECT_NEAR(peak, 0.8f + 0.18f * std::tanh(0.2f / 0.18f), 1e-4f);
        }
    }
    // The same curve at ten voices (5.0 on the bus) gives about 0.8 + 0.18·tanh(23.3), just under
    // 0.98.
    EXPECT_GT(previous, 0.97f);
}

TEST_F(AudioManual, ASampleHasAtMostItsPlaybacksAndTheLongestPlayingIsTakenOver) {
    // The sample is 1 s long, so all channels are still playing when they are counted; 1638/32768
    // is about 0.05.
    const Audio::Handle sample = LoadWav(44100, 1, std::vector<int16_t>(44100, 1638)); // 0.05
    ASSERT_NE(sample, 0u);
    std::vector<Audio::Handle> channels;
    for (int i = 0; i < 11; ++i) {
        channels.push_back(Play(sample, 100));
        (void)Mix(10); // each starts a little later than the one before
    }
    int playing = 0;
    for (Audio::Handle c : channels)
        playing += Audio::IsChannelPlaying(c);
    EXPECT_EQ(playing, 10);
    Audio::ChannelAttributes attributes;
    EXPECT_FALSE(Audio::GetChannelAttributes(channels[0], attributes)) << "the first was taken over";
    EXPECT_TRUE(Audio::GetChannelAttributes(channels[10], attributes));
    // Ten channels at full volume, each adding 1638/32768 through kBus.
    EXPECT_NEAR(Mix(10)[0], kBus * 10 * 1638 / 32768.0f, 1e-5f);

    EXPECT_TRUE(Audio::StopSample(sample));
    for (Audio::Handle c : channels)
        EXPECT_FALSE(Audio::IsChannelPlaying(c));
    EXPECT_EQ(Mix(10)[0], 0.0f);

    EXPECT_TRUE(Audio::FreeSample(sample));
    // Freeing the sample also invalidates its channels, and GetSampleChannel on the freed handle
    // returns 0.
    EXPECT_FALSE(Audio::GetChannelAttributes(channels[10], attributes)) << "freed with its sample";
    EXPECT_EQ(Audio::GetSampleChannel(sample), 0u);
}

TEST_F(AudioManual, StreamOnAWindowOfAFilePlaysExactlyThoseBytesAndLoops) {
    // Longer than the decode-ahead ring, so refills and ring wrap-around are on the path.
    const int frames = 50000;
    const std::vector<int16_t> pattern = Pattern(frames);
    const std::vector<uint8_t> wav = MakeWav(44100, 2, pattern);
    // The rest of a group file around it.
    std::vector<uint8_t> file(1000 + wav.size() + 777, 0xCD);
    std::fill_n(file.begin(), 1000, 0xAB);
    std::copy(wav.begin(), wav.end(), file.begin() + 1000);
    TempFolder dir;
    dir.WriteBytes("Music.grp", file.data(), file.size());
    const std::string path = dir.Engine() + "\\Music.grp";

    const Audio::Handle stream = Audio::CreateStream(path, 1000, wav.size());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(Audio::PlayChannel(stream, true));
    // Two full loops of 50000 frames plus 5000 frames into the third.
    const std::vector<float> out = Mix(frames * 2 + 5000);
    int wrong = 0;
    for (int i = 0; i < frames * 2 + 5000 && wrong < 5; ++i) {
        const int k = i % frames;
        // Exact equality: both are 44100 Hz, so the stream's frames pass through without
        // resampling, scaled only by kBus/32768.
        if (out[2 * i] != kBus * pattern[2 * k] / 32768.0f ||
            out[2 * i + 1] != kBus * pattern[2 * k + 1] / 32768.0f) {
            ADD_FAILURE() << "frame " << i;
            ++wrong;
        }
    }
    EXPECT_TRUE(Audio::IsChannelPlaying(stream)) << "a stream loops for ever";

    // Stopping holds the position, playing without restart resumes there, restart rewinds.
    ASSERT_TRUE(Audio::StopChannel(stream));
    EXPECT_EQ(Mix(100)[0], 0.0f);
    ASSERT_TRUE(Audio::PlayChannel(stream, false));
    // 105000 frames have played, which is 5000 into the loop, so the stream resumes at pattern
    // frame 5000.
    EXPECT_EQ(Mix(1)[0], kBus * pattern[2 * 5000] / 32768.0f);
    ASSERT_TRUE(Audio::PlayChannel(stream, true));
    EXPECT_EQ(Mix(1)[0], kBus * pattern[0] / 32768.0f);

    EXPECT_TRUE(Audio::FreeStream(stream));
    Audio::ChannelAttributes attributes;
    EXPECT_FALSE(Audio::GetChannelAttributes(stream, attributes));
    EXPECT_EQ(Mix(10)[0], 0.0f);

    // A window that is not audio, or that reaches past the end of the file.
    EXPECT_EQ(Audio::CreateStream(path, 0, wav.size()), 0u);
    EXPECT_EQ(Audio::CreateStream(path, 1000, file.size()), 0u);
    EXPECT_EQ(Audio::CreateStream(dir.Engine() + "\\missing.ogg", 0, 0), 0u);
}

TEST_F(AudioManual, WholeFileStreamsDecodeOggAndFlacAndResample22050) {
    TempFolder dir;
    const int rate = 22050;
    std::vector<float> tone(rate); // 1 s of 441 Hz at 0.5
    for (int i = 0; i < rate; ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 441.0 * i / rate));
    const struct {
        EAudioFileFormat format;
        const char* name;
    } formats[] = {{EAudioFileFormat::OggVorbis, "tone.ogg"}, {EAudioFileFormat::Flac16, "tone.flac"}};
    for (const auto& f : formats) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeAudio(f.format, tone.data(), rate, 1, rate, 0.5, bytes)) << f.name;
        dir.WriteBytes(f.name, bytes.data(), bytes.size());
        const Audio::Handle stream = Audio::CreateStream(dir.Engine() + "\\" + f.name, 0, 0);
        ASSERT_NE(stream, 0u) << f.name;
        Audio::ChannelAttributes attributes;
        ASSERT_TRUE(Audio::GetChannelAttributes(stream, attributes));
        // Attributes report the file's own rate, 22050, even though the output mixes at 44100.
        EXPECT_EQ(attributes.rate, rate);
        ASSERT_TRUE(Audio::PlayChannel(stream, true));
        const std::vector<float> out = Mix(2 * 44100); // two loops of the 1 s file
        // One second of 441 Hz crosses zero 882 times; two loops give 1764.
        EXPECT_NEAR(ZeroCrossings(out, 0, 2 * 44100), 2 * 882, 8) << f.name << ": 441 Hz kept at 44100";
        EXPECT_NEAR(Rms(out, 0, 2 * 44100, 0), kBus * 0.5 / std::sqrt(2.0), 0.01) << f.name;
        EXPECT_TRUE(Audio::FreeStream(stream));
    }
}

TEST_F(AudioManual, A22050SampleLastsItsTimeAndKeepsItsPitch) {
    // 2205 frames at 22050 Hz last 0.1 s, which is 4410 output frames; 441 Hz over 0.1 s gives 88
    // crossings.
    const Audio::Handle sample = LoadWav(22050, 1, SineSamples(22050, 441.0, 0.5, 2205)); // 0.1 s
    ASSERT_NE(sample, 0u);
    const Audio::Handle channel = Play(sample, 100);
    const std::vector<float> out = Mix(4410 + 100);
    EXPECT_NEAR(ZeroCrossings(out, 0, 4410), 88, 2);
    EXPECT_NEAR(Rms(out, 0, 4410, 0), kBus * 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_EQ(Rms(out, 4411, 4510, 0), 0.0);
    EXPECT_FALSE(Audio::IsChannelPlaying(channel));
    // Interpolated halfway points lie between their neighbours.
    EXPECT_FLOAT_EQ(out[2], (out[0] + out[4]) / 2.0f);
}

TEST_F(AudioManual, DamagedFilesAreRefused) {
    const std::vector<uint8_t> wav = MakeWav(44100, 1, SineSamples(44100, 440.0, 0.5, 4410));
    std::vector<float> tone(4410, 0.25f);
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(EncodeAudio(EAudioFileFormat::OggVorbis, tone.data(), 4410, 1, 44100, 0.3, ogg));
    std::vector<uint8_t> badRate = wav;
    // Zeroes the four header bytes that the test treats as the sample rate.
    badRate[24] = badRate[25] = badRate[26] = badRate[27] = 0; // 0 Hz
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 131 + 7);
    // A stream plays what it can decode of a cut-off OGG; every other case is refused outright.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool refusedAsStream;
    } cases[] = {
        {"a header alone", std::vector<uint8_t>(wav.begin(), wav.begin() + 44), true},
        {"half the header", std::vector<uint8_t>(wav.begin(), wav.begin() + 20), true},
        {"data cut in half", std::vector<uint8_t>(wav.begin(), wav.begin() + 44 + 4410), true},
        {"a zero rate", badRate, true},
        {"noise", noise, true},
        {"ogg cut after its headers", std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() / 3), false},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        // Each case is refused both from memory and from a file.
        EXPECT_EQ(Audio::LoadSampleFromMemory(c.bytes.data(), c.bytes.size(), 10), 0u) << c.what;
        dir.WriteBytes("bad.snd", c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Audio::LoadSample(dir.Engine() + "\\bad.snd", 10), 0u) << c.what;
        if (c.refusedAsStream) {
            EXPECT_EQ(Audio::CreateStream(dir.Engine() + "\\bad.snd", 0, 0), 0u) << c.what;
        }
    }
    EXPECT_EQ(Audio::LoadSampleFromMemory(nullptr, 0, 10), 0u);
    EXPECT_EQ(Audio::LoadSample(dir.Engine() + "\\missing.wav", 10), 0u);
    // The same bytes whole still load, from memory and from a file.
    EXPECT_NE(Audio::LoadSampleFromMemory(wav.data(), wav.size(), 10), 0u);
    EXPECT_NE(Audio::LoadSampleFromMemory(ogg.data(), ogg.size(), 10), 0u);
}

TEST_F(AudioManual, StoppedOutputMixesSilenceAndHoldsChannels) {
    const Audio::Handle sample = LoadWav(44100, 1, std::vector<int16_t>(1000, 8192));
    const Audio::Handle channel = Play(sample, 100);
    // While stopped, Mix returns silence and consumes nothing, so the channel still plays; after
    // Start the first frame is 8192/32768 = 0.25 times kBus.
    ASSERT_TRUE(Audio::Stop());
    EXPECT_EQ(Mix(5000)[0], 0.0f);
    EXPECT_TRUE(Audio::IsChannelPlaying(channel));
    ASSERT_TRUE(Audio::Start());
    EXPECT_EQ(Mix(1)[0], kBus * 0.25f);
}

// Before Init every call fails; a second Init fails while open, and handles 0 and 0xFFFFFFFF are
// rejected.
TEST(Audio, CallsWithoutAnOpenOutputFailQuietly) {
    EXPECT_FALSE(Audio::IsInitialised());
    const std::vector<uint8_t> wav = MakeWav(44100, 1, std::vector<int16_t>(100, 1));
    EXPECT_EQ(Audio::LoadSampleFromMemory(wav.data(), wav.size(), 10), 0u);
    EXPECT_FALSE(Audio::PlayChannel(1, true));
    EXPECT_FALSE(Audio::IsChannelPlaying(1));
    EXPECT_FALSE(Audio::Start());
    Audio::Free();
    ASSERT_TRUE(Audio::Init(Audio::EOutput::Manual));
    EXPECT_FALSE(Audio::Init(Audio::EOutput::NoSound)) << "already open";
    EXPECT_FALSE(Audio::PlayChannel(0, true));
    EXPECT_FALSE(Audio::PlayChannel(0xFFFFFFFF, true));
    Audio::Free();
}

// The no-sound output lets channels run out in real time, and only while it runs.
TEST(Audio, NoSoundOutputPlaysChannelsOutInTime) {
    // Playing the 0.1 s sample for 250 ms before Start advances nothing; after Start it ends
    // within 400 ms.
    ASSERT_TRUE(Audio::Init(Audio::EOutput::NoSound));
    const std::vector<uint8_t> wav = MakeWav(44100, 1, std::vector<int16_t>(4410, 100)); // 0.1 s
    const Audio::Handle sample = Audio::LoadSampleFromMemory(wav.data(), wav.size(), 10);
    ASSERT_NE(sample, 0u);
    const Audio::Handle channel = Audio::GetSampleChannel(sample);
    ASSERT_TRUE(Audio::PlayChannel(channel, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(Audio::IsChannelPlaying(channel)) << "output not started yet";
    ASSERT_TRUE(Audio::Start());
    EXPECT_TRUE(Audio::IsChannelPlaying(channel));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(Audio::IsChannelPlaying(channel));
    Audio::Free();
}

// The game thread keeps calling while the output thread mixes and the worker refills: music
// streams longer than their rings are restarted, re-volumed and replaced, effects come and go.
// (Run under ThreadSanitizer to see the locking hold.)
TEST(Audio, GameThreadCallsWhileTheOutputMixes) {
    ASSERT_TRUE(Audio::Init(Audio::EOutput::NoSound));
    ASSERT_TRUE(Audio::Start());
    TempFolder dir;
    const std::vector<uint8_t> music = MakeWav(22050, 2, Pattern(60000));
    dir.WriteBytes("music.wav", music.data(), music.size());
    const std::vector<uint8_t> effect = MakeWav(44100, 1, std::vector<int16_t>(441, 1000)); // 10 ms
    const Audio::Handle sample = Audio::LoadSampleFromMemory(effect.data(), effect.size(), 16);
    ASSERT_NE(sample, 0u);
    Audio::Handle streams[2] = {Audio::CreateStream(dir.Engine() + "\\music.wav", 0, 0),
                                Audio::CreateStream(dir.Engine() + "\\music.wav", 0, 0)};
    for (Audio::Handle stream : streams)
        ASSERT_TRUE(Audio::PlayChannel(stream, true));
    Audio::Handle last = 0;
    for (int round = 0; round < 40; ++round) {
        // Volumes cycle through 0..39 on the two streams in turn while both keep looping.
        Audio::SetChannelVolume(streams[round % 2], round % 101);
        if (round % 5 == 0)
            Audio::PlayChannel(streams[0], true);
        // Every tenth round frees the second stream while it plays and opens a fresh one on the
        // same file.
        if (round % 10 == 9) {
            ASSERT_TRUE(Audio::FreeStream(streams[1]));
            streams[1] = Audio::CreateStream(dir.Engine() + "\\music.wav", 0, 0);
            ASSERT_TRUE(Audio::PlayChannel(streams[1], true));
        }
        last = Audio::GetSampleChannel(sample);
        Audio::PlayChannel(last, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (Audio::Handle stream : streams)
        EXPECT_TRUE(Audio::IsChannelPlaying(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The last 10 ms effect has had 150 ms to finish.
    EXPECT_FALSE(Audio::IsChannelPlaying(last)) << "effects still play out";
    Audio::Free();
}

// SDL's dummy driver stands for a real device: it consumes audio at the device's pace.
TEST(Audio, DeviceOutputRunsOnSdlsDummyDriverAndFailsWithoutADriver) {
    // A driver name SDL does not know makes Init(Device) fail and leaves the layer uninitialised.
    setenv("SDL_AUDIODRIVER", "vl_no_such_driver", 1);
    EXPECT_FALSE(Audio::Init(Audio::EOutput::Device));
    EXPECT_FALSE(Audio::IsInitialised());

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(Audio::Init(Audio::EOutput::Device));
    ASSERT_TRUE(Audio::Start());
    const std::vector<uint8_t> wav = MakeWav(44100, 1, std::vector<int16_t>(4410, 100));
    const Audio::Handle channel =
        Audio::GetSampleChannel(Audio::LoadSampleFromMemory(wav.data(), wav.size(), 10));
    ASSERT_TRUE(Audio::PlayChannel(channel, false));
    EXPECT_TRUE(Audio::IsChannelPlaying(channel));
    bool ended = false;
    // Polls for up to 2 s for the 0.1 s sample to end at the dummy device's pace.
    for (int i = 0; i < 200 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = !Audio::IsChannelPlaying(channel);
    }
    EXPECT_TRUE(ended);
    Audio::Free();
    // Unset so later tests pick their audio driver by the normal rules.
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
