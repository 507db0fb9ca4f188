#include "data/XmlNamePool.h"

#include "core/Hash.h"

#include <utility>

uint32_t tXmlName::GetNoCaseHash() const noexcept {
    if (!(noCaseHash & 0x80000000u))
        noCaseHash = HashStringNoCase(text);
    return noCaseHash;
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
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
    m_names.push_back(std::make_unique<tXmlName>(std::string_view(), 0u));
    m_emptyName = m_names.front().get();
    m_valueName = Intern("Value");
}

const tXmlName* CXmlNamePool::Intern(std::string_view text) {
    const uint32_t hash = HashString(text);
    for (size_t i = 0; i < m_names.size(); ++i) {
        const tXmlName* entry = m_names[i].get();
        if (entry->hash != hash || entry->text != text)
            continue;
        if (i > 0)
            std::swap(m_names[i], m_names[i - 1]);
        return entry;
    }
    m_names.push_back(std::make_unique<tXmlName>(text, hash));
    return m_names.back().get();
}

int CXmlNamePool::IndexOf(const tXmlName* name) const noexcept {
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i].get() == name)
            return static_cast<int>(i);
    }
    return -1;
}
