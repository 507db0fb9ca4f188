#pragma once

// A clean game world for the level and flow tests: a temporary game folder (also the per-user
// folder), the log at level 5, fake models whose boxes the test gives by model file, and every
// game singleton reset before and after.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Box3.h"
#include "support/TempFolder.h"

class CEntity;

class GameWorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void DestroyAll();

    // "Entities/<name>.xml" with that root text, and its catalogue row under the same name.
    void DefineEntity(const std::string& name, const std::string& entityXml);
    // Writes AllEntities.xml from the rows defined so far (call after the last DefineEntity).
    void WriteCatalogue() const;
    // A model file "Models/<file>" whose geometry has `box`.
    void DefineModel(const std::string& file, const Box3& box);
    void WriteFile(const std::string& relative, const std::string& xml) const;

    [[nodiscard]] std::string Log() const;
    // Texts of the log lines containing `part`, without number and time, in order.
    [[nodiscard]] std::vector<std::string> LogLines(const std::string& part) const;
    // Names of the entities made since the last manager tick, in creation order.
    [[nodiscard]] static std::vector<std::string> NewNames();
    // Names of every entity, active then new.
    [[nodiscard]] static std::vector<std::string> World();

    TempFolder m_folder;
    std::vector<std::string> m_catalogue;
};
