/*
 * Turns fixture XML text into a parsed tree or into the binary .lbm form, and can write that form
 * into a TempFolder. A failure is recorded with ADD_FAILURE, so the test goes on with a null tree
 * or empty bytes.
 */
#include "support/XmlFixture.h"

#include <gtest/gtest.h>

#include "XmlText.h"
#include "data/Xml.h"

std::unique_ptr<enXml> XmlFromText(const std::string& xmlText) {
    std::string error;
    std::unique_ptr<enXml> tree = ParseXmlText(xmlText, error);
    if (!tree)
        ADD_FAILURE() << "fixture XML does not parse: " << error;
    return tree;
}

std::string LbmFromText(const std::string& xmlText) {
    std::string bytes;
    std::string error;
    if (!ConvertXmlTextToBinary(xmlText, bytes, error))
        ADD_FAILURE() << "fixture XML cannot be converted: " << error;
    return bytes;
}

void WriteXmlAsLbm(const TempFolder& folder, const std::string& relative, const std::string& xmlText) {
    // Three characters are needed for the extension swap below, and ASSERT returns early if there
    // are fewer.
    ASSERT_GE(relative.size(), 3u);
    const std::string bytes = LbmFromText(xmlText);
    // Replaces the last three characters, whatever they are: "Scenes/NewGame.xml" becomes
    // "Scenes/NewGame.lbm". A failed conversion still writes an empty file.
    folder.WriteBytes(relative.substr(0, relative.size() - 3) + "lbm", bytes.data(), bytes.size());
}
