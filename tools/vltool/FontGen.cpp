// vltool fontgen FONT.ttf PIXELS OUT.xml|OUT.lbm [IMAGE_WIDTH] [--ship LETTER]: renders the
// printable ASCII characters (32 to 126) of a TrueType font with FreeType into a glyph image
// OUT.tga in the game's marker layout, and writes the font file naming the boxes in order (text
// XML or, for ".lbm", the binary form the game reads). With --ship the letter draws a small ship
// seen from above instead (the HUD counts lives in it).
//
// Layout: row 0 and the row under each band are marker rows of colour M; inside a band every
// glyph box is `ascender + descender` rows high and its advance wide, between separator columns
// of M; the left separator holds the background colour B on the box's last row above the
// baseline. The glyphs are white with the coverage as alpha; the unused rest is B, so the
// bottom-right pixel is B. Markers and background are fully transparent, so they never show.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Commands.h"
#include "XmlText.h"
#include "data/Xml.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t kMarker = 0x00FFFFFEu;
constexpr uint32_t kBackground = 0x00000000u;
constexpr uint32_t kInk = 0x00FFFFFFu; // white; alpha from the coverage
constexpr int kFirstChar = 32, kLastChar = 126;

int Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "vltool fontgen: %s %s\n", what, detail.c_str());
    return 1;
}

struct tRenderedGlyph {
    int code = 0;
    int advance = 0, left = 0, top = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

class CSheet {
public:
    CSheet(uint32_t width, uint32_t height)
        : m_width(width), m_height(height), m_pixels(size_t(width) * height, kInk) {}
    void Set(uint32_t x, uint32_t y, uint32_t argb) {
        if (x < m_width && y < m_height)
            m_pixels[size_t(y) * m_width + x] = argb;
    }
    // 32-bit uncompressed TGA, top-left origin, 8 alpha bits.
    [[nodiscard]] std::vector<uint8_t> Tga() const {
        std::vector<uint8_t> out(18, 0);
        out[2] = 2;
        out[12] = uint8_t(m_width);
        out[13] = uint8_t(m_width >> 8);
        out[14] = uint8_t(m_height);
        out[15] = uint8_t(m_height >> 8);
        out[16] = 32;
        out[17] = 0x28;
        out.reserve(out.size() + m_pixels.size() * 4);
        for (uint32_t argb : m_pixels)
            for (int shift : {0, 8, 16, 24})
                out.push_back(uint8_t(argb >> shift));
        return out;
    }

private:
    uint32_t m_width, m_height;
    std::vector<uint32_t> m_pixels;
};

bool RenderGlyphs(FT_Face face, std::vector<tRenderedGlyph>& glyphs) {
    for (int code = kFirstChar; code <= kLastChar; ++code) {
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0)
            return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
            return false;
        tRenderedGlyph glyph;
        glyph.code = code;
        glyph.advance = int((slot->advance.x + 32) >> 6);
        glyph.left = std::max(0, int(slot->bitmap_left));
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
        for (int r = 0; r < glyph.rows; ++r)
            for (int c = 0; c < glyph.width; ++c)
                glyph.coverage[size_t(r) * glyph.width + c] = bitmap.buffer[r * bitmap.pitch + c];
        glyphs.push_back(std::move(glyph));
    }
    return true;
}

// A ship seen from above, nose up, in the unit square (x right, y down): swept wings, twin
// engines at the back.
constexpr float kShipOutline[][2] = {
    {0.50f, 0.00f}, {0.61f, 0.40f}, {1.00f, 0.74f}, {1.00f, 0.90f}, {0.64f, 0.80f}, {0.60f, 1.00f},
    {0.40f, 1.00f}, {0.36f, 0.80f}, {0.00f, 0.90f}, {0.00f, 0.74f}, {0.39f, 0.40f},
};

bool InsideShip(float x, float y) {
    bool inside = false;
    const size_t count = std::size(kShipOutline);
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = kShipOutline[i][0], yi = kShipOutline[i][1];
        const float xj = kShipOutline[j][0], yj = kShipOutline[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// The ship standing on the baseline, as tall as most of the ascender; coverage from 4 x 4
// samples a pixel so its edges are smooth.
tRenderedGlyph ShipGlyph(int code, int ascender) {
    tRenderedGlyph glyph;
    glyph.code = code;
    glyph.rows = std::max(4, ascender * 9 / 10);
    glyph.width = glyph.rows;
    glyph.left = 1;
    glyph.top = glyph.rows;
    glyph.advance = glyph.width + 2;
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
    constexpr int kSamples = 4;
    for (int r = 0; r < glyph.rows; ++r)
        for (int c = 0; c < glyph.width; ++c) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += InsideShip((float(c) + (float(sx) + 0.5f) / kSamples) / float(glyph.width),
                                       (float(r) + (float(sy) + 0.5f) / kSamples) / float(glyph.rows));
            glyph.coverage[size_t(r) * glyph.width + c] = uint8_t(hits * 255 / (kSamples * kSamples));
        }
    return glyph;
}

uint32_t NextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

} // namespace

int RunGenFont(int argc, char** argv) {
    int shipLetter = 0;
    if (argc >= 6 && std::string(argv[argc - 2]) == "--ship") {
        const std::string letter = argv[argc - 1];
        if (letter.size() != 1 || letter[0] <= kFirstChar || letter[0] > kLastChar) {
            std::fprintf(stderr, "vltool fontgen: --ship takes one printable letter\n");
            return 2;
        }
        shipLetter = letter[0];
        argc -= 2;
    }
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "Usage: vltool fontgen FONT.ttf PIXELS OUT.xml|OUT.lbm [IMAGE_WIDTH] [--ship LETTER]\n");
        return 2;
    }
    const std::string fontPath = argv[1];
    const int pixels = std::atoi(argv[2]);
    const std::string outPath = argv[3];
    const int imageWidth = argc == 5 ? std::atoi(argv[4]) : 256;
    const size_t dot = outPath.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : outPath.substr(dot);
    if (pixels < 4 || pixels > 256 || imageWidth < 16 || imageWidth > 4096 ||
        (extension != ".xml" && extension != ".lbm")) {
        std::fprintf(stderr, "vltool fontgen: PIXELS 4..256, IMAGE_WIDTH 16..4096, output .xml or .lbm\n");
        return 2;
    }

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return Fail("cannot start FreeType", "");
    FT_Face face = nullptr;
    std::vector<tRenderedGlyph> glyphs;
    int ascender = 0, descender = 0;
    const bool rendered = FT_New_Face(library, fontPath.c_str(), 0, &face) == 0 &&
                          FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0 && RenderGlyphs(face, glyphs);
    if (rendered) {
        ascender = int((face->size->metrics.ascender + 63) >> 6);
        descender = int((-face->size->metrics.descender + 63) >> 6);
        if (shipLetter != 0)
            glyphs[size_t(shipLetter - kFirstChar)] = ShipGlyph(shipLetter, ascender);
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!rendered)
        return Fail("cannot render", fontPath);

    // Place the boxes: each band is `boxHeight` rows under a marker row.
    const int boxHeight = ascender + descender;
    struct tPlace {
        int x, band, width;
    };
    std::vector<tPlace> places;
    int x = 0, band = 0;
    for (const tRenderedGlyph& glyph : glyphs) {
        const int width = std::max({1, glyph.advance, glyph.left + glyph.width});
        if (width + 2 > imageWidth)
            return Fail("glyph wider than the image:", std::to_string(glyph.code));
        if (x + width + 1 >= imageWidth) {
            x = 0;
            ++band;
        }
        places.push_back({x, band, width});
        x += width + 1;
    }
    const int usedRows = 1 + (band + 1) * (boxHeight + 1) + 1; // one row of B at least
    const auto W = uint32_t(imageWidth);
    const uint32_t H = NextPowerOfTwo(uint32_t(usedRows));
    CSheet sheet(W, H);
    for (uint32_t y = uint32_t(usedRows - 1); y < H; ++y)
        for (uint32_t col = 0; col < W; ++col)
            sheet.Set(col, y, kBackground);
    for (int b = 0; b <= band; ++b) {
        const auto markerRow = uint32_t(b * (boxHeight + 1));
        for (uint32_t col = 0; col < W; ++col) {
            sheet.Set(col, markerRow, kMarker);
            sheet.Set(col, markerRow + uint32_t(boxHeight) + 1, kMarker);
        }
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const tRenderedGlyph& glyph = glyphs[i];
        const tPlace& place = places[i];
        const auto c = uint32_t(place.band * (boxHeight + 1) + 1);
        const auto left = uint32_t(place.x);
        const auto right = uint32_t(place.x + place.width + 1);
        for (uint32_t y = c; y < c + uint32_t(boxHeight); ++y) {
            sheet.Set(left, y, kMarker);
            sheet.Set(right, y, kMarker);
        }
        sheet.Set(left, c + uint32_t(ascender) - 1, kBackground);
        // Anything after the band's last box stays outside every box: fill it with B.
        if (i + 1 == glyphs.size() || places[i + 1].band != place.band)
            for (uint32_t y = c; y < c + uint32_t(boxHeight); ++y)
                for (uint32_t col = right + 1; col < W; ++col)
                    sheet.Set(col, y, kBackground);
        const int originRow = ascender - glyph.top;
        for (int r = 0; r < glyph.rows; ++r) {
            const int y = originRow + r;
            if (y < 0 || y >= boxHeight)
                continue;
            for (int col = 0; col < glyph.width; ++col) {
                const uint8_t a = glyph.coverage[size_t(r) * glyph.width + col];
                sheet.Set(left + 1 + uint32_t(glyph.left + col), c + uint32_t(y), (uint32_t(a) << 24) | kInk);
            }
        }
    }

    const std::string base = dot == std::string::npos ? outPath : outPath.substr(0, dot);
    const std::string imageHost = base + ".tga";
    const std::vector<uint8_t> tga = sheet.Tga();
    if (!FileSystem::WriteFileAtomic(HostToEnginePath(imageHost), tga.data(), tga.size()))
        return Fail("cannot write", imageHost);

    enXml root("Font");
    const size_t slash = imageHost.find_last_of('/');
    root.AddChild("Image")->SetAttribute(
        "FileName", slash == std::string::npos ? imageHost : imageHost.substr(slash + 1));
    root.SetIntSubParameter("iScreenResolutionX", 640);
    root.SetIntSubParameter("iScreenResolutionY", 480);
    enXml* letters = root.AddChild("Letters");
    for (const tRenderedGlyph& glyph : glyphs) {
        enXml* letter = letters->AddChild("Letter");
        if (glyph.code == ' ')
            letter->SetIntAttribute("ASCII", glyph.code);
        else
            letter->SetAttribute("Char", std::string(1, char(glyph.code)));
    }
    if (extension == ".lbm") {
        const std::string engine = HostToEnginePath(outPath);
        root.SaveToFile(engine);
        if (!FileSystem::Exists(engine))
            return Fail("cannot write", outPath);
    } else {
        const std::string text = FormatXmlText(root);
        if (!FileSystem::WriteFileAtomic(HostToEnginePath(outPath), text.data(), text.size()))
            return Fail("cannot write", outPath);
    }
    std::printf("%s: %zu glyphs, boxes %d rows (%d above the baseline), image %ux%u\n", outPath.c_str(),
                glyphs.size(), boxHeight, ascender, W, H);
    return 0;
}
