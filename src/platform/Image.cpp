/*
 * Turns image file bytes into texture levels and converts levels between pixel layouts.
 * DecodeImage sorts data by content: DDS goes to DecodeDds, which reads the header itself and
 * either copies level bytes of layouts it knows or unpacks any other channel masks through
 * ChannelMask into A8R8G8B8 or X8R8G8B8. Everything else is size-checked by TgaTooShort,
 * BmpTooShort or PngChunksOverrun before stb_image decodes it to a single level. PrepareImage then
 * passes each level through LevelToArgb and ArgbToLevel to apply a colour key or a format change.
 * The level-size helpers define the byte layout that both decoders and PrepareImage rely on.
 */
#include "platform/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

// The one stb_image implementation of the program; only the formats textures come in.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// If kMaxImageSide changes, the define above must change with it, or stb_image and the DDS reader
// would accept different sizes.
static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide, "stb limit and ours must agree");

namespace {

// Little-endian read; the top byte is widened before its shift of 24 so the result never passes
// through a signed int.
uint32_t Read32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
// Big-endian read, used for PNG chunk lengths.
uint32_t ReadBig32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Scales a `bits`-wide channel to 8 bits. A width of 8 or more keeps its top 8 bits, so a 10-bit
// 1023 becomes 255.
uint32_t Expand(uint32_t value, uint32_t bits) {
    if (bits == 0)
        return 0;
    if (bits >= 8)
        return value >> (bits - 8);
    // Replicates the high bits into the low ones, so full scale maps to 255.
    uint32_t out = value << (8 - bits);
    // Example for 5 bits: 31 becomes 248 and then 248 | 7 = 255. Narrower widths take several
    // passes, and 1 bit spreads over seven.
    for (uint32_t shift = bits; shift < 8; shift += bits)
        out |= out >> shift;
    return out & 0xFF;
}

// Finds the lowest set bit of a mask (shift) and the run of ones starting there (bits). For 0x7E0
// that is shift 5 and bits 6. A zero mask leaves both at 0, so Get returns 0, and set bits above a
// gap in the run are ignored.
struct ChannelMask {
    uint32_t shift = 0, bits = 0;
    explicit ChannelMask(uint32_t mask) {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        // The check against 32 ends a run that reaches the top bit without shifting by 32.
        while (shift + bits < 32 && ((mask >> (shift + bits)) & 1))
            ++bits;
    }
    [[nodiscard]] uint32_t Get(uint32_t pixel) const {
        // With 32 bits the mask becomes 0 - 1, all ones, because 1u << 32 would be undefined.
        return bits ? Expand((pixel >> shift) & ((bits >= 32 ? 0 : (1u << bits)) - 1), bits) : 0;
    }
};

// Example: 0xF800 gives 0xFFFF0000.
uint32_t Rgb565ToArgb(uint16_t c) {
    return 0xFF000000u | (Expand(c >> 11, 5) << 16) | (Expand((c >> 5) & 63, 6) << 8) | Expand(c & 31, 5);
}

// One 4x4 colour block (8 bytes) of DXT1/3/5 into `out` (16 ARGB words, row-major).
void DecodeColorBlock(const uint8_t* block, bool allowTransparent, uint32_t* out) {
    // The block holds two 5:6:5 end colours and then 32 bits of 2-bit indices; texel i takes bits
    // 2i and 2i+1.
    uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    uint32_t p[4];
    p[0] = Rgb565ToArgb(c0);
    p[1] = Rgb565ToArgb(c1);
    // Weights each colour byte on its own and forces alpha to 0xFF. With red 255 and 0, mix(2, 1,
    // 3) gives 170.
    auto mix = [&](int w0, int w1, int div) {
        uint32_t r = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t a = (p[0] >> shift) & 0xFF, b = (p[1] >> shift) & 0xFF;
            r |= ((a * w0 + b * w1) / div) << shift;
        }
        return r;
    };
    // The raw 16-bit end values are compared. The colour blocks of DXT3 and DXT5 always use four
    // colours; a DXT1 block with c0 <= c1 uses the midpoint and transparent black (0).
    if (c0 > c1 || !allowTransparent) {
        p[2] = mix(2, 1, 3);
        p[3] = mix(1, 2, 3);
    } else {
        p[2] = mix(1, 1, 2);
        p[3] = 0;
    }
    uint32_t bits = Read32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = p[(bits >> (2 * i)) & 3];
}

// Eight bytes of 4-bit alphas, low nibble first; multiplying by 17 maps 15 to 255. Only the alpha
// byte of each texel is replaced.
void DecodeExplicitAlpha(const uint8_t* block, uint32_t* out) {
    for (int i = 0; i < 16; ++i) {
        uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
        out[i] = (out[i] & 0x00FFFFFFu) | ((a * 17) << 24);
    }
}

// Two end alphas followed by 48 bits of 3-bit indices. When a0 > a1 there are six values in
// sevenths: with 70 and 0, a[2] is 60. Otherwise there are four values in fifths, plus 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, uint32_t* out) {
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i)
            a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The six index bytes are gathered into one 64-bit word because a 3-bit index can straddle two
    // bytes.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0x00FFFFFFu) | (a[(bits >> (3 * i)) & 7] << 24);
}

// Refuses data shorter than the full grid of blocks, which are stored row-major. Texels of edge
// blocks that fall outside width or height are dropped. A 5x3 DXT1 level needs 2x1 blocks, 16
// bytes.
bool DecodeDxt(PixelFormat format, uint32_t width, uint32_t height, const uint8_t* bytes, size_t size,
               std::vector<uint32_t>& argb) {
    uint32_t blockBytes = format == PixelFormat::Dxt1 ? 8 : 16;
    uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    if (size < size_t{bw} * bh * blockBytes)
        return false;
    argb.assign(size_t{width} * height, 0);
    uint32_t texels[16];
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = bytes + (size_t{by} * bw + bx) * blockBytes;
            // DXT3 and DXT5 blocks store their 8 alpha bytes before the colour block.
            const uint8_t* colour = format == PixelFormat::Dxt1 ? block : block + 8;
            DecodeColorBlock(colour, format == PixelFormat::Dxt1, texels);
            if (format == PixelFormat::Dxt3)
                DecodeExplicitAlpha(block, texels);
            else if (format == PixelFormat::Dxt5)
                DecodeInterpolatedAlpha(block, texels);
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    argb[size_t{by * 4 + y} * width + bx * 4 + x] = texels[y * 4 + x];
        }
    }
    return true;
}

// Keeps the top `bits` of each 8-bit channel and packs A, R, G and B from high to low; a channel
// given 0 bits is dropped. R5G6B5 of 0xFFFF0000 gives 0xF800.
uint16_t Pack16(uint32_t argb, int aBits, int rBits, int gBits, int bBits) {
    auto take = [](uint32_t v8, int bits) { return bits ? (v8 >> (8 - bits)) : 0u; };
    uint32_t a = take(argb >> 24, aBits), r = take((argb >> 16) & 0xFF, rBits);
    uint32_t g = take((argb >> 8) & 0xFF, gBits), b = take(argb & 0xFF, bBits);
    return static_cast<uint16_t>((a << (rBits + gBits + bBits)) | (r << (gBits + bBits)) | (g << bBits) | b);
}

// stb_image pads short pixel data with zeros; we refuse it instead, so a few hostile bytes
// cannot make an image of hundreds of megabytes either. Run-length encoded TGAs are measured by
// their best case, 128 pixels per packet.
bool TgaTooShort(const uint8_t* b, size_t size) {
    // 18 bytes is the fixed TGA header.
    if (size < 18)
        return true;
    uint32_t type = b[2];
    // The colour map is counted only when its flag byte is nonzero: the entry count times the
    // entry size rounded up to whole bytes.
    size_t colorMap = b[1] ? size_t{Read16(b + 5)} * ((b[7] + 7u) / 8) : 0;
    size_t pixelCount = size_t{Read16(b + 12)} * Read16(b + 14);
    size_t pixelBytes = (b[16] + 7u) / 8;
    // The image ID length at byte 0 is skipped as well.
    size_t need = 18 + size_t{b[0]} + colorMap;
    // Uncompressed types need every pixel. Run-length types need at least one header byte plus one
    // pixel per 128 pixels, so 256x256 at 24 bits needs 512 * 4 = 2048 bytes. Other types need
    // only the header.
    if (type == 1 || type == 2 || type == 3)
        need += pixelCount * pixelBytes;
    else if (type == 9 || type == 10 || type == 11)
        need += (pixelCount + 127) / 128 * (1 + pixelBytes);
    return size < need;
}

// The 12-byte core header or one of 40 bytes or more.
bool BmpTooShort(const uint8_t* b, size_t size) {
    // 26 bytes is the 14-byte file header plus the 12-byte core header.
    if (size < 26)
        return true;
    uint32_t header = Read32(b + 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0;
    // The core header has 16-bit sizes.
    if (header == 12) {
        width = Read16(b + 18);
        height = Read16(b + 20);
        bits = Read16(b + 24);
    } else if (header >= 40) {
        // 54 bytes is the file header plus a 40-byte info header.
        if (size < 54)
            return true;
        // stb_image refuses run-length BMPs and reads any compression field it does not
        // refuse (a negative one, say) as plain rows, so those are measured as plain rows.
        uint32_t compression = Read32(b + 30);
        if (compression == 1 || compression == 2)
            return true;
        // These fields are signed. A negative height marks top-down rows and is measured by its
        // magnitude.
        width = static_cast<int32_t>(Read32(b + 18));
        height = static_cast<int32_t>(Read32(b + 22));
        bits = Read16(b + 28);
        height = height < 0 ? -height : height;
    } else {
        return true;
    }
    // Zero or negative sizes are refused before any multiplication.
    if (width <= 0 || height <= 0)
        return true;
    // Rows are padded to 4 bytes. At 24 bits and width 3 that is (72 + 31) / 32 * 4 = 12 bytes.
    uint64_t rowBytes = (uint64_t{bits} * uint64_t(width) + 31) / 32 * 4;
    // The pixel-data offset at byte 10 plus every row must fit. The sum is computed in 64 bits so
    // large fields cannot wrap.
    return size < uint64_t{Read32(b + 10)} + rowBytes * uint64_t(height);
}

// stb_image grows its compressed-data buffer to whatever a chunk's length field claims before it
// reads the chunk, so eight damaged bytes can ask for gigabytes. Every chunk up to IEND must fit
// in the file.
bool PngChunksOverrun(const uint8_t* b, size_t size) {
    // Chunks start after the 8-byte signature. Each is a length, a type, the data and a CRC, which
    // is 12 bytes plus the data.
    size_t at = 8;
    // `at` never passes `size`, since a length is accepted only while 12 + length <= size - at, so
    // this subtraction cannot wrap.
    while (size - at >= 12) {
        uint32_t length = ReadBig32(b + at);
        // Written as a subtraction from the remaining size so a huge length cannot overflow the
        // sum.
        if (length > size - at - 12)
            return true;
        if (std::memcmp(b + at + 4, "IEND", 4) == 0)
            return false;
        at += 12 + size_t{length};
    }
    return true; // no IEND: cut short
}

} // namespace

// Any format with a per-pixel byte size other than D24S8, plus the compressed formats.
bool IsTextureFormat(PixelFormat format) noexcept {
    return (PixelFormatBytes(format) != 0 && format != PixelFormat::D24S8) || IsCompressedFormat(format);
}

// DXT rows are rows of blocks: a level 10 wide in DXT5 is 3 blocks * 16 = 48 bytes.
uint32_t LevelPitch(PixelFormat format, uint32_t width) noexcept {
    if (IsCompressedFormat(format))
        return ((width + 3) / 4) * (format == PixelFormat::Dxt1 ? 8 : 16);
    return width * PixelFormatBytes(format);
}

uint32_t LevelRows(PixelFormat format, uint32_t height) noexcept {
    return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

// Gives 0 for formats that are not texture formats.
size_t LevelSize(PixelFormat format, uint32_t width, uint32_t height) noexcept {
    if (!IsTextureFormat(format))
        return 0;
    return size_t{LevelPitch(format, width)} * LevelRows(format, height);
}

// Halves the larger side down to 1: 256x64 gives 9 levels, and 1x1 or 0x0 give 1.
uint32_t FullMipCount(uint32_t width, uint32_t height) noexcept {
    uint32_t side = std::max(width, height), count = 1;
    while (side > 1) {
        side >>= 1;
        ++count;
    }
    return count;
}

// Pixels are read as little-endian words of 2 or 4 bytes, so A8R8G8B8 bytes are B, G, R, A. Data
// too short for width * height pixels is refused. `argb` is resized before the format switch, so
// an unlisted format returns false with `argb` already resized.
bool LevelToArgb(PixelFormat format, uint32_t width, uint32_t height, const uint8_t* bytes, size_t size,
                 std::vector<uint32_t>& argb) {
    if (IsCompressedFormat(format))
        return DecodeDxt(format, width, height, bytes, size, argb);
    size_t count = size_t{width} * height;
    uint32_t bpp = PixelFormatBytes(format);
    if (!IsTextureFormat(format) || size < count * bpp)
        return false;
    argb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * bpp;
        uint32_t v = bpp == 4 ? Read32(p) : Read16(p);
        switch (format) {
        case PixelFormat::A8R8G8B8:
            argb[i] = v;
            break;
        case PixelFormat::X8R8G8B8:
            argb[i] = v | 0xFF000000u;
            break;
        case PixelFormat::R5G6B5:
            argb[i] = Rgb565ToArgb(static_cast<uint16_t>(v));
            break;
        case PixelFormat::X1R5G5B5:
        case PixelFormat::A1R5G5B5: {
            // X1R5G5B5 is always opaque; A1R5G5B5 is opaque only when its top bit is set.
            uint32_t a = (format == PixelFormat::X1R5G5B5 || (v & 0x8000)) ? 0xFF : 0;
            argb[i] = (a << 24) | (Expand((v >> 10) & 31, 5) << 16) | (Expand((v >> 5) & 31, 5) << 8) |
                      Expand(v & 31, 5);
            break;
        }
        case PixelFormat::A4R4G4B4:
            argb[i] = (Expand(v >> 12, 4) << 24) | (Expand((v >> 8) & 15, 4) << 16) |
                      (Expand((v >> 4) & 15, 4) << 8) | Expand(v & 15, 4);
            break;
        default:
            return false;
        }
    }
    return true;
}

// `bytes` is resized to argb.size() * bpp, and each word is written little-endian. The X formats
// force their alpha bits on.
bool ArgbToLevel(PixelFormat format, const std::vector<uint32_t>& argb, std::vector<uint8_t>& bytes) {
    uint32_t bpp = PixelFormatBytes(format);
    if (!IsTextureFormat(format) || IsCompressedFormat(format))
        return false;
    bytes.resize(argb.size() * bpp);
    for (size_t i = 0; i < argb.size(); ++i) {
        uint32_t v = argb[i];
        switch (format) {
        case PixelFormat::A8R8G8B8:
            break;
        case PixelFormat::X8R8G8B8:
            v |= 0xFF000000u;
            break;
        case PixelFormat::R5G6B5:
            v = Pack16(v, 0, 5, 6, 5);
            break;
        case PixelFormat::X1R5G5B5:
            v = Pack16(v | 0xFF000000u, 1, 5, 5, 5);
            break;
        case PixelFormat::A1R5G5B5:
            v = Pack16(v, 1, 5, 5, 5);
            break;
        case PixelFormat::A4R4G4B4:
            v = Pack16(v, 4, 4, 4, 4);
            break;
        default:
            return false;
        }
        for (uint32_t b = 0; b < bpp; ++b)
            bytes[i * bpp + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return true;
}

DeviceResult DecodeDds(const uint8_t* data, size_t size, DecodedImage& out) {
    // The size fields at offsets 4 and 76 must be 124 and 32 before any other field is trusted.
    constexpr size_t kHeaderEnd = 128; // magic + 124-byte header
    out = DecodedImage{};
    if (!data || size < kHeaderEnd || std::memcmp(data, "DDS ", 4) != 0 || Read32(data + 4) != 124 ||
        Read32(data + 76) != 32)
        return kDeviceInvalidData;
    uint32_t flags = Read32(data + 8), height = Read32(data + 12), width = Read32(data + 16);
    uint32_t mipCount = Read32(data + 28), pfFlags = Read32(data + 80), fourCC = Read32(data + 84);
    uint32_t bitCount = Read32(data + 88), caps2 = Read32(data + 112);
    uint32_t masks[4] = {Read32(data + 92), Read32(data + 96), Read32(data + 100), Read32(data + 104)};
    // Cube maps and volume textures are refused.
    const uint32_t kCubeOrVolume = 0x200 | 0x200000;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        (caps2 & kCubeOrVolume))
        return kDeviceInvalidData;

    PixelFormat fileFormat = PixelFormat::Unknown; // the layout of the bytes in the file
    // Alpha counts only when its flag bit is set and the alpha mask is nonzero.
    bool alpha = (pfFlags & 0x1) != 0 && masks[3] != 0;
    if (pfFlags & 0x4) {
        // The four characters are read little-endian, as the file stores the code.
        if (fourCC == Read32(reinterpret_cast<const uint8_t*>("DXT1")))
            fileFormat = PixelFormat::Dxt1;
        else if (fourCC == Read32(reinterpret_cast<const uint8_t*>("DXT3")))
            fileFormat = PixelFormat::Dxt3;
        else if (fourCC == Read32(reinterpret_cast<const uint8_t*>("DXT5")))
            fileFormat = PixelFormat::Dxt5;
        else
            return kDeviceInvalidData;
    } else if (!(pfFlags & 0x40) || (bitCount != 16 && bitCount != 24 && bitCount != 32)) {
        return kDeviceInvalidData;
    }

    // Uncompressed layouts we keep as they are; any other mask set becomes A8R8G8B8/X8R8G8B8.
    uint32_t bytesPerPixel = bitCount / 8;
    PixelFormat format = fileFormat;
    if (fileFormat == PixelFormat::Unknown) {
        struct Native {
            uint32_t bits, r, g, b, a;
            PixelFormat format;
        };
        static const Native kNative[] = {
            {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, PixelFormat::A8R8G8B8},
            {32, 0xFF0000, 0xFF00, 0xFF, 0, PixelFormat::X8R8G8B8},
            {16, 0xF800, 0x7E0, 0x1F, 0, PixelFormat::R5G6B5},
            {16, 0x7C00, 0x3E0, 0x1F, 0x8000, PixelFormat::A1R5G5B5},
            {16, 0x7C00, 0x3E0, 0x1F, 0, PixelFormat::X1R5G5B5},
            {16, 0xF00, 0xF0, 0xF, 0xF000, PixelFormat::A4R4G4B4},
        };
        // The alpha mask is ignored unless alpha counts, so a flagless 32-bit file with an alpha
        // mask matches X8R8G8B8.
        uint32_t a = alpha ? masks[3] : 0;
        for (const Native& n : kNative)
            if (n.bits == bitCount && n.r == masks[0] && n.g == masks[1] && n.b == masks[2] && n.a == a)
                format = n.format;
        // All-zero colour masks are refused. Other unmatched masks, every 24-bit layout among
        // them, are unpacked below.
        if (format == PixelFormat::Unknown && (masks[0] | masks[1] | masks[2]) == 0)
            return kDeviceInvalidData;
    }

    // The file's mip count is used only when its flag bit is set, and it is clamped to the full
    // chain: 256x256 claiming 20 gives 9.
    uint32_t levels = (flags & 0x20000) && mipCount > 0 ? std::min(mipCount, FullMipCount(width, height)) : 1;
    size_t offset = kHeaderEnd;
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t w = MipSide(width, level), h = MipSide(height, level);
        // Unpacked layouts are read as unpadded rows.
        size_t levelBytes =
            fileFormat != PixelFormat::Unknown ? LevelSize(fileFormat, w, h) : size_t{w} * h * bytesPerPixel;
        // `offset` never passes `size`, so this cannot wrap.
        if (size - offset < levelBytes)
            break; // a truncated mip chain keeps its complete levels
        const uint8_t* src = data + offset;
        offset += levelBytes;
        // Known layouts are copied byte for byte.
        if (format != PixelFormat::Unknown) {
            out.levels.emplace_back(src, src + levelBytes);
            continue;
        }
        ChannelMask r(masks[0]), g(masks[1]), b(masks[2]), am(alpha ? masks[3] : 0);
        std::vector<uint32_t> argb(size_t{w} * h);
        for (size_t i = 0; i < argb.size(); ++i) {
            const uint8_t* p = src + i * bytesPerPixel;
            // Assembles 2, 3 or 4 bytes little-endian; a 24-bit pixel reads three.
            uint32_t v = p[0] | (p[1] << 8) | (bytesPerPixel > 2 ? p[2] << 16 : 0) |
                         (bytesPerPixel > 3 ? uint32_t{p[3]} << 24 : 0);
            argb[i] = ((alpha ? am.Get(v) : 0xFF) << 24) | (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
        }
        out.levels.emplace_back();
        if (!ArgbToLevel(alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8, argb, out.levels.back()))
            return kDeviceInvalidData;
    }
    // When not even level 0 fits, the partly filled result is cleared.
    if (out.levels.empty()) {
        out = DecodedImage{};
        return kDeviceInvalidData;
    }
    if (format == PixelFormat::Unknown)
        format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
    out.width = width;
    out.height = height;
    out.format = format;
    out.fileFormat = ImageFileFormat::Dds;
    return kDeviceOk;
}

DeviceResult DecodeImage(const void* data, size_t size, DecodedImage& out) {
    out = DecodedImage{};
    auto* bytes = static_cast<const uint8_t*>(data);
    // stb_image takes an int length, so larger buffers are refused.
    if (!bytes || size == 0 || size > INT_MAX)
        return kDeviceInvalidData;
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0)
        return DecodeDds(bytes, size, out);

    // PNG is recognised by its first four signature bytes, BMP by "BM", and anything else is
    // treated as TGA.
    bool png = size >= 8 && std::memcmp(bytes, "\x89PNG", 4) == 0;
    bool bmp = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if ((!png && !bmp && TgaTooShort(bytes, size)) || (bmp && BmpTooShort(bytes, size)) ||
        (png && PngChunksOverrun(bytes, size)))
        return kDeviceInvalidData;
    int w = 0, h = 0, comp = 0;
    int length = static_cast<int>(size);
    // Reads only the header first, so the size is checked before stb_image allocates pixels.
    if (!stbi_info_from_memory(bytes, length, &w, &h, &comp) || w <= 0 || h <= 0 ||
        w > static_cast<int>(kMaxImageSide) || h > static_cast<int>(kMaxImageSide))
        return kDeviceInvalidData;
    // Four channels are requested whatever the file holds; `comp` still gives the file's own
    // count, and 2 and 4 carry alpha.
    stbi_uc* rgba = stbi_load_from_memory(bytes, length, &w, &h, &comp, 4);
    if (!rgba)
        return kDeviceInvalidData;
    bool alpha = comp == 2 || comp == 4;
    std::vector<uint8_t> level(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        // Swaps red and blue so the bytes read as A8R8G8B8 words.
        level[i * 4 + 0] = rgba[i * 4 + 2];
        level[i * 4 + 1] = rgba[i * 4 + 1];
        level[i * 4 + 2] = rgba[i * 4 + 0];
        level[i * 4 + 3] = alpha ? rgba[i * 4 + 3] : 0xFF;
    }
    stbi_image_free(rgba);
    out.width = static_cast<uint32_t>(w);
    out.height = static_cast<uint32_t>(h);
    out.format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
    out.fileFormat = png ? ImageFileFormat::Png : bmp ? ImageFileFormat::Bmp : ImageFileFormat::Tga;
    out.levels.push_back(std::move(level));
    return kDeviceOk;
}

DeviceResult PrepareImage(DecodedImage& image, const TextureLoadParams& params, uint32_t& levels) {
    // 0 and kImageDefault both mean the image's own value.
    auto isDefault = [](uint32_t v) { return v == 0 || v == kImageDefault; };
    // Images are never resampled: a size other than the image's own is refused.
    if ((!isDefault(params.width) && params.width != image.width) ||
        (!isDefault(params.height) && params.height != image.height))
        return kDeviceInvalidCall;
    PixelFormat target = params.format == PixelFormat::Unknown ? image.format : params.format;
    // A compressed target is allowed only when the image already has that format, since
    // ArgbToLevel cannot write DXT.
    if (!IsTextureFormat(target) || (IsCompressedFormat(target) && target != image.format))
        return kDeviceInvalidCall;

    if (params.colorKey != 0 || target != image.format) {
        // Colour-keyed pixels become transparent black, so keyed images need an alpha channel.
        PixelFormat working = target;
        // A keyed image with a requested format converts into that format, so a DXT target fails
        // in ArgbToLevel. A format without alpha turns keyed pixels opaque black.
        if (params.colorKey != 0 && params.format == PixelFormat::Unknown)
            working = PixelFormat::A8R8G8B8;
        std::vector<uint32_t> argb;
        for (uint32_t level = 0; level < image.levels.size(); ++level) {
            auto& bytes = image.levels[level];
            if (!LevelToArgb(image.format, MipSide(image.width, level), MipSide(image.height, level),
                             bytes.data(), bytes.size(), argb))
                return kDeviceInvalidData;
            if (params.colorKey != 0)
                std::replace(argb.begin(), argb.end(), params.colorKey, 0u);
            // The converted level replaces the decoded one in place.
            if (!ArgbToLevel(working, argb, bytes))
                return kDeviceInvalidCall;
        }
        image.format = working;
    }
    uint32_t full = FullMipCount(image.width, image.height);
    // The request is clamped to the full chain; the image itself may hold fewer levels.
    levels = isDefault(params.mipLevels) ? full : std::min(params.mipLevels, full);
    return kDeviceOk;
}
