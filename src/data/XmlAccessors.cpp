// Typed accessors of enXml: attribute and sub-parameter forms of every value type.

#include "data/Xml.h"
#include "data/XmlValue.h"

// A sub-parameter is a child node whose "Value" attribute carries the value; this gives null when
// the child or that attribute is missing, and it does not split `name` into a path.
const enXml::tAttribute* enXml::FindDirectSubParameter(std::string_view name) const {
    const enXml* child = FindChild(name);
    return child ? child->FindAttribute("Value") : nullptr;
}

namespace {

// SplitPath on views: broker values are read and written every tick, and the owned strings of
// SplitPath would reach the heap for long paths.
bool SplitPathView(std::string_view path, std::string_view& nodePath, std::string_view& lastName) {
    // Splits at the last '/' or '\\'. "A/B/C" gives node path "A/B" and name "C", and "C" alone
    // gives an empty node path. A separator in the first or last position ("/C", "A/") makes the
    // path invalid and returns false.
    const size_t last = path.find_last_of("/\\");
    if (last == std::string_view::npos) {
        nodePath = {};
        lastName = path;
        return true;
    }
    if (last == 0 || last + 1 == path.size())
        return false;
    nodePath = path.substr(0, last);
    lastName = path.substr(last + 1);
    return true;
}

// A value's text in a buffer on the stack: setters replace the stored text in place, so
// writing a value that is already there reaches the heap only when its text grows.
struct tValueText {
    // Sized kXmlValueTextMax, the same bound tXmlAttribute::Text uses for the texts it formats
    // with these writers.
    char text[kXmlValueTextMax];
    size_t length;
    operator std::string_view() const noexcept { return {text, length}; }
};

// Each writer returns the end of what it wrote, so the length is that pointer minus the buffer
// start. The result is returned by value, buffer included.
template <class T> tValueText ValueText(char* (*write)(char*, T) noexcept, T value) {
    tValueText result;
    result.length = static_cast<size_t>(write(result.text, value) - result.text);
    return result;
}

} // namespace

// The node part goes through FindNode and the last name through FindDirectSubParameter; an invalid
// path finds nothing.
const enXml::tAttribute* enXml::FindSubParameter(std::string_view path) const {
    std::string_view nodePath;
    std::string_view lastName;
    if (!SplitPathView(path, nodePath, lastName))
        return nullptr;
    const enXml* node = FindNode(nodePath);
    return node ? node->FindDirectSubParameter(lastName) : nullptr;
}

// Mirrors FindDirectSubParameter: the child is made on the first write, so a later read of the
// same name finds it.
void enXml::SetDirectSubParameterValue(std::string_view name, std::string_view value) {
    enXml* child = FindChild(name);
    if (!child)
        child = AddChild(name);
    child->SetAttribute("Value", value);
}

bool enXml::SetSubParameterValue(std::string_view path, std::string_view value) {
    std::string_view nodePath;
    std::string_view lastName;
    if (!SplitPathView(path, nodePath, lastName))
        return false;
    // False comes only from an invalid path; every valid path is written, with the node part
    // resolved by FindNode given true.
    FindNode(nodePath, true)->SetDirectSubParameterValue(lastName, value);
    return true;
}

// Attribute form.

bool enXml::GetIntAttribute(std::string_view name, int& value) const {
    // Every getter of this form leaves `value` untouched when nothing is found and returns whether
    // the value was there, so a caller may preload a default.
    const tAttribute* found = FindAttribute(name);
    if (found)
        value = found->ReadInt();
    return found != nullptr;
}

void enXml::SetIntAttribute(std::string_view name, int value) {
    // The value is formatted into a stack buffer and handed to SetAttribute as a view of it.
    SetAttribute(name, ValueText(WriteXmlInt, value));
}

bool enXml::GetHexAttribute(std::string_view name, uint32_t& value) const {
    const tAttribute* found = FindAttribute(name);
    if (found)
        found->ReadHex(value);
    return found != nullptr;
}

void enXml::SetHexAttribute(std::string_view name, uint32_t value) {
    SetAttribute(name, ValueText(WriteXmlHex, value));
}

bool enXml::GetBoolAttribute(std::string_view name, bool& value) const {
    const tAttribute* found = FindAttribute(name);
    if (found)
        value = found->ReadBool();
    return found != nullptr;
}

void enXml::SetBoolAttribute(std::string_view name, bool value) {
    // Bool needs no buffer: FormatXmlBool's result goes to SetAttribute directly.
    SetAttribute(name, FormatXmlBool(value));
}

bool enXml::GetFloatAttribute(std::string_view name, float& value) const {
    const tAttribute* found = FindAttribute(name);
    if (found)
        value = found->ReadFloat();
    return found != nullptr;
}

void enXml::SetFloatAttribute(std::string_view name, float value) {
    SetAttribute(name, ValueText(WriteXmlFloat, value));
}

bool enXml::GetStringAttribute(std::string_view name, std::string& value) const {
    const tAttribute* found = FindAttribute(name);
    if (found)
        value = found->Text();
    return found != nullptr;
}

void enXml::SetStringAttribute(std::string_view name, std::string_view value) {
    SetAttribute(name, value);
}

bool enXml::GetVector3Attribute(std::string_view name, Vec3& value) const {
    const tAttribute* found = FindAttribute(name);
    if (found)
        found->ReadVector3(value);
    return found != nullptr;
}

void enXml::SetVector3Attribute(std::string_view name, const Vec3& value) {
    // The template argument is spelled out because deducing T from both parameters would fail: the
    // writer gives const Vec3& while the argument gives Vec3.
    SetAttribute(name, ValueText<const Vec3&>(WriteXmlVector3, value));
}

bool enXml::GetBox3Attribute(std::string_view name, Box3& value) const {
    const tAttribute* found = FindAttribute(name);
    if (found)
        found->ReadBox3(value);
    return found != nullptr;
}

void enXml::SetBox3Attribute(std::string_view name, const Box3& value) {
    SetAttribute(name, ValueText<const Box3&>(WriteXmlBox3, value));
}

// Sub-parameter form: int, bool, float and string accept paths.

bool enXml::GetIntSubParameter(std::string_view path, int& value) const {
    // The int, bool, float and string getters split `path`, so "A/B/Speed" reads the "Value"
    // attribute of child "Speed" under node "A/B".
    const tAttribute* found = FindSubParameter(path);
    if (found)
        value = found->ReadInt();
    return found != nullptr;
}

// The result is dropped, so an invalid path such as "A/" writes nothing and reports nothing.
void enXml::SetIntSubParameter(std::string_view path, int value) {
    (void)SetSubParameterValue(path, ValueText(WriteXmlInt, value));
}

bool enXml::GetBoolSubParameter(std::string_view path, bool& value) const {
    const tAttribute* found = FindSubParameter(path);
    if (found)
        value = found->ReadBool();
    return found != nullptr;
}

bool enXml::GetBoolSubParameterDefault(std::string_view path, bool defaultValue) const {
    // Starts at the default, which GetBoolSubParameter overwrites only when the sub-parameter
    // exists.
    bool value = defaultValue;
    GetBoolSubParameter(path, value);
    return value;
}

void enXml::SetBoolSubParameter(std::string_view path, bool value) {
    (void)SetSubParameterValue(path, FormatXmlBool(value));
}

bool enXml::GetFloatSubParameter(std::string_view path, float& value) const {
    const tAttribute* found = FindSubParameter(path);
    if (found)
        value = found->ReadFloat();
    return found != nullptr;
}

void enXml::SetFloatSubParameter(std::string_view path, float value) {
    (void)SetSubParameterValue(path, ValueText(WriteXmlFloat, value));
}

bool enXml::GetStringSubParameter(std::string_view path, std::string& value) const {
    const tAttribute* found = FindSubParameter(path);
    if (found)
        value = found->Text();
    return found != nullptr;
}

void enXml::SetStringSubParameter(std::string_view path, std::string_view value) {
    (void)SetSubParameterValue(path, value);
}

// Sub-parameter form: hex, vector and box take a direct child name.

bool enXml::GetHexSubParameter(std::string_view name, uint32_t& value) const {
    // The hex, vector and box forms pass `name` to FindChild unsplit, so a name with separators is
    // not treated as a path.
    const tAttribute* found = FindDirectSubParameter(name);
    if (found)
        found->ReadHex(value);
    return found != nullptr;
}

void enXml::SetHexSubParameter(std::string_view name, uint32_t value) {
    SetDirectSubParameterValue(name, ValueText(WriteXmlHex, value));
}

bool enXml::GetVector3SubParameter(std::string_view name, Vec3& value) const {
    const tAttribute* found = FindDirectSubParameter(name);
    if (found)
        found->ReadVector3(value);
    return found != nullptr;
}

void enXml::SetVector3SubParameter(std::string_view name, const Vec3& value) {
    SetDirectSubParameterValue(name, ValueText<const Vec3&>(WriteXmlVector3, value));
}

bool enXml::GetBox3SubParameter(std::string_view name, Box3& value) const {
    const tAttribute* found = FindDirectSubParameter(name);
    if (found)
        found->ReadBox3(value);
    return found != nullptr;
}

void enXml::SetBox3SubParameter(std::string_view name, const Box3& value) {
    SetDirectSubParameterValue(name, ValueText<const Box3&>(WriteXmlBox3, value));
}
