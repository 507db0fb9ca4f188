/*
 * Drives CMusicManager through a temporary game folder: the AllSounds.xml sound table, samples
 * looked up and played on channels, and music started by "MusicStart" messages into two slots that
 * fade by ticks. Messages go through CMessagesBroker; each tick delivers one and then runs
 * SoundTick. The mixer is created with manual output, so tests pull frames through Audio::Mix and
 * read the mixed values. Every sample is a ramp whose values tell which file and frame is heard.
 */
#include "sound/MusicManager.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/GroupFile.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "log/DebugLog.h"
#include "platform/AudioMixer.h"
#include "platform/FileSystem.h"
#include "support/GroupFileBuilder.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"
#include "support/XmlFixture.h"

namespace {

// Everything reaches the output through the mix bus's headroom.
constexpr float kBus = CAudioMixer::kHeadroom;

// Every test gets a fresh folder, logging at level 3, and three music files whose ramps start at
// 1000, 2000 and 3000.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        // The log lands in DebugLogs/Debug0000.log, which Log reads, so the folder must exist
        // first.
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        DestroyAll();
        CGlobalOptions::GetInstance().iDebugInfoLevel = 3;
        WriteWav("Music/a.wav", 1000);
        WriteWav("Music/b.wav", 2000);
        WriteWav("Music/c.wav", 3000);
    }
    void TearDown() override { DestroyAll(); }

    static void DestroyAll() {
        CMusicManager::DestroyInstance();
        CMessagesBroker::DestroyInstance();
        CGroupFile::DestroyInstance();
        XmlCache::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CDebugLog::DestroyInstance();
    }

    // A stereo file whose left channel is `base + frame` and right channel its negation, so the
    // mixed output tells which file and frame is playing.
    void WriteWav(const std::string& relative, int base) const {
        // 44100 Hz stereo; the ramp's 4410 frames last a tenth of a second.
        const std::vector<uint8_t> wav = MakeWav(44100, 2, Ramp(base));
        game.WriteBytes(relative, wav.data(), wav.size());
    }
    static std::vector<int16_t> Ramp(int base) {
        // Interleaved left and right, so frame i is at 2i and 2i + 1.
        std::vector<int16_t> s(2 * 4410);
        for (int i = 0; i < 4410; ++i) {
            s[2 * i] = static_cast<int16_t>(base + i);
            s[2 * i + 1] = static_cast<int16_t>(-(base + i));
        }
        return s;
    }

    CMusicManager& Manager() {
        // The manager is created lazily on first use, with manual output, so nothing plays to a
        // real device.
        if (!CMusicManager::Exists())
            CMusicManager::GetInstance().InitAudio(Audio::EOutput::Manual);
        return CMusicManager::GetInstance();
    }
    // Posts a message and runs one tick in which it is current.
    void Send(const std::string& text) {
        CMessagesBroker::GetInstance().PostText(text);
        Tick(1);
    }
    void Tick(int count) {
        for (int i = 0; i < count; ++i) {
            // Delivering before SoundTick makes the posted message the current one during that
            // tick.
            CMessagesBroker::GetInstance().DeliverNext();
            Manager().SoundTick();
        }
    }
    static int ChannelVolume(Audio::Handle channel) {
        Audio::ChannelAttributes attributes;
        // When a handle no longer names a channel, the attributes cannot be read, and -1 marks it;
        // Valid relies on this.
        return Audio::GetChannelAttributes(channel, attributes) ? attributes.volume : -1;
    }
    static bool Valid(Audio::Handle channel) { return ChannelVolume(channel) >= 0; }
    static std::vector<float> Mix(int frames) {
        // Two floats per frame, in the same interleaved order as the files.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(Audio::Mix(out.data(), frames));
        return out;
    }
    const tMusicSlot& Slot(int index) { return Manager().GetMusicSlot(index); }

    std::string Log() const { return game.ReadText("DebugLogs/Debug0000.log"); }
    int Count(const std::string& text) const {
        const std::string log = Log();
        int n = 0;
        // Searching again from at + 1 counts overlapping matches too.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    TempFolder game;
};

TEST_F(SoundTest, SoundTableWarnsSkipsDuplicatesAndFindsNamesIgnoringCase) {
    // Six entries leave two: the second "Laser Switch" differs only in case and is skipped, and
    // the Music tag, the nameless entry and the entry without a file are warned about and dropped.
    // Only laser.wav is written; boom.wav is missing at first.
    WriteXmlAsLbm(game, "Sound/AllSounds.xml", R"(<AllSounds>
        <Sound Name="Laser Switch" FileName="laser.wav"/>
        <Sound Name="LASER SWITCH" FileName="other.wav"/>
        <Music Name="x" FileName="x.wav"/>
        <Sound FileName="noname.wav"/>
        <Sound Name="No File"/>
        <Sound Name="Boom" FileName="boom.wav"/>
    </AllSounds>)");
    WriteWav("Sound/laser.wav", 100);
    EXPECT_EQ(Manager().GetSoundCount(), 2u);
    EXPECT_EQ(Count("Warning: AllSounds.xml\\AllSounds\\Sound has duplicated \"Name\" attribute -- skipping "
                    "(using first one)."),
              1);
    EXPECT_EQ(Count("Warning: AllSounds.xml\\AllSounds contains wrong tag: \"Music\"."), 1);
    EXPECT_EQ(Count("Warning: AllSounds.xml\\AllSounds\\Sound has no \"Name\" attribute."), 1);
    EXPECT_EQ(Count("Warning: AllSounds.xml\\AllSounds\\Sound has no \"FileName\" attribute."), 1);

    CSoundSample* laser = Manager().GetSoundByName("laser switch");
    ASSERT_NE(laser, nullptr) << "the first entry, whose file exists";
    // A single "Created" line proves the second lookup reused the loaded sample.
    EXPECT_EQ(Manager().GetSoundByName("Laser Switch"), laser) << "loaded once";
    EXPECT_EQ(Count("Created Sound Sample from generic file: "), 1);
    EXPECT_NE(Log().find("Sound\\laser.wav"), std::string::npos);

    // Two failed lookups log one failure. Once boom.wav exists, the next lookup loads it, so a
    // failure is not remembered.
    EXPECT_EQ(Manager().GetSoundByName("Boom"), nullptr);
    EXPECT_EQ(Manager().GetSoundByName("Boom"), nullptr);
    EXPECT_EQ(Count("Failed to load Sound Sample from file: "), 1) << "logged once while it stays missing";
    WriteWav("Sound/boom.wav", 100);
    EXPECT_NE(Manager().GetSoundByName("Boom"), nullptr) << "tried again on each request";
    EXPECT_EQ(Manager().GetSoundByName("Nothing"), nullptr);
    EXPECT_FALSE(Manager().PlaySoundByName("Nothing").IsValid());
}

TEST_F(SoundTest, SoundTableWithAWrongRootStaysEmpty) {
    // Only the root name is wrong, yet no entry is read.
    WriteXmlAsLbm(game, "Sound/AllSounds.xml", R"(<Sounds><Sound Name="a" FileName="a.wav"/></Sounds>)");
    EXPECT_EQ(Manager().GetSoundCount(), 0u);
    EXPECT_EQ(Count("Warning: AllSounds.xml was not loaded -- root must be named\"AllSounds\"."), 1);
}

// A tone from the group file through the table, a sample, a channel and the mixer.
TEST_F(SoundTest, SampleFromTheGroupFilePlaysAtTheSoundVolume) {
    WriteXmlAsLbm(game, "Sound/AllSounds.xml", R"(<AllSounds>
        <Sound Name="Health Alert" FileName="alert.wav"/>
        <Sound Name="Missing" FileName="missing.wav"/>
    </AllSounds>)");
    // Mono, every sample 16384, which is half of full scale.
    const std::vector<uint8_t> wav = MakeWav(44100, 1, std::vector<int16_t>(4410, 16384)); // 0.5
    // The only alert.wav is inside the group file's Sound folder, so the log must name a grouped
    // file.
    const std::string grp = BuildGroupFile(
        GrpDirSpec{"", {}, {GrpDirSpec{"Sound", {{"alert.wav", std::string(wav.begin(), wav.end())}}, {}}}});
    game.WriteBytes("VoidLancer.grp", grp.data(), grp.size());
    ASSERT_TRUE(CGroupFile::GetInstance().Open("VoidLancer.grp"));
    CGlobalOptions::GetInstance().iSoundVolume = 50;

    const CSoundChannel channel = Manager().PlaySoundByName("HEALTH ALERT");
    EXPECT_EQ(Count("Created Sound Sample from grouped file: "), 1);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel.IsPlaying());
    EXPECT_EQ(ChannelVolume(channel.GetHandle()), 50);
    // 0.5 of full scale at sound volume 50 of 100 gives 0.25 before the bus.
    EXPECT_FLOAT_EQ(Mix(10)[0], kBus * 0.25f);
    channel.Stop();
    EXPECT_FALSE(channel.IsPlaying());
    // Stopping ends playback but keeps the handle valid.
    EXPECT_TRUE(channel.IsValid());

    // Muted or inactive: new effects start silent; a list skips what it cannot find.
    const struct {
        bool mute, inactive;
        int expected;
    } cases[] = {{true, false, 0}, {false, true, 0}, {false, false, 50}};
    // Each case stops the sample first, so an earlier play adds nothing. In the list, "nothing" is
    // not in the table and "Missing" has no file, so only "health alert" plays. Unmuted and active
    // it gives 0.5 × 50/100.
    for (const auto& c : cases) {
        CGlobalOptions::GetInstance().bMute = c.mute;
        CGlobalOptions::GetInstance().bInactive = c.inactive;
        Manager().GetSoundByName("Health Alert")->Stop();
        Manager().PlaySoundList({"nothing", "Missing", "health alert"});
        EXPECT_FLOAT_EQ(Mix(10)[0], kBus * 0.5f * c.expected / 100.0f) << c.mute << c.inactive;
    }
}

TEST_F(SoundTest, CrossFadeFromSilenceReachesTheMusicVolumeAfter67Ticks) {
    // In the message's tick the stream starts at volume 0; the fade steps begin with the next
    // tick.
    Send("MusicStart(a.wav,CrossFade)");
    EXPECT_EQ(Count("Created Music Stream from generic file: "), 1);
    const Audio::Handle stream = Slot(0).stream;
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(Audio::IsChannelPlaying(stream));
    EXPECT_EQ(ChannelVolume(stream), 0);
    // 66 ticks × 1.5 = 99. The next step would pass 100, so it stops there and the step is
    // cleared. Slot 1 stays empty because nothing was fading out.
    Tick(66);
    EXPECT_FLOAT_EQ(Slot(0).fVolume, 99.0f);
    EXPECT_EQ(ChannelVolume(stream), 99);
    Tick(1);
    EXPECT_EQ(Slot(0).fVolume, 100.0f);
    EXPECT_EQ(Slot(0).fStep, 0.0f);
    EXPECT_EQ(ChannelVolume(stream), 100);
    EXPECT_EQ(Slot(1).stream, 0u);
}

TEST_F(SoundTest, ThroughSilenceStartsTheNewTrackOnlyAfterTheOldOneFadedOut) {
    Send("MusicStart(a.wav,Instant)");
    const Audio::Handle a = Slot(0).stream;
    EXPECT_EQ(ChannelVolume(a), 100);
    (void)Mix(500);
    // The new track waits in slot 1 without playing while the old one fades.
    Send("MusicStart(b.wav,ThroughSilence)");
    const Audio::Handle b = Slot(1).stream;
    ASSERT_NE(b, 0u);
    EXPECT_FALSE(Audio::IsChannelPlaying(b));
    // 66 steps of 1.5 take a from 100 to 1; it stays valid and b stays silent throughout.
    for (int tick = 1; tick < 67; ++tick) {
        Tick(1);
        ASSERT_TRUE(Valid(a)) << tick;
        ASSERT_FALSE(Audio::IsChannelPlaying(b)) << tick;
    }
    EXPECT_EQ(ChannelVolume(a), 1);
    (void)Mix(500);
    // In this tick a reaches 0 and is freed. b moves to slot 0 and starts, and its first step is
    // already taken, so fVolume is 1.5 and the channel shows 1.
    Tick(1);
    EXPECT_FALSE(Valid(a)) << "freed after its fade-out";
    EXPECT_EQ(Slot(0).stream, b);
    EXPECT_EQ(Slot(1).stream, 0u);
    EXPECT_TRUE(Audio::IsChannelPlaying(b));
    EXPECT_FLOAT_EQ(Slot(0).fVolume, 1.5f);
    // From its first frame: b's ramp starts at 2000, at volume 1.
    const std::vector<float> out = Mix(3);
    // The left channel of b's first frames is 2000 + i, scaled by volume 1 of 100.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(out[2 * i], kBus * 0.01f * (2000 + i) / 32768.0f) << i;
    // 1.5 + 65 × 1.5 = 99, and one more step reaches 100.
    Tick(65);
    EXPECT_EQ(ChannelVolume(b), 99);
    Tick(1);
    EXPECT_EQ(ChannelVolume(b), 100);
}

TEST_F(SoundTest, SecondMusicStartDuringACrossFade) {
    Send("MusicStart(a.wav,Instant)");
    const Audio::Handle a = Slot(0).stream;
    Send("MusicStart(b.wav,CrossFade)");
    const Audio::Handle b = Slot(1).stream;
    // 20 × 1.5 = 30 in both directions.
    Tick(20); // b at 30, a at 70
    EXPECT_EQ(ChannelVolume(b), 30);
    EXPECT_EQ(ChannelVolume(a), 70);
    // The tick of the message fades first (b to 31.5), then switches.
    Send("MusicStart(c.wav,CrossFade)");
    // c takes slot 1, and b, the newer track, stays in slot 0.
    const Audio::Handle c = Slot(1).stream;
    EXPECT_FALSE(Valid(a)) << "the outgoing track stops at once";
    EXPECT_EQ(Slot(0).stream, b);
    EXPECT_TRUE(Audio::IsChannelPlaying(c));
    EXPECT_EQ(ChannelVolume(c), 0);
    Tick(1);
    // b goes down from 31.5 by 1.5 to 30, and c shows 1 from 1.5, since volumes are shown whole.
    EXPECT_EQ(ChannelVolume(b), 30) << "b now fades out from where it was";
    EXPECT_EQ(ChannelVolume(c), 1);
    // 30 − 20 × 1.5 = 0, but b is freed only in the tick after it reaches zero.
    Tick(20);
    EXPECT_EQ(ChannelVolume(b), 0);
    Tick(1);
    EXPECT_FALSE(Valid(b));
    EXPECT_EQ(Slot(0).stream, c);
    EXPECT_EQ(Slot(1).stream, 0u);
    // c has had 22 steps (1 + 20 + 1) of 1.5 = 33; 44 more reach 99.
    EXPECT_FLOAT_EQ(Slot(0).fVolume, 33.0f) << "one step a tick, also in the tick of the move";
    Tick(44);
    EXPECT_EQ(ChannelVolume(c), 99);
    Tick(1);
    EXPECT_EQ(ChannelVolume(c), 100);
}

TEST_F(SoundTest, MuteOrInactiveMidFadeSilencesAtOnceAndRestoresTheFadedVolume) {
    // The first pass mutes, the second goes inactive. MusicStop at the end frees the stream, so
    // the second pass starts from silence again.
    for (int which = 0; which < 2; ++which) {
        Send("MusicStart(a.wav,CrossFade)");
        const Audio::Handle a = Slot(0).stream;
        Tick(10);
        // Ten steps of 1.5.
        EXPECT_EQ(ChannelVolume(a), 15);
        bool& flag =
            which == 0 ? CGlobalOptions::GetInstance().bMute : CGlobalOptions::GetInstance().bInactive;
        flag = true;
        // The channel goes silent at once while the fade value moves on: 16.5 after this tick,
        // then 9 × 1.5 more gives 30.
        Tick(1);
        EXPECT_EQ(ChannelVolume(a), 0);
        EXPECT_EQ(Mix(10)[0], 0.0f);
        Tick(9);
        EXPECT_FLOAT_EQ(Slot(0).fVolume, 30.0f) << "the fade keeps moving";
        flag = false;
        // Clearing the flag restores the faded value, 31.5, shown as 31.
        Tick(1);
        EXPECT_EQ(ChannelVolume(a), 31);
        Send("MusicStop");
        EXPECT_FALSE(Valid(a));
    }
}

TEST_F(SoundTest, MusicStartArgumentErrorsAreLoggedAndIgnored) {
    // Switch names ignore case. Commas and semicolons both separate the arguments, and empty
    // arguments are not counted.
    const struct {
        const char* message;
        bool starts;
        const char* warning;
    } cases[] = {
        {"MusicStart(a.wav)", false,
         "MusicStart message takes two arguments only: path and switch type. Got 1."},
        {"MusicStart(a.wav,Instant,x)", false,
         "MusicStart message takes two arguments only: path and switch type. Got 3."},
        {"MusicStart()", false, "MusicStart message takes two arguments only: path and switch type. Got 0."},
        {"MusicStart(a.wav,Fast)", false,
         "Unknown MusicStart message argument \"Fast\". You can use Instant, ThroughSilence or CrossFade "
         "only."},
        {"MusicStart(a.wav,INSTANT)", true, nullptr},
        {"MusicStart(;a.wav,,crossfade;)", true, nullptr},
        {"MusicStart(b.wav;throughsilence)", true, nullptr},
    };
    for (const auto& c : cases) {
        // Stopping first makes slot 0 show only what this message did.
        Send("MusicStop");
        Send(c.message);
        EXPECT_EQ(Slot(0).stream != 0, c.starts) << c.message;
        if (c.warning) {
            EXPECT_EQ(Count(c.warning), 1) << c.message;
        }
    }
    // Three argument-count warnings and one unknown-switch warning: each bad message is logged
    // exactly once.
    EXPECT_EQ(Count("MusicStart message takes"), 3);
    EXPECT_EQ(Count("Unknown MusicStart"), 1);
}

TEST_F(SoundTest, MissingOrEmptyMusicLeavesTheOldMusicPlaying) {
    Send("MusicStart(a.wav,Instant)");
    const Audio::Handle a = Slot(0).stream;
    // A missing file creates no stream, so the old music stays in slot 0 at full volume.
    Send("MusicStart(missing.ogg,CrossFade)");
    EXPECT_EQ(Count("Failed to create music stream by file "), 1);
    EXPECT_NE(Log().find("Music\\missing.ogg"), std::string::npos);
    // An empty name is turned down before any file is tried, with its own warning.
    Manager().StartMusic("", eMusicSwitch::Instant);
    EXPECT_EQ(Count("Warning! Tried to creat Music Stream using empty filename. Skipping."), 1);
    EXPECT_EQ(Slot(0).stream, a);
    EXPECT_EQ(Slot(1).stream, 0u);
    EXPECT_TRUE(Audio::IsChannelPlaying(a));
    EXPECT_EQ(ChannelVolume(a), 100);
}

TEST_F(SoundTest, MusicStreamsFromTheGroupFileWhenNoLooseFileExists) {
    // The Music folder of the group file has the only copy of the file, so the stream must come
    // from there.
    const std::vector<uint8_t> wav = MakeWav(44100, 2, Ramp(5000));
    const std::string grp = BuildGroupFile(
        GrpDirSpec{"",
                   {{"padding.bin", std::string(333, 'p')}},
                   {GrpDirSpec{"Music", {{"action_world1.wav", std::string(wav.begin(), wav.end())}}, {}}}});
    game.WriteBytes("VoidLancer.grp", grp.data(), grp.size());
    ASSERT_TRUE(CGroupFile::GetInstance().Open("VoidLancer.grp"));
    // The name differs in case from the stored file name, and the stream is still found.
    Send("MusicStart(Action_World1.wav,Instant)");
    EXPECT_EQ(Count("Created Music Stream from grouped file: "), 1);
    ASSERT_NE(Slot(0).stream, 0u);
    // One full pass of 4410 frames plus two more, to see the wrap.
    const std::vector<float> out = Mix(4410 + 2);
    // Left of frame 0, right of the last frame (the negated 5000 + 4409), then frame 0 again as
    // the stream loops.
    EXPECT_FLOAT_EQ(out[0], kBus * 5000 / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 4409 + 1], kBus * -(5000 + 4409) / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 4410], kBus * 5000 / 32768.0f) << "loops";
}

TEST_F(SoundTest, ApplyMusicVolumeSetsTheCurrentMusicAtOnceAndTheFadeGoesOn) {
    // The fade target is 80, but the step is still 1.5 a tick: ten ticks give 15.
    CGlobalOptions::GetInstance().iMusicVolume = 80;
    Send("MusicStart(a.wav,CrossFade)");
    const Audio::Handle a = Slot(0).stream;
    Tick(10);
    EXPECT_EQ(ChannelVolume(a), 15);
    CGlobalOptions::GetInstance().iMusicVolume = 40;
    // The current volume jumps to the new setting at once, while the running fade keeps its old
    // target.
    Manager().ApplyMusicVolume();
    EXPECT_EQ(ChannelVolume(a), 40);
    Tick(1);
    // 40 + 1.5 = 41.5, shown as 41.
    EXPECT_EQ(ChannelVolume(a), 41) << "towards its old target";
    // 41.5 + 30 × 1.5 would pass 80, so the fade stops at its target.
    Tick(30);
    EXPECT_EQ(ChannelVolume(a), 80);
    CGlobalOptions::GetInstance().bInactive = true;
    // Inactive silences the music when the volume is applied.
    Manager().ApplyMusicVolume();
    EXPECT_EQ(ChannelVolume(a), 0);
}

TEST_F(SoundTest, StartUpFallsBackToNoSoundAndShutdownClosesTheOutput) {
    // No device can open with this driver name, so InitAudio falls back to no sound. Audio still
    // counts as initialised and music still plays.
    setenv("SDL_AUDIODRIVER", "vl_no_such_driver", 1);
    CMusicManager::GetInstance().InitAudio();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(Audio::IsInitialised());
    CMusicManager::GetInstance().StartMusic("a.wav", eMusicSwitch::Instant);
    EXPECT_TRUE(Audio::IsChannelPlaying(CMusicManager::GetInstance().GetMusicSlot(0).stream));
    // Destroying the manager shuts the audio output.
    CMusicManager::DestroyInstance();
    EXPECT_FALSE(Audio::IsInitialised());
}

} // namespace
