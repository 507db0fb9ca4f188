/*
 * Tests two singletons. CLocalisation fills a key-to-text table from the Translator children of
 * Localisation.xml in the temporary game folder when the instance is created. CBroker is a tree of
 * named parameters addressed by paths. The localisation fixture destroys CLocalisation, XmlCache
 * and CDebugLog around each test, so every test writes its file before the first GetInstance, gets
 * a fresh load and reads its own log. The broker fixture destroys CBroker so that parameters never
 * carry over between tests.
 */
#include <string>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/Broker.h"
#include "data/Localisation.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

namespace {

class LocalisationTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CLocalisation::DestroyInstance();
        XmlCache::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    void TearDown() override {
        CLocalisation::DestroyInstance();
        XmlCache::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    // A null key or null local text leaves that attribute off, which produces the malformed
    // entries the loader must skip.
    static void AddTranslator(enXml& root, const char* key, const char* local) {
        enXml* t = root.AddChild("Translator");
        if (key)
            t->SetStringAttribute("String", key);
        if (local)
            t->SetStringAttribute("LocalString", local);
    }
    std::string Log() const { return game.ReadText("DebugLogs/Debug0000.log"); }

    TempFolder game;
};

TEST_F(LocalisationTest, FirstOfDuplicatedKeysWinsAndBadEntriesAreSkipped) {
    enXml root("Localisation");
    AddTranslator(root, "Void Lancer", "Void Lancer (en)");
    AddTranslator(root, "New Game", "Neues Spiel");
    AddTranslator(root, "New Game", "Nouvelle partie");
    AddTranslator(root, nullptr, "orphan");
    AddTranslator(root, "No translation", nullptr);
    root.AddChild("Translation")->SetStringAttribute("String", "x");
    root.SaveToFile(game.Engine() + "\\Localisation.xml");

    CLocalisation& table = CLocalisation::GetInstance();
    // Of six children, only two count: the second New Game repeats a key, two entries lack an
    // attribute, and one has the wrong tag.
    EXPECT_EQ(table.GetEntryCount(), 2u);
    EXPECT_STREQ(table.Translate("New Game"), "Neues Spiel");
    // Translate has a const char* overload, compared here with STREQ, and a std::string overload,
    // compared by value.
    EXPECT_EQ(table.Translate(std::string("Void Lancer")), "Void Lancer (en)");
    EXPECT_STREQ(table.Translate("New Game"), "Neues Spiel"); // still found after moving to the front
    // Case matters; unknown keys come back unchanged.
    EXPECT_STREQ(table.Translate("new game"), "new game");
    EXPECT_EQ(table.Translate(std::string("No translation")), "No translation");

    const std::string log = Log();
    const std::string duplicate =
        "Warning: Localisation.xml\\Localisation\\Translator has duplicated \"String\" "
        "attribute: New Game -- skipping (using first one).";
    EXPECT_NE(log.find(duplicate), std::string::npos) << log;
    // find equal to rfind means the duplicate warning appears exactly once.
    EXPECT_EQ(log.find(duplicate), log.rfind(duplicate));
    EXPECT_NE(log.find("Warning: Localisation.xml\\Localisation\\Translator has no \"String\" attribute."),
              std::string::npos);
    EXPECT_NE(
        log.find("Warning: Localisation.xml\\Localisation\\Translator has no \"LocalString\" attribute."),
        std::string::npos);
    EXPECT_NE(log.find("Warning: Localisation.xml\\Localisation contains wrong tag: \"Translation\"."),
              std::string::npos);
}

TEST_F(LocalisationTest, WrongRootOrMissingFileLeavesEveryTextUntranslated) {
    enXml root("Strings");
    AddTranslator(root, "Void Lancer", "VL");
    root.SaveToFile(game.Engine() + "\\Localisation.xml");
    // A root named Strings is rejected whole, so even the valid Translator inside it is ignored.
    EXPECT_STREQ(CLocalisation::GetInstance().Translate("Void Lancer"), "Void Lancer");
    EXPECT_NE(Log().find("Warning: Localisation.xml was not loaded -- root must be named\"Localisation\"."),
              std::string::npos);

    CLocalisation::DestroyInstance();
    XmlCache::DestroyInstance();
    // With both singletons rebuilt and Localisation.lbm removed from the game folder, no table
    // loads: the count is zero and keys come back unchanged.
    FileSystem::DeleteFile(game.Engine() + "\\Localisation.lbm");
    EXPECT_EQ(CLocalisation::GetInstance().GetEntryCount(), 0u);
    EXPECT_STREQ(CLocalisation::GetInstance().Translate("Void Lancer"), "Void Lancer");
}

TEST_F(LocalisationTest, NumbersFillATranslationOnlyWhenItAsksForThemAll) {
    enXml root("Localisation");
    // A translation is used only if its numeric conversions match the supplied numbers in count
    // and none asks for text. Traced: "World %i Episode %i" with 2 and 3 gives "Monde 2, 3%",
    // where %% prints one percent sign.
    AddTranslator(root, "World %i Episode %i", "Monde %i, %d%%");
    AddTranslator(root, "Episode %i of World %i", "Episode %s");
    AddTranslator(root, "%i and %i", "%i only");
    AddTranslator(root, "%d Hz", "%d Hz %d");
    root.SaveToFile(game.Engine() + "\\Localisation.xml");
    CLocalisation& table = CLocalisation::GetInstance();
    const struct {
        const char* format;
        std::initializer_list<int> numbers;
        const char* text;
    } cases[] = {
        {"World %i Episode %i", {2, 3}, "Monde 2, 3%"},
        // A translation asking for a text, or for fewer or more numbers, gives way to the key.
        {"Episode %i of World %i", {4, 5}, "Episode 4 of World 5"},
        {"%i and %i", {6, 7}, "6 and 7"},
        {"%d Hz", {60}, "60 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.TranslateNumbers(c.format, c.numbers), c.text) << c.format;
    // The single-number form follows the same rule: one %d in the key and two in the translation,
    // so the key is formatted.
    EXPECT_EQ(table.TranslateNumber("%d Hz", 75), "75 Hz");
}

class BrokerTest : public ::testing::Test {
protected:
    void SetUp() override { CBroker::DestroyInstance(); }
    void TearDown() override { CBroker::DestroyInstance(); }
};

TEST_F(BrokerTest, PathsReadWriteAndCreateTheChain) {
    CBroker& broker = GetBroker();
    EXPECT_EQ(broker.GetName(), "Broker");
    int lives = 7;
    // A failed read leaves the output untouched, so lives stays 7.
    EXPECT_FALSE(broker.GetIntSubParameter("Zevezodoz\\State\\iLives", lives));
    EXPECT_EQ(lives, 7);
    EXPECT_FALSE(broker.HasChildren()); // reading created nothing

    broker.SetBoolSubParameter("Game\\bShopClosed", true);
    std::string text;
    EXPECT_TRUE(broker.GetStringSubParameter("Game\\bShopClosed", text));
    // A bool stored through the broker reads back as the text "true".
    EXPECT_EQ(text, "true");

    broker.SetFloatSubParameter("Zevezodoz\\Score\\iMoney", 3.7f);
    int money = 0;
    EXPECT_TRUE(broker.GetIntSubParameter("Zevezodoz\\Score\\iMoney", money));
    // A float read as an int is truncated, so 3.7 gives 3.
    EXPECT_EQ(money, 3);

    // Paths match case-insensitively and accept forward slashes, so this updates the existing
    // iLives instead of adding a node.
    broker.SetIntSubParameter("ZEVEZODOZ/state/ILIVES", 2);
    EXPECT_TRUE(broker.GetIntSubParameter("Zevezodoz\\State\\iLives", lives));
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(broker.FindNode("Zevezodoz")->CountChildren(), 2); // Score and state, no duplicate
    // GetBroker hands out the same singleton each time.
    EXPECT_EQ(&GetBroker(), &broker);
}

} // namespace
