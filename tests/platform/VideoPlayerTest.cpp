/*
 * Drives the video player with synthetic clips encoded in memory. In each clip, frame i is a flat
 * grey of a known level and the sound is a 440 Hz tone, so a test can read the shown frame off the
 * picture and hear the tone in the mixer. The fixture starts audio with manual output. Each Tick
 * advances the player's clock by a thirtieth of a second and then mixes the matching number of
 * output frames by hand, so picture and sound progress deterministically without a real device.
 * Tests cover several container and codec pairings, sound-only clips, a stopped output, open
 * failures, truncated files and closing mid-clip.
 */
#include "platform/VideoPlayer.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/AudioFeed.h"
#include "platform/AudioMixer.h"
#include "platform/VideoEncoder.h"
#include "support/TempFolder.h"

namespace {

constexpr int kFps = 25;
constexpr int kFrames = 50; // two seconds
constexpr double kTick = 1.0 / 30.0;
// Integer division: if the output rate is not a multiple of 30, each tick mixes slightly less
// sound than kTick.
constexpr int kTickFrames = Audio::kOutputRate / 30;

// Frame i is a flat grey of level 20 + 4i, so the picture tells which frame it is.
int LevelOf(int frame) {
    // Over 50 frames the levels run from 20 to 216, all inside a byte, so the uint8_t cast in
    // MakeClip never wraps.
    return 20 + 4 * frame;
}

int FrameOfPicture(const CVideoPlayer& player) {
    const std::vector<uint8_t>& picture = player.GetPicture();
    // Byte offset of the centre pixel at four bytes per pixel; for 160x120 that is (60*160 + 80)*4
    // = 38720.
    const size_t centre =
        (static_cast<size_t>(player.GetHeight() / 2) * player.GetWidth() + player.GetWidth() / 2) * 4;
    // Inverts LevelOf on one colour byte, which in a grey frame carries the same level as the
    // others. Rounding absorbs small codec errors: a decoded 61 gives (61-20)/4 = 10.25, so frame
    // 10.
    return static_cast<int>(std::lround((picture[centre + 1] - 20) / 4.0));
}

std::vector<float> Tone(double seconds, int rate) {
    // Sample count is truncated; 2 s at the clip's audio rate.
    std::vector<float> samples(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
    return samples;
}

std::vector<uint8_t> MakeClip(const tVideoClipSpec& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    const bool encoded = EncodeVideoClip(
        spec,
        [&spec](int index, uint8_t* bgra) {
            const auto level = static_cast<uint8_t>(LevelOf(index));
            for (int i = 0; i < spec.width * spec.height; ++i) {
                bgra[4 * i] = bgra[4 * i + 1] = bgra[4 * i + 2] = level;
                bgra[4 * i + 3] = 255;
            }
        },
        Tone(static_cast<double>(spec.frames) / spec.framesPerSecond, spec.audioRate), bytes, error);
    EXPECT_TRUE(encoded) << error;
    return bytes;
}

tVideoClipSpec Spec(EVideoContainer container, EVideoCodec video, EClipAudioCodec audio) {
    tVideoClipSpec spec;
    spec.container = container;
    spec.video = video;
    spec.audio = audio;
    spec.width = 160;
    spec.height = 120;
    spec.framesPerSecond = kFps;
    spec.frames = kFrames;
    return spec;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With manual output nothing plays until Audio::Mix is called, which Tick does.
        ASSERT_TRUE(Audio::Init(Audio::EOutput::Manual));
        ASSERT_TRUE(Audio::Start());
    }
    void TearDown() override {
        player.Close();
        Audio::Free();
    }

    // One game tick: the clock moves on and the output plays a tick's worth of sound. Returns
    // the loudest sample mixed, at the clip's own level (before the mix bus's headroom).
    float Tick() {
        player.Advance(kTick);
        std::vector<float>& out = mixed;
        // Two floats per output frame, zeroed each tick so the peak reflects only this tick's mix.
        out.assign(static_cast<size_t>(kTickFrames) * 2, 0.0f);
        Audio::Mix(out.data(), kTickFrames);
        float peak = 0.0f;
        for (const float value : out)
            peak = std::max(peak, std::fabs(value));
        // Dividing by kHeadroom undoes the mixer's scaling, so peaks compare with the tone's 0.5
        // amplitude; the loudness threshold of 0.3 sits below that.
        return peak / CAudioMixer::kHeadroom;
    }

    CVideoPlayer player;
    std::vector<float> mixed;
};

struct tFormatCase {
    const char* name;
    EVideoContainer container;
    EVideoCodec video;
    EClipAudioCodec audio;
};

// Runs the fixture once per tFormatCase in the instantiation below.
class VideoFormats : public VideoPlayerTest, public ::testing::WithParamInterface<tFormatCase> {};

TEST_P(VideoFormats, ShowsEachFrameAtItsTimeAndEndsAfterTheLastFrameAndTheSound) {
    const tFormatCase& format = GetParam();
    ASSERT_TRUE(player.OpenMemory(MakeClip(Spec(format.container, format.video, format.audio))))
        << player.GetFailedStep();
    ASSERT_TRUE(player.HasVideo());
    ASSERT_TRUE(player.HasAudio());
    EXPECT_EQ(player.GetWidth(), 160);
    EXPECT_EQ(player.GetHeight(), 120);
    EXPECT_EQ(FrameOfPicture(player), 0);

    int lastFrame = 0;
    int loudTicks = 0;
    int ticks = 0;
    // The cap of 200 ticks (about 6.7 s) stops a player that never finishes from hanging the test.
    while (!player.IsFinished() && ticks < 200) {
        const float peak = Tick();
        ++ticks;
        const double clock = player.GetClock();
        // Only ticks before 1.95 s are checked frame by frame; the last frame and the tail of the
        // sound keep their own timing.
        if (clock < 1.95) {
            ASSERT_FALSE(player.IsFinished()) << "at " << clock;
            // The newest frame whose time has come, and its own time.
            const int expected = std::min(static_cast<int>(std::floor(clock * kFps + 1e-9)), kFrames - 1);
            const int shown = FrameOfPicture(player);
            EXPECT_EQ(shown, expected) << "at " << clock;
            EXPECT_NEAR(player.GetPictureTime(), expected / static_cast<double>(kFps), 1e-6);
            EXPECT_GE(shown, lastFrame);
            lastFrame = shown;
            if (clock > 0.1 && peak > 0.3f)
                ++loudTicks;
        }
    }
    // The last checked tick is 58/30 = 1.933 s, which gives frame 48. So lastFrame ends at kFrames
    // - 2, while the final picture shows frame 49.
    EXPECT_EQ(lastFrame, kFrames - 2);
    EXPECT_EQ(FrameOfPicture(player), kFrames - 1);
    EXPECT_GE(player.GetFramesShown(), kFrames - 1);
    // The last frame stays for its 40 ms, and the sound plays to its end.
    EXPECT_TRUE(player.IsFinished());
    // The clip ends no earlier than 2 s, the end of frame 49's 40 ms, and less than five ticks
    // after.
    EXPECT_GE(player.GetClock(), 2.0 - 1e-6);
    EXPECT_LE(player.GetClock(), 2.0 + 0.15);
    // About two seconds of output frames were consumed from the feed; 2048 allows slack at its
    // end.
    EXPECT_GE(player.GetAudioFeed()->GetConsumed(), 2 * Audio::kOutputRate - 2048);
    // The tone came out of the mixer through the whole clip.
    EXPECT_GE(loudTicks, 50);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoFormats,
                         ::testing::Values(tFormatCase{"Mpeg4PcmAvi", EVideoContainer::Avi,
                                                       EVideoCodec::Mpeg4, EClipAudioCodec::Pcm16},
                                           tFormatCase{"TheoraVorbisOgg", EVideoContainer::Ogg,
                                                       EVideoCodec::Theora, EClipAudioCodec::Vorbis},
                                           tFormatCase{"Mpeg4VorbisMatroska", EVideoContainer::Matroska,
                                                       EVideoCodec::Mpeg4, EClipAudioCodec::Vorbis},
                                           tFormatCase{"TheoraPcmMatroska", EVideoContainer::Matroska,
                                                       EVideoCodec::Theora, EClipAudioCodec::Pcm16}),
                         [](const ::testing::TestParamInfo<tFormatCase>& info) {
                             // Test names come from each case's name field.
                             return std::string(info.param.name);
                         });

TEST_F(VideoPlayerTest, SoundOnlyClipEndsWhenItsSoundHasPlayed) {
    ASSERT_TRUE(
        player.OpenMemory(MakeClip(Spec(EVideoContainer::Ogg, EVideoCodec::None, EClipAudioCodec::Vorbis))));
    EXPECT_FALSE(player.HasVideo());
    EXPECT_TRUE(player.HasAudio());
    EXPECT_TRUE(player.GetPicture().empty());
    int ticks = 0;
    while (!player.IsFinished() && ticks < 200) {
        Tick();
        ++ticks;
    }
    EXPECT_GE(player.GetClock(), 1.9);
    EXPECT_LE(player.GetClock(), 2.15);
}

TEST_F(VideoPlayerTest, SoundTheOutputDoesNotPlayIsDroppedWithTheClock) {
    // A stopped output consumes nothing: the clip still ends with its clock.
    ASSERT_TRUE(Audio::Stop());
    ASSERT_TRUE(
        player.OpenMemory(MakeClip(Spec(EVideoContainer::Avi, EVideoCodec::Mpeg4, EClipAudioCodec::Pcm16))));
    int ticks = 0;
    while (!player.IsFinished() && ticks < 200) {
        // Advance alone, with no Mix, since a stopped output plays nothing.
        player.Advance(kTick);
        ++ticks;
    }
    EXPECT_GE(player.GetClock(), 2.0 - 1e-6);
    EXPECT_LE(player.GetClock(), 2.0 + 0.15);
}

TEST_F(VideoPlayerTest, MissingFileIsRefusedAtItsFirstStep) {
    TempFolder folder;
    // The file does not exist, so Open fails at its first step and reports that step's text and a
    // negative code.
    EXPECT_FALSE(player.Open(folder.Engine() + "\\Videos\\Nothing.ogv"));
    EXPECT_STREQ(player.GetFailedStep(), "FileSystem::Open(sFilePath)");
    EXPECT_LT(player.GetFailureCode(), 0);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(player.IsFinished());
}

TEST_F(VideoPlayerTest, FileOnDiskIsFoundWithoutRegardToCase) {
    TempFolder folder;
    const std::vector<uint8_t> clip =
        MakeClip(Spec(EVideoContainer::Avi, EVideoCodec::Mpeg4, EClipAudioCodec::None));
    // The file is written in lower case but opened as Videos\Intro.AVI, so the lookup has to
    // ignore case on the host filesystem.
    folder.WriteBytes("videos/intro.avi", clip.data(), clip.size());
    ASSERT_TRUE(player.Open(folder.Engine() + "\\Videos\\Intro.AVI")) << player.GetFailedStep();
    EXPECT_TRUE(player.HasVideo());
    EXPECT_FALSE(player.HasAudio());
}

TEST_F(VideoPlayerTest, NotAVideoIsRefusedWithTheDemuxersStep) {
    std::vector<uint8_t> text(4000, 'x');
    EXPECT_FALSE(player.OpenMemory(text));
    // 4000 bytes of 'x' pass file opening but are refused by the demuxer.
    EXPECT_STREQ(player.GetFailedStep(), "avformat_open_input(sFilePath)");
    EXPECT_LT(player.GetFailureCode(), 0);
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(VideoPlayerTest, TruncatedClipsAreRefusedOrPlayAsFarAsTheyDecode) {
    struct tCut {
        EVideoContainer container;
        EVideoCodec video;
        EClipAudioCodec audio;
        double keep; // fraction of the file kept
    };
    const tCut cuts[] = {
        {EVideoContainer::Avi, EVideoCodec::Mpeg4, EClipAudioCodec::Pcm16, 0.5},
        {EVideoContainer::Avi, EVideoCodec::Mpeg4, EClipAudioCodec::Pcm16, 0.02},
        {EVideoContainer::Ogg, EVideoCodec::Theora, EClipAudioCodec::Vorbis, 0.5},
        {EVideoContainer::Ogg, EVideoCodec::Theora, EClipAudioCodec::Vorbis, 0.05},
        {EVideoContainer::Matroska, EVideoCodec::Mpeg4, EClipAudioCodec::Vorbis, 0.3},
    };
    for (const tCut& cut : cuts) {
        std::vector<uint8_t> clip = MakeClip(Spec(cut.container, cut.video, cut.audio));
        // Keeps the given fraction of the bytes; for example, 0.3 of a 100000-byte clip leaves
        // 30000.
        clip.resize(static_cast<size_t>(static_cast<double>(clip.size()) * cut.keep));
        SCOPED_TRACE(::testing::Message() << static_cast<int>(cut.container) << " kept " << cut.keep);
        // A cut file may be refused at open; any non-empty failed step is then accepted.
        if (!player.OpenMemory(clip)) {
            EXPECT_STRNE(player.GetFailedStep(), "");
            continue;
        }
        int ticks = 0;
        while (!player.IsFinished() && ticks < 200) {
            Tick();
            ++ticks;
        }
        EXPECT_TRUE(player.IsFinished());
        // Half a file plays for a while, and never longer than the whole clip.
        EXPECT_LE(player.GetClock(), 2.2);
        if (cut.keep >= 0.5) {
            // Only cuts that keep half the file must show frames; tiny cuts may open yet show few
            // or none.
            EXPECT_GE(player.GetFramesShown(), 10);
        }
        // Closes before the next case reuses the same player.
        player.Close();
    }
}

TEST_F(VideoPlayerTest, ClosingInTheMiddleStopsPictureAndSound) {
    ASSERT_TRUE(player.OpenMemory(
        MakeClip(Spec(EVideoContainer::Ogg, EVideoCodec::Theora, EClipAudioCodec::Vorbis))));
    // Thirty ticks reach one second, inside the two-second tone, so the next tick must be loud.
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_GT(Tick(), 0.3f);
    const std::shared_ptr<CAudioFeed> feed = player.GetAudioFeed();
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(player.GetPicture().empty());
    // The mixer no longer plays the clip's sound, though the feed still held some.
    EXPECT_GT(feed->GetQueued(), 0);
    EXPECT_FALSE(Audio::DetachFeed(feed));
    EXPECT_EQ(Tick(), 0.0f);
    // Repeating Close and calling Advance on a closed player are allowed, and a closed player
    // reports finished.
    player.Close();
    player.Advance(kTick);
    EXPECT_TRUE(player.IsFinished());
}

} // namespace
