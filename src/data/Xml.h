#pragma once

// enXml: an element with an interned name, ordered attributes and ordered child elements. All
// structured data (data files, the broker, options) lives in these trees. Values are text, or
// typed binary values as a binary file stored them (see XmlAttribute.h); the typed accessors
// parse text on reading and format on writing, and the type of a data name is told by its
// Hungarian prefix (see XmlValue.h).
//
// Two ways to hold a value: an attribute on the element itself, or a sub-parameter: a child
// element named after the value holding exactly one attribute "Value".
//
// Getters return true and store the value when they find it; when the element, child or attribute
// is missing they return false and leave the caller's variable untouched (set the default first).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/Box3.h"
#include "core/Math.h"
#include "core/Tree.h"
#include "data/XmlAttribute.h"
#include "data/XmlAttributeList.h"
#include "data/XmlMemory.h"
#include "data/XmlNamePool.h"

class enXml : public tmTree<enXml> {
public:
    using tAttribute = tXmlAttribute;
    using tAttributeList = tmInlineArray<tAttribute>;

    // Nodes come from XmlMemory: loading a file builds thousands at once.
    [[nodiscard]] static void* operator new(size_t size) { return XmlMemory::Allocate(size); }
    static void operator delete(void* node, size_t size) noexcept { XmlMemory::Free(node, size); }

    explicit enXml(std::string_view name = {});
    // With a name already in the pool (loaders that intern once and build many nodes).
    explicit enXml(const tXmlName* name) noexcept : m_name(name) {}
    ~enXml() = default;

    // tmTree's AddChild(enXml*) appends an existing node; AddChild(name) below creates one.
    using tmTree<enXml>::AddChild;

    // Deep copy: name, attributes, source path and copies of all children in order.
    [[nodiscard]] std::unique_ptr<enXml> Clone() const;
    // Replaces name, attributes and source path by the source's, then appends copies of the
    // source's children after the children this node already has.
    void CopyFrom(const enXml& source);

    [[nodiscard]] const tXmlName* GetNameEntry() const noexcept { return m_name; }
    [[nodiscard]] const std::string& GetName() const noexcept { return m_name->text; }
    void SetName(std::string_view name);
    [[nodiscard]] bool NameIs(std::string_view name) const noexcept;

    // First child whose name matches (ignoring case), or nullptr.
    [[nodiscard]] enXml* FindChild(std::string_view name) const noexcept;
    // Creates a child with that name and appends it; the tree owns it.
    enXml* AddChild(std::string_view name);

    // Attributes, in insertion order.
    [[nodiscard]] const tAttributeList& GetAttributes() const noexcept { return m_attributes; }
    // First attribute whose name matches (ignoring case), or nullptr.
    [[nodiscard]] const tAttribute* FindAttribute(std::string_view name) const noexcept;
    // Replaces the value of the first matching attribute, or appends a new one.
    void SetAttribute(std::string_view name, std::string_view value);
    // Appends without looking for an existing attribute (loaders keep the file's pairs as given).
    [[gnu::always_inline]] void AppendAttribute(const tXmlName* name, std::string_view value) {
        m_attributes.emplace_back(name, value);
    }
    // The same with a typed binary value (see tXmlAttribute).
    [[gnu::always_inline]] void AppendAttribute(const tXmlName* name, eXmlType type, const uint32_t* words,
                                                size_t count) {
        m_attributes.emplace_back(name, type, words, count);
    }
    void ReserveAttributes(size_t count) { m_attributes.reserve(count); }

    // Walks `path` ("/" or "\" separated, empty components ignored) from this node by FindChild.
    // The empty path gives this node. A missing element gives nullptr, or with `create` is
    // appended (with every missing element after it).
    [[nodiscard]] enXml* FindNode(std::string_view path, bool create = false);
    [[nodiscard]] const enXml* FindNode(std::string_view path) const;
    // Cuts `path` at its last separator. Without one, `nodePath` is empty and `lastName` is the
    // whole path. False when the last separator is the first or the last character.
    [[nodiscard]] static bool SplitPath(std::string_view path, std::string& nodePath, std::string& lastName);

    // Copies the cached tree of the data file into this node; false if it could not be loaded.
    bool LoadFromFile(std::string_view path);
    // Writes this tree in the binary form under the path with its last three characters replaced
    // by "lbm". A path shorter than 3 characters, or a file that cannot be written, gives false;
    // the old file is never left half-written.
    bool SaveToFile(std::string_view path) const;

    // "Name" attribute of the root of this node's tree (empty if absent).
    [[nodiscard]] std::string GetDocumentName() const;
    // Full normalised path of the file the root of this tree was loaded from (empty if none).
    [[nodiscard]] const std::string& GetSourcePath() const noexcept;
    void SetSourcePath(std::string_view path);
    [[nodiscard]] const enXml* GetRoot() const noexcept;
    [[nodiscard]] enXml* GetRoot() noexcept;

    // Attribute form.
    bool GetIntAttribute(std::string_view name, int& value) const;
    void SetIntAttribute(std::string_view name, int value);
    bool GetHexAttribute(std::string_view name, uint32_t& value) const;
    void SetHexAttribute(std::string_view name, uint32_t value);
    bool GetBoolAttribute(std::string_view name, bool& value) const;
    void SetBoolAttribute(std::string_view name, bool value);
    bool GetFloatAttribute(std::string_view name, float& value) const;
    void SetFloatAttribute(std::string_view name, float value);
    bool GetStringAttribute(std::string_view name, std::string& value) const;
    void SetStringAttribute(std::string_view name, std::string_view value);
    bool GetVector3Attribute(std::string_view name, Vec3& value) const;
    void SetVector3Attribute(std::string_view name, const Vec3& value);
    bool GetBox3Attribute(std::string_view name, Box3& value) const;
    void SetBox3Attribute(std::string_view name, const Box3& value);

    // Sub-parameter form. Int, bool, float and string take a name or a path such as
    // "Zevezodoz\State\iLives": the getter reads the last name under the node path (no
    // creation), the setter creates the missing elements first. Hex, vector and box take a
    // direct child name only.
    bool GetIntSubParameter(std::string_view path, int& value) const;
    void SetIntSubParameter(std::string_view path, int value);
    bool GetBoolSubParameter(std::string_view path, bool& value) const;
    // The value, or `defaultValue` when the child or its "Value" is missing.
    [[nodiscard]] bool GetBoolSubParameterDefault(std::string_view path, bool defaultValue) const;
    void SetBoolSubParameter(std::string_view path, bool value);
    bool GetFloatSubParameter(std::string_view path, float& value) const;
    void SetFloatSubParameter(std::string_view path, float value);
    bool GetStringSubParameter(std::string_view path, std::string& value) const;
    void SetStringSubParameter(std::string_view path, std::string_view value);
    bool GetHexSubParameter(std::string_view name, uint32_t& value) const;
    void SetHexSubParameter(std::string_view name, uint32_t value);
    bool GetVector3SubParameter(std::string_view name, Vec3& value) const;
    void SetVector3SubParameter(std::string_view name, const Vec3& value);
    bool GetBox3SubParameter(std::string_view name, Box3& value) const;
    void SetBox3SubParameter(std::string_view name, const Box3& value);

private:
    // The "Value" attribute of the sub-parameter at `path` (name or path), or nullptr.
    [[nodiscard]] const tAttribute* FindSubParameter(std::string_view path) const;
    [[nodiscard]] const tAttribute* FindDirectSubParameter(std::string_view name) const;
    // Sets the "Value" of the sub-parameter at `path`, creating the elements on the way.
    // False when `path` is rejected by SplitPath.
    bool SetSubParameterValue(std::string_view path, std::string_view value);
    void SetDirectSubParameterValue(std::string_view name, std::string_view value);
    void CopySourcePath(const enXml& source);

    tAttributeList m_attributes;
    const tXmlName* m_name;
    // Only the roots of loaded trees have one; most nodes carry just the empty pointer.
    std::unique_ptr<std::string> m_sourcePath;
};
