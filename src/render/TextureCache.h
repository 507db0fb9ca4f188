#pragma once

// Every texture the game draws is loaded once through this cache, keyed by the normalised full
// path that was asked for. A DDS file of the same name is preferred, loose files come before
// entries of the group file, and failures are cached too, so a missing texture is searched for
// once per run. Textures are managed: they survive a lost device and go only in ReleaseAll.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "platform/RenderDevice.h"

struct CTextureCacheItem {
    std::string path;                 // normalised full path
    std::unique_ptr<Texture> texture; // none when loading failed
    uint32_t hash = 0;
};

// Fonts load their images without mips and without filtering.
[[nodiscard]] TextureLoadParams FontTextureParams();

class CTextureCache : public tmSingleton<CTextureCache> {
public:
    CTextureCache() = default;
    virtual ~CTextureCache() = default;
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    // The texture for `path` (relative paths are taken from the current folder), or nullptr. The
    // cache owns it; it stays valid until ReleaseAll. The parameters count only the first time a
    // path is asked for.
    [[nodiscard]] Texture* LoadTexture(RenderDevice& device, std::string_view path,
                                       const TextureLoadParams& params = TextureLoadParams{},
                                       ImageInfo* info = nullptr);
    // The path of the first item holding `texture`, or "Invalid texture name!".
    [[nodiscard]] const char* GetTextureName(const Texture* texture) const;
    // Releases every texture and forgets every path (device objects deleted).
    void ReleaseAll();

    [[nodiscard]] const std::list<CTextureCacheItem>& GetItems() const noexcept { return m_items; }

private:
    std::list<CTextureCacheItem> m_items; // most recently used first
};

// Name of a pixel format for the device-settings texts ("D3DFMT_DXT1", ...), "Unknown format" for
// a value outside the enum; without `withPrefix` the leading "D3DFMT_" is left out.
[[nodiscard]] const char* GetD3DFormatName(PixelFormat format, bool withPrefix = true);
