/*
 * Checks how CXModelManager measures model bounding boxes and keeps them in cache files, once for
 * loose files on disk and once for files inside a group file. Each test counts the "Missing ...
 * Cache" log lines to see when a file is measured. That happens at the first GetInstance, not
 * again when a later instance reads back the cache written by DestroyInstance, and again once the
 * write time of the file or the group file moves. MetricsFor counts the cache entries for one
 * normalised path, which must stay at one after a remeasure.
 */
#include "render/XModelManager.h"

#include <chrono>
#include <filesystem>

#include "ModelFixture.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "render/D3DFile.h"
#include "support/GroupFileBuilder.h"

namespace {

// Box corners passed to BoxXFile; the manager must report exactly this box back.
float kLo[3] = {-1.0f, -2.0f, -3.0f};
float kHi[3] = {1.0f, 2.0f, 3.0f};

// Walks the direct children of a cache tree and counts those whose FileName parameter equals path.
size_t MetricsFor(const enXml& tree, const std::string& path) {
    size_t count = 0;
    for (const enXml* child = tree.GetFirstChild(); child; child = child->GetNextSibling()) {
        std::string name;
        if (child->GetStringSubParameter("FileName", name) && name == path)
            ++count;
    }
    return count;
}

using XModelManagerTest = ModelFixture;

} // namespace

TEST_F(XModelManagerTest, LooseFilesAreMeasuredOnceAndAgainWhenTheyChange) {
    WriteText("Models/Ships/Hull.x", BoxXFile("Hull", kLo, kHi));
    const std::string path = NormalisePath(Path("Models/Ships/Hull.x"));
    const std::string missing = "Missing X-Files Mertics Cache with generic file \"" + path + "\".";
    {
        CXModelManager& manager = CXModelManager::GetInstance(); // the start-up scan measures it
        EXPECT_EQ(CountInLog(missing), 1u);
        // The root's x mirror is part of the box.
        EXPECT_EQ(manager.GetModelMetrics(Path("Models/Ships/HULL.x")), (Box3{{-1, -2, -3}, {1, 2, 3}}));
        // Looking up the metrics, even with a path in other letter case, does not measure again.
        EXPECT_EQ(CountInLog(missing), 1u);
        // A model with no entry yields kEmptyMeshBox.
        EXPECT_EQ(manager.GetModelMetrics(Path("Models/None.x")), kEmptyMeshBox);
        CXModelManager::DestroyInstance();
    }
    // Destroying the manager leaves both cache files behind, one for loose files and one for
    // grouped files.
    EXPECT_TRUE(m_game.Has("Models/XFilesMetrics.lbm"));
    EXPECT_TRUE(m_game.Has("Models/GrpXFilesMetrics.lbm"));

    (void)CXModelManager::GetInstance();
    // A new instance reads the cache back, so the count of measurements stays at one.
    EXPECT_EQ(CountInLog(missing), 1u);
    CXModelManager::DestroyInstance();

    const auto host = std::filesystem::path(m_game.HostFile("Models/Ships/Hull.x"));
    // Moving the file's write time forward by 90 seconds no longer matches the cached entry, so
    // the next instance measures the file again.
    std::filesystem::last_write_time(host, std::filesystem::last_write_time(host) + std::chrono::seconds(90));
    CXModelManager& again = CXModelManager::GetInstance();
    EXPECT_EQ(CountInLog(missing), 2u);
    EXPECT_EQ(MetricsFor(again.GetGenericMetrics(), path), 1u) << "only the entry of the current time stays";
}

TEST_F(XModelManagerTest, GroupedFilesAreMeasuredFromTheGroupFile) {
    GrpDirSpec root;
    // notes.txt sits beside the model in the group but is not measured; the grouped cache ends
    // with a single entry.
    GrpDirSpec models{"models", {{"probe.x", BoxXFile("Probe", kLo, kHi)}, {"notes.txt", "not a model"}}, {}};
    root.dirs.push_back(models);
    OpenGroup(BuildGroupFile(root));
    CXModelManager& manager = CXModelManager::GetInstance();
    const std::string path = NormalisePath(Path("Models/probe.x"));
    EXPECT_EQ(CountInLog("Missing X-Files Mertics Cache with grouped file \"" + path + "\"."), 1u);
    EXPECT_EQ(manager.GetModelMetrics(Path("Models/Probe.x")), (Box3{{-1, -2, -3}, {1, 2, 3}}));
    EXPECT_EQ(MetricsFor(manager.GetGroupedMetrics(), path), 1u);
    // Only probe.x is in the grouped cache.
    EXPECT_EQ(manager.GetGroupedMetrics().CountChildren(), 1);

    // The cache loads it from the group file too.
    EXPECT_NE(manager.GetModelByFileName(Path("Models/Probe.x"), true), nullptr);
    EXPECT_EQ(CountInLog("Created X-Model from grouped file: " + Path("Models/Probe.x")), 1u);

    // A new group file (another write time) measures again and replaces the entry.
    CXModelManager::DestroyInstance();
    const auto host = std::filesystem::path(m_game.HostFile("VoidLancer.grp"));
    // The same 90-second shift, applied to the group file, makes every grouped entry stale.
    std::filesystem::last_write_time(host, std::filesystem::last_write_time(host) + std::chrono::seconds(90));
    CXModelManager& again = CXModelManager::GetInstance();
    EXPECT_EQ(CountInLog("Missing X-Files Mertics Cache with grouped file \"" + path + "\"."), 2u);
    EXPECT_EQ(MetricsFor(again.GetGroupedMetrics(), path), 1u);
}
