#pragma once

// A temporary game folder with entity files written as text XML, clean entity and data
// singletons, the log at level 5, and fake models and fonts whose every use is recorded.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Box3.h"
#include "entities/RenderSeam.h"
#include "support/TempFolder.h"

class CEntity;

struct tFakeModel {
    std::string file; // model file name without folder
    Box3 box;
    bool is2D = false;
    bool usesAlpha = false;
    bool failDeviceEvents = false;
    int deviceEvents = 0;
    uint8_t alpha = 255;
    int frameCount = 0;
    uint32_t hitFlash = 0;
};

class EntityWorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "Entities/<file>" (text XML, stored as the binary form).
    void WriteEntity(const std::string& file, const std::string& xml) const;
    void WriteFile(const std::string& relative, const std::string& xml) const;
    // Entity of "Entities/<file>" through the game's manager.
    [[nodiscard]] CEntity* Create(const std::string& file) const;
    // The whole log so far.
    [[nodiscard]] std::string Log() const;
    [[nodiscard]] int CountInLog(const std::string& text) const;

    // Fake models: a "Model" node naming `file` loads one with these properties.
    void DefineModel(const std::string& file, const Box3& box, bool is2D = false, bool usesAlpha = false);
    // Installs the fake model and font hooks (fonts: every name but "Missing" exists).
    static void InstallFakeRendering();
    // What was drawn, in order: the model file or "text:<text>".
    static std::vector<std::string>& Drawn();
    [[nodiscard]] static tFakeModel* Fake(CEntity* entity);

    TempFolder m_folder;
};

// Minimal entity text with an AI list; `attributes` go on the root, `children` inside it.
[[nodiscard]] std::string EntityXml(const std::string& attributes, const std::string& children = {});
