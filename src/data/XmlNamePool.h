#pragma once

// The process-wide pool of interned element and attribute names. Every name is kept once and
// nodes point at the pooled entry, so two nodes with the same name compare by identity first.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Hash.h"
#include "core/Singleton.h"

struct tXmlName {
    tXmlName(std::string_view text_, uint32_t hash_) : text(text_), hash(hash_) {}

    // Case-insensitive hash, computed on first use; bit 31 set marks it as computed.
    [[nodiscard]] uint32_t GetNoCaseHash() const noexcept;

    std::string text;
    uint32_t hash; // case-sensitive pool hash
    mutable uint32_t noCaseHash = 0;
    size_t position = 0; // place in the pool's search order
};

// Name matching of nodes and attributes: the same pooled entry, or equal case-insensitive hashes
// and texts equal ignoring case.
[[nodiscard]] bool NamesMatch(const tXmlName* a, const tXmlName* b) noexcept;
// Matches a pooled name against a text whose case-insensitive hash the caller computed once
// (HashStringNoCase) for a whole scan.
[[nodiscard]] bool NameMatches(const tXmlName* name, std::string_view text, uint32_t noCaseHash) noexcept;

// Entries are never removed while the pool lives; destroying the pool (tests, fuzzing) is only
// safe once no tree refers to it any more.
class CXmlNamePool : public tmSingleton<CXmlNamePool> {
public:
    CXmlNamePool();

    // Returns the pooled entry of `text` (exact, case-sensitive), appending it when missing. A
    // found entry swaps places with its predecessor so that frequent names drift to the front.
    [[nodiscard]] const tXmlName* Intern(std::string_view text);

    [[nodiscard]] const tXmlName* GetEmptyName() const noexcept { return m_emptyName; }
    // "Value", the attribute of every sub-parameter.
    [[nodiscard]] const tXmlName* GetValueName() const noexcept { return m_valueName; }
    [[nodiscard]] size_t GetCount() const noexcept { return m_names.size(); }
    // Position of an entry in the pool's search order (tests of the move-to-front rule).
    [[nodiscard]] int IndexOf(const tXmlName* name) const noexcept;

private:
    [[nodiscard]] size_t Slot(uint32_t hash) const noexcept;
    void Rehash();

    // Search order: entries swap towards the front as they are found.
    std::vector<std::unique_ptr<tXmlName>> m_names;
    // Open-addressing table over the same entries (by hash, then text), so that finding a name
    // does not walk a pool that holds every name of every file loaded so far.
    std::vector<tXmlName*> m_table;
    int m_tableShift = 0;
    const tXmlName* m_emptyName = nullptr;
    const tXmlName* m_valueName = nullptr;
};
