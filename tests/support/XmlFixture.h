#pragma once

// Fixtures written as text XML in the test and stored in the binary form the game reads,
// through the same converter vltool uses.

#include <memory>
#include <string>

#include "support/TempFolder.h"

class enXml;

// Tree of a text XML document; fails the current test (and returns nullptr) if it does not parse.
[[nodiscard]] std::unique_ptr<enXml> XmlFromText(const std::string& xmlText);
// Bytes of the binary file for a text XML document (trailer included); fails the current test
// and returns an empty string if the text does not parse or does not fit the format.
[[nodiscard]] std::string LbmFromText(const std::string& xmlText);
// Writes the document as `relative` with its last three characters replaced by "lbm"
// ("Sound/AllSounds.xml" becomes "Sound/AllSounds.lbm"), as the game looks for it.
void WriteXmlAsLbm(const TempFolder& folder, const std::string& relative, const std::string& xmlText);
