/*
 * Runs the xml2lbm and lbm2xml sub-commands. Each one resolves an input and an output path, reads
 * the whole input into memory, converts it, and writes the output in a single call, so nothing is
 * written when reading or converting fails. xml2lbm passes text to ConvertXmlTextToBinary; lbm2xml
 * passes bytes to ParseBinaryXml and the resulting tree to FormatXmlText. Exit code 2 means bad
 * arguments, 1 a failed read, conversion or write, and 0 success.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Commands.h"
#include "XmlText.h"
#include "data/BinaryXml.h"
#include "data/Xml.h"

namespace {

// Binary mode keeps the bytes unchanged. Reading to the end sets eof and fail, so only badbit, a
// real read error, counts as failure.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Truncates any existing file. If opening fails, the stream is already failed and the write does
// nothing; close flushes, so the final state also reports flush errors.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The input's name with its last three characters replaced; empty if that names the input.
std::string DefaultOutput(const std::string& input, const char* extension) {
    if (input.size() < 3)
        return {};
    // For example, "level.xml" with "lbm" gives "level.lbm". The suffix is cut by length, not at a
    // dot. An input already ending in the extension yields itself and so an empty result, which
    // keeps the input from being overwritten.
    std::string output = input.substr(0, input.size() - 3) + extension;
    return output == input ? std::string() : output;
}

bool ParseArguments(int argc, char** argv, const char* extension, std::string& input, std::string& output) {
    // argv[0] is the sub-command's name here, because main passes the arguments from the command
    // name on.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vltool %s IN [OUT]\n", argc > 0 ? argv[0] : "?");
        return false;
    }
    input = argv[1];
    output = argc == 3 ? argv[2] : DefaultOutput(input, extension);
    if (output.empty()) {
        std::fprintf(stderr, "vltool %s: give an output file for %s\n", argv[0], input.c_str());
        return false;
    }
    return true;
}

} // namespace

int RunXml2Lbm(int argc, char** argv) {
    std::string input;
    std::string output;
    if (!ParseArguments(argc, argv, "lbm", input, output))
        return 2;
    std::string text;
    if (!ReadWholeFile(input, text)) {
        std::fprintf(stderr, "vltool xml2lbm: cannot read %s\n", input.c_str());
        return 1;
    }
    std::string bytes;
    std::string error;
    if (!ConvertXmlTextToBinary(text, bytes, error)) {
        std::fprintf(stderr, "vltool xml2lbm: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    if (!WriteWholeFile(output, bytes)) {
        std::fprintf(stderr, "vltool xml2lbm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

int RunLbm2Xml(int argc, char** argv) {
    std::string input;
    std::string output;
    if (!ParseArguments(argc, argv, "xml", input, output))
        return 2;
    std::string bytes;
    if (!ReadWholeFile(input, bytes)) {
        std::fprintf(stderr, "vltool lbm2xml: cannot read %s\n", input.c_str());
        return 1;
    }
    std::unique_ptr<enXml> tree =
        ParseBinaryXml(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!tree) {
        std::fprintf(stderr, "vltool lbm2xml: %s is not a valid binary XML file (bad checksum or content)\n",
                     input.c_str());
        return 1;
    }
    if (!WriteWholeFile(output, FormatXmlText(*tree))) {
        std::fprintf(stderr, "vltool lbm2xml: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
