/*
 * Builds marker-layout glyph images in memory and saves them as a temporary font. A GlyphSheet
 * starts as ink under a marker row 0. Each AddBand draws boxes below the current marker row and
 * moves that row under the band, and Finish paints what remains as background. View lends the
 * pixels to glyph extraction, while Tga and WriteTestFont put them, a catalogue and a font file on
 * disk.
 */
#include "render/FontFixture.h"

#include <algorithm>

#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/XmlFixture.h"

GlyphSheet::GlyphSheet(uint32_t width, uint32_t height, uint32_t marker)
    : m_width(width), m_height(height), m_marker(marker), m_pixels(size_t(width) * height, kInk) {
    for (uint32_t x = 0; x < width; ++x)
        Set(x, 0, marker);
}

void GlyphSheet::AddBand(const std::vector<tBox>& boxes) {
    const uint32_t c = m_markerRow + 1;
    uint32_t bandHeight = 0;
    for (const tBox& box : boxes)
        bandHeight = std::max(bandHeight, box.height);
    // Neighbouring boxes share a separator column: widths 8, 6 and 4 put the separators at columns
    // 0, 9, 16 and 21.
    uint32_t left = 0;
    for (const tBox& box : boxes) {
        const uint32_t right = left + box.width + 1;
        for (uint32_t y = c; y < c + box.height; ++y) {
            Set(left, y, m_marker);
            Set(right, y, m_marker);
        }
        // A background pixel in the left separator marks the baseline row; a negative offset
        // leaves the column unbroken.
        if (box.baseline >= 0)
            Set(left, c + uint32_t(box.baseline), kBackground);
        // Closes a box shorter than the band; under the tallest box this row is the band's marker
        // row anyway.
        for (uint32_t x = left + 1; x < right; ++x)
            Set(x, c + box.height, m_marker);
        left = right;
    }
    m_markerRow = c + bandHeight;
    for (uint32_t x = 0; x < m_width; ++x)
        Set(x, m_markerRow, m_marker);
}

void GlyphSheet::Finish(uint32_t background) {
    for (uint32_t y = m_markerRow + 1; y < m_height; ++y)
        for (uint32_t x = 0; x < m_width; ++x)
            Set(x, y, background);
}

tGlyphImage GlyphSheet::View() {
    tGlyphImage image;
    image.bits = reinterpret_cast<const uint8_t*>(m_pixels.data());
    image.width = m_width;
    image.height = m_height;
    image.bytesPerPixel = 4;
    image.pitch = m_width * 4;
    return image;
}

std::vector<uint8_t> GlyphSheet::Tga() const {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    // Width and height are stored as little-endian 16-bit fields, so only their low 16 bits
    // survive.
    out[12] = uint8_t(m_width);
    out[13] = uint8_t(m_width >> 8);
    out[14] = uint8_t(m_height);
    out[15] = uint8_t(m_height >> 8);
    out[16] = 32;
    out[17] = 0x28; // top-left origin, 8 alpha bits
    // Writing low byte first turns each 0xAARRGGBB word into blue, green, red, alpha, the TGA
    // pixel order.
    for (uint32_t argb : m_pixels)
        for (int shift : {0, 8, 16, 24})
            out.push_back(uint8_t(argb >> shift));
    return out;
}

void WriteTestFont(const TempFolder& folder, const GlyphSheet& sheet, const std::string& letters,
                   const std::string& extra) {
    WriteXmlAsLbm(folder, "Fonts/AllFonts.xml",
                  R"(<AllFonts><Font Name="Test" FileName="Test.xml"/></AllFonts>)");
    WriteXmlAsLbm(folder, "Fonts/Test.xml",
                  R"(<Font><Image FileName="Test.tga"/>)" + extra + "<Letters>" + letters +
                      "</Letters></Font>");
    const std::vector<uint8_t> tga = sheet.Tga();
    folder.WriteBytes("Fonts/Test.tga", tga.data(), tga.size());
}

std::string ReadDebugLog() {
    std::vector<uint8_t> raw;
    if (!FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw))
        return {};
    return std::string(raw.begin(), raw.end());
}
