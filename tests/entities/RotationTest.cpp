/*
 * Checks the rotation, scale, tilt and random drift-and-spin behaviours against matrices built
 * directly. Most cases run one behaviour through the fixture's Step and read the entity's
 * trajectory matrix. Tilt is instead built into a full entity, so its prefix behaviours run in
 * their listed order on each Tick. Rotations are compared on the 3x3 block only, so translation
 * never affects those checks.
 */
#include "entities/behaviours/Rotation.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "entities/Entity.h"
#include "entities/VLEntity.h"

namespace {

constexpr float kDeg = kPi / 180.0f;

// Compares only the rotation part, entry by entry, and names the failing entry.
void ExpectRotationNear(const Matrix4& expected, const Matrix4& actual) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], 1e-4f) << "entry " << i << "," << j;
}

} // namespace

TEST_F(BehaviourTest, RotateAboutTheAxesAndAboutAnAxisAgree) {
    std::unique_ptr<C_AI> z = Make(R"(<AI Name="CAIRotateZ" fRotateAngle="10" fRotateSpeed="30"/>)");
    std::unique_ptr<C_AI> axis =
        Make(R"(<AI Name="CAIRotateAroundAxis" fRotateAngle="10" p3RotationAxis="0,0,2"
        fRotateSpeed="30"/>)");
    std::unique_ptr<C_AI> x = Make(R"(<AI Name="CAIRotateX" fRotateSpeed="-30"/>)");
    std::unique_ptr<C_AI> yDefault = Make(R"(<AI Name="CAIRotateY"/>)");
    for (int tick = 1; tick <= 15; ++tick) {
        const float degrees = 10.0f + 30.0f * static_cast<float>(tick);
        Step(*z);
        const Matrix4 aboutZ = entity->trajectoryMatrix;
        ExpectRotationNear(Matrix4::RotationZ(degrees * kDeg), aboutZ);
        Step(*axis);
        ExpectRotationNear(aboutZ, entity->trajectoryMatrix);
        // Negative speeds are never wrapped.
        Step(*x);
        ExpectRotationNear(Matrix4::RotationX(-30.0f * kDeg * static_cast<float>(tick)),
                           entity->trajectoryMatrix);
        Step(*yDefault);
        ExpectRotationNear(Matrix4::RotationY(0.05235988f * static_cast<float>(tick)),
                           entity->trajectoryMatrix);
    }
    // Reset restarts the angle and the rotation goes on at its speed.
    z->Reset();
    x->Reset();
    Step(*z);
    // After Reset the first step gives 30 degrees, not 40, so the starting fRotateAngle of 10 is
    // not applied again.
    ExpectRotationNear(Matrix4::RotationZ(30.0f * kDeg), entity->trajectoryMatrix);
    Step(*x);
    ExpectRotationNear(Matrix4::RotationX(-30.0f * kDeg), entity->trajectoryMatrix);
}

// The default axis is zero: the matrix passes through unchanged on every tick, and the newest log
// line is the warning.
TEST_F(BehaviourTest, RotationAboutAZeroAxisIsNoRotationAndIsReported) {
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIRotateAroundAxis"/>)");
    const Matrix4 start = Matrix4::Translation(1.0f, 2.0f, 3.0f);
    for (int tick = 0; tick < 3; ++tick) {
        Step(*ai, start);
        EXPECT_EQ(start, entity->trajectoryMatrix);
    }
    const std::vector<std::string> log = LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("Warning: AI->CAIRotateAroundAxis->p3RotationAxis is zero; the entity does not rotate.",
              log.back());
}

TEST_F(BehaviourTest, ScaleGrowsByAddAndMulAndStaysFinite) {
    // z has a multiplier of 1 and adds nothing, so it must stay at exactly 1.
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIScale" p3Scale="2,1,1" p3ScaleVelocityAdd="30,0,0"
        p3ScaleVelocityMul="1,31,1"/>)");
    // x: 2, 3, 4 ...; y: 1, 2, 4 ... (per-tick factor 1 + 30 / 30).
    const float xs[] = {2.0f, 3.0f, 4.0f, 5.0f};
    const float ys[] = {1.0f, 2.0f, 4.0f, 8.0f};
    for (int tick = 0; tick < 4; ++tick) {
        Step(*ai);
        EXPECT_FLOAT_EQ(xs[tick], entity->trajectoryMatrix.m[0][0]);
        EXPECT_FLOAT_EQ(ys[tick], entity->trajectoryMatrix.m[1][1]);
        EXPECT_FLOAT_EQ(1.0f, entity->trajectoryMatrix.m[2][2]);
    }
    // Factors of 1000 and -1000 for 200 ticks would overflow a float if left unchecked. The matrix
    // must stay finite even when multiplied by itself.
    std::unique_ptr<C_AI> runaway = Make(R"(<AI Name="CAIScale" p3ScaleVelocityMul="1000,-1000,1000"/>)");
    for (int tick = 0; tick < 200; ++tick)
        Step(*runaway);
    ExpectFinite(entity->trajectoryMatrix);
    ExpectFinite(entity->trajectoryMatrix * entity->trajectoryMatrix);
}

TEST_F(BehaviourTest, TiltBanksByTheSidewaysTrajectoryVelocity) {
    // Tilt first, so that it turns the entity in place rather than swinging its path.
    CEntity* ship = MakeEntity(R"(<Entity Name="Ship"><AIList><PrefixAIList>
        <AI Name="CAITilt"/><AI Name="CAIMoveByVector" p3Vector="1,0,0" fSpeed="10"/>
        </PrefixAIList></AIList></Entity>)",
                               true);
    const auto& tilt = static_cast<const CAITilt&>(*ship->GetPrefixAIs()[0]);
    // The velocity monitor needs two ticks; the tilt then steps by a quarter of its maximum.
    const float expected[] = {0.0f, 0.0f, -5.0f, -10.0f, -15.0f, -20.0f, -20.0f};
    for (float degrees : expected) {
        ship->Tick();
        EXPECT_FLOAT_EQ(degrees, tilt.GetTilt());
    }
    // The stored tilt is -20, but the local matrix ends rotated +20 degrees about Y.
    ExpectRotationNear(Matrix4::RotationY(20.0f * kDeg), ship->localMatrix);

    // Only a CVLEntity has a trajectory velocity.
    std::unique_ptr<C_AI> plain = Make(R"(<AI Name="CAITilt"/>)");
    // A plain entity is passed through untouched, and each Step logs the error once, so two steps
    // leave two lines.
    Step(*plain, Matrix4::Translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Matrix4::Translation(1.0f, 0.0f, 0.0f), entity->trajectoryMatrix);
    Step(*plain);
    const std::vector<std::string> log = LogTexts();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("Error! CAITilt works only with CVLEntity. (Mover)", log[log.size() - 1]);
    EXPECT_EQ("Error! CAITilt works only with CVLEntity. (Mover)", log[log.size() - 2]);
}

TEST_F(BehaviourTest, RandomMoveRotateDriftsStraightAndSpinsRigidly) {
    // A fixed seed keeps the random draws, and so every bound below, the same on each run.
    std::srand(7);
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIRandomMoveRotate" fInitialDistance="10" fMinMoveSpeed="3"
        fMaxMoveSpeed="6" fMinRotateSpeed="30" fMaxRotateSpeed="300"/>)");
    const Vec3 first = Step(*ai);
    const Vec3 second = Step(*ai);
    const Vec3 velocity = second - first;
    // Minimum 0.1 per tick, and at most the random part (up to sqrt 3 times 0.1) above it.
    EXPECT_GE(Length(velocity), 0.1f - 1e-5f);
    EXPECT_LE(Length(velocity), 0.1f + 0.1f * std::sqrt(3.0f) + 1e-5f);
    // It started 10 units out along its own direction of travel.
    EXPECT_NEAR(10.0f + Length(velocity), Length(first), 1e-3f);
    ExpectVecNear(Normalize(velocity), Normalize(first), 1e-4f);
    Vec3 position = second;
    // Over 3000 ticks the spin must stay rigid: a determinant of 1 and unit rows, so no drift
    // builds up from repeated multiplication.
    for (int tick = 0; tick < 3000; ++tick) {
        position = Step(*ai);
        const Matrix4& m = entity->trajectoryMatrix;
        EXPECT_NEAR(1.0f, m.Determinant(), 1e-4f);
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(1.0f, Length(m.GetRow(row)), 1e-4f);
    }
    // The velocity is constant: after 3000 more steps the position is the second position plus
    // 3000 times the first step.
    ExpectVecNear(second + velocity * 3000.0f, position, 0.05f);

    // The same random draw with a hard brake: the speed stops at 0 before the first step.
    for (bool brake : {false, true}) {
        // Both passes reseed with the same value, so they differ only in fAcceleration.
        std::srand(11);
        std::unique_ptr<C_AI> drift =
            Make(std::string(R"(<AI Name="CAIRandomMoveRotate" p3InitialPosition="1,2,3"
            fMaxMoveSpeed="30" bStopOnZeroSpeed="true" fAcceleration=")") +
                 (brake ? "-90000" : "0") + "\"/>");
        for (int tick = 0; tick < 5; ++tick) {
            // Distance from p3InitialPosition: it stays 0 with the brake and is above 0 without
            // it.
            const float moved = Length(Step(*drift) - Vec3{1.0f, 2.0f, 3.0f});
            if (brake)
                EXPECT_EQ(0.0f, moved);
            else
                EXPECT_GT(moved, 0.0f);
        }
    }
}
