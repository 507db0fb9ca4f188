// Glyph extraction from marker images, font loading through the catalogue, and text placement
// and batching against the recording device.

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "platform/FileSystem.h"
#include "platform/RecordingDevice.h"
#include "render/FontFixture.h"
#include "render/FontManager.h"
#include "render/TextureCache.h"
#include "support/XmlFixture.h"

namespace {

// Mirrors the layout DrawText writes (pre-transformed position, colour and one texture pair), so
// recorded bytes can be read back field by field.
struct tVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// Three vertices per triangle; if the recording holds fewer bytes than that, zero-filled vertices
// are returned, so the size checks still apply.
std::vector<tVertex> Vertices(const RecordedDraw& draw) {
    std::vector<tVertex> out(draw.primitiveCount * 3);
    if (draw.vertices.size() >= out.size() * sizeof(tVertex))
        std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(tVertex));
    return out;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.PointGameHere();
        // Creates the log folder so the debug log has somewhere to be written.
        FileSystem::CreateFolders(CDebugLog::GetLogFolder());
        Reset();
        // Set after Reset, because Reset destroys the options instance and would drop the value.
        CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
        // The factory's pointer is released and cast so the fixture can own it and use
        // recording-only calls such as GetLastDraw.
        m_device.reset(static_cast<RecordingDevice*>(CreateRecordingDevice(640, 480).release()));
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        // The singletons go before the device they were handed through SetDevice.
        Reset();
        m_device.reset();
    }
    // Destroying every singleton makes the next GetInstance start from scratch; the bad-file cases
    // call this between cases.
    static void Reset() {
        CFontManager::DestroyInstance();
        CTextureCache::DestroyInstance();
        XmlCache::DestroyInstance();
        CGroupFile::DestroyInstance();
        CDebugLog::DestroyInstance();
        CGlobalOptions::DestroyInstance();
    }

    CFont* LoadTestFont() {
        CFontManager& manager = CFontManager::GetInstance();
        // The device must be set before GetFont loads, and the lower-case name still finds the
        // catalogue's "Test".
        manager.SetDevice(m_device.get());
        return manager.GetFont("test");
    }

    // A 64 x 32 sheet with "A" (8 x 10, 2 rows below the baseline), "B" (6 x 10, none below) and a
    // blank (4 wide) in one band.
    static GlyphSheet ThreeGlyphs() {
        GlyphSheet sheet(64, 32);
        // Separators fall at columns 0, 9, 16 and 21. A's baseline at offset 7 of 10 rows leaves
        // rows 8 and 9 below it, while offset 9 is the last row and leaves none.
        sheet.AddBand({{8, 10, 7}, {6, 10, 9}, {4, 10, 9}});
        sheet.Finish();
        return sheet;
    }
    // Letter order follows the boxes from left to right; ASCII 66 is B.
    static constexpr const char* kThreeLetters = R"(<L Char="A"/><L ASCII="66"/><L Char=" "/>)";

    TempFolder m_folder;
    std::unique_ptr<RecordingDevice> m_device;
};

TEST(GlyphExtraction, BaselineMarksGiveTheDescentAndEqualCornersGiveNone) {
    struct Case {
        uint32_t marker;
        int baseline;
        float descentRows;
    };
    // With M == B there are no baseline marks; a mark at offset 9 of a 12-row box leaves 2 below.
    for (const Case& c : {Case{kMarker, 9, 2.0f}, Case{kBackground, 9, 0.0f}, Case{kMarker, 11, 0.0f}}) {
        // When the marker equals the background, the baseline pixel is indistinguishable from the
        // separator, so no descent is found.
        GlyphSheet sheet(32, 16, c.marker);
        sheet.AddBand({{5, 12, c.baseline}});
        sheet.Finish(kBackground);
        tGlyphTable glyphs;
        int fontHeight = 0;
        ExtractGlyphs(sheet.View(), {'x'}, glyphs, fontHeight, "img", "font");
        // Descent is in texture units: 2 rows over a 16-row image gives 2/16.
        EXPECT_FLOAT_EQ(glyphs['x'].descent, c.descentRows / 16.0f) << "marker " << c.marker;
        // The font height is the box height, 12, in every case.
        EXPECT_EQ(fontHeight, 12);
        // Coordinates are pixel centres: the box interior starts at column 1, and its right
        // separator is column 0 + 5 + 1 = 6.
        EXPECT_FLOAT_EQ(glyphs['x'].u0, 1.5f / 32.0f);
        EXPECT_FLOAT_EQ(glyphs['x'].u1, 6.5f / 32.0f);
        // Vertically the box runs from row 1 to its closing marker row, 1 + 12 = 13.
        EXPECT_FLOAT_EQ(glyphs['x'].v0, 1.5f / 16.0f);
        EXPECT_FLOAT_EQ(glyphs['x'].v1, 13.5f / 16.0f);
    }
}

TEST(GlyphExtraction, TallestBoxOfABandPlacesTheNextBandAndFirstBoxSetsTheFontHeight) {
    GlyphSheet sheet(32, 40);
    sheet.AddBand({{4, 10, -1}, {5, 14, -1}});
    sheet.AddBand({{3, 6, -1}});
    sheet.Finish();
    tGlyphTable glyphs;
    int fontHeight = 0;
    ExtractGlyphs(sheet.View(), {'a', 'b', 'c'}, glyphs, fontHeight, "img", "font");
    // The font height comes from the first box, 10, not from the band's tallest, 14.
    EXPECT_EQ(fontHeight, 10);
    // a is shorter than its band, so its own closing row, 1 + 10 = 11, ends it.
    EXPECT_FLOAT_EQ(glyphs['a'].v1, 11.5f / 40.0f);
    EXPECT_FLOAT_EQ(glyphs['b'].v1, 15.5f / 40.0f);
    // a's right separator at 0 + 4 + 1 = 5 is b's left one, so b starts at column 6.
    EXPECT_FLOAT_EQ(glyphs['b'].u0, 6.5f / 32.0f);
    // Band 1 starts on row 1, its marker row is 14 rows lower (row 15), band 2 starts on row 16.
    EXPECT_FLOAT_EQ(glyphs['c'].v0, 16.5f / 40.0f);
    EXPECT_FLOAT_EQ(glyphs['c'].v1, 22.5f / 40.0f);
    // Without baseline marks the box's last row is the baseline.
    EXPECT_FLOAT_EQ(glyphs['c'].descent, 0.0f);
}

TEST(GlyphExtraction, SixteenBitPixelsAreComparedAsWholeWords) {
    constexpr uint16_t M = 0xF81F, B = 0x0000, G = 0xFFFF;
    const uint32_t W = 8, H = 8;
    std::vector<uint16_t> px(W * H, G);
    for (uint32_t x = 0; x < W; ++x) {
        px[x] = M;         // marker row 0
        px[5 * W + x] = M; // marker row 5 closes the 4-row band
    }
    // Separators at columns 0 and 3 give a 2-pixel box ending at 3, hence u1 = 3.5/8.
    for (uint32_t y = 1; y < 5; ++y)
        px[y * W + 0] = px[y * W + 3] = M;
    // Rows 1 to 4 are offsets 0 to 3, so a mark at row 3 leaves one row below it: a descent of
    // 1/8.
    px[3 * W + 0] = B; // baseline at offset 2
    // Background rows under the last marker row make the bottom-right pixel B.
    for (uint32_t y = 6; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            px[y * W + x] = B;
    // Two bytes per pixel and a pitch of W * 2 bytes describe the packed 16-bit rows.
    tGlyphImage image{reinterpret_cast<const uint8_t*>(px.data()), W, H, 2, W * 2};
    tGlyphTable glyphs;
    int fontHeight = 0;
    ExtractGlyphs(image, {'q'}, glyphs, fontHeight, "img", "font");
    EXPECT_EQ(fontHeight, 4);
    EXPECT_FLOAT_EQ(glyphs['q'].u1, 3.5f / 8.0f);
    EXPECT_FLOAT_EQ(glyphs['q'].descent, 1.0f / 8.0f);
}

TEST_F(FontTest, LettersAndBoxesThatDoNotMatchAreReportedAndTheSurplusBoxIsNotStored) {
    GlyphSheet sheet(32, 16);
    sheet.AddBand({{4, 8, -1}, {4, 8, -1}});
    sheet.Finish();
    tGlyphTable glyphs;
    int fontHeight = 0;
    // Two boxes for three letters: c is left without coordinates and the smaller warning is
    // logged.
    ExtractGlyphs(sheet.View(), {'a', 'b', 'c'}, glyphs, fontHeight, "Z:\\img.tga", "f.xml");
    EXPECT_NE(glyphs['b'].u1, 0.0f);
    EXPECT_EQ(glyphs['c'].u1, 0.0f);
    // One letter for the same two boxes logs the larger warning, and the earlier b entry is gone.
    ExtractGlyphs(sheet.View(), {'a'}, glyphs, fontHeight, "Z:\\img.tga", "f.xml");
    EXPECT_NE(glyphs['a'].u1, 0.0f);
    EXPECT_EQ(glyphs['b'].u1, 0.0f) << "the table is cleared and the surplus box dropped";
    // The path and file name passed in appear verbatim in both warnings.
    const std::string log = ReadDebugLog();
    EXPECT_NE(
        log.find(
            "Warning. Number of characters in the image Z:\\img.tga smaller than number of chars in f.xml."),
        std::string::npos);
    EXPECT_NE(
        log.find(
            "Warning. Number of characters in the image Z:\\img.tga larger than number of chars in f.xml."),
        std::string::npos);
}

TEST_F(FontTest, LoadsThroughTheCatalogueIgnoringCaseAndIsCachedOnce) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters, R"(<iScreenResolutionX Value="800"/>)");
    CFont* font = LoadTestFont();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsLoaded());
    // A second lookup with other letter case returns the same object without adding a font.
    EXPECT_EQ(CFontManager::GetInstance().GetFont("TEST"), font);
    EXPECT_EQ(CFontManager::GetInstance().GetFontCount(), 1u);
    EXPECT_EQ(font->GetFontHeight(), 10);
    // The X scale is the design width 800 over the 640-wide device.
    EXPECT_FLOAT_EQ(font->GetScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(font->GetScaleY(), 1.0f);
    // A's 2 rows below the baseline, over the 32-row image.
    EXPECT_FLOAT_EQ(font->GetGlyph('A').descent, 2.0f / 32.0f);
    // B's interior starts after the separator at column 9.
    EXPECT_FLOAT_EQ(font->GetGlyph('B').u0, 10.5f / 64.0f);
    EXPECT_FLOAT_EQ(font->GetGlyph(' ').u1, 21.5f / 64.0f); // separators at 0, 9, 16, 21
    EXPECT_NE(ReadDebugLog().find("Load font: "), std::string::npos);
}

TEST_F(FontTest, BadFontFilesFailTheFontWithTheirLine) {
    struct Case {
        std::string letters, extra, line;
        bool noImage;
        std::string fontFile; // replaces the whole font file when given
    };
    const Case cases[] = {
        {R"(<L Char="AB"/>)", "", "Font file Test.xml contains wrong tag -- wrong \"Char\" attribute AB.",
         false, ""},
        {R"(<L Foo="1"/>)", "",
         "Font file Test.xml contains wrong tag which does not contain neither \"ASCII\" nor \"Char\" "
         "attribute.",
         false, ""},
        {R"(<L ASCII="256"/>)", "",
         "Font file Test.xml contains wrong tag -- wrong \"ASCII\" attribute 256 (Must be between 0 and "
         "255).",
         false, ""},
        {R"(<L Char="A"/>)", "", "Couldn't load image for font file Test.xml.", true, ""},
        {"", "", "Can't resolve image file name by font file Test.xml.", false,
         R"(<Font><Image Name="Test.tga"/><Letters><L Char="A"/></Letters></Font>)"},
        {"", "", "Can't find \"Letters\" tag in the font file Test.xml.", false,
         R"(<Font><Image FileName="Test.tga"/></Font>)"},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh singletons and a rewritten font, then removes the image or
        // replaces the font file as the case asks.
        Reset();
        // Reset destroyed the options, so the debug level is set again.
        CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
        WriteTestFont(m_folder, ThreeGlyphs(), c.letters, c.extra);
        if (c.noImage)
            std::remove(m_folder.HostFile("Fonts/Test.tga").c_str());
        if (!c.fontFile.empty())
            WriteXmlAsLbm(m_folder, "Fonts/Test.xml", c.fontFile);
        CFont* font = LoadTestFont();
        // A failed font is still returned, just not loaded.
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->IsLoaded()) << c.line;
        EXPECT_NE(ReadDebugLog().find(c.line), std::string::npos) << c.line;
        // An unloaded font fails DrawText before applying its state block, so the count must not
        // change.
        const uint32_t before = m_device->GetCallCount(DeviceCall::ApplyStateBlock);
        EXPECT_TRUE(DeviceFailed(font->DrawText(0, 0, 0, 1, 1, "A", 0xFFFFFFFF, 0)));
        EXPECT_EQ(m_device->GetCallCount(DeviceCall::ApplyStateBlock), before);
        // Restore reports 1 with this font in the manager, where a good font gives 0.
        EXPECT_EQ(CFontManager::GetInstance().RestoreDeviceObjects(), 1);
    }
}

TEST_F(FontTest, AnImageWithoutMarkersLeavesEveryLetterEmptyWithTheSmallerWarning) {
    GlyphSheet blank(16, 16);
    blank.Finish(kMarker); // every pixel the same colour: no box anywhere
    WriteTestFont(m_folder, blank, kThreeLetters);
    CFont* font = LoadTestFont();
    ASSERT_NE(font, nullptr);
    // With no box found, the font height stays 0 and every letter keeps zero coordinates.
    EXPECT_EQ(font->GetFontHeight(), 0);
    EXPECT_EQ(font->GetGlyph('A').u1, 0.0f);
    EXPECT_NE(ReadDebugLog().find("smaller than number of chars in Test.xml."), std::string::npos);
}

TEST_F(FontTest, CatalogueWarnsAboutBadEntriesAndKeepsTheFirstOfDuplicates) {
    // Entries: a good A, an unknown Typo tag, one without Name, one without FileName, and a, which
    // matches A ignoring case.
    WriteXmlAsLbm(m_folder, "Fonts/AllFonts.xml",
                  R"(<AllFonts><Font Name="A" FileName="a.xml"/><Typo/><Font FileName="x.xml"/>)"
                  R"(<Font Name="N"/><Font Name="a" FileName="second.xml"/></AllFonts>)");
    CFontManager& manager = CFontManager::GetInstance();
    std::string file;
    ASSERT_TRUE(manager.GetFontFileName("A", file));
    // The duplicate a does not replace the first file.
    EXPECT_EQ(file, "a.xml");
    EXPECT_EQ(manager.GetCatalogue().size(), 2u);
    // An unknown name returns false and logs the unknown font name warning.
    EXPECT_FALSE(manager.GetFontFileName("Nope", file));
    const std::string log = ReadDebugLog();
    for (const char* line :
         {"Warning: AllFonts.xml\\AllFonts contains wrong tag: \"s\".",
          "Warning: AllFonts.xml\\AllFonts\\Font has no \"Name\" attribute.",
          "Warning: AllFonts.xml\\AllFonts\\Font has no \"FileName\" attribute.",
          "Warning: AllFonts.xml\\AllFonts\\Font has duplicated \"Name\" attribute -- skipping "
          "(using first one).",
          "WARNING! Unknown font name \"Nope\"."})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // An unknown name yields no font for a label either.
    EXPECT_EQ(FindFontForLabel("Nope"), nullptr);
}

TEST_F(FontTest, DrawStateBlockSetsTheTextStatesAndTheCallerStateComesBack) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters);
    CFont* font = LoadTestFont();
    ASSERT_TRUE(font && font->IsLoaded());
    // Caller states that the text state block must override during the draw and give back
    // afterwards.
    m_device->SetRenderState(RenderState::ZEnable, 1u);
    m_device->SetRenderState(RenderState::CullMode, CullMode::Clockwise);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    // Both flag sets run in one scene: D3DFONT_FILTERED selects linear filtering, otherwise point
    // filtering is used.
    for (uint32_t flags : {0u, D3DFONT_FILTERED}) {
        ASSERT_EQ(font->DrawText(10, 20, 0.5f, 1, 1, "AB", 0x80FF0000u, flags), kDeviceOk);
        // The recorded draw keeps the device state as it was at the moment of drawing.
        const DeviceState& s = m_device->GetLastDraw().state;
        auto rs = [&](RenderState r) { return s.renderStates[static_cast<int>(r)]; };
        auto ts = [&](int stage, StageState t) { return s.stageStates[stage][static_cast<int>(t)]; };
        EXPECT_EQ(rs(RenderState::ZEnable), 0u);
        EXPECT_EQ(rs(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(rs(RenderState::SrcBlend), uint32_t(BlendFactor::SrcAlpha));
        EXPECT_EQ(rs(RenderState::DestBlend), uint32_t(BlendFactor::InvSrcAlpha));
        EXPECT_EQ(rs(RenderState::AlphaTestEnable), 1u);
        EXPECT_EQ(rs(RenderState::AlphaFunc), uint32_t(CompareFunc::Greater));
        EXPECT_EQ(rs(RenderState::CullMode), uint32_t(CullMode::CounterClockwise));
        EXPECT_EQ(rs(RenderState::ColorWriteEnable), 15u);
        EXPECT_EQ(ts(0, StageState::ColorOp), uint32_t(TextureOp::Modulate));
        EXPECT_EQ(ts(1, StageState::ColorOp), uint32_t(TextureOp::Disable));
        const auto filter = uint32_t(flags ? TextureFilter::Linear : TextureFilter::Point);
        EXPECT_EQ(ts(0, StageState::MinFilter), filter);
        EXPECT_EQ(ts(0, StageState::MagFilter), filter);
        EXPECT_EQ(s.textures[0], font->GetTexture());
        EXPECT_EQ(s.fvf, CFont::kVertexFvf);
        // Read from the device after the draw, the caller's Z and cull values are back.
        EXPECT_EQ(m_device->GetRenderState(RenderState::ZEnable), 1u);
        EXPECT_EQ(m_device->GetRenderState(RenderState::CullMode), uint32_t(CullMode::Clockwise));
    }
}

TEST_F(FontTest, PlacementFlagsMoveTheLinesAsSpecifiedByTheirWidthAndTheLineHeight) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters);
    CFont* font = LoadTestFont();
    ASSERT_TRUE(font && font->IsLoaded());
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    // "A B" is 8 + 4 + 6 = 18 pixels wide; a line is 10 high; A reaches 2 below its baseline.
    struct Case {
        const char* text;
        uint32_t flags;
        // Left edge and bottom of the first A, where the bottom is its baseline plus 2.
        float firstLeft, firstBottom;
    };
    // Right alignment moves left by the width, 100 - 18 = 82. Centring moves by half, 100 - 9 =
    // 91, and wins over right alignment. With no vertical flag the last line sits on y, so two
    // lines put the first baseline at 190 and its bottom at 192. CENTERED_Y centres the block on
    // y: two lines span 190 to 210 and three span 185 to 215, giving first bottoms of 202 and 197.
    // ALIGN_TOP puts the first top at y, so the baseline is 210 and the bottom 212.
    const Case cases[] = {
        {"A B", 0, 100, 202},
        {"A B", D3DFONT_ALIGN_RIGHT, 82, 202},
        {"A B", D3DFONT_CENTERED_X, 91, 202},
        {"A B", D3DFONT_CENTERED_X | D3DFONT_ALIGN_RIGHT, 91, 202},
        {"A\nA", 0, 100, 192},
        {"A\nA", D3DFONT_CENTERED_Y, 100, 202},
        {"A\nA", D3DFONT_ALIGN_TOP, 100, 212},
        {"A\nA\nA", D3DFONT_CENTERED_Y, 100, 197},
    };
    for (const Case& c : cases) {
        // Every case draws at x 100 and y 200, so only the flags move the glyphs.
        ASSERT_EQ(font->DrawText(100, 200, 0.25f, 1, 1, c.text, 0xFF00FF00u, c.flags), kDeviceOk);
        const std::vector<tVertex> v = Vertices(m_device->GetLastDraw());
        ASSERT_GE(v.size(), 6u);
        // (left-bottom, left-top, right-bottom) of the first glyph A.
        EXPECT_FLOAT_EQ(v[0].x, c.firstLeft) << c.text << " flags " << c.flags;
        EXPECT_FLOAT_EQ(v[0].y, c.firstBottom) << c.text << " flags " << c.flags;
        EXPECT_FLOAT_EQ(v[1].y, c.firstBottom - 10) << c.text;
        EXPECT_FLOAT_EQ(v[2].x, c.firstLeft + 8) << c.text;
        // Depth and colour pass through unchanged to the vertices.
        EXPECT_FLOAT_EQ(v[0].z, 0.25f);
        EXPECT_EQ(v[0].color, 0xFF00FF00u);
        if (std::string(c.text) == "A B") {
            ASSERT_EQ(v.size(), 12u) << "the blank advances the pen but draws nothing";
            // B starts after A's 8 pixels and the blank's 4, at 112.
            EXPECT_FLOAT_EQ(v[6].x, c.firstLeft + 12);
            EXPECT_FLOAT_EQ(v[6].y, c.firstBottom - 2) << "B has nothing below the baseline";
        } else {
            EXPECT_FLOAT_EQ(v[6].y, c.firstBottom + 10) << "each further line is one line lower";
        }
    }
}

TEST_F(FontTest, AMeasuredLineIsWhatTheRightAlignmentMovesBy) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters, R"(<iScreenResolutionX Value="320"/>)");
    CFont* font = LoadTestFont();
    ASSERT_TRUE(font && font->IsLoaded());
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    // Drawn for 320 wide, "A B" (18 pixels of the image) spans 36 of the 640 screen, 72 at scale 2.
    EXPECT_FLOAT_EQ(font->MeasureLine("A B", 1.0f), 36.0f);
    EXPECT_FLOAT_EQ(font->MeasureLine("A B", 2.0f), 72.0f);
    EXPECT_FLOAT_EQ(font->MeasureLine("", 1.0f), 0.0f);
    // Right alignment at scale 2 moves the start left by the measured 72, to 228.
    ASSERT_EQ(font->DrawText(300, 200, 0, 2, 2, "A B", 0xFFFFFFFFu, D3DFONT_ALIGN_RIGHT), kDeviceOk);
    EXPECT_FLOAT_EQ(Vertices(m_device->GetLastDraw())[0].x, 300.0f - font->MeasureLine("A B", 2.0f));
}

TEST_F(FontTest, ScalesFollowTheViewportAndTheDesignResolution) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters, R"(<iScreenResolutionX Value="320"/>)");
    CFont* font = LoadTestFont();
    ASSERT_TRUE(font && font->IsLoaded());
    Viewport half;
    half.width = 320;
    half.height = 240;
    m_device->SetViewport(half);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    ASSERT_EQ(font->DrawText(101, 201, 0, 1, 2, "A", 0xFFFFFFFFu, 0), kDeviceOk);
    const std::vector<tVertex> v = Vertices(m_device->GetLastDraw());
    ASSERT_EQ(v.size(), 6u);
    // pX = 320 / 320 = 1, pY = 2 * 240 / 480 = 1; the start and baseline are rounded down.
    EXPECT_FLOAT_EQ(v[0].x, 50.0f);
    EXPECT_FLOAT_EQ(v[0].y, 100.0f + 2.0f);
    EXPECT_FLOAT_EQ(v[2].x, 58.0f);
    // The left-top vertex carries the glyph's top-left texture coordinates.
    EXPECT_FLOAT_EQ(v[1].u, font->GetGlyph('A').u0);
    EXPECT_FLOAT_EQ(v[1].v, font->GetGlyph('A').v0);
}

TEST_F(FontTest, SixtyGlyphsAreDrawnFiftyAtATime) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters);
    CFont* font = LoadTestFont();
    ASSERT_TRUE(font && font->IsLoaded());
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    const size_t before = m_device->GetDrawCount();
    ASSERT_EQ(font->DrawText(0, 100, 0, 1, 1, std::string(60, 'A'), 0xFFFFFFFFu, 0), kDeviceOk);
    // Sixty glyphs split into a batch of 50 (100 triangles) and one of 10 (20 triangles).
    ASSERT_EQ(m_device->GetDrawCount(), before + 2);
    EXPECT_EQ(m_device->GetDraw(before).primitiveCount, 100u);
    EXPECT_EQ(m_device->GetDraw(before + 1).primitiveCount, 20u);
    EXPECT_EQ(m_device->GetDraw(before).type, PrimitiveType::TriangleList);
    // The 51st glyph starts the second batch, 50 glyph widths to the right.
    EXPECT_FLOAT_EQ(Vertices(m_device->GetDraw(before + 1))[0].x, 400.0f);
}

TEST_F(FontTest, InvalidateDropsTheDeviceObjectsAndRestoreMakesThemAgain) {
    WriteTestFont(m_folder, ThreeGlyphs(), kThreeLetters);
    CFont* font = LoadTestFont();
    ASSERT_TRUE(font && font->IsLoaded());
    CFontManager& manager = CFontManager::GetInstance();
    // Invalidating returns 0 and leaves the font without device objects, so the next draw fails.
    EXPECT_EQ(manager.InvalidateDeviceObjects(), 0);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    EXPECT_TRUE(DeviceFailed(font->DrawText(0, 0, 0, 1, 1, "A", 0xFFFFFFFFu, 0)));
    // The scene is closed before the device is reset.
    ASSERT_EQ(m_device->EndScene(), kDeviceOk);
    EXPECT_EQ(m_device->Reset(m_device->GetPresentParameters()), kDeviceOk)
        << "no default-pool buffer is left";
    // Restore returns 0 and rebuilds the objects, so drawing works again in a new scene.
    EXPECT_EQ(manager.RestoreDeviceObjects(), 0);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    EXPECT_EQ(font->DrawText(0, 100, 0, 1, 1, "A", 0xFFFFFFFFu, 0), kDeviceOk);
}

} // namespace
