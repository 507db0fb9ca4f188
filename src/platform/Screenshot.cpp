/*
 * Saves the device's back buffer as a PNG file. SaveScreenshotPng reads the pixels as RGBA, and
 * EncodePng compresses them into memory through stb_image_write's callback writer. The encoded
 * bytes then go to disk with an atomic file write.
 */
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/RenderDevice.h"

// The one stb_image_write implementation of the program.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

bool EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png) {
    // Cleared first so that a rejected size leaves the output empty.
    png.clear();
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    // The writer may call this several times; each call appends its chunk to the vector.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // Rows are tightly packed at 4 bytes per pixel: a 640-wide image has a 2560-byte stride.
    const int stride = static_cast<int>(width * 4);
    return stbi_write_png_to_func(append, &png, static_cast<int>(width), static_cast<int>(height), 4, rgba,
                                  stride) != 0;
}

bool SaveScreenshotPng(const RenderDevice& device, std::string_view path) {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    // A zero dimension is rejected here too, so an empty read never reaches the encoder.
    if (!device.ReadBackBuffer(rgba, width, height) || width == 0 || height == 0)
        return false;
    std::vector<uint8_t> png;
    if (!EncodePng(rgba.data(), width, height, png))
        return false;
    return FileSystem::WriteFileAtomic(path, png.data(), png.size());
}
