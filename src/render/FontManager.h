#pragma once

// The font catalogue ("Fonts\AllFonts.xml": font name -> font file) and the fonts made from it on
// demand. Fonts are created by their first GetFont and live until the manager is destroyed with
// the device objects; the manager forwards the device's restore and invalidate events to them.

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Math.h"
#include "core/Singleton.h"

class CFont;
class RenderDevice;

struct CFontCacheItem {
    CFontCacheItem(std::string name_, std::unique_ptr<CFont> font_);
    virtual ~CFontCacheItem();

    std::string name;
    std::unique_ptr<CFont> font;
};

class CFontManager : public tmSingleton<CFontManager> {
public:
    // Reads the catalogue.
    CFontManager();
    // Every font deletes its device objects and goes.
    ~CFontManager();
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // The device fonts are loaded on and drawn with; not owned. Set before the first GetFont.
    void SetDevice(RenderDevice* device) noexcept { m_device = device; }

    // The cached font of that name (letter case ignored), else a new one, loaded, prepared and
    // cached. A font whose loading failed is cached and returned too; it draws nothing.
    [[nodiscard]] CFont* GetFont(std::string_view name);
    // The file of the first catalogue entry of that name; false with a warning when unknown.
    [[nodiscard]] bool GetFontFileName(std::string_view name, std::string& fileName) const;

    // Device events forwarded to every font in order; 1 when a font fails (the walk stops), else 0.
    int RestoreDeviceObjects();
    int InvalidateDeviceObjects();

    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& GetCatalogue() const noexcept {
        return m_catalogue;
    }
    [[nodiscard]] size_t GetFontCount() const noexcept { return m_fonts.size(); }

private:
    void LoadCatalogue();

    RenderDevice* m_device = nullptr;
    std::vector<std::pair<std::string, std::string>> m_catalogue; // (name, file name) in document order
    std::list<CFontCacheItem> m_fonts;
};

// Text labels reach fonts through these (installed as the entities' render hooks): the font of
// that name, or nullptr when the catalogue does not name it; and a label's text drawn with it.
[[nodiscard]] CFont* FindFontForLabel(std::string_view name);
void DrawLabelText(CFont* font, const Vec3& position, float scaleX, float scaleY, uint32_t argb,
                   uint32_t flags, std::string_view text);
// Installs the two above as the entity code's FindFont and DrawText hooks.
void InstallFontRenderHooks();
