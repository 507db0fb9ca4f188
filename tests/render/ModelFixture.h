#pragma once

// A temporary game folder with a fresh log, XML cache, group file, texture cache and X-file
// cache, plus writers for the text X files, model files and images the model tests use.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/RecordingDevice.h"
#include "support/TempFolder.h"

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void ResetSingletons();
    // The whole log written so far.
    [[nodiscard]] static std::string ReadLog();
    [[nodiscard]] static size_t CountInLog(const std::string& text);

    // `relative` under the game folder ("Models/Cube.x").
    void WriteText(const std::string& relative, const std::string& text) const {
        m_game.WriteText(relative, text);
    }
    // A model file "Models/<name>.xml" (stored as .lbm) with the given sub-parameters, e.g.
    // R"(<bUseAlpha Value="true"/>)"; `xFile` is relative to the model file.
    void WriteModel(const std::string& name, const std::string& xFile, const std::string& settings) const;
    // Engine path of a file in the game folder.
    [[nodiscard]] std::string Path(const std::string& relative) const;
    // Opens VoidLancer.grp built from `bytes`.
    void OpenGroup(const std::string& bytes) const;

    TempFolder m_game;
    RecordingDevice m_device{640, 480};
};

// A text X file: one frame named `frameName` holding an axis-aligned box mesh from `lo` to `hi`
// (six quads, normals, coordinates, one material naming `texture` when not empty).
[[nodiscard]] std::string BoxXFile(const char* frameName, float lo[3], float hi[3],
                                   const std::string& texture = {});
// Bytes of small images: a 32-bit TGA and an A8R8G8B8 DDS, `size` x `size`, one colour.
[[nodiscard]] std::string TgaImage(int size, uint32_t argb);
[[nodiscard]] std::string DdsImage(int size, uint32_t argb);
