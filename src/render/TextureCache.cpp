#include "render/TextureCache.h"

#include <vector>

#include "app/DebugLog.h"
#include "core/Hash.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"

namespace {

// The full path as the platform's full-path function gives it: relative paths are taken from
// the current folder (not from the folder of the executable, unlike MakeFullPath).
std::string CurrentFolderFullPath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path);
    std::string full = FileSystem::GetCurrentFolder();
    if (!path.empty() && path.front() != '\\' && path.front() != '/')
        full += '\\';
    full += path;
    return full;
}

std::string DdsAlternative(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".dds";
    return path.substr(0, dot) + ".dds";
}

std::unique_ptr<Texture> FromGroup(RenderDevice& device, const std::string& path,
                                   const TextureLoadParams& params, ImageInfo* info) {
    std::vector<uint8_t> bytes;
    if (!CGroupFile::GetInstance().ReadFile(path, bytes) || bytes.empty())
        return nullptr;
    std::unique_ptr<Texture> texture;
    if (DeviceFailed(device.CreateTextureFromMemory(bytes.data(), bytes.size(), params, texture, info)))
        return nullptr;
    return texture;
}

std::unique_ptr<Texture> FromLooseFile(RenderDevice& device, const std::string& path,
                                       const TextureLoadParams& params, ImageInfo* info) {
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
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->hash != hash || it->path != normalised)
            continue;
        log.WriteLevel(3, "LoadTexture( \"%s\" ) -- cached.", normalised.c_str());
        m_items.splice(m_items.begin(), m_items, it);
        return m_items.front().texture.get();
    }

    const std::string dds = DdsAlternative(normalised);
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
    m_items.push_back({normalised, std::move(texture), hash});
    return m_items.back().texture.get();
}

const char* CTextureCache::GetTextureName(const Texture* texture) const {
    for (const CTextureCacheItem& item : m_items)
        if (item.texture && item.texture.get() == texture)
            return item.path.c_str();
    return "Invalid texture name!";
}

void CTextureCache::ReleaseAll() {
    while (!m_items.empty())
        m_items.pop_front();
}

namespace {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

struct tFormatName {
    uint32_t format;
    const char* name;
};

constexpr tFormatName kFormatNames[] = {
    {0, "D3DFMT_UNKNOWN"},
    {20, "D3DFMT_R8G8B8"},
    {21, "D3DFMT_A8R8G8B8"},
    {22, "D3DFMT_X8R8G8B8"},
    {23, "D3DFMT_R5G6B5"},
    {24, "D3DFMT_X1R5G5B5"},
    {25, "D3DFMT_A1R5G5B5"},
    {26, "D3DFMT_A4R4G4B4"},
    {27, "D3DFMT_R3G3B2"},
    {28, "D3DFMT_A8"},
    {29, "D3DFMT_A8R3G3B2"},
    {30, "D3DFMT_X4R4G4B4"},
    {31, "D3DFMT_A2B10G10R10"},
    {34, "D3DFMT_G16R16"},
    {40, "D3DFMT_A8P8"},
    {41, "D3DFMT_P8"},
    {50, "D3DFMT_L8"},
    {51, "D3DFMT_A8L8"},
    {52, "D3DFMT_A4L4"},
    {60, "D3DFMT_V8U8"},
    {61, "D3DFMT_L6V5U5"},
    {62, "D3DFMT_X8L8V8U8"},
    {63, "D3DFMT_Q8W8V8U8"},
    {64, "D3DFMT_V16U16"},
    {67, "D3DFMT_A2W10V10U10"},
    {FourCc('U', 'Y', 'V', 'Y'), "D3DFMT_UYVY"},
    {FourCc('Y', 'U', 'Y', '2'), "D3DFMT_YUY2"},
    {FourCc('D', 'X', 'T', '1'), "D3DFMT_DXT1"},
    {FourCc('D', 'X', 'T', '2'), "D3DFMT_DXT2"},
    {FourCc('D', 'X', 'T', '3'), "D3DFMT_DXT3"},
    {FourCc('D', 'X', 'T', '4'), "D3DFMT_DXT4"},
    {FourCc('D', 'X', 'T', '5'), "D3DFMT_DXT5"},
    {70, "D3DFMT_D16_LOCKABLE"},
    {71, "D3DFMT_D32"},
    {73, "D3DFMT_D15S1"},
    {75, "D3DFMT_D24S8"},
    {77, "D3DFMT_D24X8"},
    {79, "D3DFMT_D24X4S4"},
    {80, "D3DFMT_D16"},
    {100, "D3DFMT_VERTEXDATA"},
    {101, "D3DFMT_INDEX16"},
    {102, "D3DFMT_INDEX32"},
};

} // namespace

const char* GetD3DFormatName(uint32_t format, bool withPrefix) {
    for (const tFormatName& entry : kFormatNames)
        if (entry.format == format)
            return withPrefix ? entry.name : entry.name + 7;
    return "Unknown format";
}
