/*
 * Tests CAIPlayVideoFile, which starts its clip as it is created. It calls the video-playing
 * handler with true, becomes the showing clip, and advances on each Tick. When the clip ends, is
 * skipped by a key (if skippable) or fails, the handler gets false, the path empties and the
 * showing clip becomes null. After an end, skip or failure, one LoadScene for sSceneToStart is
 * pending, but none when the behaviour is destroyed while playing. SetUp points the engine at a
 * temporary folder, raises the debug level so failures reach Debug0000.log, and starts audio in
 * manual output so PlayOut mixes the sound itself. The handler records every flag value in `flag`,
 * which tests compare as a sequence.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/AIFactory.h"
#include "frontend/AIPlayVideoFile.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"
#include "platform/Audio.h"
#include "platform/FileSystem.h"
#include "platform/Input.h"
#include "platform/VideoEncoder.h"
#include "platform/VideoPlayer.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

// Sample frames per tick at 30 ticks a second.
constexpr int kTickFrames = Audio::kOutputRate / 30;

class PlayVideoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        // Level 2 makes failures reach the log file that Log reads.
        CGlobalOptions::GetInstance().iDebugInfoLevel = 2;
        ASSERT_TRUE(Audio::Init(Audio::EOutput::Manual));
        ASSERT_TRUE(Audio::Start());
        CAIPlayVideoFile::SetVideoPlayingHandler([this](bool playing) { flag.push_back(playing); });
    }
    void TearDown() override {
        // The handler is cleared before teardown, so nothing later calls into this fixture's
        // `flag`.
        CAIPlayVideoFile::SetVideoPlayingHandler(nullptr);
        CInputDeviceManager::DestroyInstance();
        CMessagesBroker::DestroyInstance();
        Audio::Free();
        CDebugLog::DestroyInstance();
        CGlobalOptions::DestroyInstance();
    }

    // A one-second clip at `relative`: 25 flat frames and a PCM tone in AVI, or only a Vorbis tone in OGG.
    void WriteClip(const std::string& relative, EVideoCodec video) {
        tVideoClipSpec spec;
        // No video codec means an OGG file with Vorbis sound; any other codec gives AVI with
        // 16-bit PCM.
        spec.container = video == EVideoCodec::None ? EVideoContainer::Ogg : EVideoContainer::Avi;
        spec.video = video;
        spec.audio = video == EVideoCodec::None ? EClipAudioCodec::Vorbis : EClipAudioCodec::Pcm16;
        spec.width = 64;
        spec.height = 48;
        spec.frames = 25;
        // One second of samples at the spec's audio rate, all at 0.25.
        std::vector<float> tone(static_cast<size_t>(spec.audioRate), 0.25f);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(EncodeVideoClip(
            spec, [&spec](int, uint8_t* bgra) { std::fill(bgra, bgra + spec.width * spec.height * 4, 200); },
            tone, bytes, error))
            << error;
        game.WriteBytes(relative, bytes.data(), bytes.size());
    }

    std::unique_ptr<C_AI> Make(const std::string& fileName, const std::string& extra = "") {
        auto node =
            XmlFromText("<AI Name=\"CAIPlayVideoFile\" sFileName=\"" + fileName + "\" " + extra + "/>");
        // Returns null when the XML text does not parse.
        return node ? CreateAIFromXml(*node, nullptr) : nullptr;
    }

    // Ticks until the clip stops (at most `limit` ticks, the output mixing along); the ticks taken.
    static int PlayOut(C_AI& ai, int limit = 120) {
        auto& clip = static_cast<CAIPlayVideoFile&>(ai);
        // Two floats per frame, for interleaved stereo.
        std::vector<float> out(static_cast<size_t>(kTickFrames) * 2);
        int ticks = 0;
        // The limit stops a clip that never ends from hanging the test.
        while (clip.IsPlaying() && ticks < limit) {
            clip.Tick();
            Audio::Mix(out.data(), kTickFrames);
            ++ticks;
        }
        return ticks;
    }

    std::string Log() const {
        // Reads as empty when no log file was written.
        return game.Has("DebugLogs/Debug0000.log") ? game.ReadText("DebugLogs/Debug0000.log") : std::string();
    }

    TempFolder game;
    std::vector<bool> flag; // every value the flag was given, in order
};

TEST_F(PlayVideoFileTest, ClipPlaysToItsEndWithTheFlagSetThenCleared) {
    WriteClip("Videos/Clip.avi", EVideoCodec::Mpeg4);
    std::unique_ptr<C_AI> ai = Make("Videos\\Clip.avi");
    auto& clip = static_cast<CAIPlayVideoFile&>(*ai);
    ASSERT_TRUE(clip.IsPlaying()) << Log();
    EXPECT_FALSE(clip.IsAudioOnly());
    EXPECT_EQ(CAIPlayVideoFile::GetShowing(), &clip);
    EXPECT_EQ(flag, std::vector<bool>{true});

    const int ticks = PlayOut(*ai);
    // One second of pictures and sound: 30 ticks, and a few for the last sound to drain.
    EXPECT_GE(ticks, 30);
    EXPECT_LE(ticks, 34);
    EXPECT_FALSE(clip.IsPlaying());
    // On its end, the clip drops its path, stops being the showing clip and clears the flag once.
    EXPECT_TRUE(clip.GetFilePath().empty());
    EXPECT_EQ(CAIPlayVideoFile::GetShowing(), nullptr);
    EXPECT_EQ(flag, (std::vector<bool>{true, false}));
    // Destroying the ended clip must not call the handler again.
    ai.reset();
    EXPECT_EQ(flag, (std::vector<bool>{true, false})) << "released once";
}

TEST_F(PlayVideoFileTest, ClipPathIsTakenFromTheFileThatCarriesTheBehaviour) {
    WriteClip("Videos/Clip.avi", EVideoCodec::Mpeg4);
    auto node = XmlFromText("<AI Name=\"CAIPlayVideoFile\" sFileName=\"..\\Videos\\Clip.avi\"/>");
    ASSERT_TRUE(node);
    // The relative "..\Videos" is resolved against the folder of this source path, giving the
    // engine's Videos\Clip.avi. The space in the name and the .lbm extension make no difference.
    node->SetSourcePath(game.Engine() + "\\Entities\\Intro Clip.lbm");
    std::unique_ptr<C_AI> ai = CreateAIFromXml(*node, nullptr);
    auto& clip = static_cast<CAIPlayVideoFile&>(*ai);
    EXPECT_TRUE(clip.IsPlaying()) << Log();
    EXPECT_EQ(NormalisePath(clip.GetFilePath()), NormalisePath(game.Engine() + "\\Videos\\Clip.avi"));
}

TEST_F(PlayVideoFileTest, SoundOnlyClipHoldsTheFlagUntilItsSoundEnds) {
    WriteClip("Videos/Voice.ogg", EVideoCodec::None);
    std::unique_ptr<C_AI> ai = Make("Videos\\Voice.ogg");
    auto& clip = static_cast<CAIPlayVideoFile&>(*ai);
    ASSERT_TRUE(clip.IsPlaying()) << Log();
    EXPECT_TRUE(clip.IsAudioOnly());
    const int ticks = PlayOut(*ai);
    // A sound-only clip may stop a tick sooner than the 30 of one second.
    EXPECT_GE(ticks, 29);
    EXPECT_LE(ticks, 34);
    EXPECT_EQ(flag, (std::vector<bool>{true, false}));
}

TEST_F(PlayVideoFileTest, AFailedClipLetsTheGameDrawAtOnceAndNoNameHoldsTheFlagUntilDestroyed) {
    // A scripted input backend lets OnKeyDownMessage stand for a key press.
    ASSERT_EQ(CInputDeviceManager::GetInstance().Init(std::make_unique<CScriptedInputBackend>()), 0);
    // 3000 bytes of 'x' do not open as a media file.
    game.WriteText("Videos/Broken.avi", std::string(3000, 'x'));
    struct tCase {
        const char* fileName;
        const char* logged;      // empty: nothing logged
        bool heldUntilDestroyed; // else set and cleared at once
    };
    // An empty name sets the flag and holds it until destroyed, logging nothing. A missing or
    // broken file sets and clears it at once and logs where opening failed.
    const tCase cases[] = {
        {"", "", true},
        {"Videos\\Missing.avi", "FAILED(hr=0xfffffffe) in FileSystem::Open(sFilePath)", false},
        {"Videos\\Broken.avi", "in avformat_open_input(sFilePath)", false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        flag.clear();
        std::unique_ptr<C_AI> ai = Make(c.fileName, "bSkippable=\"true\"");
        auto& clip = static_cast<CAIPlayVideoFile&>(*ai);
        EXPECT_FALSE(clip.IsPlaying());
        EXPECT_TRUE(clip.GetFilePath().empty());
        EXPECT_EQ(CAIPlayVideoFile::GetShowing(), nullptr);
        const std::vector<bool> whileAlive =
            c.heldUntilDestroyed ? std::vector<bool>{true} : std::vector<bool>{true, false};
        EXPECT_EQ(flag, whileAlive);
        // Not even a key ends a hold that has no clip.
        CInputDeviceManager::GetInstance().OnKeyDownMessage();
        clip.Tick();
        CInputDeviceManager::GetInstance().ClearTypedText();
        EXPECT_EQ(flag, whileAlive);
        ai.reset();
        // Every case ends with exactly one true followed by one false.
        EXPECT_EQ(flag, (std::vector<bool>{true, false}));
        if (*c.logged) {
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        }
    }
    EXPECT_EQ(Log().find("FAILED(hr=0x0)"), std::string::npos) << "the empty name logs nothing";
}

TEST_F(PlayVideoFileTest, DestroyingAPlayingClipStopsItOnceAndAnEndedClipLeavesTheNextOnesFlag) {
    WriteClip("Videos/Clip.avi", EVideoCodec::Mpeg4);
    std::unique_ptr<C_AI> first = Make("Videos\\Clip.avi");
    // The first clip has played out and cleared its flag before the second starts.
    PlayOut(*first);
    std::unique_ptr<C_AI> second = Make("Videos\\Clip.avi");
    ASSERT_TRUE(static_cast<CAIPlayVideoFile&>(*second).IsPlaying());
    // Destroying the ended first clip leaves the second as the showing clip, with its flag still
    // set.
    first.reset();
    EXPECT_EQ(flag, (std::vector<bool>{true, false, true}))
        << "the ended clip does not clear the playing one's flag";
    EXPECT_EQ(CAIPlayVideoFile::GetShowing(), second.get());
    second->Tick();
    second.reset();
    EXPECT_EQ(flag, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(CAIPlayVideoFile::GetShowing(), nullptr);
}

TEST_F(PlayVideoFileTest, SkippableClipEndsAtAKeyAndOthersPlayOn) {
    ASSERT_EQ(CInputDeviceManager::GetInstance().Init(std::make_unique<CScriptedInputBackend>()), 0);
    WriteClip("Videos/Clip.avi", EVideoCodec::Mpeg4);
    std::unique_ptr<C_AI> skippable = Make("Videos\\Clip.avi", "bSkippable=\"true\"");
    std::unique_ptr<C_AI> plain = Make("Videos\\Clip.avi");
    // Both clips tick once before the key, then once after it. Only the skippable one stops.
    skippable->Tick();
    plain->Tick();
    CInputDeviceManager::GetInstance().OnKeyDownMessage();
    skippable->Tick();
    plain->Tick();
    EXPECT_FALSE(static_cast<CAIPlayVideoFile&>(*skippable).IsPlaying());
    EXPECT_TRUE(static_cast<CAIPlayVideoFile&>(*plain).IsPlaying());
}

TEST_F(PlayVideoFileTest, NextSceneStartsWhenTheClipEndsIsSkippedOrFailsButNotWhenTheEntityGoesFirst) {
    ASSERT_EQ(CInputDeviceManager::GetInstance().Init(std::make_unique<CScriptedInputBackend>()), 0);
    WriteClip("Videos/Clip.avi", EVideoCodec::Mpeg4);
    enum class EHow { PlayedOut, Skipped, Missing, Destroyed };
    const struct {
        EHow how;
        bool loads;
    } cases[] = {
        {EHow::PlayedOut, true}, {EHow::Skipped, true}, {EHow::Missing, true}, {EHow::Destroyed, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        // A fresh broker for each case, so the pending count covers only this clip.
        CMessagesBroker::DestroyInstance();
        const char* file = c.how == EHow::Missing ? "Videos\\Missing.avi" : "Videos\\Clip.avi";
        std::unique_ptr<C_AI> ai = Make(file, "bSkippable=\"true\" sSceneToStart=\"Pictures.xml\"");
        auto& clip = static_cast<CAIPlayVideoFile&>(*ai);
        if (c.how == EHow::PlayedOut || c.how == EHow::Destroyed) {
            // One tick while playing posts nothing, for the clip played out and for the one
            // destroyed early.
            clip.Tick();
            EXPECT_EQ(CMessagesBroker::GetInstance().GetPendingCount(), 0u) << "nothing while it plays";
        }
        if (c.how == EHow::PlayedOut)
            PlayOut(*ai);
        if (c.how == EHow::Skipped) {
            CInputDeviceManager::GetInstance().OnKeyDownMessage();
            clip.Tick();
            CInputDeviceManager::GetInstance().ClearTypedText();
        }
        ai.reset();
        CMessagesBroker& messages = CMessagesBroker::GetInstance();
        // After the behaviour is gone, exactly one message is pending in every case but Destroyed,
        // and it loads Pictures.xml.
        ASSERT_EQ(messages.GetPendingCount(), c.loads ? 1u : 0u);
        if (c.loads) {
            messages.DeliverNext();
            ASSERT_EQ(messages.GetCurrentMessages().size(), 1u);
            EXPECT_EQ(messages.GetCurrentMessages().front().type, eMessageType::LoadScene);
            EXPECT_EQ(messages.GetCurrentMessages().front().arguments, "Pictures.xml");
        }
    }
}

} // namespace
