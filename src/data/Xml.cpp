/*
 * Implements enXml's structure: copying, names, lookup of children and attributes, path walks, and
 * the source path kept on the root. Names are interned in CXmlNamePool. Each lookup hashes the
 * wanted name once with HashStringNoCase and tests every candidate through NameMatches.
 * ForEachComponent walks paths one component at a time for FindNode. Only the root stores the
 * source path, so every node reads or sets it through GetRoot.
 */
#include "data/Xml.h"

#include "core/Hash.h"

namespace {

bool IsSeparator(char c) noexcept {
    return c == '/' || c == '\\';
}

// Calls `visit(component)` for every non-empty component of a "/" or "\" separated path;
// stops early when `visit` returns false.
template <class Visit> bool ForEachComponent(std::string_view path, Visit&& visit) {
    // Empty components are skipped, so "a//b" visits "a" and "b"; an empty path visits nothing and
    // returns true.
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end > start && !visit(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// A lasting empty string, so GetSourcePath can return a reference when the root has no path.
const std::string kNoSourcePath;

} // namespace

// The string is copied into a new allocation because unique_ptr cannot be shared; a source without
// a path clears this node's path.
void enXml::CopySourcePath(const enXml& source) {
    if (source.m_sourcePath)
        m_sourcePath = std::make_unique<std::string>(*source.m_sourcePath);
    else
        m_sourcePath.reset();
}

enXml::enXml(std::string_view name) : m_name(CXmlNamePool::GetInstance().Intern(name)) {}

// The copy takes this node's own stored path, not its root's, and has no parent.
std::unique_ptr<enXml> enXml::Clone() const {
    auto copy = std::make_unique<enXml>(m_name);
    copy->m_attributes = m_attributes;
    copy->CopySourcePath(*this);
    for (const enXml* child = GetFirstChild(); child; child = child->GetNextSibling())
        copy->tmTree<enXml>::AddChild(child->Clone().release());
    return copy;
}

void enXml::CopyFrom(const enXml& source) {
    // Both nodes now point at the same pool entry, so the name is not interned again.
    m_name = source.m_name;
    m_attributes = source.m_attributes;
    CopySourcePath(source);
    // Remember the source's last child first: copying a tree into itself must not loop.
    const enXml* last = source.GetLastChild();
    for (const enXml* child = source.GetFirstChild(); child; child = child->GetNextSibling()) {
        tmTree<enXml>::AddChild(child->Clone().release());
        // For example, a node with children A and B that copies itself ends with A, B, A', B',
        // because the loop stops at B.
        if (child == last)
            break;
    }
}

void enXml::SetName(std::string_view name) {
    m_name = CXmlNamePool::GetInstance().Intern(name);
}

bool enXml::NameIs(std::string_view name) const noexcept {
    return NameMatches(m_name, name, HashStringNoCase(name));
}

enXml* enXml::FindChild(std::string_view name) const noexcept {
    // The hash is computed once for the whole scan of the siblings.
    const uint32_t hash = HashStringNoCase(name);
    for (enXml* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (NameMatches(child->m_name, name, hash))
            return child;
    }
    return nullptr;
}

enXml* enXml::AddChild(std::string_view name) {
    auto* child = new enXml(name);
    tmTree<enXml>::AddChild(child);
    return child;
}

const enXml::tAttribute* enXml::FindAttribute(std::string_view name) const noexcept {
    const uint32_t hash = HashStringNoCase(name);
    for (const tAttribute& attribute : m_attributes) {
        if (NameMatches(attribute.name, name, hash))
            return &attribute;
    }
    return nullptr;
}

// Only the first match is updated; later duplicates added by AppendAttribute keep their values.
void enXml::SetAttribute(std::string_view name, std::string_view value) {
    const uint32_t hash = HashStringNoCase(name);
    for (tAttribute& attribute : m_attributes) {
        if (NameMatches(attribute.name, name, hash)) {
            attribute.SetText(value);
            return;
        }
    }
    m_attributes.emplace_back(CXmlNamePool::GetInstance().Intern(name), value);
}

// The first pass never changes the tree, so a path that already resolves adds nothing. The second
// pass reuses the elements that exist: with only "A" present, "A/B/C" appends B under A and then C
// under B. The empty path returns this node.
enXml* enXml::FindNode(std::string_view path, bool create) {
    enXml* node = this;
    const bool found = ForEachComponent(path, [&node](std::string_view name) {
        node = node->FindChild(name);
        return node != nullptr;
    });
    if (found)
        return node;
    if (!create)
        return nullptr;
    node = this;
    ForEachComponent(path, [&node](std::string_view name) {
        enXml* child = node->FindChild(name);
        node = child ? child : node->AddChild(name);
        return true;
    });
    return node;
}

const enXml* enXml::FindNode(std::string_view path) const {
    // The const_cast is harmless here because `create` is false, so nothing is added.
    return const_cast<enXml*>(this)->FindNode(path, false);
}

// For example, "A/B/iLives" gives "A/B" and "iLives"; since only the last separator counts, "A//x"
// gives "A/", whose empty component FindNode skips.
bool enXml::SplitPath(std::string_view path, std::string& nodePath, std::string& lastName) {
    const size_t last = path.find_last_of("/\\");
    if (last == std::string_view::npos) {
        nodePath.clear();
        lastName.assign(path);
        return true;
    }
    if (last == 0 || last + 1 == path.size())
        return false;
    nodePath.assign(path.substr(0, last));
    lastName.assign(path.substr(last + 1));
    return true;
}

std::string enXml::GetDocumentName() const {
    std::string name;
    GetRoot()->GetStringAttribute("Name", name);
    return name;
}

const std::string& enXml::GetSourcePath() const noexcept {
    // The reference stays valid until SetSourcePath or CopySourcePath changes the root's path.
    const enXml* root = GetRoot();
    return root->m_sourcePath ? *root->m_sourcePath : kNoSourcePath;
}

void enXml::SetSourcePath(std::string_view path) {
    enXml* root = GetRoot();
    // An existing string is reassigned in place, otherwise one is allocated.
    if (root->m_sourcePath)
        root->m_sourcePath->assign(path);
    else
        root->m_sourcePath = std::make_unique<std::string>(path);
}

// The cost grows with depth, and every source-path access pays it.
const enXml* enXml::GetRoot() const noexcept {
    const enXml* node = this;
    while (node->GetParent())
        node = node->GetParent();
    return node;
}

enXml* enXml::GetRoot() noexcept {
    return const_cast<enXml*>(std::as_const(*this).GetRoot());
}
