// The built game on a scene of our own with two clips: one whose file does not exist (logged, and
// the game goes on) and a one-second clip that fills the picture while it plays. Once it has
// ended, the scene's title label is drawn again.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libavutil/version.h>

#include "platform/Image.h"
#include "platform/VideoEncoder.h"
#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

// The clip's picture: orange, 4:3 like the screen, so it covers all of it.
constexpr uint8_t kClipRed = 230, kClipGreen = 120, kClipBlue = 20;

std::vector<uint32_t> ReadScreenshot(const std::string& pngPath) {
    std::ifstream file(pngPath, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    DecodedImage image;
    std::vector<uint32_t> argb;
    if (bytes.empty() || DecodeImage(bytes.data(), bytes.size(), image) != kDeviceOk ||
        image.levels.empty() ||
        !LevelToArgb(image.format, image.width, image.height, image.levels[0].data(), image.levels[0].size(),
                     argb) ||
        image.width != 640 || image.height != 480)
        return {};
    return argb;
}

bool IsClipColour(uint32_t pixel) {
    auto near = [](uint32_t value, int wanted) {
        return std::abs(static_cast<int>(value & 0xFF) - wanted) <= 12;
    };
    return near(pixel >> 16, kClipRed) && near(pixel >> 8, kClipGreen) && near(pixel, kClipBlue);
}

int CountClipPixels(const std::vector<uint32_t>& argb) {
    int count = 0;
    for (const uint32_t pixel : argb)
        count += IsClipColour(pixel) ? 1 : 0;
    return count;
}

int CountBrightPixels(const std::vector<uint32_t>& argb) {
    int count = 0;
    for (const uint32_t pixel : argb)
        count += ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) > 200 ? 1 : 0;
    return count;
}

class VideoSceneRun : public GameRunTest {
protected:
    // Videos/Mine.avi, a one-second clip in the clip colour, and the scene Clips.xml that plays
    // a clip whose file is missing, then that one, under the demo title.
    void WriteClipScene();
};

void VideoSceneRun::WriteClipScene() {
    tVideoClipSpec spec;
    spec.container = EVideoContainer::Avi;
    spec.video = EVideoCodec::Mpeg4;
    spec.audio = EClipAudioCodec::Pcm16;
    spec.width = 320;
    spec.height = 240;
    spec.frames = 25;
    std::vector<uint8_t> clip;
    std::string error;
    ASSERT_TRUE(EncodeVideoClip(
        spec,
        [&spec](int, uint8_t* bgra) {
            for (int i = 0; i < spec.width * spec.height; ++i) {
                bgra[4 * i] = kClipBlue;
                bgra[4 * i + 1] = kClipGreen;
                bgra[4 * i + 2] = kClipRed;
                bgra[4 * i + 3] = 255;
            }
        },
        std::vector<float>(static_cast<size_t>(spec.audioRate), 0.1f), clip, error))
        << error;
    game.WriteBytes("Videos/Mine.avi", clip.data(), clip.size());
    WriteXmlAsLbm(game, "Entities/Clips/Missing.xml", R"(<Entity Name="Missing Clip"><AIList><PrefixAIList>
        <AI Name="CAIPlayVideoFile" sFileName="..\..\Videos\NotThere.avi"/></PrefixAIList></AIList></Entity>)");
    WriteXmlAsLbm(game, "Entities/Clips/Mine.xml", R"(<Entity Name="My Clip"><AIList><PrefixAIList>
        <AI Name="CAIPlayVideoFile" sFileName="..\..\Videos\Mine.avi"/></PrefixAIList></AIList></Entity>)");
    WriteXmlAsLbm(game, "Scenes/Clips.xml", R"(<Scene><AllEntities>
        <Entity FileName="Clips\Missing.xml"/>
        <Entity FileName="Clips\Mine.xml"/>
        <Entity Name="Demo Title"/>
    </AllEntities></Scene>)");
}

TEST_F(VideoSceneRun, ClipFillsThePictureWhileItPlaysAndAMissingClipIsLoggedAndSkipped) {
    WriteClipScene();
    ASSERT_EQ(Run("--headless --fixed-step --ticks 60 --screenshot shots --every 5 /scene Clips.xml"), 0)
        << game.ReadText("out.txt");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_NE(log.find("FAILED(hr=0xfffffffe) in FileSystem::Open(sFilePath)"), std::string::npos) << log;

    // Playing: the clip covers the whole picture, the title is not drawn.
    for (const char* shot : {"shots/Shot000005.png", "shots/Shot000025.png"}) {
        const std::vector<uint32_t> argb = ReadScreenshot(here.HostFile(shot));
        ASSERT_FALSE(argb.empty()) << shot;
        EXPECT_GE(CountClipPixels(argb), 640 * 480 * 98 / 100) << shot;
    }
    // Ended (after one second and its sound): the game's own frame with the white title is back.
    const std::vector<uint32_t> after = ReadScreenshot(here.HostFile("shots/Shot000060.png"));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(CountClipPixels(after), 0);
    EXPECT_GT(CountBrightPixels(after), 200);
}

// FFmpeg is loaded when the first clip plays. Where it cannot be (here a damaged library found
// first on the library path), the clip is skipped with a line saying why and the game goes on.
TEST_F(VideoSceneRun, WithoutFfmpegTheClipIsSkippedAndTheGameGoesOn) {
    WriteClipScene();
    const std::string library = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    here.WriteText("broken/" + library, "");
    setenv("LD_LIBRARY_PATH", here.HostFile("broken").c_str(), 1);
    const int status = Run("--headless --fixed-step --ticks 30 --screenshot shots --every 5 /scene Clips.xml");
    unsetenv("LD_LIBRARY_PATH");
    const std::string out = game.ReadText("out.txt");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("VoidLancer: video clips cannot be played (" + here.HostFile("broken/" + library)),
              std::string::npos)
        << out;
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_NE(log.find("in " + here.HostFile("broken/" + library)), std::string::npos) << log;
    const std::vector<uint32_t> shot = ReadScreenshot(here.HostFile("shots/Shot000005.png"));
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(CountClipPixels(shot), 0);
    EXPECT_GT(CountBrightPixels(shot), 200) << "the scene's own frame, with its title";
}

} // namespace
