/*
 * Builds the translation table from the cached Localisation.xml tree and answers lookups by linear
 * search with move-to-front. Load runs once from the constructor and keeps the first entry for
 * each key. Translate returns the stored text or the key itself. The number formatters fill "%d"
 * and "%i" themselves instead of passing data-driven formats to printf.
 */
#include "data/Localisation.h"

#include <algorithm>

#include "core/Hash.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "log/DebugLog.h"

namespace {

// Fills the one "%d" (or "%i") of `format` with `number`; false when the format holds any other
// conversion or none.
bool FillNumbers(std::string_view format, std::initializer_list<int> numbers, std::string& out) {
    // Only "%%", "%d" and "%i" are accepted, and each "%d" or "%i" consumes the next number.
    // "Lives: %d" with {3} gives "Lives: 3", while "%s", a lone trailing '%' or more conversions
    // than numbers return false.
    out.clear();
    const int* next = numbers.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
        ++i;
        if (conversion == '%') {
            out += '%';
        } else if ((conversion == 'd' || conversion == 'i') && next != numbers.end()) {
            out += std::to_string(*next++);
        } else {
            return false;
        }
    }
    // Leftover numbers also fail: "%d" with {1, 2} gives false, so a translation that drops a
    // number is refused.
    return next == numbers.end();
}

} // namespace

CLocalisation::CLocalisation() {
    Load();
}

void CLocalisation::Load() {
    const enXml* root = XmlCache::GetInstance().Get("Localisation.xml");
    if (!root)
        return;
    CDebugLog& log = CDebugLog::GetInstance();
    if (!root->NameIs("Localisation")) {
        log.WriteLevel(1, "Warning: Localisation.xml was not loaded -- root must be named\"Localisation\".");
        return;
    }
    for (const enXml* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("Translator")) {
            log.WriteLevel(1, "Warning: Localisation.xml\\Localisation contains wrong tag: \"%s\".",
                           child->GetName().c_str());
            continue;
        }
        const enXml::tAttribute* key = child->FindAttribute("String");
        if (!key) {
            log.WriteLevel(
                1, "Warning: Localisation.xml\\Localisation\\Translator has no \"String\" attribute.");
            continue;
        }
        const enXml::tAttribute* local = child->FindAttribute("LocalString");
        if (!local) {
            log.WriteLevel(
                1, "Warning: Localisation.xml\\Localisation\\Translator has no \"LocalString\" attribute.");
            continue;
        }
        const uint32_t hash = HashString(key->Text());
        // Duplicates are found by a linear scan over the entries kept so far, comparing hashes
        // first, so the first entry for a key wins.
        const bool duplicate = std::any_of(m_entries.begin(), m_entries.end(), [&](const tEntry& e) {
            return e.hash == hash && e.key == key->Text();
        });
        if (duplicate) {
            log.WriteLevel(
                1,
                "Warning: Localisation.xml\\Localisation\\Translator has duplicated \"String\" attribute: "
                "%.*s -- skipping (using first one).",
                static_cast<int>(key->Text().size()), key->Text().data());
            continue;
        }
        m_entries.push_back({std::string(key->Text()), std::string(local->Text()), hash});
    }
}

const CLocalisation::tEntry* CLocalisation::Find(std::string_view key) {
    const uint32_t hash = HashString(key);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->hash == hash && it->key == key) {
            // splice relinks the node without copying, so pointers to entries stay valid while the
            // order changes.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return &m_entries.front();
        }
    }
    return nullptr;
}

const char* CLocalisation::Translate(const char* key) {
    const tEntry* entry = Find(key);
    // The returned pointer refers to the entry's own string inside the table. A missing key hands
    // back the caller's own pointer.
    return entry ? entry->local.c_str() : key;
}

std::string CLocalisation::Translate(const std::string& key) {
    const tEntry* entry = Find(key);
    return entry ? entry->local : key;
}

std::string CLocalisation::TranslateNumber(const char* format, int number) {
    return TranslateNumbers(format, {number});
}

std::string CLocalisation::TranslateNumbers(const char* format, std::initializer_list<int> numbers) {
    std::string text;
    // When the translation cannot be filled, the untranslated format is tried instead.
    if (!FillNumbers(Translate(format), numbers, text))
        (void)FillNumbers(format, numbers, text);
    return text;
}
