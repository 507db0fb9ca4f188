// Glyph extraction from the marker image of a bitmap font.

#include <algorithm>
#include <cstring>

#include "log/DebugLog.h"
#include "render/Font.h"

namespace {

// Reads pixel (x, y) as a raw 16- or 32-bit word, finding the row by pitch and the column by
// bytesPerPixel. memcpy means rows need no alignment. There is no bounds check, so callers keep x
// below width and y below height.
class PixelReader {
public:
    explicit PixelReader(const tGlyphImage& image) : m_image(image) {}

    [[nodiscard]] uint32_t At(uint32_t x, uint32_t y) const noexcept {
        const uint8_t* p = m_image.bits + static_cast<size_t>(y) * m_image.pitch +
                           static_cast<size_t>(x) * m_image.bytesPerPixel;
        if (m_image.bytesPerPixel == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }

private:
    const tGlyphImage& m_image;
};

} // namespace

void ExtractGlyphs(const tGlyphImage& image, const std::vector<uint8_t>& letters, tGlyphTable& glyphs,
                   int& fontHeight, const std::string& imagePath, const std::string& fontFile) {
    // Reset first, so codes without a box, and everything after an early return, read as zero
    // glyphs with fontHeight 0.
    glyphs.fill(tGlyph{});
    fontHeight = 0;
    const uint32_t W = image.width;
    const uint32_t H = image.height;
    if (!image.bits || W == 0 || H == 0 || (image.bytesPerPixel != 2 && image.bytesPerPixel != 4) ||
        image.pitch < W * image.bytesPerPixel)
        return;

    CDebugLog& log = CDebugLog::GetInstance();
    const PixelReader P(image);
    // The top-left pixel gives the box marker colour. A different bottom-right pixel is taken as
    // the baseline marker and then also counts as a border.
    const uint32_t M = P.At(0, 0);
    const uint32_t B = P.At(W - 1, H - 1);
    const bool baselineMarks = M != B;
    const auto isMarker = [&](uint32_t pixel) { return pixel == M || (baselineMarks && pixel == B); };
    const auto fw = static_cast<float>(W);
    const auto fh = static_cast<float>(H);

    size_t i = 0;
    uint32_t b = 0;
    // Each band starts one row below b. While scanning row c, every marker at column j closes a
    // box reaching from the previous marker column, left (0 at first), to j.
    while (b < H - 1) {
        const uint32_t c = b + 1;
        uint32_t left = 0;
        uint32_t bandHeight = 0;
        for (uint32_t j = 1; j < W; ++j) {
            if (!isMarker(P.At(j, c)))
                continue;
            uint32_t e = 0;
            // The box height e comes from the column left of j: the first marker row at or below c
            // is the bottom border, so e = 20 means glyph rows c to c+19.
            for (uint32_t k = c; k < H; ++k) {
                if (isMarker(P.At(j - 1, k))) {
                    e = k - c;
                    break;
                }
            }
            // e is 0 when no marker ends the box, so n is only used below for e > 0.
            uint32_t n = e - 1;
            // n is the offset of the baseline marker in the left border column, and descent counts
            // the rows below it: e 20 with the marker at 15 gives 4 rows. Without a baseline
            // marker, n stays e-1 and descent is 0.
            if (baselineMarks && e > 0) {
                for (uint32_t o = 0; o < e; ++o) {
                    if (P.At(left, c + o) == B) {
                        n = o;
                        break;
                    }
                }
            }
            if (fontHeight == 0)
                fontHeight = static_cast<int>(e);
            bandHeight = std::max(bandHeight, e);
            if (e > 0) {
                // Boxes beyond the letter list are logged and skipped but still counted; a
                // repeated code is overwritten by its later box.
                if (i < letters.size()) {
                    tGlyph& glyph = glyphs[letters[i]];
                    // u0 is the centre of the first column right of the left border and u1 the
                    // centre of the closing border column j. v runs from the centre of row c to
                    // the centre of the bottom border row.
                    glyph.u0 = (static_cast<float>(left) + 1.5f) / fw;
                    glyph.v0 = (static_cast<float>(c) + 0.5f) / fh;
                    glyph.u1 = (static_cast<float>(j) + 0.5f) / fw;
                    glyph.v1 = (static_cast<float>(c + e) + 0.5f) / fh;
                    glyph.descent = static_cast<float>(e - n - 1) / fh;
                    log.WriteLevel(4, "Created char %c.", static_cast<char>(letters[i]));
                } else {
                    log.WriteLevel(
                        2, "Warning. Number of characters in the image %s larger than number of chars in %s.",
                        imagePath.c_str(), fontFile.c_str());
                }
                ++i;
            }
            left = j;
        }
        // The next band begins below the tallest box's bottom border; a row with no boxes advances
        // b by just one.
        b = c + bandHeight;
    }
    if (i < letters.size())
        log.WriteLevel(2, "Warning. Number of characters in the image %s smaller than number of chars in %s.",
                       imagePath.c_str(), fontFile.c_str());
}
