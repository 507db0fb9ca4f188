/*
 * Creates vertex buffers, index buffers and textures for the device, handing checked arguments to
 * MakeVertexBuffer, MakeIndexBuffer or MakeTexture. Each creator first empties `out`. It answers
 * kDeviceInvalidCall for a rejected argument and kDeviceOutOfVideoMemory when the factory yields
 * nothing. Loading from a file only reads the bytes and passes them to CreateTextureFromMemory.
 * That function decodes them, checks the size against the device caps, lets PrepareImage settle
 * the level count and trims the decoded levels to it.
 */
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/StateCacheDevice.h"

namespace {

// Larger buffers are refused rather than risking an allocation failure mid-game.
constexpr uint32_t kMaxBufferLength = 64u << 20;

// Only the WriteOnly and Dynamic bits may be set, and Dynamic is accepted only in Pool::Default;
// for instance Dynamic with Pool::Managed is refused.
bool ValidUsage(uint32_t usage, Pool pool) {
    if ((usage & ~(Usage::WriteOnly | Usage::Dynamic)) != 0)
        return false;
    return !(usage & Usage::Dynamic) || pool == Pool::Default;
}

bool ValidPool(Pool pool) {
    return pool == Pool::Default || pool == Pool::Managed || pool == Pool::SystemMem;
}

} // namespace

DeviceResult StateCacheDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                                  std::unique_ptr<VertexBuffer>& out) {
    // Emptied first so that every failing return leaves the caller holding no buffer.
    out.reset();
    // An fvf of 0 is accepted as it is; a nonzero one must yield a nonzero stride from FvfStride.
    if (length == 0 || length > kMaxBufferLength || !ValidPool(pool) || !ValidUsage(usage, pool) ||
        (fvf != 0 && FvfStride(fvf) == 0))
        return kDeviceInvalidCall;
    out = MakeVertexBuffer(length, usage, fvf, pool);
    return out ? kDeviceOk : kDeviceOutOfVideoMemory;
}

DeviceResult StateCacheDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Pool pool,
                                                 std::unique_ptr<IndexBuffer>& out) {
    out.reset();
    if (length < 2 || length > kMaxBufferLength || !ValidPool(pool) || !ValidUsage(usage, pool))
        return kDeviceInvalidCall;
    out = MakeIndexBuffer(length, usage, pool);
    return out ? kDeviceOk : kDeviceOutOfVideoMemory;
}

DeviceResult StateCacheDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                             PixelFormat format, Pool pool, std::unique_ptr<Texture>& out) {
    out.reset();
    DeviceCaps caps = GetDeviceCaps();
    // Worked out before validation because `levels` is checked against it; a `levels` of 0 then
    // stands for the whole chain.
    uint32_t full = FullMipCount(width, height);
    if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight ||
        levels > full || !IsTextureFormat(format) || !ValidPool(pool) || !ValidUsage(usage, pool))
        return kDeviceInvalidCall;
    TextureSpec spec{width, height, levels == 0 ? full : levels, usage, format, pool};
    // One zero-filled block per level, sized by LevelSize for that level's mip sides, so the new
    // texture starts with defined contents.
    std::vector<std::vector<uint8_t>> supplied(spec.levels);
    for (uint32_t level = 0; level < spec.levels; ++level)
        supplied[level].assign(LevelSize(format, MipSide(width, level), MipSide(height, level)), 0);
    out = MakeTexture(spec, std::move(supplied));
    return out ? kDeviceOk : kDeviceOutOfVideoMemory;
}

DeviceResult StateCacheDevice::CreateTextureFromFile(std::string_view path, const TextureLoadParams& params,
                                                     std::unique_ptr<Texture>& out, ImageInfo* info) {
    out.reset();
    std::vector<uint8_t> bytes;
    // Any read failure is reported as kDeviceFileNotFound.
    if (!FileSystem::ReadFile(path, bytes))
        return kDeviceFileNotFound;
    return CreateTextureFromMemory(bytes.data(), bytes.size(), params, out, info);
}

DeviceResult StateCacheDevice::CreateTextureFromMemory(const void* data, size_t size,
                                                       const TextureLoadParams& params,
                                                       std::unique_ptr<Texture>& out, ImageInfo* info) {
    out.reset();
    if (!data || size == 0 || !ValidPool(params.pool) || !ValidUsage(params.usage, params.pool))
        return kDeviceInvalidCall;
    DecodedImage image;
    DeviceResult result = DecodeImage(data, size, image);
    if (DeviceFailed(result))
        return result;
    // Filled before the caps check, so a caller learns the image's size and format even when the
    // image is then refused as too large.
    if (info)
        *info = ImageInfo{image.width, image.height, static_cast<uint32_t>(image.levels.size()), image.format,
                          image.fileFormat};
    DeviceCaps caps = GetDeviceCaps();
    if (image.width > caps.maxTextureWidth || image.height > caps.maxTextureHeight)
        return kDeviceInvalidCall;
    uint32_t levels = 0;
    result = PrepareImage(image, params, levels);
    if (DeviceFailed(result))
        return result;
    // Decoded levels beyond the count PrepareImage settled on are dropped; fewer levels are passed
    // on as they are.
    if (image.levels.size() > levels)
        image.levels.resize(levels);
    TextureSpec spec{image.width, image.height, levels, params.usage, image.format, params.pool};
    out = MakeTexture(spec, std::move(image.levels));
    return out ? kDeviceOk : kDeviceOutOfVideoMemory;
}
