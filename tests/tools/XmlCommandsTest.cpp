// vltool xml2lbm / lbm2xml, run as the content build runs them.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "XmlText.h"
#include "data/BinaryXml.h"
#include "data/Xml.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

// The tool is looked for in a "bin" folder beside the folder VL_GAME_DIR names, so
// VL_GAME_DIR=/x/game gives /x/bin/vltool. Without the variable the bare name is left to the
// shell's PATH search.
std::string VltoolPath() {
    const char* game = std::getenv("VL_GAME_DIR");
    return game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
}

// The tool path is wrapped in single quotes so spaces survive, while args go to the shell as
// written, so callers quote their own paths. Output is discarded. Returns the exit code, or -1
// when the process did not exit normally, for example when killed by a signal.
int Vltool(const std::string& args) {
    const std::string command = "'" + VltoolPath() + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names, attributes (in order, with values) and children (in order) of two trees.
void ExpectSameTree(const enXml& a, const enXml& b) {
    EXPECT_EQ(a.GetName(), b.GetName());
    // ASSERT ends this call before the loop indexes past the shorter attribute list; the streamed
    // name shows which element differed.
    ASSERT_EQ(a.GetAttributes().size(), b.GetAttributes().size()) << a.GetName();
    for (size_t i = 0; i < a.GetAttributes().size(); ++i) {
        EXPECT_EQ(a.GetAttributes()[i].name->text, b.GetAttributes()[i].name->text);
        EXPECT_EQ(a.GetAttributes()[i].Text(), b.GetAttributes()[i].Text());
    }
    // The same guard for children; the loop then walks both sibling lists in step.
    ASSERT_EQ(a.CountChildren(), b.CountChildren()) << a.GetName();
    for (const enXml *x = a.GetFirstChild(), *y = b.GetFirstChild(); x && y;
         x = x->GetNextSibling(), y = y->GetNextSibling())
        ExpectSameTree(*x, *y);
}

// Holds prefixed names (i, f, p3) beside the unprefixed Lives, escaped characters in an attribute,
// attributes out of alphabetical order and nested children, all of which must survive a round
// trip.
constexpr const char* kDocument = R"(<?xml version="1.0"?>
<Entity Name="Fighter" FileName="fighter.x" Zeta="z &amp; &lt;a&gt;">
    <iLives Value="3"/>
    <fSpeed Value="2.5"/>
    <p3Position Value="1.5,-2,0"/>
    <Lives Value="3"/>
    <AIList>
        <AI Name="CAIMoveY" Zeta="1" Alpha="2"><fSpeed Value="0.1"/></AI>
        <Second/>
    </AIList>
</Entity>
)";

TEST(XmlCommands, TextToBinaryAndBackKeepsTheDocument) {
    TempFolder folder;
    folder.WriteText("doc.xml", kDocument);
    // With only an input, xml2lbm writes beside it with the extension changed, as the check for
    // doc.lbm expects.
    ASSERT_EQ(Vltool("xml2lbm '" + folder.HostFile("doc.xml") + "'"), 0);
    ASSERT_TRUE(folder.Has("doc.lbm"));
    const std::string binary = folder.ReadText("doc.lbm");
    EXPECT_EQ(binary, LbmFromText(kDocument));

    ASSERT_EQ(Vltool("lbm2xml '" + folder.HostFile("doc.lbm") + "' '" + folder.HostFile("back.xml") + "'"),
              0);
    const std::string back = folder.ReadText("back.xml");
    // Besides the tree compare, the written text must keep this exact spelling of the element.
    EXPECT_NE(back.find("<iLives Value=\"3\"/>"), std::string::npos) << back;
    std::unique_ptr<enXml> original = XmlFromText(kDocument);
    std::unique_ptr<enXml> returned = XmlFromText(back);
    ASSERT_TRUE(original && returned);
    ExpectSameTree(*original, *returned);

    // The text written back converts to the same bytes.
    ASSERT_EQ(Vltool("xml2lbm '" + folder.HostFile("back.xml") + "' '" + folder.HostFile("again.lbm") + "'"),
              0);
    // Equal bytes show the text written back keeps everything the binary holds.
    EXPECT_EQ(folder.ReadText("again.lbm"), binary);
}

// 16777217 is not a 32-bit float, so it comes back as 16777216, and 1.00000012 comes back as
// 1.0000001. Each printed value must still convert to the same bits, and names that differ only in
// case, or that match an element's name, must keep their spelling.
TEST(XmlCommands, TextBinaryTextBinaryKeepsSpellingAndExactFloats) {
    constexpr const char* kText = R"(<?xml version="1.0"?>
<ai model="model" Model="ai">
    <model/>
    <fStep Value="0.033333335"/>
    <p3At Value="0.1,1e-07,16777217"/>
    <b3Box Value="-0.3,0,0,1.00000012,2,3"/>
</ai>
)";
    TempFolder folder;
    folder.WriteText("a.xml", kText);
    ASSERT_EQ(Vltool("xml2lbm '" + folder.HostFile("a.xml") + "'"), 0);
    ASSERT_EQ(Vltool("lbm2xml '" + folder.HostFile("a.lbm") + "' '" + folder.HostFile("b.xml") + "'"), 0);
    ASSERT_EQ(Vltool("xml2lbm '" + folder.HostFile("b.xml") + "'"), 0);
    EXPECT_EQ(folder.ReadText("b.lbm"), folder.ReadText("a.lbm"));
    const std::string text = folder.ReadText("b.xml");
    for (const char* spelling : {"<ai model=\"model\" Model=\"ai\">", "<model/>", "Value=\"0.033333335\"",
                                 "Value=\"0.1,1e-07,16777216\"", "Value=\"-0.3,0,0,1.0000001,2,3\""})
        EXPECT_NE(text.find(spelling), std::string::npos) << spelling << " in\n" << text;
}

TEST(XmlCommands, ErrorsGiveNonZeroExitCodes) {
    TempFolder folder;
    folder.WriteText("bad.xml", "<a><b></a>");
    std::string corrupt = LbmFromText("<a/>");
    // lbm2xml is expected to reject a file whose first byte has its lowest bit flipped.
    corrupt[0] ^= 1;
    folder.WriteBytes("corrupt.lbm", corrupt.data(), corrupt.size());
    EXPECT_EQ(Vltool("xml2lbm '" + folder.HostFile("bad.xml") + "'"), 1);
    EXPECT_FALSE(folder.Has("bad.lbm"));
    EXPECT_EQ(Vltool("xml2lbm '" + folder.HostFile("missing.xml") + "'"), 1);
    EXPECT_EQ(Vltool("lbm2xml '" + folder.HostFile("corrupt.lbm") + "'"), 1);
    EXPECT_FALSE(folder.Has("corrupt.xml"));
    EXPECT_EQ(Vltool("xml2lbm"), 2);
    EXPECT_EQ(Vltool("lbm2xml a b c"), 2);

    // A root with 1024 empty children is expected to fail conversion with exit code 1 and leave no
    // output.
    std::string many = "<R>";
    for (int i = 0; i < 1024; ++i)
        many += "<C/>";
    many += "</R>";
    folder.WriteText("many.xml", many);
    EXPECT_EQ(Vltool("xml2lbm '" + folder.HostFile("many.xml") + "'"), 1);
    EXPECT_FALSE(folder.Has("many.lbm"));
}

} // namespace
