/*
 * Tests CGlobalOptions. Load first resets every value to its default, then reads Options.xml,
 * preferring the per-user folder over the game folder and also reading the open group file, and
 * turns Controls into pControls. Save writes all twelve values plus Controls to the per-user
 * Options.lbm and keeps a previous save ending in .bak. Load falls back to the .bak when the
 * current file is damaged, moves the damaged file aside, and removes stale temporaries from
 * interrupted saves. The fixture destroys the options, XML cache, log, group file and localisation
 * singletons so each test reads only its own files.
 */
#include "data/Options.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/GroupFile.h"
#include "data/Localisation.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/GroupFileBuilder.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CGlobalOptions::DestroyInstance();
        XmlCache::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    void TearDown() override {
        CGlobalOptions::DestroyInstance();
        XmlCache::DestroyInstance();
        CDebugLog::DestroyInstance();
        CGroupFile::DestroyInstance();
        CLocalisation::DestroyInstance();
    }
    // Per-user folder under the engine folder where Save writes; tests create it themselves when
    // they place files there first.
    std::string UserFolder() const { return game.Engine() + "\\user\\Quillon Games\\VoidLancer\\1.0"; }
    static CGlobalOptions& Options() { return CGlobalOptions::GetInstance(); }

    TempFolder game;
};

TEST_F(OptionsTest, DefaultsWhenNoFileExistsAnywhere) {
    // These values are set before Load only to show that Load overwrites them with defaults
    // instead of keeping the current ones.
    Options().iMusicVolume = 3;
    Options().bInactive = true;
    Options().Load();
    const CGlobalOptions& o = Options();
    EXPECT_FALSE(o.bRenderBoundingBoxes);
    EXPECT_FALSE(o.bRenderEggs);
    EXPECT_FALSE(o.bRenderShadows);
    EXPECT_EQ(o.p3LightVector, Vec3(-1.0f, -1.0f, -0.5f));
    EXPECT_FALSE(o.bActivateJoystick);
    EXPECT_EQ(o.fMouseSensivity, 1.0f);
    EXPECT_EQ(o.fKeyboardSensivity, 1.0f);
    EXPECT_EQ(o.fJoystickSensivity, 1.0f);
    EXPECT_EQ(o.iMusicVolume, 100);
    EXPECT_EQ(o.iSoundVolume, 100);
    EXPECT_FALSE(o.bMute);
    EXPECT_EQ(o.iDebugInfoLevel, 1);
    EXPECT_EQ(o.pControls, nullptr);
    EXPECT_FALSE(o.bInactive);
}

TEST_F(OptionsTest, PartialFileChangesOnlyItsValuesAndSaveWritesAllTwelve) {
    enXml file("Options");
    file.SetIntSubParameter("iMusicVolume", 40);
    enXml* controls = file.AddChild("Controls");
    controls->AddChild("Keyboard")->SetIntAttribute("iFire", 57);
    file.SaveToFile(game.Engine() + "\\Options.xml");

    // Only iMusicVolume and Controls are in the file; every other value must stay at its default,
    // and Controls becomes pControls.
    Options().Load();
    EXPECT_EQ(Options().iMusicVolume, 40);
    EXPECT_EQ(Options().iSoundVolume, 100);
    EXPECT_FALSE(Options().bRenderShadows);
    ASSERT_NE(Options().pControls, nullptr);

    Options().bRenderShadows = true;
    Options().p3LightVector = Vec3(0.5f, -2.0f, 0.25f);
    Options().Save();
    // Save writes the per-user Options.lbm, which the test then loads back by the name
    // Options.xml.
    ASSERT_TRUE(game.Has("user/Quillon Games/VoidLancer/1.0/Options.lbm"));

    XmlCache::DestroyInstance(); // a fresh run reads what was saved
    enXml saved;
    ASSERT_TRUE(saved.LoadFromFile(UserFolder() + "\\Options.xml"));
    EXPECT_EQ(saved.CountChildren(), 13); // twelve values and Controls, in file order
    const char* order[] = {"bRenderBoundingBoxes",
                           "bRenderEggs",
                           "bRenderShadows",
                           "p3LightVector",
                           "bActivateJoystick",
                           "fMouseSensivity",
                           "fKeyboardSensivity",
                           "fJoystickSensivity",
                           "iMusicVolume",
                           "iSoundVolume",
                           "bMute",
                           "iDebugInfoLevel",
                           "Controls"};
    const enXml* child = saved.GetFirstChild();
    for (const char* name : order) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetName(), name);
        child = child->GetNextSibling();
    }
    std::string text;
    EXPECT_TRUE(saved.GetStringSubParameter("p3LightVector", text));
    // The vector is saved as comma-separated components with trailing zeros dropped: 0.5, -2.0,
    // 0.25 becomes 0.5,-2,0.25.
    EXPECT_EQ(text, "0.5,-2,0.25");
    EXPECT_TRUE(saved.GetStringSubParameter("bRenderShadows", text));
    EXPECT_EQ(text, "true");
    int fire = 0;
    EXPECT_TRUE(saved.FindNode("Controls\\Keyboard")->GetIntAttribute("iFire", fire));
    EXPECT_EQ(fire, 57);
}

TEST_F(OptionsTest, PerUserFileWinsOverTheGameFolder) {
    enXml shipped("Options");
    shipped.SetIntSubParameter("iSoundVolume", 10);
    shipped.SaveToFile(game.Engine() + "\\Options.xml");
    FileSystem::CreateFolders(UserFolder());
    enXml user("Options");
    user.SetIntSubParameter("iSoundVolume", 70);
    user.SaveToFile(UserFolder() + "\\Options.xml");
    Options().Load();
    // Both files set iSoundVolume, and the per-user 70 must beat the game folder's 10.
    EXPECT_EQ(Options().iSoundVolume, 70);
}

TEST_F(OptionsTest, SaveReplacesTheFileWholeAndLeavesNothingBehind) {
    FileSystem::CreateFolders(UserFolder());
    std::string big(5000, 'x');
    // A 5000-byte junk file sits in place before Save, so the check below shows Save replaces it
    // whole.
    game.WriteBytes("user/Quillon Games/VoidLancer/1.0/Options.lbm", big.data(), big.size());
    Options().iMusicVolume = 55;
    Options().Save();
    XmlCache::DestroyInstance();
    enXml saved;
    ASSERT_TRUE(
        saved.LoadFromFile(UserFolder() + "\\Options.xml")); // not a prefix of the new bytes over old ones
    int volume = 0;
    EXPECT_TRUE(saved.GetIntSubParameter("iMusicVolume", volume));
    EXPECT_EQ(volume, 55);
    // The old bytes do not read as options: they are kept aside, not replaced.
    const std::vector<std::string> files = FileSystem::Enumerate(UserFolder(), "*");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "Options.lbm");
    // rfind with position 0 matches only at the start, so this tests that the name begins with
    // Options.lbm.damaged-.
    EXPECT_EQ(files[1].rfind("Options.lbm.damaged-", 0), 0u) << files[1];
    FileSystem::DeleteFile(UserFolder() + "\\" + files[1]);

    // A destination that cannot be replaced (a folder of that name): skipped, nothing stray.
    FileSystem::DeleteFile(UserFolder() + "\\Options.lbm");
    // A folder named Options.lbm cannot be replaced by a file. Save must leave the folder in place
    // and create no other entry, checked recursively.
    FileSystem::CreateFolder(UserFolder() + "\\Options.lbm");
    Options().Save();
    EXPECT_TRUE(FileSystem::IsFolder(UserFolder() + "\\Options.lbm"));
    EXPECT_EQ(FileSystem::Enumerate(UserFolder(), "*", true), std::vector<std::string>{"Options.lbm"});
}

TEST_F(OptionsTest, ADamagedFileIsKeptAsideAndThePreviousSaveIsRead) {
    const std::string file = "user/Quillon Games/VoidLancer/1.0/Options.lbm";
    // Each pass saves 55, then 66, so a previous save exists. Shortening the newest file by 1, 9
    // or 60 bytes must make Load read 55 from the .bak, move the cut file aside byte for byte, and
    // report both facts on stderr.
    for (const int cut : {1, 9, 60}) {
        // Clearing the user folder each pass ensures only one damaged copy can exist.
        std::filesystem::remove_all(game.HostFile("user"));
        Options().iMusicVolume = 55;
        ASSERT_TRUE(Options().Save());
        Options().iMusicVolume = 66;
        ASSERT_TRUE(Options().Save());
        std::string bytes = game.ReadText(file);
        // The file must exceed 60 bytes so the largest cut still leaves some bytes behind.
        ASSERT_GT(bytes.size(), 60u);
        bytes.resize(bytes.size() - static_cast<size_t>(cut));
        game.WriteBytes(file, bytes.data(), bytes.size());

        testing::internal::CaptureStderr();
        Options().Load();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Options().iMusicVolume, 55) << "cut " << cut;
        const std::vector<std::string> aside = FileSystem::Enumerate(UserFolder(), "Options.lbm.damaged-*");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(game.ReadText("user/Quillon Games/VoidLancer/1.0/" + aside[0]), bytes);
        EXPECT_NE(err.find(game.Host() + "/" + file + " is damaged or cut short; kept as"), std::string::npos)
            << err;
        EXPECT_NE(err.find("the previous save " + game.Host() + "/" + file + ".bak is used"),
                  std::string::npos)
            << err;
    }
}

TEST_F(OptionsTest, StartRemovesStaleTemporariesOfKilledSavesOnly) {
    FileSystem::CreateFolders(UserFolder());
    const std::string user = "user/Quillon Games/VoidLancer/1.0/";
    const std::string names[] = {user + "Options.lbm.tmpAb12Cd", user + "Options.lbm.tmpZZZZZZ",
                                 "Options.lbm.tmpq1w2e3",        user + "Options.lbm.tmpNewOne",
                                 user + "Other.lbm.tmpAb12Cd",   user + "Options.lbm.tmp1"};
    for (const std::string& name : names)
        game.WriteText(name, "half a save");
    // Files aged five minutes count as left by killed saves; index 3 keeps the current time, like
    // a save in progress.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (int i : {0, 1, 2, 4, 5})
        std::filesystem::last_write_time(game.HostFile(names[i]), old);
    Options().Load();
    // Removed: temporaries with a six-character suffix after Options.lbm.tmp, whether in the
    // per-user folder or the game folder.
    for (int i : {0, 1, 2})
        EXPECT_FALSE(game.Has(names[i])) << names[i];
    EXPECT_TRUE(game.Has(names[3])) << "a save in progress keeps its file";
    EXPECT_TRUE(game.Has(names[4])) << "not our name";
    EXPECT_TRUE(game.Has(names[5])) << "not a temporary of ours";
}

TEST_F(OptionsTest, DebugLevelFromTheFileFiltersTheLog) {
    // Before Load the level filter drops this level 2 line. After Load reads iDebugInfoLevel 3,
    // level 3 lines are written and level 4 lines are still dropped.
    CDebugLog::GetInstance().WriteLevel(2, "dropped before the options are read");
    enXml file("Options");
    file.SetIntSubParameter("iDebugInfoLevel", 3);
    file.SaveToFile(game.Engine() + "\\Options.xml");
    Options().Load();
    CDebugLog::GetInstance().WriteLevel(3, "progress line");
    CDebugLog::GetInstance().WriteLevel(4, "trace line");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_EQ(log.find("dropped before"), std::string::npos);
    EXPECT_NE(log.find("0001 ("), std::string::npos);
    EXPECT_NE(log.find("progress line"), std::string::npos);
    EXPECT_EQ(log.find("trace line"), std::string::npos);
}

TEST_F(OptionsTest, ShippedOptionsAndTextsAreReadFromTheGroupFile) {
    GrpDirSpec root;
    root.files = {
        {"Options.lbm",
         LbmFromText(R"(<Options><iDebugInfoLevel Value="3"/><bMute Value="true"/></Options>)")},
        {"Localisation.lbm",
         LbmFromText(
             R"(<Localisation><Translator String="Void Lancer" LocalString="VL!"/></Localisation>)")}};
    const std::string bytes = BuildGroupFile(root);
    game.WriteBytes("VoidLancer.grp", bytes.data(), bytes.size());
    // Only the group file supplies Options.lbm and Localisation.lbm here, holding LbmFromText
    // output of inline XML, so both Load and the localisation table must read their entries from
    // the archive.
    ASSERT_TRUE(CGroupFile::GetInstance().Open("VoidLancer.grp"));
    Options().Load();
    EXPECT_EQ(Options().iDebugInfoLevel, 3);
    EXPECT_TRUE(Options().bMute);
    EXPECT_STREQ(CLocalisation::GetInstance().Translate("Void Lancer"), "VL!");
}

} // namespace
