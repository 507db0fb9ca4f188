/*
 * Checks the file-backed registry key class against a temporary configuration folder that each
 * test points XDG_CONFIG_HOME at, so the INI file the keys read and write lives under that folder
 * and starts absent. Tests set DWORD values on one key, Flush them, then open a fresh key on the
 * same path and read the values back, so what is checked is what reached the file. Damaged, binary
 * and unwritable files are placed straight into the folder to check that reads fail quietly and
 * that writes either recover or report failure.
 */
#include "platform/Registry.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Quillon Games\\Void Lancer\\1.7";

class RegistryTest : public ::testing::Test {
protected:
    // Both the value and whether the variable existed are saved, because an unset variable differs
    // from an empty one and TearDown must restore the exact earlier state for later tests in the
    // same process.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", folder.Host().c_str(), 1);
    }
    void TearDown() override {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    TempFolder folder;
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(RegistryTest, MissingFileReadsAsMissingValuesAndWritesCreateIt) {
    // The file sits in a subfolder of XDG_CONFIG_HOME, which is the relative path the damaged-file
    // tests write to.
    EXPECT_EQ(CRegistryKey::GetFilePath(), folder.Host() + "/VoidLancer/Registry.ini");
    {
        const CRegistryKey key(kKey);
        // 77 is a sentinel: a failed query must leave the out value untouched.
        uint32_t value = 77;
        EXPECT_FALSE(key.QueryDword("Width", value));
        EXPECT_EQ(value, 77u);
    }
    {
        CRegistryKey key(kKey);
        key.SetDword("Width", 1024);
        key.SetDword("FullScreen", 0);
        // 0xFFFFFFFF checks that the top of the unsigned 32-bit range round-trips.
        key.SetDword("Height", 0xFFFFFFFFu);
        ASSERT_TRUE(key.Flush());
    }
    const CRegistryKey again(kKey);
    uint32_t value = 0;
    ASSERT_TRUE(again.QueryDword("width", value)); // names ignore case, as the registry's do
    EXPECT_EQ(value, 1024u);
    ASSERT_TRUE(again.QueryDword("FullScreen", value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(again.QueryDword("Height", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST_F(RegistryTest, OtherKeysInTheFileSurviveAWrite) {
    {
        CRegistryKey other("SOFTWARE\\Somebody\\Else");
        other.SetDword("Keep", 5);
        ASSERT_TRUE(other.Flush());
    }
    {
        CRegistryKey key(kKey);
        key.SetDword("Width", 800);
        ASSERT_TRUE(key.Flush());
    }
    uint32_t value = 0;
    EXPECT_TRUE(CRegistryKey("SOFTWARE\\Somebody\\Else").QueryDword("Keep", value));
    EXPECT_EQ(value, 5u);
    // Values stay under their own section: Width was written only under kKey.
    EXPECT_FALSE(CRegistryKey("SOFTWARE\\Somebody\\Else").QueryDword("Width", value));
}

TEST_F(RegistryTest, DamagedFileReadsOnlyItsSoundValues) {
    folder.WriteText("VoidLancer/Registry.ini", "garbage without section\nWidth=1\n"
                                                "[SOFTWARE\\Quillon Games\\Void Lancer\\1.7]\n"
                                                "Width=-5\nHeight=99999999999\nFullScreen=abc\n=7\nNoEquals\n"
                                                "FullScreenWidth = 1280 \r\n"
                                                "[unterminated\n\x01\x02\xff\n");
    const CRegistryKey key(kKey);
    uint32_t value = 0;
    // A Width before any section header is ignored. In the section, -5, 99999999999 (over 32 bits)
    // and abc are all rejected. The spaces and trailing CR around 1280 are trimmed.
    EXPECT_FALSE(key.QueryDword("Width", value));
    EXPECT_FALSE(key.QueryDword("Height", value));
    EXPECT_FALSE(key.QueryDword("FullScreen", value));
    ASSERT_TRUE(key.QueryDword("FullScreenWidth", value));
    EXPECT_EQ(value, 1280u);
}

TEST_F(RegistryTest, BinaryJunkAndHugeFilesDoNotCrash) {
    std::string junk(200000, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131) & 0xFF);
    folder.WriteBytes("VoidLancer/Registry.ini", junk.data(), junk.size());
    CRegistryKey key(kKey);
    uint32_t value = 0;
    EXPECT_FALSE(key.QueryDword("Width", value));
    // Writing replaces the damaged file with a readable one.
    key.SetDword("Width", 640);
    ASSERT_TRUE(key.Flush());
    EXPECT_TRUE(CRegistryKey(kKey).QueryDword("Width", value));
    EXPECT_EQ(value, 640u);
}

TEST_F(RegistryTest, UnwritableFolderFailsWithoutCrashing) {
    // A plain file where the subfolder must go stops the folder being created, so Flush has to
    // return false.
    folder.WriteText("VoidLancer", "a file where the folder should be");
    CRegistryKey key(kKey);
    key.SetDword("Width", 1);
    EXPECT_FALSE(key.Flush());
}

} // namespace
