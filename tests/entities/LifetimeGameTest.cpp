// Lifetimes that reach the game above the entities: score awards, the in-view test, lasers and
// beams, the nuke, single-loop animations and dynamic lights. The game seam is installed with
// recording stand-ins: the field is y < 10, scores and lights are written down.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "EntityWorldFixture.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/LaserLifetime.h"

namespace {

// Each AddScore call appends its points here. It is cleared in SetUp and at the start of each
// table case, so a test compares the exact sequence of awards.
std::vector<int> s_scores;

// Arguments of one AddDynamicLight call. The colour is copied element by element because the hook
// receives it as an array reference, which cannot be stored.
struct tLightCall {
    Vec3 position;
    float color[4];
    float range;
    int fadeIn, hold, fadeOut;
};
std::vector<tLightCall> s_lights;

class LifetimeGameTest : public EntityWorldTest {
protected:
    // The hooks are installed after the base SetUp. The field test ignores the matrix argument and
    // keeps an entity only while its world y is below 10. AddScore hands back the points
    // unchanged.
    void SetUp() override {
        EntityWorldTest::SetUp();
        s_scores.clear();
        s_lights.clear();
        tEntityGameHooks& hooks = GetEntityGameHooks();
        hooks.IsEntityInsideLevelZone = [](const CEntity& entity, const Matrix4*) {
            return entity.worldMatrix.GetTranslation().y < 10.0f;
        };
        hooks.AddScore = [](int32_t points) {
            s_scores.push_back(points);
            return points;
        };
        hooks.AddDynamicLight = [](const Vec3& position, const float(&color)[4], float range, int32_t fadeIn,
                                   int32_t hold, int32_t fadeOut) {
            s_lights.push_back(
                {position, {color[0], color[1], color[2], color[3]}, range, fadeIn, hold, fadeOut});
        };
        InstallFakeRendering();
        DefineModel("Cube.xml", {{-1, -1, -1}, {1, 1, 1}});
        DefineModel("Beam.xml", {{-0.5f, -20, -0.5f}, {0.5f, 0, 0.5f}});
        WriteFile("AllEntities.xml", R"(<AllEntities><Entity Name="Spark" FileName="Spark.xml"/>
            <Entity Name="Smoke" FileName="Smoke.xml"/></AllEntities>)");
        WriteEntity("Spark.xml", EntityXml(R"(Name="Spark")"));
        WriteEntity("Smoke.xml", EntityXml(R"(Name="Smoke")"));
    }
    // The hooks are reset to a default-constructed set, so later tests do not run with these
    // recording lambdas.
    void TearDown() override {
        GetEntityGameHooks() = {};
        EntityWorldTest::TearDown();
    }

    static void Tick() { enEntityManager::GetInstance().Tick(); }
    static bool Present(const CEntity* entity) {
        return enEntityManager::GetInstance().IsEntityPresent(entity);
    }
    // Names of the entities from GetNewEntities, in the order the manager returns them.
    static std::vector<std::string> NewNames() {
        std::vector<std::string> names;
        for (const CEntity* e : enEntityManager::GetInstance().GetNewEntities())
            names.push_back(e->Name);
        return names;
    }
    // An entity at `position` moving along +y by `step` per tick, with this lifetime and these
    // root attributes.
    void WriteMover(const std::string& file, const std::string& position, int step,
                    const std::string& lifetime, const std::string& rootAttributes = {}) const {
        // The entity name is the file name without its last four characters, so "Bolt.xml" becomes
        // "Bolt". fSpeed is step * 30: step 5 gives 150, which the laser test counts as 5 units a
        // tick.
        WriteEntity(file, "<Entity Name=\"" + file.substr(0, file.size() - 4) + "\" " + rootAttributes +
                              "><Model FileName=\"Cube.xml\"/><AIList><PrefixAIList>"
                              "<AI Name=\"CAIPosition\" p3Position=\"" +
                              position +
                              "\"/>"
                              "<AI Name=\"CAIMoveByVector\" p3Vector=\"0,1,0\" fSpeed=\"" +
                              std::to_string(step * 30) + "\"/></PrefixAIList>" + lifetime +
                              "</AIList></Entity>");
    }
};

// Each case creates a fresh enemy and deals exactly its 10 hit points from one attacker group.
// Groups 0x1, 0x10 and 0x40 award the 100 points. Groups 0x2 and 0x20 kill it just the same but
// award nothing.
TEST_F(LifetimeGameTest, ScoreGoesToThePlayerOnlyForThePlayersDamage) {
    WriteEntity("Enemy.xml", R"(<Entity Name="Enemy" iHitPoints="10"><AIList>
        <AILifeTime Name="CAIEnemyLifeTime" iScore="100"/></AIList></Entity>)");
    struct Case {
        uint32_t attacker;
        std::vector<int> scores;
    } cases[] = {{0x1, {100}}, {0x10, {100}}, {0x40, {100}}, {0x2, {}}, {0x20, {}}};
    enEntityManager& manager = enEntityManager::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attacker);
        s_scores.clear();
        CEntity* enemy = Create("Enemy.xml");
        ASSERT_NE(nullptr, enemy);
        // The damage equals the hit points, so the enemy is gone after a single tick.
        manager.ApplyDamage(enemy, 10, c.attacker);
        Tick();
        EXPECT_FALSE(Present(enemy));
        EXPECT_EQ(c.scores, s_scores);
    }
}

// Both toucher groups are listed in sDetonateByHitWith, so either one sets the mine off. Only the
// "Zevezodoz Laser" toucher awards its 40 points.
TEST_F(LifetimeGameTest, MineTouchedByAPlayerShotAwardsItsScore) {
    WriteEntity("Mine.xml", R"(<Entity Name="Mine" iHitPoints="5" sHitGroup="Meteorit" sHitsWith="All">
        <Model FileName="Cube.xml"/><AIList>
        <AILifeTime Name="CAIDetonatorLifeTime" sDetonateByHitWith="Zevezodoz Laser,Enemy" iScore="40"/>
        </AIList></Entity>)");
    struct Case {
        const char* toucherGroup;
        std::vector<int> scores;
    } cases[] = {{"Zevezodoz Laser", {40}}, {"Enemy", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toucherGroup);
        s_scores.clear();
        // The file name includes the group, so each case loads its own toucher definition.
        const std::string file = std::string("Toucher") + c.toucherGroup + ".xml";
        WriteEntity(file, std::string(R"(<Entity Name="Toucher" iHitPoints="1000" sHitGroup=")") +
                              c.toucherGroup + R"("><Model FileName="Cube.xml"/><AIList/></Entity>)");
        // Clears the previous case's mine and toucher so they cannot touch the new ones.
        enEntityManager::GetInstance().DeleteAllEntities();
        CEntity* mine = Create("Mine.xml");
        ASSERT_TRUE(mine && Create(file));
        // The first tick joins the entities and finds the touch; the second lets the mine read it,
        // as in the triggered-mine test.
        Tick();
        Tick();
        EXPECT_FALSE(Present(mine));
        EXPECT_EQ(c.scores, s_scores);
    }
}

// Each enemy is told once as it comes, and once as it goes: destroyed, or burnt out untouched
// when its time runs out. Its parts and other groups are not enemies of their own; a shot is
// told as it is fired.
TEST_F(LifetimeGameTest, EnemiesAndEnemyShotsAreCountedOnceAsTheyComeAndGo) {
    // The vector is static because the hook takes a captureless lambda, which can only reach a
    // local that needs no capture.
    static std::vector<eFightEvent> s_events;
    GetEntityGameHooks().CountFightEvent = [](eFightEvent event) { s_events.push_back(event); };
    // AllEntities is rewritten to list Wing, so AttachChildByName can find it by name.
    WriteFile("AllEntities.xml", R"(<AllEntities><Entity Name="Wing" FileName="Wing.xml"/>
        <Entity Name="Spark" FileName="Spark.xml"/></AllEntities>)");
    WriteEntity("Wing.xml", R"(<Entity Name="Wing" iHitPoints="5" sHitGroup="Enemy"><AIList>
        <AILifeTime Name="CAIEnemyLifeTime"/></AIList></Entity>)");
    WriteEntity("Fighter.xml", R"(<Entity Name="Fighter" iHitPoints="10" sHitGroup="Enemy"><AIList>
        <AILifeTime Name="CAIEnemyLifeTime"/></AIList></Entity>)");
    WriteEntity("Mine.xml", R"(<Entity Name="Mine" iHitPoints="10" sHitGroup="Enemy"><AIList>
        <AILifeTime Name="CAIDetonatorLifeTime" iTimer="2"/></AIList></Entity>)");
    WriteEntity("Rock.xml", R"(<Entity Name="Rock" iHitPoints="10" sHitGroup="Meteorit"><AIList>
        <AILifeTime Name="CAIEnemyLifeTime"/></AIList></Entity>)");
    WriteEntity("Shot.xml", R"(<Entity Name="Shot" iHitPoints="1" sHitGroup="Enemy Laser"><AIList/></Entity>)");
    using E = eFightEvent;
    // Worked cases. A Fighter dealt 4 of its 10 hit points lives through 3 more ticks and reports
    // only EnemyEntered. A Mine on a 2-tick timer runs out untouched within 4 ticks and reports
    // EnemyEscaped. A Rock in Meteorit dies and reports nothing. A Fighter with a Wing takes 15
    // damage and still reports one kill. A Shot in "Enemy Laser" reports EnemyShot.
    struct Case {
        const char* file;
        bool withWing;       // a part of the enemy group attached
        int damage;          // dealt by the player's laser after it joined; 0: none
        int ticks;           // ticks after that
        std::vector<E> events;
    } cases[] = {
        {"Fighter.xml", false, 10, 1, {E::EnemyEntered, E::EnemyKilled}},
        {"Fighter.xml", true, 15, 1, {E::EnemyEntered, E::EnemyKilled}},
        {"Fighter.xml", false, 4, 3, {E::EnemyEntered}},
        {"Mine.xml", false, 0, 4, {E::EnemyEntered, E::EnemyEscaped}},
        {"Mine.xml", false, 10, 1, {E::EnemyEntered, E::EnemyKilled}},
        {"Rock.xml", false, 10, 1, {}},
        {"Shot.xml", false, 0, 1, {E::EnemyShot}},
    };
    enEntityManager& manager = enEntityManager::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " damage " + std::to_string(c.damage));
        manager.DeleteAllEntities();
        s_events.clear();
        CEntity* entity = Create(c.file);
        ASSERT_NE(nullptr, entity);
        if (c.withWing) {
            ASSERT_NE(nullptr, entity->AttachChildByName("Wing", Matrix4::Identity()));
        }
        // The first tick lets the entity join before any damage, as the damage field requires.
        Tick();
        if (c.damage > 0)
            manager.ApplyDamage(entity, c.damage, 0x10);
        for (int i = 0; i < c.ticks; ++i)
            Tick();
        EXPECT_EQ(c.events, s_events);
    }
}

// Starts at y 8 and moves 1 a tick. The hook's field ends at y 10, so the second tick takes it
// out.
TEST_F(LifetimeGameTest, LiveInViewDiesOnLeavingTheField) {
    WriteMover("Drifter.xml", "0,8,0", 1, R"(<AILifeTime Name="CAILiveInViewLifeTime"/>)");
    CEntity* drifter = Create("Drifter.xml");
    ASSERT_NE(nullptr, drifter);
    Tick(); // y 9
    EXPECT_TRUE(Present(drifter));
    Tick(); // y 10: out
    EXPECT_FALSE(Present(drifter));
}

TEST_F(LifetimeGameTest, LaserFadesWithDistanceAndVanishesAtTheFalloff) {
    // Starts at y -10 and moves 5 a tick: 0, 5, 10, 15 and 20 units from the start.
    WriteMover("Bolt.xml", "0,-15,0", 5, R"(<AILifeTime Name="CAILaserLifeTime" fActiveDistance="10"
        fFalloffDistance="20" sDisappearParticles="Smoke" sDeathParticles="Spark"/>)");
    // Distances for the four samples: 0, 5, 10 and 15 units. Up to fActiveDistance 10 the bolt
    // stays fully opaque. At 15 units, halfway between 10 and 20, it is at 127, half of 255
    // rounded down.
    CEntity* bolt = Create("Bolt.xml");
    ASSERT_NE(nullptr, bolt);
    std::vector<int> alphas;
    for (int tick = 0; tick < 4; ++tick) {
        Tick();
        alphas.push_back(Fake(bolt)->alpha);
    }
    EXPECT_EQ((std::vector<int>{255, 255, 255, 127}), alphas);
    EXPECT_TRUE(Present(bolt));
    // The fifth tick reaches 20 units, the falloff. The bolt disappears with its Smoke, not its
    // death Spark.
    Tick();
    EXPECT_FALSE(Present(bolt));
    EXPECT_EQ(std::vector<std::string>{"Smoke"}, NewNames());
}

// Gunner and both bolts have step 0, so they never move. The own bolt sits on the gunner at the
// origin. The stray sits at x 30, away from everything.
TEST_F(LifetimeGameTest, LaserHurtsTheFirstStrangerItTouchesAndPassesItsOwnShooter) {
    WriteEntity("Gunner.xml", R"(<Entity Name="Gunner" iHitPoints="50" sHitGroup="Enemy" sHitsWith="All">
        <Model FileName="Cube.xml"/><AIList/></Entity>)");
    WriteMover("Bolt.xml", "0,0,0", 0, R"(<AILifeTime Name="CAILaserLifeTime" iDamage="7"
        sDeathParticles="Spark"/>)",
               R"(sHitGroup="Zevezodoz Laser" sHitsWith="Enemy")");
    WriteMover("Stray.xml", "30,0,0", 0, R"(<AILifeTime Name="CAILaserLifeTime" iLifeTime="3"/>)",
               R"(sHitGroup="Zevezodoz Laser" sHitsWith="Enemy")");
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* gunner = Create("Gunner.xml");
    CEntity* own = Create("Bolt.xml");
    CEntity* stray = Create("Stray.xml");
    ASSERT_TRUE(gunner && own && stray);
    // Set before the first tick. It marks the gunner as this bolt's shooter, so their contact is
    // ignored.
    own->spawnerRootId = gunner->id;
    // The id is read now, while the stray pointer still refers to a live entity.
    const int32_t strayId = stray->id;
    Tick();
    Tick();
    Tick();
    EXPECT_TRUE(Present(own)) << "its own shooter does not stop it";
    EXPECT_EQ(50, ToVLEntity(gunner)->hitPoints);
    EXPECT_TRUE(Present(stray)) << "touching nothing in view, it flies on";

    // This bolt gets no spawnerRootId, so the gunner is a stranger to it. One hit of 7 takes the
    // gunner from 50 to 43. The bolt then dies with its Spark. The hit is recorded under group bit
    // 0x10.
    CEntity* bolt = Create("Bolt.xml");
    ASSERT_NE(nullptr, bolt);
    Tick();
    Tick();
    EXPECT_FALSE(Present(bolt));
    EXPECT_EQ(43, ToVLEntity(gunner)->hitPoints);
    EXPECT_EQ(0x10u, ToVLEntity(gunner)->lastDamageGroups);
    EXPECT_EQ(std::vector<std::string>{"Spark"}, NewNames());
    // Two more ticks bring the stray to five ticks since creation. It was still present after
    // three, and iLifeTime is 3.
    Tick();
    Tick();
    // By id: a later entity may take the freed one's address.
    EXPECT_FALSE(manager.IsEntityIdPresent(strayId)) << "gone once its count passes iLifeTime";
    EXPECT_TRUE(manager.IsEntityPresent(own));
}

TEST_F(LifetimeGameTest, BeamFadesInWorksAndFadesOutHurtingOneVictimPerTick) {
    WriteEntity("Beam.xml", R"(<Entity Name="Beam" sHitGroup="Zevezodoz Laser" sHitsWith="Enemy">
        <Model FileName="Beam.xml"/><AIList>
        <AILifeTime Name="CAILongLaserLifeTime" iDamage="3" iFadeInTime="2" iWorkTime="2" iFadeOutTime="2"
            sHitParticles="Spark"/></AIList></Entity>)");
    // Both touch the beam (local x within 1.5 of its axis); the far one only by its box.
    WriteMover("Near.xml", "1.2,-5,0", 0, {}, R"(iHitPoints="100" sHitGroup="Enemy")");
    WriteMover("Wide.xml", "-1.4,-12,0", 0, {}, R"(iHitPoints="100" sHitGroup="Enemy")");
    CEntity* beam = Create("Beam.xml");
    // With their unit cubes, Near spans x 0.2 to 2.2 and Wide spans x -2.4 to -0.4. Both overlap
    // the beam's box, which spans x -0.5 to 0.5 and y -20 to 0.
    CEntity* near = Create("Near.xml");
    CEntity* wide = Create("Wide.xml");
    ASSERT_TRUE(beam && near && wide);
    std::vector<int> alphas;
    std::vector<int> nearHitPoints;
    std::vector<size_t> sparks;
    // Tick index 2 is the third tick, the first with a spark. At that point the spawned spark is
    // the front of the new entities.
    for (int tick = 0; tick < 6; ++tick) {
        Tick();
        alphas.push_back(Fake(beam)->alpha);
        nearHitPoints.push_back(ToVLEntity(near)->hitPoints);
        sparks.push_back(NewNames().size());
        if (tick == 2) {
            // On the beam's axis, level with the victim.
            ExpectVecNear(
                {0, -5, 0},
                enEntityManager::GetInstance().GetNewEntities().front()->localMatrix.GetTranslation());
        }
    }
    // Ticks 1-2 fade in, 3-4 work (the hits of tick n are read in tick n + 1), 5-6 fade out.
    EXPECT_EQ((std::vector<int>{127, 255, 255, 255, 127, 0}), alphas);
    // iDamage 3 is dealt once in each working tick: 100, then 97, then 94. The damage shows from
    // the third tick on.
    EXPECT_EQ((std::vector<int>{100, 100, 97, 94, 94, 94}), nearHitPoints);
    // A spark is spawned only in the ticks that apply a hit.
    EXPECT_EQ((std::vector<size_t>{0, 0, 1, 1, 0, 0}), sparks);
    EXPECT_EQ(100, ToVLEntity(wide)->hitPoints) << "one victim per tick, the first hit";
    // A seventh tick, after the fade-out ends, removes the beam.
    Tick();
    EXPECT_FALSE(Present(beam));
}

// iTimer 0 sets the nuke off on its first tick. It deals 25 to each Enemy in view, once per
// object: the hull drops from 100 to 75. Its part is left alone, Far at y 20 is outside the field,
// and the friend is in another group.
TEST_F(LifetimeGameTest, NukeHurtsEveryObjectOfItsGroupsInViewOnce) {
    WriteEntity("Nuke.xml", R"(<Entity Name="Nuke" iHitPoints="1"><AIList><AILifeTime Name="CAINukeLifeTime"
        iTimer="0" sMakeDamageToGroup="Enemy" iGroupDamage="25"/></AIList></Entity>)");
    WriteEntity("Part.xml", R"(<Entity Name="Part" iHitPoints="100" sHitGroup="Enemy"><AIList/></Entity>)");
    WriteEntity("Hull.xml", R"(<Entity Name="Hull" iHitPoints="100" sHitGroup="Enemy">
        <SubEntityList><SubEntity FileName="Part.xml"/></SubEntityList><AIList/></Entity>)");
    WriteMover("Far.xml", "0,20,0", 0, {}, R"(iHitPoints="100" sHitGroup="Enemy")");
    WriteMover("Friend.xml", "0,0,0", 0, {}, R"(iHitPoints="100" sHitGroup="Zevezodoz")");
    CEntity* hull = Create("Hull.xml");
    CEntity* far = Create("Far.xml");
    CEntity* friendly = Create("Friend.xml");
    ASSERT_TRUE(hull && far && friendly && hull->HasChildren());
    // This tick joins the hull, Far and Friend and applies their CAIPosition, so Far sits at y 20
    // before the nuke looks.
    Tick();
    CEntity* nuke = Create("Nuke.xml");
    ASSERT_NE(nullptr, nuke);
    Tick();
    EXPECT_FALSE(Present(nuke));
    EXPECT_EQ(75, ToVLEntity(hull)->hitPoints);
    EXPECT_EQ(100, ToVLEntity(hull->GetFirstChild())->hitPoints)
        << "a part of the same groups is the same object";
    EXPECT_EQ(100, ToVLEntity(far)->hitPoints) << "out of view";
    EXPECT_EQ(100, ToVLEntity(friendly)->hitPoints);
}

TEST_F(LifetimeGameTest, SingleLoopAnimationEndsAfterItsFramesAndAtOnceWithoutAModel) {
    WriteEntity("Anim.xml", R"(<Entity Name="Anim"><Model FileName="Cube.xml"/><AIList>
        <AILifeTime Name="CAISingleLoopAnimationLifeTime"/></AIList></Entity>)");
    WriteEntity("Bare.xml", R"(<Entity Name="Bare"><AIList>
        <AILifeTime Name="CAISingleLoopAnimationLifeTime"/></AIList></Entity>)");
    CEntity* anim = Create("Anim.xml");
    CEntity* bare = Create("Bare.xml");
    ASSERT_TRUE(anim && bare);
    // The fake model is given two frames. Bare has no model, so it ends on its first tick. Anim
    // survives the second tick and ends on the third.
    Fake(anim)->frameCount = 2;
    Tick();
    EXPECT_FALSE(Present(bare));
    Tick();
    EXPECT_TRUE(Present(anim));
    Tick();
    EXPECT_FALSE(Present(anim));
}

// p3Color 1,0.5,0 times fMultiplier 2 gives 2,1,0, with alpha 1. iFadeInTime gives fade-in 1 and
// iDelay gives hold 4. A fade-out of 2 is passed although the XML sets none.
TEST_F(LifetimeGameTest, DynamicLightIsHandedOverOnceAndItsEntityDies) {
    WriteEntity("Flash.xml", R"(<Entity Name="Flash"><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="1,2,3"/></PrefixAIList>
        <AILifeTime Name="CAISpawnDynamicLight" p3Color="1,0.5,0" fMultiplier="2" fRange="12" iFadeInTime="1"
            iDelay="4"/></AIList></Entity>)");
    CEntity* flash = Create("Flash.xml");
    ASSERT_NE(nullptr, flash);
    Tick();
    Tick();
    EXPECT_FALSE(Present(flash));
    ASSERT_EQ(1u, s_lights.size());
    const tLightCall& light = s_lights.front();
    EXPECT_EQ((Vec3{1, 2, 3}), light.position);
    EXPECT_EQ((std::vector<float>{2, 1, 0, 1}), (std::vector<float>{light.color, light.color + 4}));
    EXPECT_EQ(12.0f, light.range);
    EXPECT_EQ((std::vector<int>{1, 4, 2}), (std::vector<int>{light.fadeIn, light.hold, light.fadeOut}));
}

} // namespace
