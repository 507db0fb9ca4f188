#pragma once

// A clean game world for the player ship's behaviours: a temporary game folder with entity
// files written as text XML, the action record the behaviours read, the sound table on the
// manual audio output (each named sound at its own level, so the mixed output tells which ones
// play) and every singleton reset afterwards.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/ActionState.h"
#include "support/TempFolder.h"

class CEntity;
class enXml;

class ShipTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `relative` (text XML, stored as the binary form).
    void WriteFile(const std::string& relative, const std::string& xml) const;
    // "Entities/<file>".
    void WriteEntity(const std::string& file, const std::string& xml) const;
    // "AllEntities.xml" naming each entity <name> as "<name>.xml", and a plain entity file for
    // each name that has none yet.
    void WriteCatalogue(const std::vector<std::string>& names) const;
    // Entity of "Entities/<file>" through the game's manager (fails the test if it does not build).
    [[nodiscard]] CEntity* Create(const std::string& file) const;

    // One manager tick (messages, activation, entity ticks, removal, hits).
    static void Tick();
    // Names of the entities created in the last tick, in creation order.
    [[nodiscard]] static std::vector<std::string> Spawned();
    // The named sounds playing now; every sound is stopped afterwards.
    [[nodiscard]] static std::set<std::string> TakeSounds();

    [[nodiscard]] std::string Log() const;
    [[nodiscard]] static enXml& Broker();

    TempFolder m_folder;
    tActionState actions;
};

// Minimal entity text with an AI list; `attributes` go on the root, `children` inside "AIList".
[[nodiscard]] std::string ShipEntityXml(const std::string& attributes, const std::string& aiList = {});
