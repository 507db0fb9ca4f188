// Binary XML reader under hostile input. Each input is parsed twice: as a whole file (the
// trailer must match) and as a body with a correct trailer appended, so that mutations reach the
// record reader instead of dying at the checksum. A tree that parses must convert back and parse
// again with the same number of elements, and reading and writing must settle: a value node
// stored under a name of another type is re-typed through its text and a text spelled as a
// built-in string becomes that built-in, so the second conversion may differ from the first,
// but from then on converting and parsing gives the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/BinaryXml.h"
#include "data/Xml.h"
#include "data/XmlNamePool.h"

namespace {

int CountElements(const enXml& root) {
    int count = 0;
    for (const enXml* node = &root; node; node = node->NextInSubtree(&root))
        ++count;
    return count;
}

// Converts `tree` and parses the result; aborts if either step fails or elements go missing.
std::vector<uint8_t> ConvertAndParse(const enXml& tree, std::unique_ptr<enXml>& parsed) {
    std::vector<uint8_t> bytes;
    if (!CXmlBmlConverter::Convert(tree, bytes))
        std::abort(); // a parsed tree always fits the format
    parsed = ParseBinaryXml(bytes.data(), bytes.size());
    if (!parsed || CountElements(*parsed) != CountElements(tree))
        std::abort();
    return bytes;
}

void CheckRoundTrip(const enXml& tree) {
    std::unique_ptr<enXml> first;
    std::unique_ptr<enXml> second;
    std::unique_ptr<enXml> third;
    ConvertAndParse(tree, first);
    const std::vector<uint8_t> settled = ConvertAndParse(*first, second);
    if (ConvertAndParse(*second, third) != settled)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (std::unique_ptr<enXml> tree = ParseBinaryXml(data, size))
        CheckRoundTrip(*tree);

    std::vector<uint8_t> file(data, data + size);
    const uint64_t checksum = BinaryXml::ComputeChecksum(data, size);
    for (int i = 0; i < 8; ++i)
        file.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
    if (std::unique_ptr<enXml> tree = ParseBinaryXml(file.data(), file.size()))
        CheckRoundTrip(*tree);

    // Every tree is gone: start the next input with a fresh name pool so that hostile names do
    // not pile up across millions of runs.
    CXmlNamePool::DestroyInstance();
    return 0;
}
