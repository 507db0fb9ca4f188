/*
 * Drives the physics behaviours one tick at a time and checks what each one writes. The
 * BehaviourTest cases set a trajectory on the fixture's entity, run one behaviour and read back
 * that entity's local matrix. BlastTest instead writes whole entities as XML and ticks them all
 * through the entity manager, so blasts, nukes and chasers act on other entities. Order matters
 * there: targets are created and ticked into place first, then the blast is created, and its
 * effects are checked after the next manager tick.
 */
#include "entities/behaviours/Physics.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "EntityWorldFixture.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/PhysicsBlast.h"

namespace {

// One physics tick of the fixture's entity under the trajectory `trajectory`.
Matrix4 PhysicsStep(C_AI& ai, CEntity& owner, const Matrix4& trajectory) {
    // The behaviour reads the trajectory set here and writes its result into the local matrix. The
    // result is returned by value, so a later step cannot change a result the test already holds.
    owner.trajectoryMatrix = trajectory;
    ai.Tick();
    return owner.localMatrix;
}

} // namespace

// With fSpeed -0.25 and a trajectory at z 1, the heights run 1, 0.75, 0.5 and then 0 on the fourth
// tick, not 0.25. From then on the entity stays at 0 for good.
TEST_F(BehaviourTest, ReturnToGroundPhysicsLandsInItsFourthTickAndStaysDown) {
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIReturnToGroundPhysics" fSpeed="-0.25"/>)");
    const Matrix4 trajectory = Matrix4::Translation(2.0f, 3.0f, 1.0f);
    const float heights[] = {1.0f, 0.75f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (float expected : heights) {
        const Matrix4 local = PhysicsStep(*ai, *entity, trajectory);
        ExpectVecNear({2.0f, 3.0f, expected}, local.GetTranslation());
    }
    // Landed for good: a trajectory rising later is held on the ground too.
    ExpectVecNear({2.0f, 3.0f, 0.0f},
                  PhysicsStep(*ai, *entity, Matrix4::Translation(2.0f, 3.0f, 7.0f)).GetTranslation());
}

// Default enemy physics must hand the trajectory through bit for bit; EXPECT_EQ allows no
// tolerance.
TEST_F(BehaviourTest, DefaultEnemyPhysicsCopiesAndHoldUpDirectionPointsZUpKeepingPlace) {
    std::unique_ptr<C_AI> copying = Make(R"(<AI Name="CAIDefaultEnemyPhysics"/>)");
    const Matrix4 turned =
        Matrix4::RotationX(0.7f) * Matrix4::RotationZ(0.4f) * Matrix4::Translation(1, 2, 3);
    EXPECT_EQ(turned, PhysicsStep(*copying, *entity, turned));

    // Hold-up physics keeps only the heading and the place: whatever the trajectory's roll or
    // pitch, the result has world Z as its up row.
    std::unique_ptr<C_AI> holding = Make(R"(<AI Name="CAIHoldUpDirectionPhysics"/>)");
    const Matrix4 trajectories[] = {
        Matrix4::RotationX(kPi / 2.0f) * Matrix4::Translation(1, 2, 3),
        Matrix4::RotationY(0.3f) * Matrix4::RotationZ(1.0f) * Matrix4::Translation(-4, 0, 2),
        Matrix4::RotationZ(0.8f),
    };
    for (const Matrix4& trajectory : trajectories) {
        const Matrix4 local = PhysicsStep(*holding, *entity, trajectory);
        ExpectFinite(local);
        // Row 2 is the up axis the behaviour rebuilds; row 0 of the result is left free here.
        ExpectVecNear({0.0f, 0.0f, 1.0f}, local.GetRow(2));
        ExpectVecNear(trajectory.GetTranslation(), local.GetTranslation());
    }
    // A pure turn about Z already holds up: nothing changes.
    const Matrix4 flat = Matrix4::RotationZ(0.8f);
    ExpectVecNear(flat.GetRow(0), PhysicsStep(*holding, *entity, flat).GetRow(0));
}

// The shake is fAmplitude times the unit trajectory direction, with x negated. For (3, 4, 0), the
// unit direction is (0.6, 0.8, 0); times 0.5 that gives (0.3, 0.4, 0); mirrored in x it becomes
// (-0.3, 0.4, 0). A zero trajectory must give no shake rather than a division by zero.
TEST_F(BehaviourTest, CameraHitShakesByItsAmplitudeMirroredInXAndLeavesTheMatrix) {
    struct Case {
        Vec3 trajectory;
        Vec3 shake;
    } cases[] = {
        {{3.0f, 4.0f, 0.0f}, {-0.3f, 0.4f, 0.0f}},
        {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -0.5f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAICameraHitPhysics" fAmplitude="0.5"/>)");
    for (const Case& c : cases) {
        // Each case starts from a fresh camera, so the offset read below belongs to that case
        // alone.
        CCameraManager::DestroyInstance();
        // Any value set here must survive the tick, because this behaviour touches only the camera
        // and never the entity's matrix.
        entity->localMatrix = Matrix4::Translation(9, 9, 9);
        EXPECT_EQ(Matrix4::Translation(9, 9, 9),
                  PhysicsStep(*ai, *entity, Matrix4::Translation(c.trajectory)));
        ExpectVecNear(c.shake, CCameraManager::GetInstance().GetShakeOffset());
    }
}

namespace {

// Builds entities from XML files and ticks them all through the entity manager, so behaviours act
// on one another as they do in play.
class BlastTest : public EntityWorldTest {
protected:
    static void Tick() { enEntityManager::GetInstance().Tick(); }

    // An enemy (or a plain entity, `vl` false) of `hitPoints` standing at `at`.
    CEntity* Enemy(const std::string& name, const Vec3& at, int hitPoints = 100,
                   const char* extra = "") const {
        // Each name gets its own file, so names must be unique within one test. Every entity made
        // here joins the Enemy hit group, is placed by a CAIPosition prefix behaviour, and takes
        // `extra` as further attributes of its root element.
        const std::string file = name + ".xml";
        WriteEntity(file, "<Entity Name=\"" + name + "\" sHitGroup=\"Enemy\" iHitPoints=\"" +
                              std::to_string(hitPoints) + "\" " + extra + "><AIList><PrefixAIList>" +
                              "<AI Name=\"CAIPosition\" p3Position=\"" + std::to_string(at.x) + "," +
                              std::to_string(at.y) + "," + std::to_string(at.z) +
                              "\"/></PrefixAIList></AIList></Entity>");
        return Create(file);
    }
    static int32_t HitPoints(CEntity* e) { return e->AsHitPoints()->hitPoints; }
};

} // namespace

// Damage falls linearly with distance inside fRange 10, from fDamage 10 at the centre. At distance
// 0 it is 10; at distance 5 it is 5; at distance 10, exactly the range, it is 0. The push follows
// the same falloff but moves only entities with mass. The one at the centre has no direction to be
// pushed in, so it must stay finite and in place.
TEST_F(BlastTest, ExplosionHurtsByDistanceAndPushesLightThingsAwayEvenAtItsCentre) {
    CEntity* centre = Enemy("Centre", {0, 0, 0});
    CEntity* middle = Enemy("Middle", {5, 0, 0});
    CEntity* edge = Enemy("Edge", {0, -10, 0});
    CEntity* heavy = Enemy("Heavy", {0, 0, 5}, 100, "fMass=\"0\"");
    WriteEntity("Blast.xml", R"(<Entity Name="Blast" sHitGroup="Enemy Rocket"><AIList>
        <AIPhysics Name="CAIExplosionHitPhysics" fRange="10" fDamage="10" sHitGroups="Enemy"/></AIList></Entity>)");
    Tick(); // the enemies take their places and settle (their measured velocity back to 0)
    Tick();
    // The blast is created only after the targets have settled, so its push is not mixed with
    // their own first moves.
    ASSERT_NE(nullptr, Create("Blast.xml"));
    Tick();

    EXPECT_EQ(90, HitPoints(centre));
    ExpectFinite(centre->localMatrix);
    ExpectVecNear({0, 0, 0}, centre->localMatrix.GetTranslation());
    EXPECT_EQ(95, HitPoints(middle));
    // The push of 0.05 reaches both the local and the world matrix within the same tick, and it
    // also shows as the measured velocity.
    ExpectVecNear({5.05f, 0, 0}, middle->localMatrix.GetTranslation());
    ExpectVecNear({5.05f, 0, 0}, middle->worldMatrix.GetTranslation());
    EXPECT_NEAR(0.05f, middle->AsVLEntity()->GetLinearVelocity().x, 1e-5f);
    EXPECT_EQ(100, HitPoints(edge)) << "exactly at the range is outside";
    // fMass 0 still takes the damage but is not moved.
    EXPECT_EQ(95, HitPoints(heavy));
    ExpectVecNear({0, 0, 5}, heavy->localMatrix.GetTranslation());

    Tick(); // it strikes in every tick of its life
    // The second strike deals the same damage again: 90 becomes 80, and 95 becomes 90.
    EXPECT_EQ(80, HitPoints(centre));
    EXPECT_EQ(90, HitPoints(middle));
}

// The nuke sits at (35, -10), so both targets are 10 away. Its radius grows by 1 each tick, and it
// strikes only what lies in a band about its edge. That band first covers distance 10 at tick 10
// and last covers it at tick 11, so the enemy is hit exactly twice.
TEST_F(BlastTest, NukeShellStrikesAStillEnemyTwiceAsItPassesAndOnlyInsideTheField) {
    // The level's field, as far as this test needs it: x up to 40.
    GetEntityGameHooks().IsEntityInsideLevelZone = [](const CEntity& e, const Matrix4*) {
        return e.GetWorldPosition().x <= 40.0f;
    };
    CEntity* near = Enemy("Near", {25, -10, 0});
    CEntity* outside = Enemy("Outside", {45, -10, 0});
    WriteEntity("Nuke.xml", R"(<Entity Name="Nuke"><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="35,-10,0"/></PrefixAIList>
        <AIPhysics Name="CAINukeExplosionPhysics" sMakeDamageToGroup="Enemy" iGroupDamage="1001"/></AIList></Entity>)");
    Tick();
    CEntity* nuke = Create("Nuke.xml");
    ASSERT_NE(nullptr, nuke);
    // Indexed by tick, from 1 to 12; every tick not set here expects no damage at all.
    int expected[13] = {};
    expected[10] = expected[11] = 500; // bands 8.5..10.5 and 9.5..11.5
    for (int tick = 1; tick <= 12; ++tick) {
        const int32_t before = HitPoints(near);
        Tick();
        // Each strike takes 500 of the 1001 group damage; the difference is measured per tick, so
        // a double strike within one tick would show.
        EXPECT_EQ(expected[tick], before - HitPoints(near)) << "tick " << tick;
        // The nuke's scale, seen as the length of row 0, equals its tick count, so it doubles as a
        // check on the radius.
        EXPECT_NEAR(static_cast<float>(tick), Length(nuke->localMatrix.GetRow(0)), 1e-4f);
    }
    // This entity is 10 away as well, but it lies outside the field, so it is never struck.
    EXPECT_EQ(100, HitPoints(outside));
    // Restores the default hooks so that later tests see no zone limit.
    GetEntityGameHooks() = {};
}

// Without sMakeDamageToGroup the nuke neither grows nor strikes, and its radius stays at 0.
TEST_F(BlastTest, NukeWithoutGroupsOrDamageDoesNothingAtAll) {
    WriteEntity("Dud.xml", R"(<Entity Name="Dud"><AIList>
        <AIPhysics Name="CAINukeExplosionPhysics" iGroupDamage="1"/></AIList></Entity>)");
    CEntity* dud = Create("Dud.xml");
    dud->localMatrix = Matrix4::Translation(1, 2, 3);
    Tick();
    EXPECT_EQ(Matrix4::Translation(1, 2, 3), dud->localMatrix);
    EXPECT_EQ(0.0f, dynamic_cast<CAINukeExplosionPhysics*>(dud->GetPhysicsAI())->GetRadius());
}

// Speeds are per second and ticks come at 30 a second. fMaxSpeed 6 therefore allows at most 0.2 a
// tick, and fMaxAcceleration 3 allows the step to grow by at most 3/900 a tick. The chaser must
// reach its trajectory position of 6 within 200 ticks without breaking either limit.
TEST_F(BlastTest, FollowEnemyChasesWithinItsLimitsAndSettlesOnItsTrajectory) {
    WriteEntity("Chaser.xml", R"(<Entity Name="Chaser"><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="6,0,0"/></PrefixAIList>
        <AIPhysics Name="CAIFollowEnemyPhysics" fMaxSpeed="6" fMaxAcceleration="3"/></AIList></Entity>)");
    WriteEntity("Plain.xml", R"(<Entity Name="Plain" sClassID="CEntity"><AIList>
        <AIPhysics Name="CAIFollowEnemyPhysics"/></AIList></Entity>)");
    CEntity* chaser = Create("Chaser.xml");
    CEntity* plain = Create("Plain.xml");
    ASSERT_TRUE(chaser && plain);
    plain->localMatrix = Matrix4::Translation(1, 1, 1);
    float lastSpeed = 0.0f;
    float lastX = 0.0f;
    for (int tick = 1; tick <= 200; ++tick) {
        Tick();
        ExpectFinite(chaser->localMatrix);
        const float x = chaser->worldMatrix.GetTranslation().x;
        const float speed = std::fabs(x - lastX);
        EXPECT_LE(speed, 6.0f / 30.0f + 1e-5f) << "tick " << tick;
        if (tick > 1) {
            EXPECT_LE(speed - lastSpeed, 3.0f / 900.0f + 1e-5f) << "tick " << tick;
        }
        // The first step is measured from x = 0, so tick 2 is compared against rest rather than
        // against that first step.
        lastSpeed = tick > 1 ? speed : 0.0f;
        lastX = x;
    }
    ExpectVecNear({6, 0, 0}, chaser->worldMatrix.GetTranslation(), 0.01f);
    EXPECT_EQ(Matrix4::Translation(1, 1, 1), plain->localMatrix);
    // The plain CEntity has no velocity support: it is never moved and logs the error once in
    // every one of the 200 ticks.
    EXPECT_EQ(200, CountInLog("Error! CAIFollowEnemyPhysics works only with CVLEntity. (Plain)"));
}

// Each limit is taken by its absolute value, so every case keeps to 6 a second and still arrives.
TEST_F(BlastTest, FollowEnemyTakesNegativeLimitsAsTheirSize) {
    const struct {
        const char* limits;
        float maxSpeed;
    } cases[] = {
        {R"(fMaxSpeed="6" fMaxAcceleration="-3")", 6.0f},
        {R"(fMaxSpeed="-6" fMaxAcceleration="3")", 6.0f},
        {R"(fMaxSpeed="-6" fMaxAcceleration="-3")", 6.0f},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits);
        // A new file per case, so no case reuses the previous case's entity definition.
        const std::string name = "Chaser" + std::to_string(++file) + ".xml";
        WriteEntity(name, std::string(R"(<Entity Name="Chaser"><AIList>
            <PrefixAIList><AI Name="CAIPosition" p3Position="6,0,0"/></PrefixAIList>
            <AIPhysics Name="CAIFollowEnemyPhysics" )") +
                              c.limits + "/></AIList></Entity>");
        CEntity* chaser = Create(name);
        ASSERT_TRUE(chaser);
        float lastX = 0.0f;
        for (int tick = 1; tick <= 300; ++tick) {
            Tick();
            const float x = chaser->worldMatrix.GetTranslation().x;
            // ASSERT stops the case at the first tick that breaks the limit, so one fault does not
            // flood the log.
            ASSERT_LE(std::fabs(x - lastX), c.maxSpeed / 30.0f + 1e-5f) << "tick " << tick;
            lastX = x;
        }
        ExpectVecNear({6, 0, 0}, chaser->worldMatrix.GetTranslation(), 0.01f);
        // The chaser is killed and ticked away, so the next case's chaser is the only one in the
        // world.
        chaser->Kill();
        Tick();
    }
}
