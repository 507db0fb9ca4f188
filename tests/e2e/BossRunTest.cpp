// The built game with a boss under the HUD: its health bar shows while the boss fights and goes
// out once the boss is gone, as the screenshots show.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

class BossRun : public GameRunTest {};

// The pixels of the row through the middle of the boss bar (y 52, x 172..468) that show its
// red-orange fill: a strong red, a middling green, little blue.
int BarFillPixels(const std::string& pngPath) {
    std::ifstream file(pngPath, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    DecodedImage image;
    std::vector<uint32_t> argb;
    if (bytes.empty() || DecodeImage(bytes.data(), bytes.size(), image) != kDeviceOk || image.levels.empty() ||
        !LevelToArgb(image.format, image.width, image.height, image.levels[0].data(), image.levels[0].size(), argb) ||
        image.width != 640u || image.height != 480u) {
        ADD_FAILURE() << "no 640 x 480 picture in " << pngPath;
        return -1;
    }
    int count = 0;
    for (uint32_t x = 172; x <= 468; ++x) {
        const uint32_t pixel = argb[52u * image.width + x];
        const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r > 200 && g > 50 && g < 210 && b < 110)
            ++count;
    }
    return count;
}

// Nobody shoots at the boss: a minute in its bar is full across the top of the screen; after
// two minutes it withdraws and the bar is gone.
TEST_F(BossRun, TheHealthBarShowsWhileTheBossFightsAndGoesWithIt) {
    WriteXmlAsLbm(game, "Scenes/BossBar.xml",
                  R"(<Scene><AllEntities><Entity Name="HUD"/><Entity Name="Enemy Boss"/></AllEntities></Scene>)");
    ASSERT_EQ(Run("--headless --fixed-step --ticks 3780 --screenshot shots --every 1890 /scene BossBar.xml"), 0)
        << game.ReadText("out.txt");
    EXPECT_GT(BarFillPixels(here.HostFile("shots/Shot001890.png")), 250);
    EXPECT_EQ(BarFillPixels(here.HostFile("shots/Shot003780.png")), 0);
}

} // namespace
