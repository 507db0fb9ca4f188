/*
 * Tests the rocket and laser physics behaviours inside a full entity world. Targets and shots are
 * written as XML files and loaded through Create, then advanced with the entity manager's Tick.
 * ShotsTest has to install fake rendering and the Cube model before any entity loads, and TearDown
 * clears the game hooks and the broker before the world goes away. DischargeTest adds a fire
 * button held in a static flag and a broker energy value of 5 that the beams spend from. The
 * heat-seeker and discharge behaviours each keep a list of taken target ids, which the tests read
 * through GetTakenTargets.
 */
#include "entities/behaviours/PhysicsShots.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "EntityWorldFixture.h"
#include "data/Broker.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/PhysicsMath.h"

namespace {

// std::to_string prints six decimals, so (6, -12, 0) becomes "6.000000,-12.000000,0.000000", which
// the XML attributes accept.
std::string Triple(const Vec3& v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// Gives the angle between two directions in degrees, from 0 to 180.
float AngleDegrees(const Vec3& a, const Vec3& b) {
    // Rounding can push the dot of two unit vectors a little past +-1, where acos returns NaN; the
    // clamp keeps it inside the range.
    return RadToDeg(std::acos(std::clamp(Dot(Normalize(a), Normalize(b)), -1.0f, 1.0f)));
}

class ShotsTest : public EntityWorldTest {
protected:
    // The model file has to exist before any entity that refers to Cube.xml is loaded.
    void SetUp() override {
        EntityWorldTest::SetUp();
        InstallFakeRendering();
        DefineModel("Cube.xml", {{-1, -1, -1}, {1, 1, 1}});
    }
    // The hooks are reset first so that no installed lambda, such as DischargeTest's fire check,
    // outlives the fixture. The broker instance is then destroyed, before the world itself is torn
    // down.
    void TearDown() override {
        GetEntityGameHooks() = {};
        CBroker::DestroyInstance();
        EntityWorldTest::TearDown();
    }
    // A single tick moves every entity and its physics together, so the tests see shots and
    // targets after the same update.
    static void Tick() { enEntityManager::GetInstance().Tick(); }

    // A cube of `groups` held at `at` by its trajectory.
    CEntity* Target(const std::string& name, const Vec3& at, const char* groups = "Enemy") const {
        // Each target has 100 hit points and is held in place by CAIPosition, which its trajectory
        // applies on every tick.
        WriteEntity(name + ".xml",
                    "<Entity Name=\"" + name + "\" sHitGroup=\"" + groups +
                        "\" sHitsWith=\"All\" iHitPoints=\"100\"><Model FileName=\"Cube.xml\"/>"
                        "<AIList><PrefixAIList><AI Name=\"CAIPosition\" p3Position=\"" +
                        Triple(at) + "\"/></PrefixAIList></AIList></Entity>");
        return Create(name + ".xml");
    }
    // A shot placed at `at` (forward -Y unless turned by `rotation`, degrees) with `physics`.
    CEntity* Shot(const std::string& name, const Vec3& at, const std::string& physics,
                  const Vec3& rotation = {}) const {
        // Shots carry the group "Zevezodoz Rocket" and hit only Enemy. Their physics element is
        // set directly into AIList, so their placement comes from p3Position and p3Rotation.
        WriteEntity(name + ".xml", "<Entity Name=\"" + name +
                                       "\" sHitGroup=\"Zevezodoz Rocket\" sHitsWith=\"Enemy\" p3Position=\"" +
                                       Triple(at) + "\" p3Rotation=\"" + Triple(rotation) +
                                       "\"><Model FileName=\"Cube.xml\"/><AIList>" + physics +
                                       "</AIList></Entity>");
        return Create(name + ".xml");
    }
    // Assumes the entity has hit points, which every Target does.
    static int32_t HitPoints(CEntity* e) { return e->AsHitPoints()->hitPoints; }
    static enEntityManager& manager() { return enEntityManager::GetInstance(); }
    static CEntity* TargetOf(CEntity* rocket) {
        // The reference dynamic_cast throws std::bad_cast if the shot's physics is not a heat
        // seeker.
        return dynamic_cast<CAIHeatSeekerPhysics&>(*rocket->GetPhysicsAI()).GetTarget();
    }
};

} // namespace

TEST_F(ShotsTest, HeatSeekerTurnsByAtMostItsRateAndReachesItsTarget) {
    CEntity* enemy = Target("Enemy", {6, -12, 0});
    CEntity* rocket =
        Shot("Rocket", {0, 0, 0}, R"(<AIPhysics Name="CAIHeatSeekerPhysics" sTargetHitGroups="Enemy"/>)");
    // This first tick comes before lastForward is read, so the loop measures turns only from a
    // settled matrix.
    Tick();
    float nearest = 1e9f;
    Vec3 lastForward = ForwardOf(rocket->localMatrix);
    for (int tick = 0; tick < 90; ++tick) {
        Tick();
        ExpectFinite(rocket->localMatrix);
        const Vec3 forward = ForwardOf(rocket->localMatrix);
        // The default turn rate allows up to 5 degrees per tick, with 1e-3 slack for rounding.
        EXPECT_LE(AngleDegrees(lastForward, forward), 5.0f + 1e-3f) << "tick " << tick;
        EXPECT_NEAR(1.0f, Length(forward), 1e-4f) << "turns keep the unit axes";
        lastForward = forward;
        // The rocket has no parent, so its local translation is its position in the world.
        nearest = std::min(nearest, Length(rocket->localMatrix.GetTranslation() - enemy->GetWorldPosition()));
    }
    // Within 90 ticks the rocket has to pass closer than 0.3 to the enemy's centre.
    EXPECT_LT(nearest, 0.3f);
}

TEST_F(ShotsTest, HeatSeekerFiredAwayFromItsTargetFliesOnWithoutNaN) {
    // These targets stay for all the cases. "Behind" lies on the rocket's axis, 180 degrees from
    // its heading.
    Target("Behind", {0, 10, 0});
    Target("NearlyBehind", {30, 0.01f, 0}); // off the axis, out of the 80 degree cone
    struct Case {
        const char* physics;
        Vec3 heading; // forward after 10 ticks
    } cases[] = {
        // Nothing in the cone: straight on.
        {R"(<AIPhysics Name="CAIHeatSeekerPhysics" sTargetHitGroups="Enemy"/>)", {0, -1, 0}},
        // A cone that takes everything, the nearest target straight behind: no axis to turn
        // about, so straight on as well.
        {R"(<AIPhysics Name="CAIHeatSeekerPhysics" sTargetHitGroups="Enemy" fTargetLockAngle="180"/>)",
         {0, -1, 0}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each shot gets its own file name, so that every case loads a fresh entity.
        CEntity* rocket = Shot("Away" + std::to_string(index++), {0, 0, 0}, c.physics);
        for (int tick = 0; tick < 10; ++tick)
            Tick();
        ExpectFinite(rocket->localMatrix);
        ExpectVecNear(c.heading, Normalize(ForwardOf(rocket->localMatrix)));
        // The rocket is killed and a tick passes, so it is gone before the next case fires and
        // holds no target.
        rocket->Kill();
        Tick();
    }
    // Slightly off the axis behind it, a wide-coned rocket turns, by exactly its rate.
    CEntity* turning = Shot(
        "Turning", {0, 0, 0},
        R"(<AIPhysics Name="CAIHeatSeekerPhysics" sTargetHitGroups="Enemy" fTargetLockAngle="180" fAngleRotateSpeed="3"/>)",
        {0, 0, 0.5f});
    // The turn is 0.5 degrees about Z. "Behind" is then 179.5 degrees off, which gives a non-zero
    // axis to turn about.
    Tick();
    const Vec3 before = ForwardOf(turning->localMatrix);
    Tick();
    // The change in heading equals fAngleRotateSpeed exactly, and is not limited by the angle left
    // to the target.
    EXPECT_NEAR(3.0f, AngleDegrees(before, ForwardOf(turning->localMatrix)), 1e-2f);
}

// Both targets sit inside the default cone; "Nearer" is about 10.2 away and "Farther" about 14.1.
TEST_F(ShotsTest, HeatSeekersSpreadOverTargetsByIdAndGiveThemBack) {
    CEntity* nearer = Target("Nearer", {-2, -10, 0});
    CEntity* farther = Target("Farther", {2, -14, 0});
    const std::string physics = R"(<AIPhysics Name="CAIHeatSeekerPhysics" sTargetHitGroups="Enemy"/>)";
    CEntity* first = Shot("First", {0, 0, 0}, physics);
    CEntity* second = Shot("Second", {0, 0, 0}, physics);
    Tick();
    Tick();
    // The first rocket takes the nearest target, and the second skips it because it is already
    // taken.
    EXPECT_EQ(nearer, TargetOf(first));
    EXPECT_EQ(farther, TargetOf(second));
    CEntity* third = Shot("Third", {0, 0, 0}, physics);
    Tick();
    EXPECT_EQ(nearer, TargetOf(third)) << "all taken: the nearest";
    // The taken list keeps one id per holder, in the order taken, so a target held twice appears
    // twice.
    EXPECT_EQ((std::vector<int32_t>{nearer->id, farther->id, nearer->id}),
              CAIHeatSeekerPhysics::GetTakenTargets());

    // A rocket that dies gives its target back; a target that dies is let go, and the rocket
    // that held it takes what is left.
    first->Kill();
    // Both kills happen before the same tick, so that tick has to handle the lost rocket and the
    // lost target together.
    farther->Kill();
    Tick();
    Tick();
    EXPECT_EQ(nearer, TargetOf(second));
    const std::vector<int32_t>& taken = CAIHeatSeekerPhysics::GetTakenTargets();
    EXPECT_FALSE(taken.empty());
    // Of all the entries, only ids of the remaining target may be left; none may be the dead
    // one's.
    EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [&](int32_t id) { return id == nearer->id; }));
}

// Each case places its victim 5 units ahead and fires a laser moving 2 per tick for 6 ticks, which
// is enough to reach the victim and pass it.
TEST_F(ShotsTest, RicochetStrikesOnceAndTurnsAQuarterAwayFromItsSide) {
    // Forward x negative turns +90 degrees, positive -90; straight down y the shared toggle
    // alternates, starting with -90.
    struct Case {
        float headingDegrees; // about Z, from -Y
        // The signed turn around Z, from the heading before the hit to the heading after it.
        float turnDegrees;
    } cases[] = {{30.0f, -90.0f}, {-30.0f, 90.0f}, {0.0f, -90.0f}, {0.0f, 90.0f}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headingDegrees);
        const std::string suffix = std::to_string(index);
        // Starting x is -15, -5, 5 and 15, so each pair of laser and victim stays clear of the
        // others.
        const Vec3 start{-15.0f + 10.0f * static_cast<float>(index++), -10.0f, 0.0f};
        const float heading = DegToRad(c.headingDegrees);
        // Rotating by h about Z from -Y gives (sin h, -cos h). At 30 degrees the forward x is
        // +0.5, which gives the -90 case.
        const Vec3 forward{std::sin(heading), -std::cos(heading), 0.0f};
        CEntity* victim = Target("Victim" + suffix, start + forward * 5.0f);
        CEntity* laser = Shot("Laser" + suffix, start,
                              R"(<AIPhysics Name="CAIRicochetLaserPhysics" iDamage="7" fMoveSpeed="2"/>)",
                              {0.0f, 0.0f, c.headingDegrees});
        for (int tick = 0; tick < 6; ++tick)
            Tick();
        // Damage 7 out of 100 leaves 93. Any second strike would leave 86.
        EXPECT_EQ(93, HitPoints(victim)) << "struck once, then passed through";
        const Vec3 after = ForwardOf(laser->localMatrix);
        // atan2 of the cross's z and the dot gives a signed angle from -180 to 180, so the sign of
        // the turn is tested too.
        EXPECT_NEAR(c.turnDegrees, RadToDeg(std::atan2(Cross(forward, after).z, Dot(forward, after))), 1e-2f);
        EXPECT_EQ(victim->id,
                  dynamic_cast<CAIRicochetLaserPhysics&>(*laser->GetPhysicsAI()).GetLastVictimRootId());
        // Both are removed before the next case, so a leftover victim cannot be struck again.
        laser->Kill();
        victim->Kill();
        Tick();
    }
}

// The laser starts inside the ship's cube and moves slowly, so it stays in contact for several
// ticks.
TEST_F(ShotsTest, RicochetSparesTheTreeThatFiredIt) {
    CEntity* ship = Target("Ship", {0, -10, 0}, "Zevezodoz");
    CEntity* laser =
        Shot("Laser", {0, -10, 0}, R"(<AIPhysics Name="CAIRicochetLaserPhysics" fMoveSpeed="0.1"/>)");
    // The spawner root marks the ship as the firing tree, so the laser must neither damage it nor
    // turn.
    laser->spawnerRootId = ship->id;
    for (int tick = 0; tick < 4; ++tick)
        Tick();
    EXPECT_EQ(100, HitPoints(ship));
    ExpectVecNear({0, -1, 0}, Normalize(ForwardOf(laser->localMatrix)));
}

namespace {

// The beams read the fire hook and the shared energy kept in the broker.
class DischargeTest : public ShotsTest {
protected:
    void SetUp() override {
        ShotsTest::SetUp();
        // The flag is reset on each SetUp because it is static and would otherwise keep the false
        // left by an earlier test.
        s_fireHeld = true;
        // A lambda without captures can still read the flag because the flag is a static member.
        GetEntityGameHooks().IsFireHeld = [] { return s_fireHeld; };
        GetBroker().SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", 5);
    }
    // A beam held at (0, -5, 0) by its trajectory, as the ship's would hold it.
    CEntity* Beam(const std::string& name,
                  const char* extra = "iEnergy=\"2\" fTargetLockAngle=\"30\"") const {
        // Each beam has damage 3. iEnergy and the lock angle come from `extra`, whose default
        // costs 2 per strike with a 30 degree cone.
        WriteEntity(name + ".xml",
                    "<Entity Name=\"" + name +
                        "\"><Model FileName=\"Cube.xml\"/><AIList>"
                        "<PrefixAIList><AI Name=\"CAIPosition\" p3Position=\"0,-5,0\"/></PrefixAIList>"
                        "<AIPhysics Name=\"CAIDischargeLaserPhysics\" sTargetHitGroups=\"Enemy\" "
                        "iDamage=\"3\" " +
                        std::string(extra) + "/></AIList></Entity>");
        return Create(name + ".xml");
    }
    static int Energy() {
        // -1 is the value when the parameter is never written.
        int energy = -1;
        GetBroker().GetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", energy);
        return energy;
    }

    static inline bool s_fireHeld = false;
};

} // namespace

// "Enemy" lies about 20.6 degrees off -Y from (0, -5, 0), inside the 30 degree cone. "Far" is
// straight ahead but farther away.
TEST_F(DischargeTest, BeamStretchesToItsTargetFacingTheCameraWhileTheEnergyLasts) {
    CEntity* enemy = Target("Enemy", {3, -13, 0});
    Target("Far", {0, -30, 0});
    // The targets get a tick before the beam exists, so they are already in place when it looks.
    Tick();
    CEntity* beam = Beam("Beam", R"(iEnergy="2" fTargetLockAngle="30" p3TextureScrollSpeed="0.25,0.5,0")");
    // Each strike costs 2: the energy goes 5 -> 3 -> 1. At 1 the beam can no longer pay, so on the
    // third tick it hides and the energy stays at 1.
    const int expectedEnergy[] = {3, 1, 1};
    const bool expectedVisible[] = {true, true, false};
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
        EXPECT_EQ(expectedEnergy[tick], Energy()) << "tick " << tick;
        EXPECT_EQ(expectedVisible[tick], beam->effectiveVisible) << "tick " << tick;
        if (tick != 1)
            continue;
        // Placed in its last strike: from the ship along the beam, as long as the beam, flat
        // side to the camera.
        const Vec3 along = enemy->GetWorldPosition() - Vec3{0, -5, 0};
        // Tick 1 is the beam's last strike that can be paid for, so its matrix still holds that
        // strike.
        ExpectFinite(beam->worldMatrix);
        ExpectVecNear({0, -5, 0}, beam->worldMatrix.GetTranslation());
        // Row 1 holds the full ship-to-target vector rather than a unit one, so the Y scale
        // stretches the model to the beam's length.
        ExpectVecNear(along, beam->worldMatrix.GetRow(1));
        EXPECT_NEAR(0.0f, Dot(beam->worldMatrix.GetRow(0), CCameraManager::GetInstance().GetViewDirection()),
                    1e-4f);
        // Equal local and world matrices mean the beam has no parent transform.
        EXPECT_EQ(beam->localMatrix, beam->worldMatrix);
    }
    // Two strikes of 3 leave 94 of 100.
    EXPECT_EQ(94, HitPoints(enemy));
    EXPECT_TRUE(manager().IsEntityPresent(beam)) << "hidden, not dead";

    // When the fire hook reports false, the beam removes itself on the next tick.
    s_fireHeld = false;
    Tick();
    EXPECT_FALSE(manager().IsEntityPresent(beam));
}

// Each target fails a different test. "TooFar" lies 25 units off, "Aside" is 90 degrees off the
// axis, and "Friend" is in another hit group.
TEST_F(DischargeTest, BeamWithoutATargetInReachHidesAndTakesNothing) {
    Target("TooFar", {0, -30, 0});
    Target("Aside", {20, -5, 0});
    Target("Friend", {0, -8, 0}, "Zevezodoz");
    Tick();
    CEntity* beam = Beam("Beam");
    for (int tick = 0; tick < 3; ++tick)
        Tick();
    EXPECT_FALSE(beam->effectiveVisible);
    EXPECT_TRUE(manager().IsEntityPresent(beam));
    // No strike means no cost: the energy stays at 5, and no beam holds a target.
    EXPECT_EQ(5, Energy());
    EXPECT_TRUE(CAIDischargeLaserPhysics::GetTakenTargets().empty());
}

// Both targets sit inside the 30 degree cone of each beam. The second beam spends nothing per
// strike.
TEST_F(DischargeTest, TwoBeamsTakeTwoTargetsAndAGoneTargetIsReleasedById) {
    CEntity* near = Target("Near", {0, -8, 0});
    CEntity* far = Target("Far", {1, -12, 0});
    Tick();
    CEntity* first = Beam("First");
    CEntity* second = Beam("Second", R"(iEnergy="0" fTargetLockAngle="30")");
    Tick();
    const auto& firstBeam = dynamic_cast<CAIDischargeLaserPhysics&>(*first->GetPhysicsAI());
    const auto& secondBeam = dynamic_cast<CAIDischargeLaserPhysics&>(*second->GetPhysicsAI());
    // The first beam takes the nearer target, and the second skips it because it is taken.
    EXPECT_EQ(near->id, firstBeam.GetTargetId());
    EXPECT_EQ(far->id, secondBeam.GetTargetId());
    near->Kill();
    Tick();
    Tick();
    // The only target left is held by the second beam, so the first has none, shown as -1.
    EXPECT_EQ(-1, firstBeam.GetTargetId()) << "the far one is taken by the other beam";
    // The killed target's id is gone from the taken list, and only the id still held remains.
    EXPECT_EQ((std::vector<int32_t>{far->id}), CAIDischargeLaserPhysics::GetTakenTargets());
}

TEST_F(DischargeTest, BeamWithNoLengthHidesAndABeamAlongTheLineOfSightStaysFinite) {
    // A wide cone takes a target standing on the beam's own origin: nothing to stretch, so the
    // beam hides, strikes nothing and spends nothing.
    CEntity* onTop = Target("OnTop", {0, -5, 0});
    // The target has to be placed before the beam, so that it sits on the beam's origin when the
    // beam first looks.
    Tick();
    CEntity* beam = Beam("Wide", R"(iEnergy="2" fTargetLockAngle="100")");
    Tick();
    ExpectFinite(beam->worldMatrix);
    ExpectFinite(beam->localMatrix);
    EXPECT_FALSE(beam->effectiveVisible);
    // Nothing to stretch means no strike: the energy stays at 5 and the target keeps all 100
    // points.
    EXPECT_EQ(5, Energy());
    EXPECT_EQ(100, HitPoints(onTop));
    // Both are removed so that the second part of the test starts with neither.
    beam->Kill();
    onTop->Kill();
    Tick();

    // A target straight down the camera's line of sight: no turn faces the camera, the beam is
    // drawn as it is, without NaNs.
    const Vec3 view = CCameraManager::GetInstance().GetViewDirection();
    // The target lies 6 units from the beam's origin along the view direction, so the beam runs
    // parallel to the line of sight.
    CEntity* along = Target("Along", Vec3{0, -5, 0} + view * 6.0f);
    Tick();
    CEntity* sight = Beam("Sight", R"(iEnergy="2" fTargetLockAngle="60")");
    Tick();
    ExpectFinite(sight->worldMatrix);
    EXPECT_TRUE(sight->effectiveVisible);
    // The beam still spans the full vector to the target and strikes it, taking 3 of 100 for 97.
    ExpectVecNear(view * 6.0f, sight->worldMatrix.GetRow(1));
    EXPECT_EQ(97, HitPoints(along));
}

// "Ahead" sits about 11.3 degrees off -Y and is taken first. "Behind" lies the other way, off +Y.
TEST_F(ShotsTest, HeatSeekerLosingItsTargetFliesStraightThatTickAndLooksAgainInTheNext) {
    CEntity* ahead = Target("Ahead", {2, -10, 0});
    CEntity* behind = Target("Behind", {-2, 10, 0});
    CEntity* rocket =
        Shot("Rocket", {0, 0, 0}, R"(<AIPhysics Name="CAIHeatSeekerPhysics" sTargetHitGroups="Enemy"/>)");
    Tick();
    Tick();
    // The two ticks are what settle the rocket on "Ahead" before it is turned.
    ASSERT_EQ(ahead, TargetOf(rocket));
    // Turned round: the target is now behind it, the other one ahead.
    rocket->localMatrix =
        Matrix4::RotationZ(kPi) * Matrix4::Translation(rocket->localMatrix.GetTranslation());
    // The turn by pi about Z points the rocket along +Y, so "Ahead" is now out of its cone.
    const Vec3 heading = ForwardOf(rocket->localMatrix);
    Tick();
    EXPECT_EQ(nullptr, TargetOf(rocket));
    // On the tick the target is lost, the rocket drops it and keeps its heading without turning.
    ExpectVecNear(heading, ForwardOf(rocket->localMatrix));
    Tick();
    // The tick after that, a fresh search finds "Behind", which is now inside the cone.
    EXPECT_EQ(behind, TargetOf(rocket));
}
