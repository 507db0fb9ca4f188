/*
 * Interns names into an owning vector that doubles as a search order, indexed by a linear-probing
 * table of pointers to the same entries. Finding a name only reorders the vector, so table slots
 * stay valid; adding a name may rebuild the table.
 */
#include "data/XmlNamePool.h"

#include <utility>

#include "core/Hash.h"

uint32_t tXmlName::GetNoCaseHash() const noexcept {
    // The hash is recomputed from the text whenever bit 31 of the stored value is clear.
    if (!(noCaseHash & 0x80000000u))
        noCaseHash = HashStringNoCase(text);
    return noCaseHash;
}

bool NamesMatch(const tXmlName* a, const tXmlName* b) noexcept {
    if (a == b)
        return true;
    return a->GetNoCaseHash() == b->GetNoCaseHash() && EqualsNoCase(a->text, b->text);
}

bool NameMatches(const tXmlName* name, std::string_view text, uint32_t noCaseHash) noexcept {
    return name->GetNoCaseHash() == noCaseHash && EqualsNoCase(name->text, text);
}

CXmlNamePool::CXmlNamePool() {
    // The empty name takes position 0; Rehash must run before Intern, which takes its probe mask
    // from the table size.
    m_names.push_back(std::make_unique<tXmlName>(std::string_view(), 0u));
    m_emptyName = m_names.front().get();
    Rehash();
    m_valueName = Intern("Value");
}

size_t CXmlNamePool::Slot(uint32_t hash) const noexcept {
    // Fibonacci hashing spreads the rotate-and-add hash over the table's bits.
    return static_cast<size_t>((hash * 0x9E3779B1u) >> m_tableShift);
}

void CXmlNamePool::Rehash() {
    // At least 64 slots and at least twice the entry count, so a free slot always ends probing: 40
    // names give 128 slots and a shift of 25.
    int bits = 6;
    while ((size_t{1} << bits) < m_names.size() * 2)
        ++bits;
    m_table.assign(size_t{1} << bits, nullptr);
    m_tableShift = 32 - bits;
    const size_t mask = m_table.size() - 1;
    for (const auto& entry : m_names) {
        size_t slot = Slot(entry->hash);
        while (m_table[slot])
            slot = (slot + 1) & mask;
        m_table[slot] = entry.get();
    }
}

const tXmlName* CXmlNamePool::Intern(std::string_view text) {
    const uint32_t hash = HashString(text);
    const size_t mask = m_table.size() - 1;
    size_t slot = Slot(hash);
    for (; m_table[slot]; slot = (slot + 1) & mask) {
        tXmlName* entry = m_table[slot];
        if (entry->hash != hash || entry->text != text)
            continue;
        const size_t position = entry->position;
        // Swapping with the predecessor means both entries' positions must be updated; the entry
        // at position 0 stays put.
        if (position > 0) {
            std::swap(m_names[position], m_names[position - 1]);
            m_names[position]->position = position;
            entry->position = position - 1;
        }
        return entry;
    }
    auto name = std::make_unique<tXmlName>(text, hash);
    name->position = m_names.size();
    tXmlName* added = name.get();
    m_names.push_back(std::move(name));
    // A 33rd name in 64 slots exceeds half and rebuilds the table; otherwise it takes the empty
    // slot where probing stopped.
    if (m_names.size() * 2 > m_table.size())
        Rehash();
    else
        m_table[slot] = added;
    return added;
}

int CXmlNamePool::IndexOf(const tXmlName* name) const noexcept {
    if (!name || name->position >= m_names.size() || m_names[name->position].get() != name)
        return -1;
    return static_cast<int>(name->position);
}
