// Loading data files: the binary form through ParseBinaryXml against the same document as text
// through pugixml, and a repeated XML cache lookup of a file that is already parsed.
//
// To compare the two parsers, run their repetitions interleaved, so that a noisy spell of a shared
// machine falls on both rather than on one:
//   XmlLoadBench --benchmark_filter='ParseBinaryXml|PugixmlParseText' --benchmark_repetitions=8
//                --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "XmlText.h"
#include "data/BinaryXml.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "platform/FileSystem.h"

namespace {

// The binary reader's tree memory is recycled by its own chunk allocator, while pugixml's goes back
// to malloc. Left to its defaults, glibc would hand those freed pages back to the system between
// iterations, and pugixml would pay for faulting them in again on every parse: both keep their
// memory instead, so that the two parsers are compared on parsing alone.
const bool g_keepFreedHeap = mallopt(M_TRIM_THRESHOLD, 1 << 30) != 0;

// A level-like document: 250 eggs, each an element with attributes and typed sub-parameters,
// some with nested behaviour lists. About 3000 elements.
std::string MakeDocumentText() {
    std::string text = "<Level Name=\"World1Episode1\" FileName=\"Levels\\W1E1.xml\">\n";
    char line[512];
    for (int i = 0; i < 250; ++i) {
        std::snprintf(line, sizeof line,
                      "  <Egg Name=\"Egg%d\" Entity=\"Enemies\\Fighter%d.xml\">\n"
                      "    <iTime Value=\"%d\"/><fSpeed Value=\"%g\"/><p3Position Value=\"%g,%g,%g\"/>\n"
                      "    <bMirror Value=\"%s\"/><dwColour Value=\"%x\"/><sFormation Value=\"Wedge%d\"/>\n"
                      "    <b3Extent Value=\"-1,-1,-1,1,1,1\"/>\n"
                      "    <AIList><AI Name=\"CAIMoveY\"><fSpeed Value=\"%g\"/></AI>"
                      "<AI Name=\"CAILifeTime\"><iTicks Value=\"%d\"/></AI></AIList>\n"
                      "  </Egg>\n",
                      i, i % 7, i * 30, 1.5 + i * 0.01, i * 0.25, 12.0 - i, 0.0, (i % 2) ? "true" : "false",
                      0xFF000000u + i, i % 5, 0.033333335 * i, 90 + i);
        text += line;
    }
    text += "</Level>\n";
    return text;
}

struct Document {
    std::string text;
    std::vector<uint8_t> binary;
    int elements = 0;

    Document() : text(MakeDocumentText()) {
        std::string error;
        std::unique_ptr<enXml> tree = ParseXmlText(text, error);
        if (!tree || !CXmlBmlConverter::Convert(*tree, binary))
            std::abort();
        for (const enXml* node = tree.get(); node; node = node->NextInSubtree(tree.get()))
            ++elements;
    }
};

const Document& GetDocument() {
    static const Document document;
    return document;
}

// Loading is timed without tearing the tree down again: the XML cache keeps what it parsed until
// exit. Both parsers are timed the same way.
void BM_ParseBinaryXml(benchmark::State& state) {
    const Document& doc = GetDocument();
    for (auto _ : state) {
        std::unique_ptr<enXml> tree = ParseBinaryXml(doc.binary.data(), doc.binary.size());
        benchmark::DoNotOptimize(tree.get());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = doc.elements;
    state.counters["bytes"] = static_cast<double>(doc.binary.size());
}
BENCHMARK(BM_ParseBinaryXml)->Unit(benchmark::kMicrosecond);

void BM_PugixmlParseText(benchmark::State& state) {
    const Document& doc = GetDocument();
    for (auto _ : state) {
        auto document = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result result = document->load_buffer(doc.text.data(), doc.text.size());
        benchmark::DoNotOptimize(result.status);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = doc.elements;
    state.counters["bytes"] = static_cast<double>(doc.text.size());
}
BENCHMARK(BM_PugixmlParseText)->Unit(benchmark::kMicrosecond);

// What reading the text would cost the engine: pugixml's parse plus building the enXml tree.
void BM_PugixmlTextToEnXml(benchmark::State& state) {
    const Document& doc = GetDocument();
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<enXml> tree = ParseXmlText(doc.text, error);
        benchmark::DoNotOptimize(tree.get());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PugixmlTextToEnXml)->Unit(benchmark::kMicrosecond);

// A game folder in the temporary folder holding the document as "Levels\W1E1.lbm".
class GameFolder {
public:
    GameFolder() {
        m_host =
            (std::filesystem::temp_directory_path() / ("vlbench" + std::to_string(std::random_device()())))
                .string();
        std::filesystem::create_directories(m_host + "/Levels");
        const std::vector<uint8_t>& bytes = GetDocument().binary;
        std::ofstream(m_host + "/Levels/W1E1.lbm", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FileSystem::OverrideExecutableFolder(FileSystem::FromHostPath(m_host));
    }
    ~GameFolder() {
        FileSystem::OverrideExecutableFolder("");
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }

private:
    std::string m_host;
};

void BM_XmlCacheGetCached(benchmark::State& state) {
    GameFolder folder;
    XmlCache& cache = XmlCache::GetInstance();
    if (!cache.Get("Levels\\W1E1.xml"))
        std::abort();
    const int parsesBefore = cache.GetParseCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.Get("Levels\\W1E1.xml"));
    // Zero: every lookup after the first was a hash and a compare on the cached entry.
    state.counters["parses"] = cache.GetParseCount() - parsesBefore;
    XmlCache::DestroyInstance();
}
BENCHMARK(BM_XmlCacheGetCached);

} // namespace
