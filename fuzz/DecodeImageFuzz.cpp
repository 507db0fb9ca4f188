// Image decoding under hostile input (DDS by our reader, TGA/PNG/BMP through stb_image). A
// decoded image must be self-consistent: every level exactly as large as its format and size
// say, and convertible to ARGB without reading past its bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedImage image;
    if (DeviceFailed(DecodeImage(data, size, image)))
        return 0;
    if (image.levels.empty() || image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
        image.height > kMaxImageSide)
        std::abort();
    std::vector<uint32_t> argb;
    for (uint32_t level = 0; level < image.levels.size(); ++level) {
        uint32_t w = MipSide(image.width, level), h = MipSide(image.height, level);
        if (image.levels[level].size() != LevelSize(image.format, w, h))
            std::abort();
        if (!LevelToArgb(image.format, w, h, image.levels[level].data(), image.levels[level].size(), argb))
            std::abort();
    }
    TextureLoadParams params;
    params.colorKey = 0xFF000000u;
    uint32_t levels = 0;
    if (DeviceSucceeded(PrepareImage(image, params, levels)) && (levels == 0 || image.levels[0].empty()))
        std::abort();
    return 0;
}
