// Glyph extraction from a font's marker image under hostile pixels: every glyph found must lie
// inside the image, and the loop must end whatever the markers say.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0: pixel size and letter count; byte 1: width; the rest: pixels, row after row.
    if (size < 2)
        return 0;
    tGlyphImage image;
    image.bytesPerPixel = (data[0] & 1) ? 2 : 4;
    image.width = 1u + data[1] % 64u;
    image.pitch = image.width * image.bytesPerPixel;
    image.height = static_cast<uint32_t>((size - 2) / image.pitch);
    image.bits = data + 2;
    std::vector<uint8_t> letters;
    for (int i = 0; i < (data[0] >> 1); ++i)
        letters.push_back(static_cast<uint8_t>(i * 7 + 33));
    tGlyphTable glyphs;
    int fontHeight = 0;
    ExtractGlyphs(image, letters, glyphs, fontHeight, "image", "font");
    for (const tGlyph& g : glyphs) {
        const bool empty = g.u0 == 0.0f && g.u1 == 0.0f;
        if (!empty && (g.u0 < 0.0f || g.u1 > 1.0f || g.u0 > g.u1 || g.v0 < 0.0f || g.v1 > 1.0f ||
                       g.v0 >= g.v1 || g.descent < 0.0f || g.descent > 1.0f))
            std::abort();
    }
    if (fontHeight < 0 || static_cast<uint32_t>(fontHeight) >= image.height + 1)
        std::abort();
    return 0;
}
