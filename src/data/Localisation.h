#pragma once

// Maps every text shown to the player from its key (the text written in data and code) to the
// current language's text, read once from "Localisation.xml" in the folder of the executable:
// root "Localisation", children "Translator" with the attributes "String" (key) and
// "LocalString" (translation).

#include <cstdint>
#include <initializer_list>
#include <list>
#include <string>
#include <string_view>

#include "core/Singleton.h"

class CLocalisation : public tmSingleton<CLocalisation> {
public:
    // Loads the table; a missing file leaves it empty, bad entries are skipped with a warning.
    CLocalisation();
    virtual ~CLocalisation() = default;
    CLocalisation(const CLocalisation&) = delete;
    CLocalisation& operator=(const CLocalisation&) = delete;

    // The translation of `key` (letter case matters), or `key` itself when there is none. The
    // entry found moves to the front, so the texts of the current screen are found first.
    [[nodiscard]] const char* Translate(const char* key);
    [[nodiscard]] std::string Translate(const std::string& key);
    // The translation of `format` with its one "%d" (or "%i") filled with `number`. Translations
    // are data and never reach printf: one with any other conversion gives way to `format`.
    [[nodiscard]] std::string TranslateNumber(const char* format, int number);
    // The same with one "%d" or "%i" for each of `numbers`, filled in order.
    [[nodiscard]] std::string TranslateNumbers(const char* format, std::initializer_list<int> numbers);

    [[nodiscard]] size_t GetEntryCount() const noexcept { return m_entries.size(); }

private:
    struct tEntry {
        std::string key;
        std::string local;
        uint32_t hash;
    };

    void Load();
    [[nodiscard]] const tEntry* Find(std::string_view key);

    // Most recently used first.
    std::list<tEntry> m_entries;
};
