/*
 * Tests the binary XML form. CXmlBmlConverter::Convert writes an enXml tree as records followed by
 * an eight-byte checksum trailer, and ParseBinaryXml reads it back, giving null on any bad
 * trailer, truncation, bad count or excess depth. The helpers here build trailers and hand-made
 * bodies, so the reader can be fed exact byte sequences. Later tests cover typed value nodes,
 * built-in names, count limits, pooled node memory and SaveToFile.
 */
#include "data/BinaryXml.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Xml.h"
#include "data/XmlMemory.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Conversion is expected to succeed, so any test using this helper fails at the point of a refused
// tree.
Bytes Convert(const enXml& tree) {
    Bytes out;
    EXPECT_TRUE(CXmlBmlConverter::Convert(tree, out));
    return out;
}

// The body with a correct trailer appended.
Bytes WithTrailer(Bytes body) {
    // The 64-bit checksum is appended low byte first, as eight bytes, which is where the reader
    // looks for it.
    const uint64_t t = BinaryXml::ComputeChecksum(body.data(), body.size());
    for (int i = 0; i < 8; ++i)
        body.push_back(static_cast<uint8_t>(t >> (8 * i)));
    return body;
}

// Drops the eight trailer bytes, leaving only the record body.
Bytes Body(const Bytes& file) {
    return Bytes(file.begin(), file.end() - 8);
}

// A plain text is a two-byte big-endian length followed by the bytes, which is the layout the
// expected files below assume.
void AppendText(Bytes& out, const std::string& text) {
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::unique_ptr<enXml> Parse(const Bytes& bytes) {
    return ParseBinaryXml(bytes.data(), bytes.size());
}

// Returns a sentinel text when the child is missing or has anything but exactly one attribute, so
// a lookup failure shows up as a mismatch and not a crash.
std::string ValueOf(const enXml& root, const char* child) {
    const enXml* node = root.FindChild(child);
    if (!node || node->GetAttributes().size() != 1)
        return "<missing>";
    return std::string(node->GetAttributes()[0].Text());
}

// For {1,2,3}: the sum is 6 and the squares 1 + 4 + 9 = 14 (0x0E). Each goes in its own 32-bit
// half of the trailer, sum low and squares high.
TEST(BinaryXmlChecksum, SumAndSquaresModulo256) {
    const Bytes payload = {0x01, 0x02, 0x03};
    const Bytes file = WithTrailer(payload);
    EXPECT_EQ(Bytes(file.begin() + 3, file.end()), (Bytes{0x06, 0, 0, 0, 0x0E, 0, 0, 0}));

    const Bytes ff = {0xFF, 0xFF};
    // 255 * 255 = 0xFE01: only the low byte of each square counts.
    EXPECT_EQ(BinaryXml::ComputeChecksum(ff.data(), ff.size()), (uint64_t{2} << 32) + 510);
    EXPECT_EQ(BinaryXml::ComputeChecksum(nullptr, 0), 0u);

    // Long inputs (the summing works in runs) against the plain definition.
    Bytes noise(5000);
    uint32_t seed = 7;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t length : {size_t{255}, size_t{256}, size_t{257}, size_t{4999}, size_t{5000}}) {
        uint64_t sum = 0;
        uint64_t squares = 0;
        for (size_t i = 0; i < length; ++i) {
            sum += noise[i];
            squares += (noise[i] * noise[i]) % 256;
        }
        EXPECT_EQ(BinaryXml::ComputeChecksum(noise.data(), length), (squares << 32) + sum) << length;
    }
}

// "iLives" is written as a typed value node: no "Value" attribute name or value text appears in
// its bytes, yet reading back restores both. "Lives" has no type prefix, so it stays a plain
// element with an ordinary attribute.
TEST(BinaryXml, ValueNodeAndPlainElementBytes) {
    std::unique_ptr<enXml> tree = XmlFromText(R"(<Root><iLives Value="3"/><Lives Value="3"/></Root>)");
    ASSERT_TRUE(tree);
    const Bytes file = Convert(*tree);

    Bytes expected;
    AppendText(expected, "Root");
    expected.insert(expected.end(), {0x00, 0x00, 0x02});
    AppendText(expected, "iLives");
    expected.insert(expected.end(), {0x01, 0x01, 0x03, 0x00, 0x00, 0x00});
    AppendText(expected, "Lives");
    expected.insert(expected.end(), {0x00, 0x01, 0x00});
    AppendText(expected, "Value");
    AppendText(expected, "3");
    EXPECT_EQ(file, WithTrailer(expected));

    std::unique_ptr<enXml> back = Parse(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(ValueOf(*back, "iLives"), "3");
    EXPECT_EQ(back->FindChild("iLives")->GetAttributes()[0].name->text, "Value");
    EXPECT_EQ(ValueOf(*back, "Lives"), "3");
}

// Only the exact spellings "Entity" and "Name" become one-byte built-ins. "FILENAME" and
// "FileName" are plain texts, so each keeps its own case on the way back.
TEST(BinaryXml, BuiltInStringsOnlyForTheExactSpellingAndEveryTextReadsBackAsWritten) {
    std::unique_ptr<enXml> tree = XmlFromText(
        R"(<Entity Name="Ship" FILENAME="model" FileName="Model"><subentity/><sModel Value="ai"/><ai/></Entity>)");
    ASSERT_TRUE(tree);
    const Bytes file = Convert(*tree);
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(file[0], 0x80); // Entity: the first "Entity", not number 10
    EXPECT_EQ(file[1], 0x00);
    EXPECT_EQ(file[4], 0x81);  // Name
    EXPECT_EQ(file[5], 0x00);  // "Ship" has no number
    EXPECT_EQ(file[11], 0x00); // "FILENAME" is text of 8 bytes
    EXPECT_EQ(file[12], 8);
    std::unique_ptr<enXml> back = Parse(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "Entity");
    ASSERT_EQ(back->GetAttributes().size(), 3u);
    EXPECT_EQ(back->GetAttributes()[0].name->text, "Name");
    EXPECT_EQ(back->GetAttributes()[1].name->text, "FILENAME");
    EXPECT_EQ(back->GetAttributes()[1].Text(), "model");
    EXPECT_EQ(back->GetAttributes()[2].name->text, "FileName");
    EXPECT_EQ(back->GetAttributes()[2].Text(), "Model");
    EXPECT_EQ(back->GetFirstChild()->GetName(), "subentity");
    EXPECT_EQ(ValueOf(*back, "sModel"), "ai");
    EXPECT_EQ(back->GetFirstChild()->GetNextSibling()->GetNextSibling()->GetName(), "ai");

    // Number 10 is "Entity" as well.
    Bytes body = {0x8A, 0x00, 0x00, 0x00};
    std::unique_ptr<enXml> ten = Parse(WithTrailer(body));
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->GetName(), "Entity");
}

// Text forms as read back: floats to six significant digits, unreadable numbers to 0, hex in
// lowercase, a short vector padded with zeros, and only the literal false (in any case) gives
// false, so "0" reads true. fTwo has two attributes and fKid has a child, so neither is a value
// node.
TEST(BinaryXml, ValueTypesRoundTripWithTheirTextForms) {
    std::unique_ptr<enXml> tree = XmlFromText(R"(<V>
        <fA Value="0.1"/> <fB Value="0.033333335"/> <fBad Value="x"/>
        <iA Value="-12"/> <iBad Value="abc"/> <dwA Value="FF00ab"/> <dwBad Value="zz"/>
        <p3A Value="1,2.5,-3"/> <p3Short Value="4"/>
        <b3A Value="0,0,0,1,2,3"/> <b3Bad Value="nothing"/>
        <bA Value="FALSE"/> <bB Value="0"/> <sA Value="text"/> <sEmpty Value=""/>
        <fTwo Value="1" Other="2"/> <fKid Value="1"><X/></fKid>
    </V>)");
    ASSERT_TRUE(tree);
    const Bytes file = Convert(*tree);
    std::unique_ptr<enXml> back = Parse(file);
    ASSERT_TRUE(back);
    const std::pair<const char*, const char*> cases[] = {
        {"fA", "0.1"},
        {"fB", "0.0333333"},
        {"fBad", "0"},
        {"iA", "-12"},
        {"iBad", "0"},
        {"dwA", "ff00ab"},
        {"dwBad", "0"},
        {"p3A", "1,2.5,-3"},
        {"p3Short", "4,0,0"},
        {"b3A", "0,0,0,1,2,3"},
        {"b3Bad", "0,0,0,-1.19209e-07,-1.19209e-07,-1.19209e-07"},
        {"bA", "false"},
        {"bB", "true"},
        {"sA", "text"},
        {"sEmpty", ""},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(ValueOf(*back, name), text) << name;
    // Not value nodes: two attributes, or a child.
    EXPECT_EQ(back->FindChild("fTwo")->GetAttributes().size(), 2u);
    EXPECT_EQ(back->FindChild("fTwo")->GetAttributes()[0].Text(), "1");
    EXPECT_TRUE(back->FindChild("fKid")->HasChildren());

    // 0.1 is stored as the single closest to it.
    std::unique_ptr<enXml> one = XmlFromText(R"(<fA Value="0.1"/>)");
    const Bytes single = Convert(*one);
    EXPECT_EQ(Bytes(single.begin(), single.end() - 8),
              (Bytes{0x00, 0x02, 'f', 'A', 0x01, 0x03, 0xCD, 0xCC, 0xCC, 0x3D}));
}

// Typed getters return the stored bits, so 0.033333335 is not rounded to six digits. Reading a
// value through another type goes through its text: "0.0333333" as an int gives 0. A "nan" text is
// read as 0. Converting the loaded tree or its clone must reproduce the file exactly.
TEST(BinaryXml, TypedValuesReadExactlyAndWriteBackBitForBit) {
    std::unique_ptr<enXml> tree = XmlFromText(R"(<V><fA Value="0.033333335"/><p3A Value="0.1,-1e-20,3.4e38"/>
        <b3A Value="0,0,0,1.00000012,2,3"/><iA Value="-7"/><dwA Value="ffffffff"/><bA Value="false"/>
        <fNan Value="nan"/></V>)");
    ASSERT_TRUE(tree);
    const Bytes file = Convert(*tree);
    std::unique_ptr<enXml> back = Parse(file);
    ASSERT_TRUE(back);
    float f = 0.0f;
    EXPECT_TRUE(back->GetFloatSubParameter("fA", f));
    EXPECT_EQ(f, 0.033333335f) << "not rounded through a six-digit text";
    Vec3 v;
    EXPECT_TRUE(back->GetVector3SubParameter("p3A", v));
    EXPECT_EQ(v, Vec3(0.1f, -1e-20f, 3.4e38f));
    Box3 box;
    EXPECT_TRUE(back->GetBox3SubParameter("b3A", box));
    EXPECT_EQ(box.vMax.x, 1.00000012f);
    int i = 0;
    EXPECT_TRUE(back->GetIntSubParameter("iA", i));
    EXPECT_EQ(i, -7);
    uint32_t hex = 0;
    EXPECT_TRUE(back->GetHexSubParameter("dwA", hex));
    EXPECT_EQ(hex, 0xFFFFFFFFu);
    EXPECT_FALSE(back->GetBoolSubParameterDefault("bA", true));
    // A typed value read through another type goes through its text, as any text value does.
    EXPECT_TRUE(back->GetIntSubParameter("fA", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(back->GetFloatSubParameter("iA", f));
    EXPECT_EQ(f, -7.0f);
    // The text is the engine's own form, made when asked for.
    EXPECT_EQ(ValueOf(*back, "fA"), "0.0333333");
    EXPECT_EQ(ValueOf(*back, "p3A"), "0.1,-1e-20,3.4e+38");
    EXPECT_TRUE(back->GetFloatSubParameter("fNan", f));
    EXPECT_EQ(f, 0.0f) << "data never brings NaN into the engine";
    EXPECT_EQ(Convert(*back), file) << "every payload goes back bit for bit";
    EXPECT_EQ(Convert(*back->Clone()), file) << "a copy keeps the payloads";
}

// 40 lengths times two middles gives 80 names, plus 300 numbered names; that list appears twice
// and the 40 'y' names follow, 800 children in all. Each child's name, attribute name and
// attribute value must all come back exactly, in order.
TEST(BinaryXml, NamesOfEveryLengthAndFilesOfManyNamesReadBackExactly) {
    // Names that agree in their first and last bytes and differ only in the middle, at every
    // length, each twice, and more distinct names than the reader remembers per file. A last
    // run of the 'y' names alone follows each one by a name that differs from the one that
    // followed it before only in the middle.
    enXml root("Names");
    std::vector<std::string> names;
    std::vector<std::string> yNames;
    for (size_t length = 1; length <= 40; ++length) {
        for (char middle : {'x', 'y'}) {
            std::string name(length, 'N');
            name[length / 2] = middle;
            names.push_back(name);
        }
        yNames.push_back(names.back());
    }
    for (int i = 0; i < 300; ++i)
        names.push_back("Name" + std::to_string(i));
    std::vector<std::string> sequence = names;
    sequence.insert(sequence.end(), names.begin(), names.end());
    sequence.insert(sequence.end(), yNames.begin(), yNames.end());
    for (const std::string& name : sequence)
        root.AddChild(name)->SetAttribute(name, name);
    std::unique_ptr<enXml> back = Parse(Convert(root));
    ASSERT_TRUE(back);
    size_t i = 0;
    for (const enXml* child = back->GetFirstChild(); child; child = child->GetNextSibling(), ++i) {
        ASSERT_LT(i, sequence.size());
        EXPECT_EQ(child->GetName(), sequence[i]);
        ASSERT_EQ(child->GetAttributes().size(), 1u);
        EXPECT_EQ(child->GetAttributes()[0].name->text, sequence[i]);
        EXPECT_EQ(child->GetAttributes()[0].Text(), sequence[i]);
    }
    EXPECT_EQ(i, sequence.size());
}

// Setting a text on a loaded typed value replaces it for every getter ("0.25x" then reads as
// 0.25). Then Kept is detached and the tree freed, and 2000 parses reuse memory, yet Kept's int,
// vector and string stay intact.
TEST(BinaryXml, LoadedTreeChangesAndFreesNodeByNodeAndAKeptNodeOutlivesIt) {
    const Bytes file = Convert(*XmlFromText(R"(<R sName="first"><fA Value="0.033333335"/><sB Value="short"/>
        <Kept sLabel="kept label"><iN Value="42"/><p3P Value="1,2,3"/></Kept><Gone/></R>)"));
    std::unique_ptr<enXml> tree = Parse(file);
    ASSERT_TRUE(tree);

    // A loaded typed value given a text becomes that text for every reader.
    tree->SetFloatSubParameter("fA", 0.5f);
    float f = 0.0f;
    EXPECT_TRUE(tree->GetFloatSubParameter("fA", f));
    EXPECT_EQ(f, 0.5f);
    tree->FindChild("fA")->SetAttribute("Value", "0.25x");
    EXPECT_TRUE(tree->GetFloatSubParameter("fA", f));
    EXPECT_EQ(f, 0.25f);
    // Texts grow past every block size and shrink again.
    for (size_t length : {size_t{5}, size_t{40}, size_t{200}, size_t{3}, size_t{5000}, size_t{0}}) {
        const std::string text(length, 't');
        tree->SetStringSubParameter("sB", text);
        std::string read;
        EXPECT_TRUE(tree->GetStringSubParameter("sB", read));
        EXPECT_EQ(read, text) << length;
    }

    // A node taken out of the tree keeps its values after the tree is gone and other files have
    // been read into fresh memory.
    enXml* gone = tree->FindChild("Gone");
    gone->Detach();
    delete gone;
    std::unique_ptr<enXml> kept(tree->FindChild("Kept"));
    kept->Detach();
    tree.reset();
    const Bytes other = Convert(*XmlFromText(R"(<O sName="other"><iN Value="7"/><p3P Value="9,9,9"/></O>)"));
    std::vector<std::unique_ptr<enXml>> others;
    for (int i = 0; i < 2000; ++i)
        others.push_back(Parse(other));
    int n = 0;
    Vec3 p;
    EXPECT_TRUE(kept->GetIntSubParameter("iN", n));
    EXPECT_TRUE(kept->GetVector3SubParameter("p3P", p));
    std::string label;
    EXPECT_TRUE(kept->GetStringAttribute("sLabel", label));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(p, Vec3(1, 2, 3));
    EXPECT_EQ(label, "kept label");
}

// Trees read and dropped again and again live in the same few chunks: a chunk whose blocks were
// all freed is reused, whatever the sizes of the blocks cut from it.
TEST(BinaryXml, DroppedTreesGiveTheirChunksBack) {
    // Only pooled builds hand out chunks; with heap blocks there is nothing to count.
    if (!XmlMemory::kPooled)
        GTEST_SKIP() << "blocks come from the heap in this build";
    const Bytes file = Convert(*XmlFromText(R"(<Egg Name="Egg7" Entity="Enemies\Fighter3.xml">)"
                                            R"(<iTime Value="30"/><sFormation Value="a formation of some length"/>)"
                                            R"(<b3Extent Value="-1,-1,-1,1,1,1"/></Egg>)"));
    // Each parsed tree is dropped at the end of its loop pass. If freed chunks were not reused,
    // 20000 parses would spread over many more than three chunks.
    std::set<const XmlMemory::tChunk*> chunks;
    for (int i = 0; i < 20000; ++i) {
        std::unique_ptr<enXml> tree = Parse(file);
        ASSERT_TRUE(tree);
        chunks.insert(XmlMemory::ChunkOf(tree.get()));
    }
    // Over 200 chunks' worth of blocks were cut in all.
    EXPECT_LE(chunks.size(), 3u);
}

// The reader keeps attribute and child order as written, not sorted by name.
TEST(BinaryXml, OrderOfAttributesAndChildrenSurvives) {
    std::unique_ptr<enXml> tree = XmlFromText(R"(<R z="1" a="2" m="3"><C3/><C1/><C2 k="v"><D/></C2></R>)");
    ASSERT_TRUE(tree);
    std::unique_ptr<enXml> back = Parse(Convert(*tree));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetAttributes().size(), 3u);
    EXPECT_EQ(back->GetAttributes()[0].name->text, "z");
    EXPECT_EQ(back->GetAttributes()[2].name->text, "m");
    std::string names;
    for (const enXml* c = back->GetFirstChild(); c; c = c->GetNextSibling())
        names += c->GetName() + ",";
    EXPECT_EQ(names, "C3,C1,C2,");
    EXPECT_NE(back->FindNode("C2/D"), nullptr);
}

// 63 attributes and 1023 children are the most that fit. One more of either is refused, even one
// level deep inside another tree. Each refusal clears the output buffer, which is pre-filled with
// {1,2,3} to prove it, and logs an error. A text of 4096 bytes is refused; 4095 converts and
// parses.
TEST(BinaryXml, LimitsOfTheCountsAreWrittenOrRefused) {
    TempFolder folder;
    folder.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    // The next log access recreates the logger, so it writes into the temporary folder whose file
    // is read below.
    CDebugLog::DestroyInstance(); // log into this folder

    enXml fits("Fits");
    for (int i = 0; i < 63; ++i)
        fits.SetIntAttribute("a" + std::to_string(i), i);
    for (int i = 0; i < 1023; ++i)
        fits.AddChild("C");
    const Bytes file = Convert(fits);
    EXPECT_EQ(file[7], 63 | 0xC0);
    EXPECT_EQ(file[8], 0xFF);
    std::unique_ptr<enXml> back = Parse(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAttributes().size(), 63u);
    EXPECT_EQ(back->CountChildren(), 1023);

    enXml tooManyAttributes("A");
    for (int i = 0; i < 64; ++i)
        tooManyAttributes.SetIntAttribute("a" + std::to_string(i), i);
    enXml tooManyChildren("C");
    for (int i = 0; i < 1024; ++i)
        tooManyChildren.AddChild("C");
    enXml deepOverflow("Top");
    // enXml's own AddChild takes a name, so the tree base's overload is named explicitly to attach
    // the cloned node.
    deepOverflow.AddChild("Inner")->tmTree<enXml>::AddChild(tooManyChildren.Clone().release());
    for (const enXml* tree : {&tooManyAttributes, &tooManyChildren, &deepOverflow}) {
        Bytes out = {1, 2, 3};
        EXPECT_FALSE(CXmlBmlConverter::Convert(*tree, out)) << tree->GetName();
        EXPECT_TRUE(out.empty());
    }
    std::string log;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw));
    log.assign(raw.begin(), raw.end());
    EXPECT_NE(log.find("Error! CXmlBmlConverter::  Overflowed num children or pairs."), std::string::npos);

    enXml longText("L");
    longText.SetStringAttribute("s", std::string(4096, 'x'));
    Bytes out;
    EXPECT_FALSE(CXmlBmlConverter::Convert(longText, out));
    longText.SetStringAttribute("s", std::string(4095, 'x'));
    EXPECT_TRUE(Parse(Convert(longText)));
}

// Each of three bit flips at every byte before the trailer must fail the checksum. Every length
// shorter than the whole file must fail too, including those that cut into the trailer.
TEST(BinaryXml, EveryOneByteChangeBeforeTheTrailerIsRejected) {
    std::unique_ptr<enXml> tree = XmlFromText(R"(<R a="b"><iX Value="7"/><fY Value="2.5"/></R>)");
    ASSERT_TRUE(tree);
    const Bytes file = Convert(*tree);
    ASSERT_TRUE(Parse(file));
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes changed = file;
            changed[i] ^= flip;
            EXPECT_FALSE(Parse(changed)) << "byte " << i;
        }
    }
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(ParseBinaryXml(file.data(), length)) << length;
}

// Here each body gets a correct trailer, so the record reader itself must reject running short, a
// bad built-in number, an overlong text, an unknown value type, missing children and an attribute
// without a value. Trailing bytes after the root record are accepted.
TEST(BinaryXml, TruncatedOrHostileContentWithValidTrailerGivesNone) {
    std::unique_ptr<enXml> tree =
        XmlFromText(R"(<R a="b"><iX Value="7"/><b3Y Value="1,2,3,4,5,6"/><sZ Value="zz"/><E k="v"/></R>)");
    ASSERT_TRUE(tree);
    const Bytes body = Body(Convert(*tree));
    // Every proper prefix of the root record runs out of bytes somewhere.
    for (size_t length = 0; length < body.size(); ++length) {
        const Bytes cut(body.begin(), body.begin() + static_cast<long>(length));
        EXPECT_FALSE(Parse(WithTrailer(cut))) << length;
    }
    // Bytes after the root record are ignored.
    Bytes extra = body;
    extra.insert(extra.end(), {0xDE, 0xAD});
    EXPECT_TRUE(Parse(WithTrailer(extra)));

    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"built-in number 13", {0x8D, 0x00, 0x00, 0x00}},
        {"text of 4096 bytes", {0x10, 0x00}},
        {"length past the end", {0x7F, 0xFF, 'a'}},
        {"value type 7", {0x00, 0x01, 'x', 0x01, 0x07, 0, 0, 0, 0}},
        {"1023 children, none there", {0x80, 0x00, 0xC0, 0xFF}},
        {"attribute without value", {0x80, 0x00, 0x01, 0x00, 0x81}},
    };
    for (const auto& [what, bytes] : hostile)
        EXPECT_FALSE(Parse(WithTrailer(bytes))) << what;

    // Another kind byte is an empty element and consumes no counts.
    std::unique_ptr<enXml> odd = Parse(WithTrailer({0x80, 0x05, 0xFF, 0xFF}));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->GetAttributes().empty());
    EXPECT_FALSE(odd->HasChildren());
}

// Each level is one element declaring one child, ending in a leaf. kMaxDepth levels parse; one
// more, or 200000, gives null.
TEST(BinaryXml, NestingDeeperThanTheLimitGivesNone) {
    auto nested = [](int depth) {
        Bytes body;
        for (int i = 0; i < depth; ++i)
            body.insert(body.end(), {0x80, 0x00, 0x00, 0x01});
        body.insert(body.end(), {0x80, 0x00, 0x00, 0x00});
        return WithTrailer(body);
    };
    EXPECT_TRUE(Parse(nested(BinaryXml::kMaxDepth)));
    EXPECT_FALSE(Parse(nested(BinaryXml::kMaxDepth + 1)));
    EXPECT_FALSE(Parse(nested(200000)));
}

// SaveToFile swaps the .xml name for .lbm and writes the converted bytes, creating no .xml. A tree
// too large to convert leaves the earlier file unchanged. A path under three characters, or one
// into a folder that does not exist, writes nothing and creates no folder.
TEST(BinaryXml, SaveToFileWritesTheLbmBesideTheXmlName) {
    TempFolder folder;
    std::unique_ptr<enXml> tree = XmlFromText(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
    ASSERT_TRUE(tree);
    const std::string path = folder.Engine() + "\\Options.xml";
    tree->SaveToFile(path);
    ASSERT_TRUE(folder.Has("Options.lbm"));
    EXPECT_FALSE(folder.Has("Options.xml"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileSystem::ReadFile(folder.Engine() + "\\Options.lbm", bytes));
    EXPECT_EQ(bytes, Convert(*tree));

    // A tree that does not fit leaves the old file as it was.
    enXml tooBig("Options");
    for (int i = 0; i < 64; ++i)
        tooBig.SetIntAttribute("a" + std::to_string(i), i);
    tooBig.SaveToFile(path);
    std::vector<uint8_t> after;
    ASSERT_TRUE(FileSystem::ReadFile(folder.Engine() + "\\Options.lbm", after));
    EXPECT_EQ(after, bytes);

    // A path shorter than three characters and a folder that does not exist are skipped.
    tree->SaveToFile("ab");
    tree->SaveToFile(folder.Engine() + "\\missing\\Options.xml");
    EXPECT_FALSE(folder.Has("missing"));
}

} // namespace
