/*
 * Keeps one texture per normalised full path in a list that the cache owns. LoadTexture makes the
 * request a full path against the current folder, normalises and hashes it, and returns the item
 * that matches both hash and path. Otherwise it tries four sources in turn and stores the result
 * even when it is empty, so a later request for the same path returns nullptr without searching
 * again. GetTextureName and ReleaseAll walk the same list, and the format-name table serves the
 * settings texts.
 */
#include "render/TextureCache.h"

#include <vector>

#include "log/DebugLog.h"
#include "core/Hash.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"

namespace {

// The full path as the platform's full-path function gives it: relative paths are taken from
// the current folder (not from the folder of the executable, unlike MakeFullPath).
std::string CurrentFolderFullPath(std::string_view path) {
    // A second character ':' marks a drive-letter path such as "C:\data\a.tga", which is already
    // full and is returned unchanged.
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path);
    std::string full = FileSystem::GetCurrentFolder();
    // A separator is added only when the path does not start with one: "tex\a.tga" under current
    // folder F gives "F\tex\a.tga", while "\tex\a.tga" is appended as it stands.
    if (!path.empty() && path.front() != '\\' && path.front() != '/')
        full += '\\';
    full += path;
    return full;
}

std::string DdsAlternative(const std::string& path) {
    // Only a dot after the last backslash counts as an extension: "art\rock.tga" gives
    // "art\rock.dds", while "art.v2\rock" has its dot in a folder name and gives
    // "art.v2\rock.dds".
    const size_t slash = path.find_last_of('\\');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".dds";
    return path.substr(0, dot) + ".dds";
}

std::unique_ptr<Texture> FromGroup(RenderDevice& device, const std::string& path,
                                   const TextureLoadParams& params, ImageInfo* info) {
    std::vector<uint8_t> bytes;
    // An empty entry is treated like a missing one, so the device is never handed zero bytes.
    if (!CGroupFile::GetInstance().ReadFile(path, bytes) || bytes.empty())
        return nullptr;
    std::unique_ptr<Texture> texture;
    if (DeviceFailed(device.CreateTextureFromMemory(bytes.data(), bytes.size(), params, texture, info)))
        return nullptr;
    return texture;
}

std::unique_ptr<Texture> FromLooseFile(RenderDevice& device, const std::string& path,
                                       const TextureLoadParams& params, ImageInfo* info) {
    // Checking existence first means a missing loose file never reaches the device as a load
    // attempt.
    if (!FileSystem::Exists(path))
        return nullptr;
    std::unique_ptr<Texture> texture;
    if (DeviceFailed(device.CreateTextureFromFile(path, params, texture, info)))
        return nullptr;
    return texture;
}

} // namespace

TextureLoadParams FontTextureParams() {
    TextureLoadParams params;
    // One mip level and no filtering keep the glyph pixels exactly as stored.
    params.mipLevels = 1;
    params.filter = ImageFilter::None;
    params.mipFilter = ImageFilter::None;
    return params;
}

Texture* CTextureCache::LoadTexture(RenderDevice& device, std::string_view path,
                                    const TextureLoadParams& params, ImageInfo* info) {
    CDebugLog& log = CDebugLog::GetInstance();
    const std::string given(path);
    log.WriteLevel(3, "Request to LoadTexture( \"%s\" ).", given.c_str());
    log.WriteLevel(3, "Current directory is \"%s\".", FileSystem::GetCurrentFolder().c_str());
    const std::string normalised = NormalisePath(CurrentFolderFullPath(path));
    const uint32_t hash = HashString(normalised);
    // The hash is compared first as a cheap filter, and the path comparison settles collisions.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->hash != hash || it->path != normalised)
            continue;
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- cached.", normalised.c_str());
        // splice moves the found node to the front without copying it, so pointers handed out
        // earlier stay valid.
        m_items.splice(m_items.begin(), m_items, it);
        return m_items.front().texture.get();
    }

    const std::string dds = DdsAlternative(normalised);
    // The order is loose DDS, loose original, grouped DDS, grouped original; the first that loads
    // wins and the rest are not tried.
    std::unique_ptr<Texture> texture;
    if ((texture = FromLooseFile(device, dds, params, info))) {
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- loaded generic DDS.", dds.c_str());
    } else if ((texture = FromLooseFile(device, normalised, params, info))) {
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- loaded generic texture.", dds.c_str());
    } else if ((texture = FromGroup(device, dds, params, info))) {
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- loaded grouped DDS.", dds.c_str());
    } else if ((texture = FromGroup(device, normalised, params, info))) {
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- loaded grouped TGA.", normalised.c_str());
    }
    if (texture)
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- first time.", normalised.c_str());
    else
        log.WriteLevel(2, "LoadTexture( \"%s\" ) -- failed.", normalised.c_str());
    // The item is stored even when texture is empty, so the loop above finds the failed path next
    // time and returns its null texture.
    m_items.push_back({normalised, std::move(texture), hash});
    return m_items.back().texture.get();
}

const char* CTextureCache::GetTextureName(const Texture* texture) const {
    // Items whose load failed hold no texture and are passed over, so a null argument never
    // matches one of them.
    for (const CTextureCacheItem& item : m_items)
        if (item.texture && item.texture.get() == texture)
            return item.path.c_str();
    return "Invalid texture name!";
}

void CTextureCache::ReleaseAll() {
    // Popping each item destroys its unique_ptr, which releases the texture; pointers returned by
    // LoadTexture are dangling afterwards.
    while (!m_items.empty())
        m_items.pop_front();
}

namespace {

struct tFormatName {
    PixelFormat format;
    const char* name;
};

// The settings texts name our own pixel formats by their traditional names.
constexpr tFormatName kFormatNames[] = {
    {PixelFormat::Unknown, "D3DFMT_UNKNOWN"},   {PixelFormat::A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {PixelFormat::X8R8G8B8, "D3DFMT_X8R8G8B8"}, {PixelFormat::R5G6B5, "D3DFMT_R5G6B5"},
    {PixelFormat::X1R5G5B5, "D3DFMT_X1R5G5B5"}, {PixelFormat::A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {PixelFormat::A4R4G4B4, "D3DFMT_A4R4G4B4"}, {PixelFormat::Dxt1, "D3DFMT_DXT1"},
    {PixelFormat::Dxt3, "D3DFMT_DXT3"},         {PixelFormat::Dxt5, "D3DFMT_DXT5"},
    {PixelFormat::D24S8, "D3DFMT_D24S8"},
};

} // namespace

const char* GetD3DFormatName(PixelFormat format, bool withPrefix) {
    for (const tFormatName& entry : kFormatNames)
        if (entry.format == format)
            return withPrefix ? entry.name : entry.name + 7;
    return "Unknown format";
}
