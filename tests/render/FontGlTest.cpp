// A line of text drawn on the OpenGL device lands where the placement rules put it.

#include "data/GroupFile.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "render/FontFixture.h"
#include "render/FontManager.h"
#include "render/GlFixture.h"
#include "render/TextureCache.h"

namespace {

class FontGlTest : public GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        if (IsSkipped())
            return;
        m_folder.PointGameHere();
        FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    }
    void TearDown() override {
        CFontManager::DestroyInstance();
        CTextureCache::DestroyInstance();
        XmlCache::DestroyInstance();
        CGroupFile::DestroyInstance();
        CDebugLog::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        GlRenderTest::TearDown();
    }
    TempFolder m_folder;
};

TEST_F(FontGlTest, ALineOfTextDrawsItsGlyphBoxesInTheTextColourAndLeavesBlanksEmpty) {
    // "A": a solid 8 x 10 box, 2 rows below the baseline; " ": 4 wide.
    GlyphSheet sheet(32, 16);
    sheet.AddBand({{8, 10, 7}, {4, 10, 9}});
    sheet.Finish();
    WriteTestFont(m_folder, sheet, R"(<L Char="A"/><L Char=" "/>)");
    CFontManager::GetInstance().SetDevice(m_device);
    CFont* font = CFontManager::GetInstance().GetFont("Test");
    ASSERT_TRUE(font && font->IsLoaded());

    ASSERT_EQ(m_device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0), kDeviceOk);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    // Twice the design size: each A covers 16 x 20 pixels, from 4 below the baseline up.
    ASSERT_EQ(font->DrawText(100, 200, 0, 2, 2, "A A", 0xFFFF0000u, 0), kDeviceOk);
    ASSERT_EQ(m_device->EndScene(), kDeviceOk);

    for (uint32_t x : {102u, 108u, 114u, 126u, 132u, 138u})
        for (uint32_t y : {186u, 195u, 202u})
            EXPECT_EQ(Pixel(x, y), 0xFF0000u) << x << "," << y;
    // Beside, between (the blank), above and below the glyphs the cleared black shows.
    for (auto [x, y] : {std::pair{96u, 195u}, {120u, 195u}, {145u, 195u}, {108u, 181u}, {108u, 206u}})
        EXPECT_EQ(Pixel(x, y), 0x000000u) << x << "," << y;
}

} // namespace
