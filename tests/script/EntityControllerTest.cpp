// The entity controller's operations on known entities: positions, directions and velocities
// after each call, the lines for entities that lack a component, and degenerate vectors.

#include <cmath>

#include "ScriptFixture.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "log/DebugLog.h"
#include "script/EntityController.h"
#include "support/XmlFixture.h"

namespace {

using EntityControllerTest = ScriptTest;

// Compares each component within 1e-4; what labels the failing check.
void ExpectNear(const Vec3& actual, const Vec3& expected, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// False as soon as any element is NaN or infinite; the degenerate cases require both matrices to
// pass.
bool Finite(const Matrix4& m) {
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

// An entity faces along the negated second row of its local matrix.
Vec3 Forward(const CEntity* entity) {
    return Normalize(-entity->localMatrix.GetRow(1));
}

// After a 90 degree turn about z, the forward axis -y points to +x. Each MoveForward(2, 0) moves 2
// along it from (1,1,0), and the existing velocity (0,5,0) adds nothing to the move.
TEST_F(EntityControllerTest, MoveForwardWithoutAccelerationMovesAlongTheForwardAxis) {
    CVLEntity* entity = MakeEntity("Ship", {1, 1, 0});
    entity->localMatrix = Matrix4::RotationZ(DegToRad(90.0f));
    entity->localMatrix.SetTranslation({1, 1, 0});
    SetVelocity(entity, {0, 5, 0});
    CEntityController controller(entity);
    controller.MoveForward(2, 0);
    ExpectNear(entity->localMatrix.GetTranslation(), {3, 1, 0});
    controller.MoveForward(2, 0);
    ExpectNear(entity->localMatrix.GetTranslation(), {5, 1, 0});
    ExpectNear(entity->GetWorldPosition(), {5, 1, 0}, "world follows");
}

TEST_F(EntityControllerTest, SteeringTradesSidewaysSpeedForForwardSpeed) {
    CVLEntity* entity = MakeEntity("Ship");
    CEntityController controller(entity);
    Vec3 velocity{1, 0, 0};
    // Each step's displacement becomes the next velocity. From (1,0,0), each call removes 0.5 of
    // sideways speed and adds 0.5 of forward speed (-y), until the forward speed reaches 2 and
    // stays there.
    const Vec3 expected[] = {{0.5f, -0.5f, 0}, {0, -1, 0}, {0, -1.5f, 0}, {0, -2, 0}, {0, -2, 0}};
    for (const Vec3& step : expected) {
        SetVelocity(entity, velocity);
        const Vec3 before = entity->localMatrix.GetTranslation();
        controller.MoveForward(2, 0.5f);
        velocity = entity->localMatrix.GetTranslation() - before;
        ExpectNear(velocity, step);
    }
}

TEST_F(EntityControllerTest, MoveByVectorAndDeccelerate) {
    CVLEntity* entity = MakeEntity("Ship");
    CEntityController controller(entity);
    // Moves 5 along (3,4,0), whose length is 5, so the entity lands at (3,4,0).
    controller.MoveByVector(5, 0, 3, 4, 0);
    ExpectNear(entity->localMatrix.GetTranslation(), {3, 4, 0});

    SetVelocity(entity, {3, 4, 0});
    // The speed of (3,4,0) is 5. With -1 the move shrinks to 4 along the same direction: 0.8 times
    // (3,4,0) is (2.4, 3.2, 0).
    controller.Deccelerate(-1);
    ExpectNear(entity->localMatrix.GetTranslation(), {3 + 2.4f, 4 + 3.2f, 0});
    // 6 is more than the remaining speed, so the entity stays where it is.
    controller.Deccelerate(6);
    ExpectNear(entity->localMatrix.GetTranslation(), {3 + 2.4f, 4 + 3.2f, 0}, "too slow to move");
}

TEST_F(EntityControllerTest, PlayerQueriesReadTheBroker) {
    CVLEntity* entity = MakeEntity("Ship", {0, 4, 0});
    CEntityController controller(entity);
    float x = 1, y = 1, z = 1;
    // With no player published, the outputs are overwritten with zeros.
    controller.GetPlayerPosition(x, y, z);
    ExpectNear({x, y, z}, {0, 0, 0}, "no player published");
    SetPlayer({3, 0, 0});
    controller.GetPlayerPosition(x, y, z);
    ExpectNear({x, y, z}, {3, 0, 0});
    // (3,0,0) minus the entity's (0,4,0) is (3,-4,0), whose length is 5.
    EXPECT_FLOAT_EQ(controller.GetDistanceToPlayer(), 5.0f);
    // The player is 36.87 degrees off the forward axis (-y).
    EXPECT_TRUE(controller.PlayerWithinAttackSector(37));
    EXPECT_FALSE(controller.PlayerWithinAttackSector(36.8f));
    SetPlayer({0, -10, 0});
    EXPECT_TRUE(controller.PlayerWithinAttackSector(0.5f));
    SetPlayer({0, 4, 0});
    // The zero vector to the player fails even a 180 degree sector.
    EXPECT_FALSE(controller.PlayerWithinAttackSector(180)) << "the player on the entity has no direction";
}

TEST_F(EntityControllerTest, TurningTowardsThePlayerStepsByTheMaximumTurn) {
    CVLEntity* entity = MakeEntity("Turret");
    CEntityController controller(entity);
    SetPlayer({10, 0, 5});
    // The player at (10,0,5) is taken as +x in the plane, 90 degrees from -y. One call turns 30
    // degrees of that.
    controller.TurnTowardsThePlayer(30);
    ExpectNear(Forward(entity), {std::sin(DegToRad(30)), -std::cos(DegToRad(30)), 0});
    for (int i = 0; i < 3; ++i)
        controller.TurnTowardsThePlayer(30);
    // Three more calls would reach 120 degrees, but the turn stops at the 90 needed.
    ExpectNear(Forward(entity), {1, 0, 0}, "flattened: z is ignored, no overshoot");
    // The world row equals the negated forward, so the world matrix was refreshed.
    ExpectNear(entity->worldMatrix.GetRow(1), -Forward(entity), "world up to date");
}

TEST_F(EntityControllerTest, ChildTurretsStayWithinTheirLimits) {
    CVLEntity* platform = MakeEntity("Platform", {0, 5, 0});
    CVLEntity* gun = MakeEntity("Gun");
    platform->AddChild(gun);
    platform->UpdateTransform(true);
    CEntityController controller(gun);
    SetPlayer({10, 5, 0});
    // The player is +x from the platform, 90 degrees away, but the child may turn only 45.
    controller.TurnChildTowardsThePlayer(180, 45);
    ExpectNear(Forward(gun), {std::sin(DegToRad(45)), -std::cos(DegToRad(45)), 0}, "held at 45 degrees");

    gun->localMatrix = Matrix4::Identity();
    gun->UpdateTransform(true);
    SetPlayer({-10, 5, 10});
    // Seen from the platform, the player at (-10,0,10) is 90 degrees to the -x side and 45 degrees
    // up. The limits clamp this to the -20 degree minimum turn and the 10 degree maximum tilt.
    controller.TurnChildTowardsThePlayerLimited(180, -20, 60, -10, 10);
    const Vec3 forward = Forward(gun);
    // The sign of the angle comes from x against the forward -y: a negative x gives the -20.
    EXPECT_NEAR(RadToDeg(std::atan2(forward.x, -forward.y)), -20.0f, 0.01f);
    EXPECT_NEAR(RadToDeg(std::asin(forward.z)), 10.0f, 0.01f);
}

TEST_F(EntityControllerTest, MoveToGroundPlane) {
    // Each pair is a start height and the z after one MoveToGroundPlane(1). z moves towards 0 by
    // at most 1, so 3 becomes 2 and -3 becomes -2, while 0.5 and 1 reach 0. A start of 0.05 is
    // left unchanged.
    const std::pair<float, float> cases[] = {{0.05f, 0.05f}, {0.5f, 0.0f}, {3.0f, 2.0f}, {-3.0f, -2.0f}, {1.0f, 0.0f}};
    for (const auto& [from, to] : cases) {
        CVLEntity* entity = MakeEntity("Ship", {0, 0, from});
        CEntityController(entity).MoveToGroundPlane(1);
        EXPECT_FLOAT_EQ(entity->localMatrix.GetTranslation().z, to) << from;
    }
}

TEST_F(EntityControllerTest, ScaleDirectionAndLocalMoves) {
    CVLEntity* entity = MakeEntity("Ship", {1, 2, 3});
    CEntityController controller(entity);
    // SetEntityScale replaces the earlier scale instead of multiplying it: the rows come out as 5,
    // 0.5 and 1, not scaled again by 2, 3 and 4.
    controller.ScaleEntity(2, 3, 4);
    controller.SetEntityScale(5, 0.5f, 1);
    ExpectNear(entity->localMatrix.GetRow(0), {5, 0, 0});
    ExpectNear(entity->localMatrix.GetRow(1), {0, 0.5f, 0});
    ExpectNear(entity->localMatrix.GetRow(2), {0, 0, 1});
    controller.SetEntityScale(1, 1, 1);

    controller.SetDirection(1, 0, 0);
    float x = 0, y = 0, z = 0;
    controller.GetDirection(x, y, z);
    ExpectNear({x, y, z}, {1, 0, 0});
    // (0,-2,0) is local forward, now +x, and the last argument 3 is the distance. The move goes
    // from (1,2,3) to (4,2,3).
    controller.ApplyAccelerationLocal(0, -2, 0, 3);
    controller.GetPosition(x, y, z);
    ExpectNear({x, y, z}, {4, 2, 3}, "local -y is the forward axis, now +x");
    // A world-space shift: (4,2,3) plus (-4,0,-3) gives (0,2,0).
    controller.ShiftByVector(-4, 0, -3);
    controller.GetPosition(x, y, z);
    ExpectNear({x, y, z}, {0, 2, 0});
    // A 90 degree local turn about z takes the direction from +x to +y.
    controller.RotateLocal(0, 0, 1, 90);
    controller.GetDirection(x, y, z);
    ExpectNear({x, y, z}, {0, 1, 0});
}

TEST_F(EntityControllerTest, DegenerateVectorsSkipTheStep) {
    // Each new entity starts where the player is put, so every call aimed at or away from the
    // player gets a zero direction.
    SetPlayer({0, 0, 0});
    struct tCase {
        const char* name;
        void (*run)(CEntityController&);
    };
    // "Opposite" is (0,1,0), exactly against the starting forward (0,-1,0). The cases facing along
    // z leave no horizontal part to tilt or limit. A zero scale row is later scaled back up, and a
    // move then relies on that matrix.
    const tCase cases[] = {
        {"MoveByVector zero", [](CEntityController& c) { c.MoveByVector(1, 0, 0, 0, 0); }},
        {"MoveByVector zero steering", [](CEntityController& c) { c.MoveByVector(1, 0.5f, 0, 0, 0); }},
        {"MoveTowardsThePlayer at the player", [](CEntityController& c) { c.MoveTowardsThePlayer(1, 0.5f, 10); }},
        {"AvoidPlayer at the player", [](CEntityController& c) { c.AvoidPlayer(1, 0, 10); }},
        {"SetDirection opposite", [](CEntityController& c) { c.SetDirection(0, 1, 0); }},
        {"SetDirection zero", [](CEntityController& c) { c.SetDirection(0, 0, 0); }},
        {"TurnTowardsDirection opposite", [](CEntityController& c) { c.TurnTowardsDirection(0, 1, 0, 180); }},
        {"ApplyAccelerationLocal zero", [](CEntityController& c) { c.ApplyAccelerationLocal(0, 0, 0, 1); }},
        {"Rotate about nothing", [](CEntityController& c) { c.Rotate(0, 0, 0, 45); }},
        {"Scale with a zero row", [](CEntityController& c) {
             c.ScaleEntity(0, 1, 1);
             c.SetEntityScale(2, 2, 2);
             c.MoveForward(1, 0);
         }},
        {"Tilt facing along z", [](CEntityController& c) {
             c.SetDirection(0, 0, 1);
             c.TiltEntity(20, 4, 2);
         }},
        {"Limit facing straight up", [](CEntityController& c) {
             c.SetDirection(0, 0, 1);
             c.LimitChildAngle(-10, 10, -10, 10);
         }},
    };
    // Each case runs on its own new entity, so one degenerate matrix cannot carry over into the
    // next case.
    for (const tCase& test : cases) {
        CVLEntity* entity = MakeEntity("Ship");
        CEntityController controller(entity);
        test.run(controller);
        EXPECT_TRUE(Finite(entity->localMatrix)) << test.name;
        EXPECT_TRUE(Finite(entity->worldMatrix)) << test.name;
    }
    CVLEntity* turned = MakeEntity("Ship");
    CEntityController(turned).SetDirection(0, 1, 0);
    ExpectNear(Forward(turned), {0, 1, 0}, "a half turn still turns");
}

TEST_F(EntityControllerTest, TiltBanksWithSidewaysMotionAndLevelsOut) {
    CVLEntity* entity = MakeEntity("Ship");
    CEntityController controller(entity);
    const auto bank = [&] {
        const Vec3 up = Normalize(entity->localMatrix.GetRow(2));
        // Measures the angle between the local up row and +z, clamped so rounding cannot push acos
        // past 1; the sign comes from the x of up.
        const float angle = RadToDeg(std::acos(std::fmin(1.0f, up.z)));
        return up.x < 0 ? -angle : angle;
    };
    // Starts banked 7 degrees about y with no velocity.
    entity->localMatrix = Matrix4::RotationY(DegToRad(-7.0f));
    entity->UpdateTransform(true);
    SetVelocity(entity, {});
    const float initial = bank();
    ASSERT_NEAR(std::fabs(initial), 7.0f, 1e-3f);
    // With no sideways motion, each call levels the bank by 2 degrees until it reaches 0 and stays
    // there.
    for (float expected : {5.0f, 3.0f, 1.0f, 0.0f, 0.0f}) {
        controller.TiltEntity(20, 4, 2);
        EXPECT_NEAR(std::fabs(bank()), expected, 1e-3f);
    }
    // With a sideways velocity along x, each call banks 4 degrees more, up to the limit of 20.
    SetVelocity(entity, {5.0f / 30.0f, 0, 0});
    for (float expected : {4.0f, 8.0f, 12.0f, 16.0f, 20.0f, 20.0f}) {
        controller.TiltEntity(20, 4, 2);
        EXPECT_NEAR(std::fabs(bank()), expected, 1e-3f);
    }
}

TEST_F(EntityControllerTest, EntitiesWithoutAComponentGetTheirLine) {
    struct tCase {
        void (*run)(CEntityController&);
        const char* line; // nullptr: nothing is logged
    };
    // Accelerating or decelerating without a linear velocity component logs the method's line,
    // while MoveForward and MoveByVector without acceleration stay silent. TiltEntity needs a
    // CVLEntity, and both hit point calls log the GetHitPoints line.
    const tCase cases[] = {
        {[](CEntityController& c) { c.MoveForward(1, 0.5f); },
         "Error! CEntityController::MoveForward() Trying to accelerate entity w/o enEntityLinearVelocity. (Plain)"},
        {[](CEntityController& c) { c.MoveForward(1, 0); }, nullptr},
        {[](CEntityController& c) { c.MoveByVector(1, 0.5f, 1, 0, 0); },
         "Error! CEntityController::MoveByVector() Trying to accelerate entity w/o enEntityLinearVelocity. (Plain)"},
        {[](CEntityController& c) { c.MoveByVector(1, 0, 1, 0, 0); }, nullptr},
        {[](CEntityController& c) { c.MoveTowardsThePlayer(1, 0, 10); },
         "Error! CEntityController::MoveTowardsThePlayer() Trying to accelerate entity w/o enEntityLinearVelocity. "
         "(Plain)"},
        {[](CEntityController& c) { c.Deccelerate(1); },
         "Error! CEntityController::Deccelerate() Trying to deccelerate entity w/o enEntityLinearVelocity. (Plain)"},
        {[](CEntityController& c) { c.AvoidPlayer(1, 0, 10); },
         "Error! CEntityController::AvoidPlayer() Trying to accelerate entity w/o enEntityLinearVelocity. (Plain)"},
        {[](CEntityController& c) { c.TiltEntity(20, 4, 2); },
         "Error! CEntityController::TiltEntity() works only with CVLEntity. (Plain)"},
        {[](CEntityController& c) {
             int hp = 1, initial = 1;
             c.GetHitPoints(hp, initial);
             // Without hit points, both outputs are set to 0.
             EXPECT_EQ(hp + initial, 0);
         },
         "Error! CEntityController::GetHitPoints() works only with enEntityHitPoints. (Plain)"},
        {[](CEntityController& c) { EXPECT_FALSE(c.IsEntityDamaged()); },
         "Error! CEntityController::GetHitPoints() works only with enEntityHitPoints. (Plain)"},
    };
    SetPlayer({0, -5, 0});
    for (const tCase& test : cases) {
        // Recreating the log between cases keeps one case's lines out of the next case's checks.
        CDebugLog::DestroyInstance();
        auto* plain = new CEntity();
        plain->Name = "Plain";
        CEntityController controller(plain);
        test.run(controller);
        const std::string log = Log();
        if (test.line)
            EXPECT_NE(log.find(std::string(test.line) + "\n"), std::string::npos) << test.line << "\n" << log;
        else
            EXPECT_EQ(log.find("Error!"), std::string::npos) << log;
    }
}

TEST_F(EntityControllerTest, HitPointsAndDamage) {
    CVLEntity* entity = MakeEntity("Ship");
    // An entity counts as damaged only once hitPoints drops below initialHitPoints.
    entity->hitPoints = entity->initialHitPoints = 10;
    CEntityController controller(entity);
    EXPECT_FALSE(controller.IsEntityDamaged());
    // 10 minus 4 leaves 6, and the initial value stays 10.
    controller.MakeDamage(4);
    int hp = 0, initial = 0;
    controller.GetHitPoints(hp, initial);
    EXPECT_EQ(hp, 6);
    EXPECT_EQ(initial, 10);
    EXPECT_TRUE(controller.IsEntityDamaged());
}

TEST_F(EntityControllerTest, ValidityFollowsTheEntityNotItsAddress) {
    CVLEntity* entity = MakeEntity("Ship");
    CVLEntity* child = MakeEntity("Gun");
    entity->AddChild(child);
    CEntityController controller(entity);
    EXPECT_FALSE(controller.IsNull());
    EXPECT_TRUE(controller.IsValid());
    EXPECT_FALSE(controller.GetChild("Gun").IsNull());
    EXPECT_TRUE(controller.GetChild("Missing").IsNull());
    EXPECT_TRUE(CEntityController().IsNull());

    // The controller outlives its entity here.
    delete entity;
    // A new entity may well take the freed address; the controller still refers to the old one.
    CVLEntity* successor = MakeEntity("Successor", {7, 7, 7});
    EXPECT_FALSE(controller.IsValid());
    // The calls on the stale controller change nothing on the successor: its position stays
    // (7,7,7), it is not killed, and the child lookup comes back null.
    controller.SetPosition(1, 1, 1);
    controller.KillEntity();
    ExpectNear(successor->localMatrix.GetTranslation(), {7, 7, 7});
    EXPECT_FALSE(successor->IsKilled());
    EXPECT_TRUE(controller.GetChild("Gun").IsNull());
}

TEST_F(EntityControllerTest, ShotsAimAtThePlayer) {
    // The entity list and the Shot definition are written as .lbm files so the shot can be created
    // by its name.
    WriteXmlAsLbm(folder, "AllEntities.xml", R"(<AllEntities><Entity Name="Shot" FileName="Shot.xml"/></AllEntities>)");
    WriteXmlAsLbm(folder, "Entities/Shot.xml", R"(<Entity Name="Shot"><AIList/></Entity>)");
    CVLEntity* ship = MakeEntity("Ship", {0, 10, 0});
    SetPlayer({10, 0, 0});
    CEntityController(ship).MakeShotTowardsThePlayer("Shot", 0, 0, 0);
    const std::vector<CEntity*>& spawned = enEntityManager::GetInstance().GetNewEntities();
    // The shot is the last of the two new entities.
    ASSERT_EQ(spawned.size(), 2u);
    CEntity* shot = spawned.back();
    shot->UpdateTransform(true);
    ExpectNear(shot->GetWorldPosition(), {0, 10, 0});
    // The shot starts at the ship, and its forward (the negated row 1) points along (10,-10,0),
    // from the ship at (0,10,0) to the player at (10,0,0).
    ExpectNear(Normalize(-shot->worldMatrix.GetRow(1)), Normalize(Vec3{10, -10, 0}));
}

} // namespace
