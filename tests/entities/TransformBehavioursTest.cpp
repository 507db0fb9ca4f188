/*
 * Checks the behaviours that set an entity's orientation or placement: camera-facing billboards,
 * fixed and parent-following positions, and fixed or identity placement matrices. Most cases run
 * one behaviour on the fixture's entity through Step. The billboard case instead links parent and
 * child entities, whose Tick fills the world matrices the test reads.
 */
#include "entities/behaviours/TransformBehaviours.h"

#include <memory>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"

// Row 1 of the view-oriented child must match the camera's view direction in its world trajectory
// and world matrices alike, however the parent tilts and spins. The same holds for a detached
// entity that spins by itself. A determinant of 1 means the turn never mirrors.
TEST_F(BehaviourTest, BillboardTurnsTheYAxisOntoTheViewInWorldSpace) {
    const Vec3 view = CCameraManager::GetInstance().GetViewDirection();
    // A spinning, tilted parent whose child faces the camera.
    CEntity* parent = MakeEntity(R"(<Entity Name="Parent"><AIList><PrefixAIList>
        <AI Name="CAIRotateX" fRotateAngle="30"/><AI Name="CAIRotateZ" fRotateSpeed="25"/>
        </PrefixAIList></AIList></Entity>)");
    CEntity* child = MakeEntity(R"(<Entity Name="Sprite" bViewOriented="true"><AIList/></Entity>)");
    CEntity* detached =
        MakeEntity(R"(<Entity Name="Free" bViewOriented="true" bParentRelativeTransform="false">
        <AIList><PrefixAIList><AI Name="CAIRotateZ" fRotateSpeed="40"/></PrefixAIList></AIList></Entity>)");
    parent->AddChild(child);
    // bViewOriented alone is what gives the entity its billboard behaviour.
    ASSERT_NE(nullptr, child->GetBillboardAI());
    for (int tick = 0; tick < 5; ++tick) {
        parent->Tick();
        detached->Tick();
        ExpectVecNear(view, Normalize(child->worldTrajectoryMatrix.GetRow(1)));
        ExpectVecNear(view, Normalize(child->worldMatrix.GetRow(1)));
        ExpectVecNear(view, Normalize(detached->worldMatrix.GetRow(1)));
        EXPECT_NEAR(1.0f, child->worldMatrix.Determinant(), 1e-4f);
    }

    // Already facing, or facing away: still a proper rotation onto the view.
    std::unique_ptr<C_AI> billboard = Make(R"(<AI Name="CAIBillBoard"/>)");
    for (const Vec3& y : {view, -view}) {
        Matrix4 start;
        // This frame exists only while the view is not along X, where this cross product would be
        // zero.
        const Vec3 x = Normalize(Cross(y, Vec3{1.0f, 0.0f, 0.0f}));
        const Vec3 z = Cross(x, y);
        for (int c = 0; c < 3; ++c) {
            start.m[0][c] = (&x.x)[c];
            start.m[1][c] = (&y.x)[c];
            start.m[2][c] = (&z.x)[c];
        }
        Step(*billboard, start);
        ExpectVecNear(view, entity->trajectoryMatrix.GetRow(1));
        // A matching determinant shows that even the half turn needed when facing away stays a
        // proper rotation.
        EXPECT_NEAR(start.Determinant(), entity->trajectoryMatrix.Determinant(), 1e-4f);
    }
}

// CAIPosition replaces the translation and keeps the rotation. CAIMoveWithParent adds p3Position
// to its parent's offset: the world trajectory by default, and the world matrix onto the local
// matrix when bApplyToTrajectory is false. As a worked case, (10, 0, 0) + (1, 2, 3) = (11, 2, 3),
// and (0, 20, 0) + (1, 2, 3) = (1, 22, 3).
TEST_F(BehaviourTest, PositionAndMoveWithParentSetTheTranslationOnly) {
    const Matrix4 turned = Matrix4::RotationZ(0.5f) * Matrix4::Translation(7.0f, 7.0f, 7.0f);
    std::unique_ptr<C_AI> position = Make(R"(<AI Name="CAIPosition" p3Position="1,2,3"/>)");
    ExpectVecNear({1.0f, 2.0f, 3.0f}, Step(*position, turned));
    ExpectVecNear(Matrix4::RotationZ(0.5f).GetRow(0), entity->trajectoryMatrix.GetRow(0));

    std::unique_ptr<C_AI> follow = Make(R"(<AI Name="CAIMoveWithParent" p3Position="1,2,3"/>)");
    std::unique_ptr<C_AI> followWorld =
        Make(R"(<AI Name="CAIMoveWithParent" p3Position="1,2,3" bApplyToTrajectory="false"/>)");
    // A root follows the origin.
    ExpectVecNear({1.0f, 2.0f, 3.0f}, Step(*follow, turned));
    CEntity* parent = new CEntity();
    parent->AddChild(entity);
    parent->worldTrajectoryMatrix = Matrix4::Translation(10.0f, 0.0f, 0.0f);
    parent->worldMatrix = Matrix4::Translation(0.0f, 20.0f, 0.0f);
    ExpectVecNear({11.0f, 2.0f, 3.0f}, Step(*follow, turned));
    ExpectVecNear(Matrix4::RotationZ(0.5f).GetRow(1), entity->trajectoryMatrix.GetRow(1));
    entity->localMatrix = turned;
    Step(*followWorld, turned);
    ExpectVecNear({1.0f, 22.0f, 3.0f}, entity->localMatrix.GetTranslation());
    // In the world-matrix mode the trajectory keeps the translation that Step passed in.
    ExpectVecNear({7.0f, 7.0f, 7.0f}, entity->trajectoryMatrix.GetTranslation());
}

// The entries set in column 3 must be dropped, so the result is the input times the plain
// rotation-and-translation placement.
TEST_F(BehaviourTest, PlacementMatrixDropsAProjectiveColumn) {
    Matrix4 placement = Matrix4::RotationY(0.3f) * Matrix4::Translation(4.0f, 5.0f, 6.0f);
    placement.m[0][3] = 2.0f;
    placement.m[3][3] = 9.0f;
    CAIMatrix ai(entity, placement);
    Step(ai, Matrix4::Translation(1.0f, 0.0f, 0.0f));
    Matrix4 expected = Matrix4::Translation(1.0f, 0.0f, 0.0f) * Matrix4::RotationY(0.3f) *
                       Matrix4::Translation(4.0f, 5.0f, 6.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected.m[i][j], entity->trajectoryMatrix.m[i][j], 1e-5f);

    std::unique_ptr<C_AI> identity = Make(R"(<AI Name="CAIIdentityMatrix"/>)");
    Step(*identity, placement);
    // The identity behaviour replaces any input, including one with projective entries.
    EXPECT_TRUE(entity->trajectoryMatrix.IsIdentity());
}
