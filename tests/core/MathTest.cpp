/*
 * Tests the math and tick constants. The tick length must be one exact float. Matrices use row
 * vectors (v * M), so a product applies its left factor first and rotations follow the left-handed
 * rule. Quaternions compose in the same order as matrices, and slerp must stay accurate for very
 * small arcs.
 */
#include "core/Math.h"
#include "core/Tick.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Compares element by element with a tolerance, because built rotations carry float rounding from
// sin and cos; the failing index is printed.
void ExpectNear(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i << "," << j;
}

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The bit pattern is checked as well as the value, so any code comparing accumulators against
// g_fTickLength sees the same float on every build.
TEST(Tick, LengthIsTheExactThirtiethFloat) {
    uint32_t bits;
    std::memcpy(&bits, &g_fTickLength, sizeof bits);
    EXPECT_EQ(bits, kTickLengthBits);
    EXPECT_FLOAT_EQ(g_fTickLength, 0.033333335f);
}

// With row vectors, Translation * RotationZ translates first: (1,0,0) moves to (3,0,0), then the
// quarter turn takes it to (0,3,0). TransformNormal ignores translation, so a direction passes
// through Translation(5,5,5) unchanged.
TEST(Matrix, RowVectorsAndLeftToRightComposition) {
    // Translate then rotate 90 degrees about Z: (1,0,0) -> (3,0,0) -> (0,3,0).
    Matrix4 m = Matrix4::Translation(2, 0, 0) * Matrix4::RotationZ(kPi / 2);
    ExpectNear(TransformCoord({1, 0, 0}, m), {0, 3, 0});
    // Rotations follow the left-handed rule of the row-vector convention.
    ExpectNear(TransformCoord({0, 1, 0}, Matrix4::RotationX(kPi / 2)), {0, 0, 1});
    ExpectNear(TransformCoord({0, 0, 1}, Matrix4::RotationY(kPi / 2)), {1, 0, 0});
    ExpectNear(TransformNormal({1, 0, 0}, Matrix4::Translation(5, 5, 5)), {1, 0, 0});
}

// On failure Inverse must leave its output untouched. The check pre-fills it with
// Translation(9,9,9) and expects that value back after the singular Scaling(1,0,1).
TEST(Matrix, InverseUndoesAndSingularFails) {
    Matrix4 m = Matrix4::Scaling(2, 3, 4) * Matrix4::RotationAxis({1, 2, 3}, 0.7f) * Matrix4::Translation(1, -2, 5);
    Matrix4 inv;
    ASSERT_TRUE(m.Inverse(inv));
    ExpectNear(m * inv, Matrix4::Identity());
    Matrix4 singular = Matrix4::Scaling(1, 0, 1);
    Matrix4 untouched = Matrix4::Translation(9, 9, 9);
    EXPECT_FALSE(singular.Inverse(untouched));
    EXPECT_EQ(untouched, Matrix4::Translation(9, 9, 9));
}

// The axis is normalised, so {0,2,0} gives the same matrix as RotationY. A zero-length axis gives
// exactly the identity instead of NaNs.
TEST(Matrix, AxisRotationMatchesBuildersAndZeroAxisIsIdentity) {
    ExpectNear(Matrix4::RotationAxis({1, 0, 0}, 0.3f), Matrix4::RotationX(0.3f));
    ExpectNear(Matrix4::RotationAxis({0, 2, 0}, 0.3f), Matrix4::RotationY(0.3f));
    ExpectNear(Matrix4::RotationAxis({0, 0, 1}, 0.3f), Matrix4::RotationZ(0.3f));
    EXPECT_EQ(Matrix4::RotationAxis({0, 0, 0}, 1.0f), Matrix4::Identity());
}

// The eye at z = -10 looking at the origin puts the origin 10 units ahead (z = 10). The projection
// maps the near plane z = 1 to depth 0 and the far plane z = 100 to depth 1. With a 90 degree
// field and aspect 1, the point (1,1,1) on the near plane lands on the corner (1,1,0).
TEST(Matrix, LookAtAndPerspectiveLeftHanded) {
    Matrix4 view = Matrix4::LookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(TransformCoord({0, 0, 0}, view), {0, 0, 10});
    ExpectNear(TransformCoord({1, 0, -10}, view), {1, 0, 0});
    Matrix4 proj = Matrix4::PerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f);
    EXPECT_NEAR(TransformCoord({0, 0, 1}, proj).z, 0.0f, 1e-6f);
    EXPECT_NEAR(TransformCoord({0, 0, 100}, proj).z, 1.0f, 1e-5f);
    ExpectNear(TransformCoord({1, 1, 1}, proj), {1, 1, 0});
}

// The quaternion product a * b must give the same rotation as RotationZ * RotationX in that order,
// so code can swap one form for the other without reordering.
TEST(Quaternion, MatchesMatricesAndComposesInMatrixOrder) {
    Quaternion a = Quaternion::RotationAxis({0, 0, 1}, 0.5f);
    Quaternion b = Quaternion::RotationAxis({1, 0, 0}, 1.1f);
    ExpectNear(Matrix4::RotationQuaternion(a), Matrix4::RotationZ(0.5f));
    ExpectNear(Matrix4::RotationQuaternion(a * b), Matrix4::RotationZ(0.5f) * Matrix4::RotationX(1.1f));
}

// The cases cover a plain quarter turn, exact opposites (no unique rotation axis), identical
// directions and vectors that are not unit length. Each one only needs to carry from onto to.
TEST(Quaternion, ShortestArcTurnsFromOntoTo) {
    struct Case { Vec3 from, to; };
    for (const Case& c : {Case{{0, -1, 0}, {1, 0, 0}}, Case{{0, 0, 1}, {0, 0, -1}}, Case{{1, 1, 0}, {1, 1, 0}},
                          Case{{1, 0, 0}, {-1, 0, 0}}, Case{{0, 2, 1}, {3, -1, 2}}}) {
        Matrix4 m = Matrix4::RotationQuaternion(Quaternion::ShortestArc(c.from, c.to));
        ExpectNear(TransformNormal(Normalize(c.from), m), Normalize(c.to), 1e-4f);
    }
}

// Each case starts at the identity quaternion. When flipped, b is the negated quaternion: the same
// orientation, but slerp must take the shorter way, which keeps r.w positive. Half angle 0 checks
// that no division by a zero sine produces NaN.
TEST(Quaternion, SlerpTurnsAtAnEvenRateHoweverSmallTheArc) {
    // From no turn to a turn about z by twice `half` (negated when `flipped`: the same
    // orientation, reached by the shorter arc): the result's half angle is t * half.
    const struct {
        double half;
        bool flipped;
        float t;
    } cases[] = {
        {0.5, false, 0.25f},    {0.01, false, 0.1f}, {0.01, false, 0.25f}, {0.01, true, 0.9f},
        {0.0141, false, 0.25f}, {0.0141, true, 0.1f}, {0.0, false, 0.3f},   {0.0, true, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "half " << c.half << (c.flipped ? " flipped" : "") << " t " << c.t);
        const float sign = c.flipped ? -1.0f : 1.0f;
        // A rotation about z by twice c.half, as a quaternion with z = sin(half) and w =
        // cos(half).
        const Quaternion b{0.0f, 0.0f, sign * static_cast<float>(std::sin(c.half)),
                           sign * static_cast<float>(std::cos(c.half))};
        const Quaternion r = Quaternion::Slerp(Quaternion{}, b, c.t);
        ASSERT_FALSE(std::isnan(r.w));
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_GT(r.w, 0.0f);
        // Multiplying by sign undoes the flip, so exact is t times the half angle actually stored
        // in the float b. The tolerance grows with half to match float rounding of the result.
        const double exact = c.t * std::atan2(static_cast<double>(sign * b.z), static_cast<double>(sign * b.w));
        // Within the float rounding of the result; straight weights miss by 1.5e-8 and more
        // from a half angle of 0.01 on.
        EXPECT_NEAR(std::atan2(static_cast<double>(r.z), static_cast<double>(r.w)), exact, 1e-9 + 4e-8 * c.half);
    }
}

} // namespace
