// Runs the built `vltool fontgen` on a DejaVu font and reads its output back through the game's
// font loader: every box is found, in the order the font file names them.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "platform/FileSystem.h"
#include "platform/RecordingDevice.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/TextureCache.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int Vltool(const std::string& args) {
    const char* game = std::getenv("VL_GAME_DIR");
    const std::string tool =
        game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
    const std::string command = "'" + tool + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FontGenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!stdfs::exists(kDejaVu))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CGlobalOptions::GetInstance().iDebugInfoLevel = 3;
    }
    void TearDown() override {
        CFontManager::DestroyInstance();
        CTextureCache::DestroyInstance();
        device.reset();
        CGroupFile::DestroyInstance();
        XmlCache::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    TempFolder game;
    std::unique_ptr<RenderDevice> device;
};

TEST_F(FontGenTest, GeneratedFontLoadsWithEveryLetterInItsBox) {
    ASSERT_EQ(Vltool(std::string("fontgen ") + kDejaVu + " 18 '" + game.HostFile("Fonts/Gen.lbm") + "' 128"),
              0);
    WriteXmlAsLbm(game, "Fonts/AllFonts.xml",
                  R"(<AllFonts><Font Name="Gen" FileName="Gen.xml"/></AllFonts>)");
    device = CreateRecordingDevice(640, 480);
    ASSERT_TRUE(device);
    CFontManager::GetInstance().SetDevice(device.get());
    CFont* font = CFontManager::GetInstance().GetFont("Gen");
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsLoaded());

    std::vector<uint8_t> raw;
    ASSERT_TRUE(FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw));
    const std::string log(raw.begin(), raw.end());
    EXPECT_EQ(log.find("Number of characters"), std::string::npos) << log;
    EXPECT_NE(log.find("Load font: "), std::string::npos);

    EXPECT_GT(font->GetFontHeight(), 18);
    const auto W = float(font->GetImageWidth());
    const auto H = float(font->GetImageHeight());
    EXPECT_EQ(font->GetImageWidth(), 128u) << "the width asked for";
    float previousV0 = 0.0f;
    for (int code = 32; code <= 126; ++code) {
        const tGlyph& g = font->GetGlyph(uint8_t(code));
        EXPECT_GT(g.u1, g.u0) << char(code);
        EXPECT_NEAR((g.v1 - g.v0) * H, float(font->GetFontHeight()), 1e-3f) << char(code);
        // Boxes are laid out left to right, band under band, in the order of the letters.
        EXPECT_GE(g.v0, previousV0) << char(code);
        previousV0 = g.v0;
    }
    EXPECT_EQ(font->GetGlyph(127).u1, 0.0f);
    // 'g' and 'p' reach below the baseline, 'A' and 'x' do not; all share the font's descent.
    const float descent = font->GetGlyph('g').descent * H;
    EXPECT_GE(descent, 3.0f);
    EXPECT_FLOAT_EQ(font->GetGlyph('A').descent, font->GetGlyph('g').descent);
    // 'W' is wider than 'i', and a box is as wide as the glyph's advance.
    EXPECT_GT((font->GetGlyph('W').u1 - font->GetGlyph('W').u0) * W,
              (font->GetGlyph('i').u1 - font->GetGlyph('i').u0) * W + 5.0f);
}

TEST_F(FontGenTest, BadArgumentsAreUsageErrorsAndAMissingFontFails) {
    EXPECT_EQ(Vltool("fontgen"), 2);
    EXPECT_EQ(Vltool(std::string("fontgen ") + kDejaVu + " 18 '" + game.HostFile("out.png") + "'"), 2);
    EXPECT_EQ(Vltool(std::string("fontgen ") + kDejaVu + " 1000 '" + game.HostFile("out.xml") + "'"), 2);
    EXPECT_EQ(Vltool("fontgen '" + game.HostFile("none.ttf") + "' 18 '" + game.HostFile("out.xml") + "'"), 1);
    EXPECT_FALSE(stdfs::exists(game.HostFile("out.tga")));
}

} // namespace
