#pragma once

// A clean world for one behaviour at a time: a temporary game folder, one plain entity owning
// the behaviours under test, fake models, and the singletons reset afterwards.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Math.h"
#include "entities/AI.h"
#include "support/TempFolder.h"

class CEntity;

class BehaviourTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The behaviour of an "AI" node, through the factory, owned by `entity`.
    [[nodiscard]] std::unique_ptr<C_AI> Make(const std::string& aiXml);
    // A new entity built from entity XML (fails the test if it does not build).
    [[nodiscard]] static CEntity* MakeEntity(const std::string& entityXml, bool vlEntity = false);

    // One tick of a behaviour alone: the trajectory starts at `start`, as the identity behaviour
    // and earlier behaviours would leave it. Returns the translation afterwards.
    Vec3 Step(C_AI& ai, const Matrix4& start = Matrix4::Identity());

    // Texts of the log lines so far, without number and time.
    [[nodiscard]] std::vector<std::string> LogTexts() const;

    TempFolder game;
    CEntity* entity = nullptr;
};

void ExpectVecNear(const Vec3& expected, const Vec3& actual, float tolerance = 1e-4f);
void ExpectFinite(const Matrix4& m);
