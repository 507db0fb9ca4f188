/*
 * Keeps the font catalogue read from Fonts\AllFonts.xml and a cache of fonts created on demand,
 * and connects label drawing to them. LoadCatalogue runs from the constructor. GetFont looks the
 * cache up case-insensitively; otherwise it creates, loads and restores a font on the manager's
 * device. Device restore and invalidate events go to each cached font in turn, and the label hooks
 * reach fonts only through catalogued names.
 */
#include "render/FontManager.h"

#include "data/Xml.h"
#include "data/XmlCache.h"
#include "data/XmlNamePool.h"
#include "entities/RenderSeam.h"
#include "log/DebugLog.h"
#include "render/Font.h"

CFontCacheItem::CFontCacheItem(std::string name_, std::unique_ptr<CFont> font_)
    : name(std::move(name_)), font(std::move(font_)) {}

CFontCacheItem::~CFontCacheItem() = default;

CFontManager::CFontManager() {
    LoadCatalogue();
}

CFontManager::~CFontManager() {
    for (CFontCacheItem& item : m_fonts)
        item.font->InvalidateDeviceObjects();
    m_fonts.clear();
    m_catalogue.clear();
}

void CFontManager::LoadCatalogue() {
    // A missing file leaves the catalogue empty, so every font name is then unknown.
    const enXml* root = XmlCache::GetInstance().Get("Fonts\\AllFonts.xml");
    if (!root)
        return;
    CDebugLog& log = CDebugLog::GetInstance();
    if (!root->NameIs("AllFonts")) {
        log.WriteLevel(1, "Warning: AllFonts.xml was not loaded -- root must be named\"AllFonts\".");
        return;
    }
    for (const enXml* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("Font")) {
            log.WriteLevel(1, "Warning: AllFonts.xml\\AllFonts contains wrong tag: \"s\".");
            continue;
        }
        const enXml::tAttribute* name = child->FindAttribute("Name");
        if (!name) {
            log.WriteLevel(1, "Warning: AllFonts.xml\\AllFonts\\Font has no \"Name\" attribute.");
            continue;
        }
        const enXml::tAttribute* fileName = child->FindAttribute("FileName");
        if (!fileName) {
            log.WriteLevel(1, "Warning: AllFonts.xml\\AllFonts\\Font has no \"FileName\" attribute.");
            continue;
        }
        // A duplicate is logged but still appended; lookups stop at the first match, so the later
        // entry is never used.
        for (const auto& pair : m_catalogue)
            if (EqualsNoCase(pair.first, name->Text()))
                log.WriteLevel(2,
                               "Warning: AllFonts.xml\\AllFonts\\Font has duplicated \"Name\" attribute -- "
                               "skipping (using first one).");
        m_catalogue.emplace_back(std::string(name->Text()), std::string(fileName->Text()));
    }
}

bool CFontManager::GetFontFileName(std::string_view name, std::string& fileName) const {
    for (const auto& pair : m_catalogue) {
        if (EqualsNoCase(pair.first, name)) {
            fileName = pair.second;
            return true;
        }
    }
    const std::string text(name);
    CDebugLog::GetInstance().WriteLevel(1, "WARNING! Unknown font name \"%s\".", text.c_str());
    return false;
}

CFont* CFontManager::GetFont(std::string_view name) {
    for (CFontCacheItem& item : m_fonts)
        if (EqualsNoCase(item.name, name))
            return item.font.get();
    auto font = std::make_unique<CFont>(std::string(name));
    // Results are ignored, so a failed font stays cached and later GetFont calls return it
    // unchanged. The manager's RestoreDeviceObjects does try loading it again.
    font->InitDeviceObjects(m_device);
    font->RestoreDeviceObjects(m_device);
    m_fonts.emplace_back(std::string(name), std::move(font));
    return m_fonts.back().font.get();
}

int CFontManager::RestoreDeviceObjects() {
    for (CFontCacheItem& item : m_fonts)
        if (DeviceFailed(item.font->RestoreDeviceObjects(m_device)))
            return 1;
    return 0;
}

int CFontManager::InvalidateDeviceObjects() {
    for (CFontCacheItem& item : m_fonts)
        if (DeviceFailed(item.font->InvalidateDeviceObjects()))
            return 1;
    return 0;
}

CFont* FindFontForLabel(std::string_view name) {
    CFontManager& manager = CFontManager::GetInstance();
    // Unknown names give no font (and so no label) rather than a font that never draws.
    for (const auto& pair : manager.GetCatalogue())
        if (EqualsNoCase(pair.first, name))
            return manager.GetFont(name);
    return nullptr;
}

void DrawLabelText(CFont* font, const Vec3& position, float scaleX, float scaleY, uint32_t argb,
                   uint32_t flags, std::string_view text) {
    // A null font, from an unknown name, draws nothing, and DrawText's result is not passed on.
    if (font)
        font->DrawText(position.x, position.y, position.z, scaleX, scaleY, text, argb, flags);
}

void InstallFontRenderHooks() {
    // Plain assignment, so any FindFont and DrawText hooks set before are replaced.
    tEntityRenderHooks& hooks = GetEntityRenderHooks();
    hooks.FindFont = FindFontForLabel;
    hooks.DrawText = DrawLabelText;
}
