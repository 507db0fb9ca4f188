#pragma once

// Image decoding for textures: DDS by our own reader (uncompressed 32/24/16-bit and DXT1/3/5,
// with its mip levels), TGA/PNG/BMP through stb_image. Every header field is checked against
// the buffer, so malformed data gives a failure result, never a crash or an over-read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/RenderTypes.h"

struct DecodedImage {
    uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::Unknown;
    ImageFileFormat fileFormat = ImageFileFormat::Unknown;
    // Level 0 first, each LevelSize(format, ...) bytes; DDS files may supply more than one.
    std::vector<std::vector<uint8_t>> levels;
};

// The largest side an image may have; bigger ones are refused as invalid data.
inline constexpr uint32_t kMaxImageSide = 8192;

// Decodes by content (DDS magic, else stb_image's formats). kDeviceInvalidData on any fault.
[[nodiscard]] DeviceResult DecodeImage(const void* data, size_t size, DecodedImage& out);
[[nodiscard]] DeviceResult DecodeDds(const uint8_t* data, size_t size, DecodedImage& out);

// Formats a texture can have (colour formats, uncompressed or DXT).
[[nodiscard]] bool IsTextureFormat(PixelFormat format) noexcept;

// Bytes of one row (uncompressed) or one row of 4x4 blocks (DXT) of a level `width` wide.
[[nodiscard]] uint32_t LevelPitch(PixelFormat format, uint32_t width) noexcept;
[[nodiscard]] uint32_t LevelRows(PixelFormat format, uint32_t height) noexcept;
[[nodiscard]] size_t LevelSize(PixelFormat format, uint32_t width, uint32_t height) noexcept;
[[nodiscard]] uint32_t FullMipCount(uint32_t width, uint32_t height) noexcept;
[[nodiscard]] inline uint32_t MipSide(uint32_t side, uint32_t level) noexcept {
    uint32_t s = side >> level;
    return s ? s : 1;
}

// One level of any supported format as 0xAARRGGBB words (formats without alpha give 0xFF).
[[nodiscard]] bool LevelToArgb(PixelFormat format, uint32_t width, uint32_t height, const uint8_t* bytes,
                               size_t size, std::vector<uint32_t>& argb);
// 0xAARRGGBB words into an uncompressed format; false for formats we cannot write (DXT).
[[nodiscard]] bool ArgbToLevel(PixelFormat format, const std::vector<uint32_t>& argb,
                               std::vector<uint8_t>& bytes);

// RGBA bytes (rows top first, 4 bytes a pixel) as the bytes of a PNG file; false for an empty
// or oversized image. Screenshots and the content tool's icons are written through it.
[[nodiscard]] bool EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png);

// Applies the texture-load parameters to a decoded image: colour key, format conversion, the
// number of levels. `levels` receives the resolved count (the image may supply fewer).
[[nodiscard]] DeviceResult PrepareImage(DecodedImage& image, const TextureLoadParams& params,
                                        uint32_t& levels);
