#pragma once

// Text XML <-> enXml trees, for the content tool and for test fixtures. Only elements and their
// attributes are kept, in document order; text content, comments and processing instructions
// are ignored. The binary form itself is always produced by the engine's converter.

#include <memory>
#include <string>
#include <string_view>

class enXml;

// Parses the text of a document; nullptr with `error` filled when it is not well-formed or has
// no root element.
[[nodiscard]] std::unique_ptr<enXml> ParseXmlText(std::string_view text, std::string& error);
// Same for a file on the host file system.
[[nodiscard]] std::unique_ptr<enXml> LoadXmlTextFile(const std::string& hostPath, std::string& error);
// The tree as indented text XML with a declaration, attributes and children in order.
[[nodiscard]] std::string FormatXmlText(const enXml& root);
// Text XML straight to the bytes of a binary file (trailer included); false with `error` filled
// when the text does not parse or the tree does not fit the binary form.
[[nodiscard]] bool ConvertXmlTextToBinary(std::string_view text, std::string& bytes, std::string& error);
