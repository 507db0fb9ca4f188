#include "render/TextureCache.h"

#include "app/DebugLog.h"
#include "core/Hash.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"

#include <vector>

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

std::unique_ptr<Texture> FromGroup(RenderDevice& device, const std::string& path, const TextureLoadParams& params,
                                   ImageInfo* info) {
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

Texture* CTextureCache::LoadTexture(RenderDevice& device, std::string_view path, const TextureLoadParams& params,
                                    ImageInfo* info) {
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

const char* GetD3DFormatName(uint32_t format, bool withPrefix) {
    constexpr auto FourCc = [](char a, char b, char c, char d) constexpr {
        return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
               uint32_t(uint8_t(d)) << 24;
    };
    const char* name = nullptr;
    switch (format) {
    case 0: name = "D3DFMT_UNKNOWN"; break;
    case 20: name = "D3DFMT_R8G8B8"; break;
    case 21: name = "D3DFMT_A8R8G8B8"; break;
    case 22: name = "D3DFMT_X8R8G8B8"; break;
    case 23: name = "D3DFMT_R5G6B5"; break;
    case 24: name = "D3DFMT_X1R5G5B5"; break;
    case 25: name = "D3DFMT_A1R5G5B5"; break;
    case 26: name = "D3DFMT_A4R4G4B4"; break;
    case 27: name = "D3DFMT_R3G3B2"; break;
    case 28: name = "D3DFMT_A8"; break;
    case 29: name = "D3DFMT_A8R3G3B2"; break;
    case 30: name = "D3DFMT_X4R4G4B4"; break;
    case 31: name = "D3DFMT_A2B10G10R10"; break;
    case 34: name = "D3DFMT_G16R16"; break;
    case 40: name = "D3DFMT_A8P8"; break;
    case 41: name = "D3DFMT_P8"; break;
    case 50: name = "D3DFMT_L8"; break;
    case 51: name = "D3DFMT_A8L8"; break;
    case 52: name = "D3DFMT_A4L4"; break;
    case 60: name = "D3DFMT_V8U8"; break;
    case 61: name = "D3DFMT_L6V5U5"; break;
    case 62: name = "D3DFMT_X8L8V8U8"; break;
    case 63: name = "D3DFMT_Q8W8V8U8"; break;
    case 64: name = "D3DFMT_V16U16"; break;
    case 67: name = "D3DFMT_A2W10V10U10"; break;
    case 70: name = "D3DFMT_D16_LOCKABLE"; break;
    case 71: name = "D3DFMT_D32"; break;
    case 73: name = "D3DFMT_D15S1"; break;
    case 75: name = "D3DFMT_D24S8"; break;
    case 77: name = "D3DFMT_D24X8"; break;
    case 79: name = "D3DFMT_D24X4S4"; break;
    case 80: name = "D3DFMT_D16"; break;
    case 100: name = "D3DFMT_VERTEXDATA"; break;
    case 101: name = "D3DFMT_INDEX16"; break;
    case 102: name = "D3DFMT_INDEX32"; break;
    default:
        if (format == FourCc('U', 'Y', 'V', 'Y')) name = "D3DFMT_UYVY";
        else if (format == FourCc('Y', 'U', 'Y', '2')) name = "D3DFMT_YUY2";
        else if (format == FourCc('D', 'X', 'T', '1')) name = "D3DFMT_DXT1";
        else if (format == FourCc('D', 'X', 'T', '2')) name = "D3DFMT_DXT2";
        else if (format == FourCc('D', 'X', 'T', '3')) name = "D3DFMT_DXT3";
        else if (format == FourCc('D', 'X', 'T', '4')) name = "D3DFMT_DXT4";
        else if (format == FourCc('D', 'X', 'T', '5')) name = "D3DFMT_DXT5";
        break;
    }
    if (!name)
        return "Unknown format";
    return withPrefix ? name : name + 7;
}
