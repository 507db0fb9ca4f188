#pragma once

// Glyph images for font tests, drawn pixel by pixel in the marker layout, and a temporary game
// folder holding a font catalogue, a font file and its image.

#include <cstdint>
#include <string>
#include <vector>

#include "render/Font.h"
#include "support/TempFolder.h"

inline constexpr uint32_t kMarker = 0x00FF00FFu;     // M, top-left pixel
inline constexpr uint32_t kBackground = 0x00000000u; // B, bottom-right pixel
inline constexpr uint32_t kInk = 0xFFFFFFFFu;        // inside the glyph boxes

struct tBox {
    uint32_t width = 0, height = 0;
    int baseline = -1; // offset of the baseline mark in the left separator column; -1 none
};

// A W x H sheet of 0xAARRGGBB words: row 0 is a marker row, bands are added below it.
class GlyphSheet {
public:
    GlyphSheet(uint32_t width, uint32_t height, uint32_t marker = kMarker);

    // A band on the row below the current marker row, then a full marker row under its tallest
    // box. Boxes shorter than the band are closed by markers under them.
    void AddBand(const std::vector<tBox>& boxes);
    // Fills the rest with `background` (so the bottom-right pixel is B).
    void Finish(uint32_t background = kBackground);

    [[nodiscard]] tGlyphImage View();
    [[nodiscard]] std::vector<uint8_t> Tga() const; // 32-bit, top-left origin
    [[nodiscard]] uint32_t Width() const { return m_width; }
    [[nodiscard]] uint32_t Height() const { return m_height; }
    void Set(uint32_t x, uint32_t y, uint32_t argb) { m_pixels[y * m_width + x] = argb; }

private:
    uint32_t m_width, m_height, m_marker;
    uint32_t m_markerRow = 0;
    std::vector<uint32_t> m_pixels;
};

// Writes "Fonts/AllFonts" naming font "Test" -> "Test.xml", the font file with the given letter
// entries (text XML elements) and image "Test.tga".
void WriteTestFont(const TempFolder& folder, const GlyphSheet& sheet, const std::string& letters,
                   const std::string& extra = {});

// The lines of the current debug log file.
[[nodiscard]] std::string ReadDebugLog();
