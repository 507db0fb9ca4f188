// The built game on the cursor scene, its input replayed from a recording in which the pointer
// stands at one place and then at another: the screenshots show the arrow with its tip where
// the pointer was, mapped from the window's client area onto the 640 x 480 screen.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "support/GameRun.h"

namespace {

struct PointerFrame {
    int32_t x, y, clientWidth, clientHeight;
};

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A recording of frame steps with only the pointer over the window: no keys, no typed text.
std::string MakeRecording(const std::vector<PointerFrame>& frames) {
    std::string out = "VLINPUT1";
    for (const PointerFrame& frame : frames) {
        out.push_back(4); // pointer valid
        for (int32_t value : {frame.x, frame.y, frame.clientWidth, frame.clientHeight})
            PutLittleEndian(out, static_cast<uint32_t>(value), 4);
        PutLittleEndian(out, 0, 2); // typed text
        for (int device = 0; device < 3; ++device)
            PutLittleEndian(out, 0, 2); // no non-zero bytes in the keyboard, mouse, joystick
    }
    return out;
}

struct LitBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

// The box of the bright pixels of a screenshot (the cursor is the only thing drawn).
LitBox FindLitPixels(const std::string& pngPath) {
    std::ifstream file(pngPath, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    DecodedImage image;
    std::vector<uint32_t> argb;
    LitBox box;
    if (bytes.empty() || DecodeImage(bytes.data(), bytes.size(), image) != kDeviceOk || image.levels.empty() ||
        !LevelToArgb(image.format, image.width, image.height, image.levels[0].data(), image.levels[0].size(), argb))
        return box;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t pixel = argb[y * image.width + x];
            if (((pixel >> 16) & 0xFF) < 128 || ((pixel >> 8) & 0xFF) < 128 || (pixel & 0xFF) < 128)
                continue;
            ++box.count;
            box.left = std::min(box.left, static_cast<int>(x));
            box.top = std::min(box.top, static_cast<int>(y));
            box.right = std::max(box.right, static_cast<int>(x));
            box.bottom = std::max(box.bottom, static_cast<int>(y));
        }
    return box;
}

class CursorSceneRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    }
};

TEST_F(CursorSceneRun, ArrowFollowsTheReplayedPointer) {
    // First the pointer at (100, 200) of a window as big as the picture, then at (580, 60) of a
    // wider window: the picture is centred with 80 pixels each side, so that is (500, 60).
    std::vector<PointerFrame> frames(45, PointerFrame{100, 200, 640, 480});
    frames.resize(100, PointerFrame{580, 60, 800, 480});
    std::ofstream(here.HostFile("pointer.vlin"), std::ios::binary) << MakeRecording(frames);

    ASSERT_EQ(Run("--headless --fixed-step --ticks 60 --screenshot shots --every 30 --replay pointer.vlin "
                  "/scene Cursor.xml"),
              0)
        << game.ReadText("out.txt");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_NE(log.find("Load scene: Cursor.xml."), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;

    // The white inside of the arrow picture (its outline is black like the empty screen) spans
    // x 1..11 and y 3..23 from the tip; a pixel of slack for the rasteriser's rounding.
    const struct {
        const char* shot;
        int x, y;
    } expected[] = {{"shots/Shot000030.png", 100, 200}, {"shots/Shot000060.png", 500, 60}};
    for (const auto& want : expected) {
        SCOPED_TRACE(want.shot);
        const LitBox box = FindLitPixels(here.HostFile(want.shot));
        EXPECT_NEAR(box.count, 92, 20); // the drivers filter the picture a little differently
        EXPECT_NEAR(box.left, want.x + 1, 1);
        EXPECT_NEAR(box.top, want.y + 3, 1);
        EXPECT_NEAR(box.right, want.x + 11, 1);
        EXPECT_NEAR(box.bottom, want.y + 23, 1);
    }
}

} // namespace
