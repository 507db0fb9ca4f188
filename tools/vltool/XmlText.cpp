/*
 * Moves documents between pugixml and enXml trees. Parsing loads text or a file into a pugixml
 * document; FromDocument checks the parse result and the root, and CopyElement copies attributes
 * and element children down the tree. FormatXmlText goes the other way through CopyNode,
 * serialises with a four-space indent into a string, then tightens empty-element closings.
 * ConvertXmlTextToBinary chains parsing with the engine's CXmlBmlConverter.
 */
#include "XmlText.h"

#include <vector>

#include <pugixml.hpp>

#include "data/BinaryXml.h"
#include "data/Xml.h"

namespace {

// Attribute names go through the shared name pool. The recursion follows the document's nesting
// depth, and any child that is not an element is skipped.
void CopyElement(const pugi::xml_node& source, enXml& target) {
    for (const pugi::xml_attribute& attribute : source.attributes())
        target.AppendAttribute(CXmlNamePool::GetInstance().Intern(attribute.name()), attribute.value());
    for (const pugi::xml_node& child : source.children()) {
        if (child.type() == pugi::node_element)
            CopyElement(child, *target.AddChild(child.name()));
    }
}

void CopyNode(const enXml& source, pugi::xml_node target) {
    // ExactText supplies each attribute's value, and every enXml child becomes an element, in
    // sibling order.
    for (const enXml::tAttribute& attribute : source.GetAttributes())
        target.append_attribute(attribute.name->text.c_str()).set_value(attribute.ExactText().c_str());
    for (const enXml* child = source.GetFirstChild(); child; child = child->GetNextSibling())
        CopyNode(*child, target.append_child(child->GetName().c_str()));
}

std::unique_ptr<enXml> FromDocument(const pugi::xml_document& document, const pugi::xml_parse_result& result,
                                    std::string& error) {
    if (!result) {
        // The offset is pugixml's position in the input where parsing stopped.
        error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
        return nullptr;
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        error = "no root element";
        return nullptr;
    }
    auto tree = std::make_unique<enXml>(root.name());
    CopyElement(root, *tree);
    return tree;
}

} // namespace

std::unique_ptr<enXml> ParseXmlText(std::string_view text, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    return FromDocument(document, result, error);
}

std::unique_ptr<enXml> LoadXmlTextFile(const std::string& hostPath, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(hostPath.c_str());
    // A missing or unreadable file gets a message naming the path instead of pugixml's parse
    // description.
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error) {
        error = "cannot read " + hostPath;
        return nullptr;
    }
    return FromDocument(document, result, error);
}

std::string FormatXmlText(const enXml& root) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    CopyNode(root, document.append_child(root.GetName().c_str()));
    struct StringWriter : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override {
            text.append(static_cast<const char*>(data), size);
        }
    } writer;
    document.save(writer, "    ");
    // pugixml closes empty elements with " />"; the data files are written "<iLives Value="3"/>".
    // '>' inside an attribute value is escaped, so the sequence only ever ends a tag.
    std::string& text = writer.text;
    // The search resumes at the erased position, which now holds '/', so each " />" is shortened
    // once; for example, <a x="1" /> becomes <a x="1"/>.
    for (size_t at = text.find(" />"); at != std::string::npos; at = text.find(" />", at))
        text.erase(at, 1);
    return text;
}

bool ConvertXmlTextToBinary(std::string_view text, std::string& bytes, std::string& error) {
    std::unique_ptr<enXml> tree = ParseXmlText(text, error);
    if (!tree)
        return false;
    std::vector<uint8_t> binary;
    if (!CXmlBmlConverter::Convert(*tree, binary)) {
        error = "the tree does not fit the binary form (too many attributes or children, or a text too long)";
        return false;
    }
    // bytes is changed only on success.
    bytes.assign(binary.begin(), binary.end());
    return true;
}
