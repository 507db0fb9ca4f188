/*
 * Builds minimal DDS, TGA and BMP files in memory, loads them through a RecordingDevice and checks
 * the decoded pixels, formats and mip levels against hand-computed ARGB values. Most tests go
 * through LoadLevel0, which creates a one-level texture, locks level 0 and converts it with
 * LevelToArgb, so each expectation is one 0xAARRGGBB word per texel in row order. The other tests
 * call DecodeImage directly or inspect the texture's level count, descriptors and locks. A table
 * of malformed inputs checks that each broken file is refused with kDeviceInvalidData and leaves
 * no texture behind.
 */
#include "platform/Image.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/RecordingDevice.h"

namespace {

// Writes v as four little-endian bytes starting at index at, so Put32(b, 4, 0x12345678) stores 78
// 56 34 12 in b[4..7]; the caller must have sized b to hold at + 4 bytes.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A DDS file: header for `width` x `height`, pixel format from the arguments, then `payload`.
std::vector<uint8_t> MakeDds(uint32_t width, uint32_t height, uint32_t mips, const char* fourCC,
                             uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                             const std::vector<uint8_t>& payload) {
    // The header is 128 bytes: the four-character magic, then little-endian fields at fixed
    // offsets; fields not written stay zero.
    std::vector<uint8_t> file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put32(file, 4, 124);
    // A second flag bit is added only when more than one mip level is declared.
    Put32(file, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(file, 12, height);
    Put32(file, 16, width);
    Put32(file, 28, mips);
    Put32(file, 76, 32);
    // A non-null fourCC selects the compressed layout and the bit count and masks are ignored;
    // otherwise the bit count and the red, green, blue and alpha masks are written, with an extra
    // flag bit when the alpha mask is nonzero.
    if (fourCC) {
        Put32(file, 80, 0x4);
        std::memcpy(file.data() + 84, fourCC, 4);
    } else {
        Put32(file, 80, 0x40 | (a ? 0x1 : 0));
        Put32(file, 88, bits);
        Put32(file, 92, r);
        Put32(file, 96, g);
        Put32(file, 100, b);
        Put32(file, 104, a);
    }
    // The payload follows the header directly, so its length alone decides whether the declared
    // levels are complete.
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Builds an 18-byte TGA header with width and height split into low and high bytes, then appends
// pixels unchanged; sizes above 65535 are truncated.
std::vector<uint8_t> MakeTga(uint32_t width, uint32_t height, uint8_t bits,
                             const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> file(18, 0);
    file[2] = 2; // uncompressed true colour
    file[12] = uint8_t(width);
    file[13] = uint8_t(width >> 8);
    file[14] = uint8_t(height);
    file[15] = uint8_t(height >> 8);
    file[16] = bits;
    file[17] = uint8_t(0x20 | (bits == 32 ? 8 : 0)); // rows top to bottom
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Builds a 54-byte BMP header with a 40-byte info header, 24 bits per pixel and pixel data at
// offset 54; rows is appended unchanged, so the caller supplies bottom-up order and pads each row
// to a multiple of four bytes.
std::vector<uint8_t> MakeBmp24(int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(54 + rows.size()));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, uint32_t(width));
    Put32(file, 22, uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// Level 0 of `bytes` decoded through the device as it reaches a font: loaded with one level and
// no filtering, locked read-only.
std::vector<uint32_t> LoadLevel0(const std::vector<uint8_t>& bytes, PixelFormat expected,
                                 uint32_t colorKey = 0) {
    RecordingDevice device(64, 64);
    TextureLoadParams params;
    params.mipLevels = 1;
    params.filter = params.mipFilter = ImageFilter::None;
    params.colorKey = colorKey;
    std::unique_ptr<Texture> texture;
    // EXPECT_EQ does not stop the test, so a failed load reaches the null check below and returns
    // an empty vector, which then mismatches any expected pixels.
    EXPECT_EQ(device.CreateTextureFromMemory(bytes.data(), bytes.size(), params, texture), kDeviceOk);
    if (!texture)
        return {};
    SurfaceDesc desc;
    EXPECT_EQ(texture->GetLevelDesc(0, desc), kDeviceOk);
    EXPECT_EQ(desc.format, expected);
    LockedRect rect;
    EXPECT_EQ(texture->LockRect(0, rect, LockFlags::ReadOnly), kDeviceOk);
    std::vector<uint32_t> argb;
    // The size handed to LevelToArgb is pitch times height, so the conversion sees the rows as the
    // lock lays them out, padding included.
    EXPECT_TRUE(LevelToArgb(desc.format, desc.width, desc.height, static_cast<const uint8_t*>(rect.bits),
                            size_t(rect.pitch) * desc.height, argb));
    EXPECT_EQ(texture->UnlockRect(0), kDeviceOk);
    return argb;
}

TEST(Image, TgaDecodesWithAndWithoutAlpha) {
    // BGRA bytes, top row first.
    auto tga32 = MakeTga(2, 1, 32, {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x00, 0x00});
    // Bytes 10 20 30 40 are blue, green, red, alpha, giving 0x40302010; the second texel keeps its
    // zero alpha.
    EXPECT_EQ(LoadLevel0(tga32, PixelFormat::A8R8G8B8), (std::vector<uint32_t>{0x40302010u, 0x000000FFu}));
    auto tga24 = MakeTga(1, 2, 24, {0x01, 0x02, 0x03, 0xAA, 0xBB, 0xCC});
    // A 24-bit image loads as X8R8G8B8 and reads back with alpha FF, so bytes 01 02 03 become
    // 0xFF030201; the two pixels form one column and come out top then bottom.
    EXPECT_EQ(LoadLevel0(tga24, PixelFormat::X8R8G8B8), (std::vector<uint32_t>{0xFF030201u, 0xFFCCBBAAu}));
}

TEST(Image, BmpDecodesBottomUpRows) {
    // Two rows of one pixel, padded to four bytes, bottom row first.
    auto bmp = MakeBmp24(1, 2, {0x01, 0x02, 0x03, 0, 0x0A, 0x0B, 0x0C, 0});
    // The first row stored (01 02 03) is the bottom one, so it comes out second as 0xFF030201,
    // while the row stored last is the top texel.
    EXPECT_EQ(LoadLevel0(bmp, PixelFormat::X8R8G8B8), (std::vector<uint32_t>{0xFF0C0B0Au, 0xFF030201u}));
}

TEST(Image, ColourKeyMakesMatchingPixelsTransparentBlack) {
    // The first pixel, bytes FF 00 FF, reads as 0xFFFF00FF and equals the key passed below.
    auto tga24 = MakeTga(2, 1, 24, {0xFF, 0x00, 0xFF, 0x10, 0x20, 0x30});
    // With a key the level loads as A8R8G8B8 rather than X8R8G8B8, so the matched texel can become
    // 0 while the other keeps 0xFF302010.
    EXPECT_EQ(LoadLevel0(tga24, PixelFormat::A8R8G8B8, 0xFFFF00FFu),
              (std::vector<uint32_t>{0u, 0xFF302010u}));
}

TEST(Image, DdsUncompressedLayouts) {
    auto argb = MakeDds(2, 1, 1, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                        {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
    // With these masks each 32-bit texel is read little-endian, so bytes 10 20 30 40 become
    // 0x40302010.
    EXPECT_EQ(LoadLevel0(argb, PixelFormat::A8R8G8B8), (std::vector<uint32_t>{0x40302010u, 0x80706050u}));
    // Byte order R, G, B, A in the file becomes our A8R8G8B8.
    auto abgr = MakeDds(1, 1, 1, nullptr, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {0x11, 0x22, 0x33, 0x44});
    // Read as the word 0x44332211, the red mask 0xFF picks 0x11 and the blue mask 0xFF0000 picks
    // 0x33, giving 0x44112233.
    EXPECT_EQ(LoadLevel0(abgr, PixelFormat::A8R8G8B8), (std::vector<uint32_t>{0x44112233u}));
    auto rgb24 = MakeDds(1, 1, 1, nullptr, 24, 0xFF0000, 0xFF00, 0xFF, 0, {0x33, 0x22, 0x11});
    // Bytes 33 22 11 form 0x112233 under a red mask of 0xFF0000; with a zero alpha mask the format
    // is X8R8G8B8 and alpha reads as FF.
    EXPECT_EQ(LoadLevel0(rgb24, PixelFormat::X8R8G8B8), (std::vector<uint32_t>{0xFF112233u}));
    // 16-bit stays 16-bit (fonts compare 16-bit pixels): pure red and pure blue.
    auto r5g6b5 = MakeDds(2, 1, 1, nullptr, 16, 0xF800, 0x7E0, 0x1F, 0, {0x00, 0xF8, 0x1F, 0x00});
    // Bytes 00 F8 give 0xF800, all red bits, and 1F 00 give 0x001F, all blue bits; LevelToArgb
    // widens them to 8-bit channels for the comparison.
    EXPECT_EQ(LoadLevel0(r5g6b5, PixelFormat::R5G6B5), (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
}

TEST(Image, DdsDxtBlocksDecode) {
    // Colour 0 red, colour 1 blue; texels use indices 0, 1, 2, 3 along the first row.
    std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // Colour 0 (0xF800) exceeds colour 1 (0x001F), which selects four colours; index byte 0xE4 is
    // binary 11 10 01 00, read two bits at a time from the low end, giving indices 0, 1, 2, 3
    // along the first row.
    auto four = LoadLevel0(MakeDds(4, 4, 1, "DXT1", 0, 0, 0, 0, 0, dxt1), PixelFormat::Dxt1);
    ASSERT_EQ(four.size(), 16u);
    EXPECT_EQ(four[0], 0xFFFF0000u);
    EXPECT_EQ(four[1], 0xFF0000FFu);
    EXPECT_EQ(four[2], 0xFFAA0055u); // two thirds red
    // Index 3 is one third colour 0 and two thirds colour 1: 255 / 3 = 0x55 red and 2 * 255 / 3 =
    // 0xAA blue.
    EXPECT_EQ(four[3], 0xFF5500AAu);
    // The remaining index bytes are zero, so the second row starts again at colour 0.
    EXPECT_EQ(four[4], 0xFFFF0000u);
    // Colour 0 <= colour 1: index 3 is transparent black, index 2 the midpoint.
    std::vector<uint8_t> punch = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    // Here colour 0 is 0x001F and colour 1 is 0xF800, the swapped order that selects three colours
    // plus transparent.
    auto three = LoadLevel0(MakeDds(4, 4, 1, "DXT1", 0, 0, 0, 0, 0, punch), PixelFormat::Dxt1);
    ASSERT_EQ(three.size(), 16u);
    // The midpoint of 255 and 0 is 127, so red and blue both read 0x7F.
    EXPECT_EQ(three[2], 0xFF7F007Fu);
    EXPECT_EQ(three[3], 0x00000000u);
    // DXT5: alpha 255 and 0 with 8-step ramp; texel 0 index 0, texel 1 index 1, texel 2 index 2.
    std::vector<uint8_t> dxt5 = {255, 0, 0x08 | (2 << 6), 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // Alpha indices are three bits each from byte 2 on: 0x88 is binary 10 001 000, so texel 0 gets
    // index 0 (255), texel 1 index 1 (0) and texel 2 index 2, which on the eight-step ramp is (6 *
    // 255 + 1 * 0) / 7 = 218.
    auto alpha = LoadLevel0(MakeDds(4, 4, 1, "DXT5", 0, 0, 0, 0, 0, dxt5), PixelFormat::Dxt5);
    ASSERT_EQ(alpha.size(), 16u);
    EXPECT_EQ(alpha[0] >> 24, 255u);
    EXPECT_EQ(alpha[1] >> 24, 0u);
    EXPECT_EQ(alpha[2] >> 24, (6u * 255) / 7);
    // Both colour endpoints are 0xF800, so every texel's colour part is pure red whatever its
    // index.
    EXPECT_EQ(alpha[0] & 0xFFFFFF, 0xFF0000u);
}

TEST(Image, DdsMipChainIsKeptAndATruncatedTailDropped) {
    // Three levels of a 4 x 4 32-bit image need 64 + 16 + 4 bytes; giving 80 leaves out the 1 x 1
    // level.
    std::vector<uint8_t> payload(4 * 4 * 4 + 2 * 2 * 4, 0x7F); // levels 0 and 1 of 3
    DecodedImage image;
    auto file = MakeDds(4, 4, 3, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, payload);
    ASSERT_EQ(DecodeImage(file.data(), file.size(), image), kDeviceOk);
    // DecodeImage keeps only the complete levels, here two, and still succeeds.
    EXPECT_EQ(image.levels.size(), 2u);

    RecordingDevice device(64, 64);
    std::unique_ptr<Texture> texture;
    ImageInfo info;
    ASSERT_EQ(device.CreateTextureFromMemory(file.data(), file.size(), TextureLoadParams{}, texture, &info),
              kDeviceOk);
    EXPECT_EQ(info.fileFormat, ImageFileFormat::Dds);
    EXPECT_EQ(texture->GetLevelCount(), 3u) << "mip levels 0 asks for the full chain";
    SurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(2, desc), kDeviceOk);
    EXPECT_EQ(desc.width, 1u);
    LockedRect rect;
    // Level 1 came from the file and locks for reading; level 2 exists in the texture but its lock
    // is expected to be refused.
    EXPECT_EQ(texture->LockRect(1, rect, LockFlags::ReadOnly), kDeviceOk);
    EXPECT_EQ(texture->UnlockRect(1), kDeviceOk);
    EXPECT_EQ(texture->LockRect(2, rect, LockFlags::ReadOnly), kDeviceInvalidCall)
        << "generated, not supplied";
}

TEST(Image, MalformedFilesFailCleanly) {
    std::vector<uint8_t> pixels(16, 0);
    // A loadable 2 x 2 32-bit file with 16 bytes of pixels; each case below breaks one thing about
    // it or builds its own broken file.
    auto good = MakeDds(2, 2, 1, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0, pixels);
    // Copies good and overwrites one 32-bit header field, so the case differs from a loadable file
    // in that field alone.
    auto withField = [&](size_t at, uint32_t v) {
        auto f = good;
        Put32(f, at, v);
        return f;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 100), "header cut short"},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), "level 0 one byte short"},
        {withField(4, 100), "header size field"},
        {withField(76, 0), "pixel-format size field"},
        {withField(16, 0), "zero width"},
        {withField(12, 0x7FFFFFFF), "absurd height"},
        {withField(88, 8), "8-bit pixels"},
        {withField(112, 0x200), "cube map"},
        {MakeDds(4, 4, 1, "ATI2", 0, 0, 0, 0, 0, std::vector<uint8_t>(16)), "unknown compression"},
        {MakeDds(8, 8, 1, "DXT5", 0, 0, 0, 0, 0, std::vector<uint8_t>(63)), "DXT blocks short"},
        {MakeTga(4, 4, 32, std::vector<uint8_t>(10)), "TGA pixels short"},
        {MakeTga(0, 4, 32, {}), "TGA zero width"},
        {[] {
             // The type byte is changed to the run-length variant; five bytes of data cannot cover
             // 4096 x 4096 texels, so decoding must stop at the end of the input.
             auto rle = MakeTga(4096, 4096, 32, {0xFF, 1, 2, 3, 4});
             rle[2] = 10;
             return rle;
         }(),
         "RLE TGA far too short for its size"},
        {MakeBmp24(4, 4, std::vector<uint8_t>(47)), "BMP rows short"},
        {{'B', 'M', 1, 2, 3}, "BMP header only"},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, "PNG signature only"},
        {{'D', 'D', 'S', ' '}, "DDS magic only"},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0,
          0, 1, 8, 6, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 'I', 'D', 'A', 'T', 0x78, 0x9C},
         "PNG chunk claiming a gigabyte"},
        {{'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0x02, 0x1D, 0, 0, 0, 0x0A, 0, 0, 1, 0, 4},
         "BMP info header cut short, claiming 7426 x 2560"},
        {{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 0x80, 0x3E, 0x80, 0x3E, 1, 0, 24, 0},
         "BMP core header claiming 16000 x 16000 with no pixels"},
        {[] {
             // No rows are appended, so however the compression field is read there are no pixels
             // for the claimed 975 x 4099 image.
             auto bmp = MakeBmp24(975, 4099, {});
             Put32(bmp, 30, 0xD1D1D100); // a compression field stb_image reads as plain rows
             return bmp;
         }(),
         "BMP with an odd compression field and no pixels"},
    };
    RecordingDevice device(64, 64);
    // Each case must fail with kDeviceInvalidData and leave the output pointer null; c.why names
    // the case in any failure message.
    for (const Case& c : cases) {
        std::unique_ptr<Texture> texture;
        EXPECT_EQ(
            device.CreateTextureFromMemory(c.bytes.data(), c.bytes.size(), TextureLoadParams{}, texture),
            kDeviceInvalidData)
            << c.why;
        EXPECT_EQ(texture, nullptr) << c.why;
    }
    std::unique_ptr<Texture> texture;
    // A path that does not exist is told apart from bad data by kDeviceFileNotFound.
    EXPECT_EQ(device.CreateTextureFromFile("no\\such\\file.tga", TextureLoadParams{}, texture),
              kDeviceFileNotFound);
}

TEST(Image, RequestedFormatConvertsAndSizeMustMatch) {
    // One 32-bit texel with bytes 00 00 FF FF: blue 0, green 0, red FF, alpha FF.
    auto tga = MakeTga(1, 1, 32, {0x00, 0x00, 0xFF, 0xFF});
    RecordingDevice device(64, 64);
    TextureLoadParams params;
    params.format = PixelFormat::A1R5G5B5;
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device.CreateTextureFromMemory(tga.data(), tga.size(), params, texture), kDeviceOk);
    LockedRect rect;
    ASSERT_EQ(texture->LockRect(0, rect, LockFlags::ReadOnly), kDeviceOk);
    uint16_t pixel;
    // The level now holds one 16-bit texel whose top bit is alpha and next five bits red, so
    // opaque full red is 0x8000 | 0x7C00.
    std::memcpy(&pixel, rect.bits, 2);
    EXPECT_EQ(pixel, 0xFC00); // alpha bit and full red
    texture->UnlockRect(0);

    params = TextureLoadParams{};
    params.width = 2;
    // A requested width that differs from the file's 1 x 1 is refused with kDeviceInvalidCall
    // rather than scaled.
    EXPECT_EQ(device.CreateTextureFromMemory(tga.data(), tga.size(), params, texture), kDeviceInvalidCall);
    params = TextureLoadParams{};
    // Converting to a compressed format is refused as well.
    params.format = PixelFormat::Dxt1;
    EXPECT_EQ(device.CreateTextureFromMemory(tga.data(), tga.size(), params, texture), kDeviceInvalidCall);
}

} // namespace
