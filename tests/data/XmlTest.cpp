/*
 * Covers the XML layer beneath the cache: the interned name pool, type detection from Hungarian
 * prefixes, text forms of typed values, and enXml's path lookup, typed accessors and copying. A
 * value sub-parameter is a child element whose single Value attribute holds the text. Paths may
 * mix '\\' and '/' and match names without regard to case. Getters return false and leave the
 * caller's variable alone when nothing is found, while setters create any missing elements along
 * the path. Float text is compared against printf's %g across random and densely stepped bit
 * patterns.
 */
#include "data/Xml.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "data/XmlValue.h"

namespace {

TEST(XmlNamePool, InternsOnceAndMovesFoundNamesTowardsTheFront) {
    CXmlNamePool::DestroyInstance(); // no tree is alive: start from a fresh pool
    CXmlNamePool& pool = CXmlNamePool::GetInstance();
    // In a fresh pool the empty name sits at index 0, and new names are appended, so A sits just
    // before B.
    EXPECT_EQ(pool.IndexOf(pool.GetEmptyName()), 0);
    const tXmlName* a = pool.Intern("PoolTestA");
    const tXmlName* b = pool.Intern("PoolTestB");
    ASSERT_NE(a, b);
    const int indexB = pool.IndexOf(b);
    EXPECT_EQ(pool.IndexOf(a), indexB - 1);

    // Interning an existing name returns the same pointer and swaps it one place forward: B takes
    // A's index and A moves to B's old one.
    EXPECT_EQ(pool.Intern("PoolTestB"), b);
    EXPECT_EQ(pool.IndexOf(b), indexB - 1);
    EXPECT_EQ(pool.IndexOf(a), indexB);
    // Interning is exact: another spelling is another entry, but names still match.
    const tXmlName* lower = pool.Intern("pooltestb");
    EXPECT_NE(lower, b);
    EXPECT_TRUE(NamesMatch(lower, b));
    EXPECT_FALSE(NamesMatch(a, b));
    // Names that differ only in case share the case-insensitive hash, and that hash has its top
    // bit set.
    EXPECT_EQ(b->GetNoCaseHash(), lower->GetNoCaseHash());
    EXPECT_NE(b->GetNoCaseHash() & 0x80000000u, 0u);
}

TEST(XmlNameType, HungarianPrefixes) {
    struct Case {
        const char* name;
        eXmlType type;
    };
    // A prefix counts only before a character that isn't a lowercase letter: bonus, iz and dword
    // are None, while i2 and s_x are typed. b3extent fails the Box3 rule and falls back to the
    // single-letter b. A bare i is None, but a bare p3 is Vector3.
    const Case cases[] = {
        {"sName", eXmlType::String},  {"iLives", eXmlType::Int},    {"dwColour", eXmlType::Hex},
        {"fSpeed", eXmlType::Float},  {"p3Pos", eXmlType::Vector3}, {"b3Extent", eXmlType::Box3},
        {"bVisible", eXmlType::Bool}, {"b3extent", eXmlType::Bool}, {"bonus", eXmlType::None},
        {"Name", eXmlType::None},     {"i", eXmlType::None},        {"i2", eXmlType::Int},
        {"dword", eXmlType::None},    {"d3", eXmlType::None},       {"p3", eXmlType::Vector3},
        {"s_x", eXmlType::String},    {"iz", eXmlType::None},       {"", eXmlType::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNameType(c.name), c.type) << c.name;
}

TEST(XmlValueText, FormsAndReaders) {
    // Hex is lower case without a prefix. Floats keep six significant digits, so 1234567 needs the
    // exponent form 1.23457e+06. Vectors and boxes join their components with commas and no
    // spaces.
    EXPECT_EQ(FormatXmlInt(-42), "-42");
    EXPECT_EQ(FormatXmlHex(0xFF00ABCDu), "ff00abcd");
    EXPECT_EQ(FormatXmlFloat(0.1f), "0.1");
    EXPECT_EQ(FormatXmlFloat(0.033333335f), "0.0333333");
    EXPECT_EQ(FormatXmlFloat(1234567.0f), "1.23457e+06");
    EXPECT_EQ(FormatXmlVector3({1.5f, -2.0f, 0.0f}), "1.5,-2,0");
    EXPECT_EQ(FormatXmlBox3({{0, 1, 2}, {3, 4, 5.25f}}), "0,1,2,3,4,5.25");

    // Int parsing skips leading space and reads a leading number. It yields 0 when there is none
    // and clamps at INT32_MAX on overflow.
    EXPECT_EQ(ParseXmlInt("12abc"), 12);
    EXPECT_EQ(ParseXmlInt("abc"), 0);
    EXPECT_EQ(ParseXmlInt(" -7"), -7);
    EXPECT_EQ(ParseXmlInt("99999999999"), INT32_MAX);
    EXPECT_FLOAT_EQ(ParseXmlFloat("2.5x"), 2.5f);
    EXPECT_EQ(ParseXmlFloat("x"), 0.0f);
    uint32_t hex = 7;
    // Unparsable hex leaves the previous value of 7 in place.
    ParseXmlHex("zz", hex);
    EXPECT_EQ(hex, 7u);
    ParseXmlHex("FF00abcd", hex);
    EXPECT_EQ(hex, 0xFF00ABCDu);

    Vec3 v{9, 9, 9};
    // Only the components present are written: two numbers fill x and y and leave z at 9.
    ParseXmlVector3("1,2", v);
    EXPECT_EQ(v, Vec3(1, 2, 9));
    Box3 box{{9, 9, 9}, {9, 9, 9}};
    ParseXmlBox3("1,2,3,4,5,6", box);
    EXPECT_EQ(box, Box3({1, 2, 3}, {4, 5, 6}));

    // Hostile or careless data never yields NaN or infinity.
    EXPECT_EQ(ParseXmlFloat("nan"), 0.0f);
    EXPECT_EQ(ParseXmlFloat("inf"), FLT_MAX);
    EXPECT_EQ(ParseXmlFloat("-1e39"), -FLT_MAX);
    ParseXmlVector3("nan,1e39,-inf", v);
    EXPECT_EQ(v, Vec3(0, FLT_MAX, -FLT_MAX));
    ParseXmlBox3("1,nan,3,4,5,inf", box);
    EXPECT_EQ(box, Box3({1, 0, 3}, {4, 5, FLT_MAX}));

    // Only the word false, in any case, reads as false. Everything else reads as true, including
    // empty text, digits, no, and false with a trailing space.
    for (const char* text : {"false", "FALSE", "False", "fAlSe"})
        EXPECT_FALSE(ParseXmlBool(text)) << text;
    for (const char* text : {"0", "no", "", "true", "false "})
        EXPECT_TRUE(ParseXmlBool(text)) << text;
}

std::string PrintfG(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

TEST(XmlValueText, FloatFormIsPrintfG) {
    for (float value : {0.0f, -0.0f, 1.0f, 100000.0f, 999999.5f, 1e-5f, 0.0001f, 123456.5f, 1e-45f})
        EXPECT_EQ(FormatXmlFloat(value), PrintfG(value));
    // Spread over every exponent, sign, subnormals, infinities and NaNs.
    uint32_t bits = 0x12345678u;
    // A multiply-add step on a 32-bit value wraps modulo 2^32 and gives widely spread bit
    // patterns, reinterpreted as floats. ASSERT stops at the first mismatch and prints its bits in
    // hex.
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(FormatXmlFloat(value), PrintfG(value)) << std::hex << bits;
    }
    // Every 997th float of the range most data values fall in.
    for (float value = 1e-5f; value < 2e6f;) {
        ASSERT_EQ(FormatXmlFloat(value), PrintfG(value));
        ASSERT_EQ(FormatXmlFloat(-value), PrintfG(-value));
        uint32_t step;
        std::memcpy(&step, &value, sizeof step);
        step += 997;
        std::memcpy(&value, &step, sizeof value);
    }
    // Negative zero prints as -0, and the smallest subnormal and near-maximum floats keep their %g
    // forms inside a vector.
    EXPECT_EQ(FormatXmlVector3({1e-45f, -0.0f, 3e38f}), PrintfG(1e-45f) + ",-0," + PrintfG(3e38f));
}

TEST(Xml, FloatWrittenAndReadBackKeepsSixSignificantDigits) {
    enXml node("Test");
    // 0.033333335f prints as 0.0333333, so reading the text back gives 0.0333333f, a different
    // float. 0.1f survives the round trip exactly.
    node.SetFloatSubParameter("fStep", 0.033333335f);
    std::string text;
    ASSERT_TRUE(node.GetStringSubParameter("fStep", text));
    EXPECT_EQ(text, "0.0333333");
    float value = 0;
    ASSERT_TRUE(node.GetFloatSubParameter("fStep", value));
    EXPECT_EQ(value, 0.0333333f);
    node.SetFloatAttribute("fA", 0.1f);
    ASSERT_TRUE(node.GetFloatAttribute("fA", value));
    EXPECT_EQ(value, 0.1f);
}

TEST(Xml, BooleanSubParameterIsFalseOnlyForFalse) {
    enXml node("Test");
    // Each of these texts reads as true, because only false in some case is false.
    for (const char* text : {"0", "no", ""}) {
        node.SetStringSubParameter("bFlag", text);
        bool value = false;
        ASSERT_TRUE(node.GetBoolSubParameter("bFlag", value));
        EXPECT_TRUE(value) << '"' << text << '"';
    }
    node.SetStringSubParameter("bFlag", "FaLsE");
    bool value = true;
    ASSERT_TRUE(node.GetBoolSubParameter("bFlag", value));
    EXPECT_FALSE(value);

    // The default applies when the element is missing and when it exists without a Value
    // attribute. bFlag holds FaLsE, so the stored false wins over a default of true.
    EXPECT_TRUE(node.GetBoolSubParameterDefault("bMissing", true));
    EXPECT_FALSE(node.GetBoolSubParameterDefault("bMissing", false));
    node.AddChild("bNoValue");
    EXPECT_TRUE(node.GetBoolSubParameterDefault("bNoValue", true));
    EXPECT_FALSE(node.GetBoolSubParameterDefault("bFlag", true));
}

TEST(Xml, MissingPathLeavesValueAndSetterCreatesElementsInOrder) {
    enXml broker("Broker");
    broker.AddChild("Zevezodoz");
    int lives = 5;
    // A path that ends partway reads nothing, leaves 5 in lives and creates no nodes.
    EXPECT_FALSE(broker.GetIntSubParameter("Zevezodoz\\State\\iLives", lives));
    EXPECT_EQ(lives, 5);
    EXPECT_EQ(broker.FindNode("Zevezodoz\\State"), nullptr);

    // The setter reuses the existing Zevezodoz and appends State and then iLives. iLives ends up
    // with one Value attribute holding the text 3.
    broker.SetIntSubParameter("Zevezodoz\\State\\iLives", 3);
    const enXml* zev = broker.FindChild("Zevezodoz");
    ASSERT_NE(zev, nullptr);
    EXPECT_EQ(broker.CountChildren(), 1);
    const enXml* state = zev->GetFirstChild();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetName(), "State");
    const enXml* ilives = state->GetFirstChild();
    ASSERT_NE(ilives, nullptr);
    EXPECT_EQ(ilives->GetName(), "iLives");
    ASSERT_EQ(ilives->GetAttributes().size(), 1u);
    EXPECT_EQ(ilives->GetAttributes()[0].name->text, "Value");
    EXPECT_EQ(ilives->GetAttributes()[0].Text(), "3");

    // Lookup ignores case and separator kind. Setting the same path again rewrites the existing
    // Value instead of adding a second iLives.
    EXPECT_TRUE(broker.GetIntSubParameter("zevezodoz/state/ilives", lives));
    EXPECT_EQ(lives, 3);
    broker.SetIntSubParameter("Zevezodoz/State/iLives", 4);
    EXPECT_EQ(state->CountChildren(), 1);
    EXPECT_EQ(ilives->GetAttributes()[0].Text(), "4");
}

TEST(Xml, FindNodeIgnoresSeparatorKindAndEmptyComponents) {
    enXml root("Root");
    // Passing true creates A, B and C as needed and returns C.
    enXml* target = root.FindNode("A\\B\\C", true);
    ASSERT_NE(target, nullptr);
    for (const char* path : {"\\A\\B\\C\\", "/A/B/C/", "A//B\\/C", "a\\b\\c"})
        EXPECT_EQ(root.FindNode(path), target) << path;
    // A path with no non-empty component names the node itself. A miss without create adds
    // nothing, so Root keeps its one child.
    EXPECT_EQ(root.FindNode(""), &root);
    EXPECT_EQ(root.FindNode("\\\\"), &root);
    EXPECT_EQ(root.FindNode("A\\X"), nullptr);
    EXPECT_EQ(root.CountChildren(), 1);
}

TEST(Xml, SplitPathCases) {
    struct Case {
        const char* path;
        bool ok;
        const char* nodePath;
        const char* last;
    };
    // The last component is split off at the final separator and must be non-empty, and the node
    // path keeps its separators as written. A leading separator is accepted only when a folder
    // name follows, so \\iLives fails while \\Zev\\iLives succeeds.
    const Case cases[] = {
        {"iLives", true, "", "iLives"},
        {"Zev\\State\\iLives", true, "Zev\\State", "iLives"},
        {"Zev/State\\iLives", true, "Zev/State", "iLives"},
        {"Zev\\State\\", false, "", ""},
        {"\\iLives", false, "", ""},
        {"\\Zev\\iLives", true, "\\Zev", "iLives"},
    };
    for (const Case& c : cases) {
        // The outputs are checked only when the split succeeds.
        std::string nodePath = "unchanged";
        std::string last;
        EXPECT_EQ(enXml::SplitPath(c.path, nodePath, last), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(nodePath, c.nodePath) << c.path;
            EXPECT_EQ(last, c.last) << c.path;
        }
    }
    // A rejected path reads nothing and writes nothing.
    enXml node("N");
    int value = 1;
    // \\iLives fails the split, so value stays 1.
    EXPECT_FALSE(node.GetIntSubParameter("\\iLives", value));
    node.SetIntSubParameter("State\\", 2);
    EXPECT_FALSE(node.HasChildren());
}

TEST(Xml, NamesMatchIgnoringCase) {
    enXml node("Ship");
    node.SetIntSubParameter("iLives", 3);
    node.SetStringAttribute("FileName", "a.x");
    int lives = 0;
    EXPECT_TRUE(node.GetIntSubParameter("ilives", lives));
    EXPECT_EQ(lives, 3);
    EXPECT_NE(node.FindChild("ILIVES"), nullptr);
    EXPECT_NE(node.FindAttribute("filename"), nullptr);
    EXPECT_TRUE(node.NameIs("SHIP"));
    // Setting an attribute under another case updates the existing one: the value becomes b.x
    // while the name keeps its FileName spelling.
    node.SetStringAttribute("FILENAME", "b.x");
    ASSERT_EQ(node.GetAttributes().size(), 1u);
    EXPECT_EQ(node.GetAttributes()[0].name->text, "FileName");
    EXPECT_EQ(node.GetAttributes()[0].Text(), "b.x");
}

TEST(Xml, TypedAccessorsRoundTripAndMissingKeepsDefault) {
    enXml node("T");
    // Typed setters store their value as text in a child's Value attribute, in the forms the
    // Format functions produce.
    node.SetHexSubParameter("dwColour", 0xFF8000u);
    node.SetVector3SubParameter("p3Pos", {1, 2.5f, -3});
    node.SetBox3SubParameter("b3Extent", {{-1, -2, -3}, {1, 2, 3}});
    node.SetBoolSubParameter("bOn", false);
    node.SetIntAttribute("iA", -9);
    node.SetHexAttribute("dwA", 0xabcu);
    node.SetBoolAttribute("bA", true);
    node.SetVector3Attribute("p3A", {4, 5, 6});
    node.SetBox3Attribute("b3A", {{1, 2, 3}, {4, 5, 6}});

    EXPECT_EQ(node.FindChild("dwColour")->GetAttributes()[0].Text(), "ff8000");
    EXPECT_EQ(node.FindChild("p3Pos")->GetAttributes()[0].Text(), "1,2.5,-3");
    EXPECT_EQ(node.FindChild("bOn")->GetAttributes()[0].Text(), "false");

    uint32_t hex = 0;
    Vec3 v;
    Box3 box;
    bool b = true;
    int i = 0;
    EXPECT_TRUE(node.GetHexSubParameter("dwColour", hex));
    EXPECT_EQ(hex, 0xFF8000u);
    EXPECT_TRUE(node.GetVector3SubParameter("p3Pos", v));
    EXPECT_EQ(v, Vec3(1, 2.5f, -3));
    EXPECT_TRUE(node.GetBox3SubParameter("b3Extent", box));
    EXPECT_EQ(box, Box3({-1, -2, -3}, {1, 2, 3}));
    EXPECT_TRUE(node.GetBoolSubParameter("bOn", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(node.GetIntAttribute("iA", i));
    EXPECT_EQ(i, -9);
    EXPECT_TRUE(node.GetHexAttribute("dwA", hex));
    EXPECT_EQ(hex, 0xabcu);
    EXPECT_TRUE(node.GetBoolAttribute("bA", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(node.GetVector3Attribute("p3A", v));
    EXPECT_EQ(v, Vec3(4, 5, 6));
    EXPECT_TRUE(node.GetBox3Attribute("b3A", box));
    EXPECT_EQ(box, Box3({1, 2, 3}, {4, 5, 6}));

    // Missing values leave the caller's defaults alone.
    hex = 1;
    v = {7, 7, 7};
    float f = 2.0f;
    std::string s = "keep";
    EXPECT_FALSE(node.GetHexSubParameter("dwNone", hex));
    EXPECT_FALSE(node.GetVector3Attribute("p3None", v));
    EXPECT_FALSE(node.GetFloatSubParameter("fNone", f));
    EXPECT_FALSE(node.GetStringAttribute("sNone", s));
    EXPECT_EQ(hex, 1u);
    EXPECT_EQ(v, Vec3(7, 7, 7));
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(s, "keep");
    // Hex, vector and box sub-parameters take a direct name only.
    node.FindNode("Sub", true)->SetHexSubParameter("dwX", 5u);
    // dwX exists under Sub, yet the path form still returns false.
    EXPECT_FALSE(node.GetHexSubParameter("Sub\\dwX", hex));
}

TEST(Xml, CloneAndCopyFromKeepOrderAndSourcePath) {
    enXml root("Doc");
    root.SetStringAttribute("Name", "Level1");
    root.SetStringAttribute("Other", "x");
    root.SetSourcePath("z:\\game\\level1.lbm");
    root.AddChild("A")->SetIntSubParameter("iX", 1);
    root.AddChild("B");

    // Clone makes a deep copy: the name, the attributes in order, the source path and new child
    // nodes.
    std::unique_ptr<enXml> copy = root.Clone();
    EXPECT_EQ(copy->GetName(), "Doc");
    EXPECT_EQ(copy->GetSourcePath(), "z:\\game\\level1.lbm");
    ASSERT_EQ(copy->GetAttributes().size(), 2u);
    EXPECT_EQ(copy->GetAttributes()[1].name->text, "Other");
    EXPECT_EQ(copy->GetFirstChild()->GetName(), "A");
    EXPECT_EQ(copy->GetLastChild()->GetName(), "B");
    EXPECT_NE(copy->GetFirstChild(), root.GetFirstChild());
    int x = 0;
    EXPECT_TRUE(copy->GetIntSubParameter("A\\iX", x));
    EXPECT_EQ(x, 1);

    enXml target("Target");
    target.SetStringAttribute("Old", "gone");
    target.AddChild("Existing");
    // CopyFrom replaces the name and attributes, dropping Old, but appends the source's children
    // after Existing, so 1 + 2 gives 3.
    target.CopyFrom(root);
    EXPECT_EQ(target.GetName(), "Doc");
    EXPECT_EQ(target.FindAttribute("Old"), nullptr);
    EXPECT_EQ(target.GetDocumentName(), "Level1");
    EXPECT_EQ(target.CountChildren(), 3);
    EXPECT_EQ(target.GetFirstChild()->GetName(), "Existing");
    EXPECT_EQ(target.GetLastChild()->GetName(), "B");

    // Copying a node into itself duplicates its children once.
    root.CopyFrom(root);
    // Root had A and B and now has four, so the children appended during the copy are not copied
    // again.
    EXPECT_EQ(root.CountChildren(), 4);

    // Document name and source path belong to the root of the tree.
    EXPECT_EQ(copy->GetFirstChild()->GetDocumentName(), "Level1");
    EXPECT_EQ(copy->GetFirstChild()->GetSourcePath(), "z:\\game\\level1.lbm");
    enXml lone("Lone");
    EXPECT_EQ(lone.GetDocumentName(), "");
}

} // namespace
