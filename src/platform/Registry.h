#pragma once

// Stand-in for the per-user registry: 32-bit DWORD values kept in a small text file
// ($XDG_CONFIG_HOME, else ~/.config, + "/VoidLancer/Registry.ini"), grouped by the key path
// ("SOFTWARE\Quillon Games\Void Lancer\1.7") and named as the registry values are. A damaged or
// unreadable file reads as missing values; writing replaces the file atomically.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class CRegistryKey {
public:
    // Opens the key (it exists once anything is written under it) and reads its values.
    explicit CRegistryKey(std::string_view keyPath);

    // False (and `value` untouched) when the value is missing.
    [[nodiscard]] bool QueryDword(std::string_view name, uint32_t& value) const;
    // Kept in memory until Flush.
    void SetDword(std::string_view name, uint32_t value);
    // Writes every key of the file back, this one updated; false when the file cannot be written.
    bool Flush() const;

    // The host path of the file; tests point XDG_CONFIG_HOME elsewhere.
    [[nodiscard]] static std::string GetFilePath();

private:
    std::string m_keyPath;
    std::map<std::string, uint32_t> m_values; // names as first written; compared without case
};
