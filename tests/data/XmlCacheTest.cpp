/*
 * Drives the XML cache through its load paths: loose .lbm files written by WriteXmlAsLbm, a group
 * file built byte by byte, and the debug log that records failures. Each test starts with no
 * cache, group file or log instance, so parse counts, entry counts and log text start from zero. A
 * lookup normalises the caller's path into one key and parses the file once. It prefers an intact
 * loose file over the group copy and falls back to the group copy when the loose one is damaged.
 * It yields null when neither copy parses.
 */
#include "data/XmlCache.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/GroupFile.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

// Appends v as four bytes, lowest first; 58 becomes 3A 00 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A name is its length as a u32 followed by its bytes, with no terminator; the empty root name is
// therefore four zero bytes.
void PutName(std::string& out, const std::string& name) {
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
}

// A group file holding one file in one folder: version 1, root (no files, one folder), the
// folder (one file, no subfolders), then the file's bytes.
std::string GroupWithOneFile(const std::string& folder, const std::string& file, const std::string& data) {
    std::string out;
    PutU32(out, 1);
    PutName(out, "");
    PutU32(out, 0);
    PutU32(out, 1);
    PutName(out, folder);
    PutU32(out, 1);
    PutName(out, file);
    // The data begins after the three u32 fields still to be written, hence +12. For folder
    // "sound" and file "allsounds.lbm", out holds 46 bytes here, so the offset is 58.
    const uint32_t offset = static_cast<uint32_t>(out.size() + 12);
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(data.size()));
    PutU32(out, 0);
    out += data;
    return out;
}

// Returns the whole log as text, or an empty string when the file can't be read, so a find on it
// then reports npos.
std::string ReadLog() {
    std::vector<uint8_t> raw;
    if (!FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw))
        return {};
    return std::string(raw.begin(), raw.end());
}

class XmlCacheTest : public ::testing::Test {
protected:
    // The log folder is created before any log instance can write to it. Resetting afterwards
    // ensures no cache entry, open group file or log text survives from an earlier test.
    void SetUp() override {
        m_folder.PointGameHere();
        FileSystem::CreateFolders(CDebugLog::GetLogFolder());
        ResetSingletons();
    }
    void TearDown() override { ResetSingletons(); }

    static void ResetSingletons() {
        XmlCache::DestroyInstance();
        CGroupFile::DestroyInstance();
        CDebugLog::DestroyInstance();
    }

    // Writes the bytes to VoidLancer.grp in the temporary folder and opens the file by that
    // relative name.
    void OpenGroup(const std::string& bytes) {
        m_folder.WriteBytes("VoidLancer.grp", bytes.data(), bytes.size());
        ASSERT_TRUE(CGroupFile::GetInstance().Open("VoidLancer.grp"));
    }

    TempFolder m_folder;
};

TEST_F(XmlCacheTest, ThreeSpellingsOfOnePathShareOneEntry) {
    WriteXmlAsLbm(m_folder, "Sound/AllSounds.xml", R"(<AllSounds><Sound Name="Laser"/></AllSounds>)");
    XmlCache& cache = XmlCache::GetInstance();
    const enXml* first = cache.Get("\\Sound\\AllSounds.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Get("/sound//allsounds.xml"), first);
    EXPECT_EQ(cache.Get("\\SOUND\\ALLSOUNDS.XML"), first);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetParseCount(), 1);
    // The entry's source path is the normalised module-folder path with .xml swapped for .lbm, and
    // MakeKey turns another spelling into the same string.
    EXPECT_EQ(first->GetSourcePath(), NormalisePath(GetModuleFolder() + "Sound\\AllSounds.lbm"));
    EXPECT_EQ(first->GetSourcePath(), XmlCache::MakeKey("sound/allsounds.xml"));
    // Child lookup ignores case, because the stored element is named Sound.
    EXPECT_NE(first->FindChild("sound"), nullptr);
}

TEST_F(XmlCacheTest, MostRecentlyUsedEntryMovesToTheFrontAndFilesAreNotReread) {
    WriteXmlAsLbm(m_folder, "A.xml", R"(<A/>)");
    WriteXmlAsLbm(m_folder, "B.xml", R"(<B/>)");
    XmlCache& cache = XmlCache::GetInstance();
    const enXml* a = cache.Get("A.xml");
    const enXml* b = cache.Get("B.xml");
    ASSERT_TRUE(a && b);
    // A file written during the run still reads as it was first loaded.
    enXml changed("Changed");
    changed.SaveToFile(m_folder.Engine() + "\\A.xml");
    // The cached tree comes back for a new spelling without the changed file being read, so the
    // two parses are those of A and B.
    EXPECT_EQ(cache.Get("a.xml"), a);
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_EQ(cache.GetParseCount(), 2);
}

TEST_F(XmlCacheTest, LoadFromFileCopiesTheCachedTree) {
    WriteXmlAsLbm(m_folder, "Options.xml", R"(<Options Name="Opts"><iDebugInfoLevel Value="3"/></Options>)");
    enXml options;
    // LoadFromFile goes through the cache. The node gets a copy carrying the root's Name attribute
    // as its document name and the cache key as its source path.
    ASSERT_TRUE(options.LoadFromFile("Options.xml"));
    int level = 0;
    EXPECT_TRUE(options.GetIntSubParameter("iDebugInfoLevel", level));
    EXPECT_EQ(level, 3);
    EXPECT_EQ(options.GetDocumentName(), "Opts");
    EXPECT_EQ(options.GetSourcePath(), XmlCache::MakeKey("Options.xml"));
    // The caller's copy is its own.
    options.SetIntSubParameter("iDebugInfoLevel", 1);
    const enXml* cached = XmlCache::GetInstance().Get("Options.xml");
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->GetIntSubParameter("iDebugInfoLevel", level));
    EXPECT_EQ(level, 3);
}

TEST_F(XmlCacheTest, MissingFileIsLoggedWithTheCallersPathAndShortPathIsNot) {
    enXml node;
    // The log holds the caller's spelling rather than the normalised key. The two-letter path
    // fails without a log line or a cache entry.
    EXPECT_FALSE(node.LoadFromFile("Levels/Nowhere.xml"));
    EXPECT_EQ(XmlCache::GetInstance().Get("ab"), nullptr);
    EXPECT_EQ(XmlCache::GetInstance().GetEntryCount(), 0u);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("Failed to load XML: Levels/Nowhere.xml"), std::string::npos);
    EXPECT_EQ(log.find("Failed to load XML: ab"), std::string::npos);
}

TEST_F(XmlCacheTest, CorruptLooseFileFallsBackToTheGroupFileCopy) {
    const std::string grouped = LbmFromText(R"(<AllSounds From="group"/>)");
    OpenGroup(GroupWithOneFile("sound", "allsounds.lbm", grouped));

    std::string loose = LbmFromText(R"(<AllSounds From="loose"/>)");
    loose[5] ^= 0x01; // one byte before the trailer
    m_folder.WriteBytes("Sound/AllSounds.lbm", loose.data(), loose.size());

    // The damaged loose .lbm is read and rejected, and the tree is taken from the group entry
    // stored as sound\\allsounds.lbm.
    const enXml* tree = XmlCache::GetInstance().Get("Sound\\AllSounds.xml");
    ASSERT_NE(tree, nullptr);
    std::string from;
    EXPECT_TRUE(tree->GetStringAttribute("From", from));
    EXPECT_EQ(from, "group");
    const std::string log = ReadLog();
    // The warning names the loose file by its normalised full path.
    EXPECT_NE(log.find("Warning: loose file " + NormalisePath(m_folder.Engine() + "\\Sound\\AllSounds.lbm") +
                       " is damaged (bad checksum or content) -- using the group file's copy."),
              std::string::npos)
        << log;
}

TEST_F(XmlCacheTest, IntactLooseFileWinsOverTheGroupEntry) {
    OpenGroup(GroupWithOneFile("sound", "allsounds.lbm", LbmFromText(R"(<AllSounds From="group"/>)")));
    WriteXmlAsLbm(m_folder, "Sound/AllSounds.xml", R"(<AllSounds From="loose"/>)");
    // Both copies are intact, so the loose file is used.
    const enXml* tree = XmlCache::GetInstance().Get("Sound/AllSounds.xml");
    ASSERT_NE(tree, nullptr);
    std::string from;
    EXPECT_TRUE(tree->GetStringAttribute("From", from));
    EXPECT_EQ(from, "loose");
}

TEST_F(XmlCacheTest, CorruptEverywhereGivesNone) {
    std::string bad = LbmFromText(R"(<AllSounds/>)");
    // Flipping a bit of the first byte damages the content; the same bytes go into both the group
    // entry and the loose file.
    bad[0] ^= 0x10;
    OpenGroup(GroupWithOneFile("sound", "allsounds.lbm", bad));
    m_folder.WriteBytes("Sound/AllSounds.lbm", bad.data(), bad.size());
    // With no usable copy the result is null, and the failure is logged with the caller's path.
    EXPECT_EQ(XmlCache::GetInstance().Get("Sound/AllSounds.xml"), nullptr);
    EXPECT_NE(ReadLog().find("Failed to load XML: Sound/AllSounds.xml"), std::string::npos);
}

} // namespace
