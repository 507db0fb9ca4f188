/*
 * Tests the level manager against level files written into the fixture's folder. Episode eggs come
 * from Levels/e<world>l<episode>.xml, scenery from e<world>land_fog.xml and planets from
 * e<world>land_planets.xml. Each tick moves these lists toward their triggers and hatches
 * entities. Hatching is seen through the entity manager's new list, which stays readable only
 * because TickLevel ticks the entity manager before the level manager. The tests also cover pause,
 * load faults reported to the log, the zone checks on their boundaries and how egg spheres are
 * drawn.
 */
#include "game/LevelManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/behaviours/Lifetime.h"
#include "game/SceneManager.h"
#include "platform/RecordingDevice.h"

namespace {

// Eggs of radius 0 at z = 0 hatch once y passes -40; the "Big" model's box (±3, ±4, 0) gives
// radius 5, so its eggs hatch once y passes -40 - 10 / 0.894427 = -51.18034.
class LevelManagerTest : public GameWorldTest {
protected:
    // Every test shares these definitions: Big is the only entity with a model box, and Enemy is
    // the only one with a lifetime AI, which the bonus checks need.
    void SetUp() override {
        GameWorldTest::SetUp();
        DefineModel("Big.xml", {{-3, -4, 0}, {3, 4, 0}});
        DefineEntity("Dot", R"(<Entity Name="Dot"><AIList/></Entity>)");
        DefineEntity("Big", R"(<Entity Name="Big"><Model FileName="Big.xml"/><AIList/></Entity>)");
        DefineEntity("Enemy", R"(<Entity Name="Enemy" iHitPoints="1"><AIList>
            <AILifeTime Name="CAIEnemyLifeTime" sDeathParticles="Dot"/></AIList></Entity>)");
        DefineEntity("Ground", R"(<Entity Name="Ground"><AIList/></Entity>)");
        DefineEntity("Planet", R"(<Entity Name="Planet"><AIList/></Entity>)");
        WriteCatalogue();
        // World 1's scenery is empty unless a test writes its own.
        WriteLevel("e1land_fog.xml", "");
        WriteLevel("e1land_planets.xml", "");
    }

    void WriteLevel(const std::string& file, const std::string& eggs) const {
        WriteFile("Levels/" + file, "<Level><EggList>" + eggs + "</EggList></Level>");
    }
    static std::string Egg(const std::string& name, const std::string& position,
                           const std::string& extra = R"( p3Rotation="0,0,0")") {
        return "<Egg sEntityName=\"" + name + "\" p3Position=\"" + position + "\"" + extra + "/>";
    }

    // One level tick, then the names hatched in it (the entity manager's tick clears them).
    static std::vector<std::string> TickLevel() {
        // The order matters: swapping these two calls would clear the hatched names before
        // NewNames reads them.
        enEntityManager::GetInstance().Tick();
        CLevelManager::GetInstance().Tick();
        return NewNames();
    }
};

TEST_F(LevelManagerTest, EggsHatchInKeyOrderAtTheTickTheirSphereReachesTheFarEdge) {
    // Written out of order: Big first passes its trigger at tick 2, the two Dots share a key
    // and hatch together at tick 3, the last Dot at tick 5. An egg already past its trigger
    // hatches in the first tick.
    WriteLevel("e1l1.xml", Egg("Dot", "1,-40.45,0") + Egg("Big", "2,-51.35,0") + Egg("Dot", "3,-40.25,0") +
                               Egg("Dot", "4,-40.25,0") + Egg("Enemy", "5,-30,0"));
    CLevelManager& levels = CLevelManager::GetInstance();
    // Keys are each egg's y minus its trigger: Dot -0.45, Big -51.35 + 51.18034 = -0.17, the two
    // Dots -0.25, and Enemy +10. The list holds them from the highest key down, so Big sits at
    // index 1.
    ASSERT_TRUE(levels.LoadLevel(1, 1));
    EXPECT_TRUE(World().empty()) << "the warm-up leaves nothing behind";
    const tEggList& eggs = levels.GetEpisodeList();
    ASSERT_EQ(5u, eggs.GetCount());
    EXPECT_NEAR(5.0f, eggs.GetEgg(1).radius, 1e-5f);
    EXPECT_NEAR(-51.18034f, eggs.GetEgg(1).trigger, 1e-4f);
    // The span is the highest key minus the lowest: 10 - (-0.45) = 10.45.
    EXPECT_NEAR(10.45f, eggs.GetSpan(), 1e-4f);

    std::vector<std::vector<std::string>> hatched;
    // Eggs move up 0.1 per tick. The Dots at -40.25 reach -39.95 on the third tick, past their
    // trigger of -40. Big goes from -51.35 to -51.15 on the second tick, past -51.18.
    for (int tick = 0; tick < 6; ++tick)
        hatched.push_back(TickLevel());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"Enemy"}, {"Big"}, {"Dot", "Dot"}, {}, {"Dot"}, {}}),
              hatched);
    EXPECT_TRUE(levels.IsLevelFinished());
    EXPECT_EQ((std::vector<std::string>{
                  "Spawned entity \"Enemy\" from the Egg.", "Spawned entity \"Big\" from the Egg.",
                  "Spawned entity \"Dot\" from the Egg.", "Spawned entity \"Dot\" from the Egg.",
                  "Spawned entity \"Dot\" from the Egg."}),
              LogLines("from the Egg."));
    // Each entity stands where its egg was when it hatched, under a fixed placement.
    const CEntity* last = enEntityManager::GetInstance().GetActiveEntities().back();
    // The last Dot started at -40.45 and hatched after five steps, at -39.95, keeping its x of 1.
    EXPECT_NEAR(-39.95f, last->worldMatrix.GetTranslation().y, 1e-4f);
    EXPECT_EQ(1.0f, last->worldMatrix.GetTranslation().x);
}

TEST_F(LevelManagerTest, LoopingSceneryRepeatsAfterItsSpanAndAOneEggLoopHatchesOncePerTick) {
    // Keys -0.05 and -1.05: span 1, so both eggs come round again every 10 ticks, the first and
    // the last hatching together from then on.
    WriteLevel("e1land_fog.xml", Egg("Ground", "0,-40.05,0") + Egg("Dot", "0,-41.05,0"));
    WriteLevel("e1land_planets.xml", "");
    CLevelManager& levels = CLevelManager::GetInstance();
    // Episode -1 loads no episode eggs, and the planets file is empty, so everything hatched here
    // comes from the looping fog list.
    ASSERT_TRUE(levels.LoadLevel(1, -1));
    std::vector<std::vector<std::string>> hatched;
    // Ground at -40.05 hatches at tick 1. The Dot needs eleven steps from -41.05 and hatches at
    // tick 11, when Ground has also come round after its span of 1. Both hatch again at tick 21.
    for (int tick = 1; tick <= 21; ++tick) {
        std::vector<std::string> names = TickLevel();
        if (!names.empty())
            hatched.push_back(names);
    }
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"Ground"}, {"Dot", "Ground"}, {"Dot", "Ground"}}),
              hatched);
    // Hatching from a looping list removes neither egg.
    EXPECT_EQ(2u, levels.GetSceneryList().GetCount());

    // Span 0: one egg, or all eggs at one key, would come straight back past its trigger.
    struct Case {
        int world;
        std::vector<const char*> positions;
    } cases[] = {{2, {"0,-39,0"}}, {3, {"0,-39,0", "1,-39,0", "2,-39,0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        std::string list;
        for (const char* position : c.positions)
            list += Egg("Ground", position);
        WriteLevel("e" + std::to_string(c.world) + "land_fog.xml", list);
        WriteLevel("e" + std::to_string(c.world) + "land_planets.xml", "");
        ASSERT_TRUE(levels.LoadLevel(c.world, -1));
        // Every egg here sits at y -39, already past the trigger of -40, so each one hatches on
        // every tick: one name per tick for world 2 and three for world 3.
        EXPECT_EQ(0.0f, levels.GetSceneryList().GetSpan());
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_EQ(c.positions.size(), TickLevel().size());
    }
}

TEST_F(LevelManagerTest, PauseStopsEggsPlanetsAndTheScenery) {
    WriteLevel("e1l1.xml", Egg("Dot", "0,-40.05,0"));
    WriteLevel("e1land_fog.xml", Egg("Ground", "0,-40.05,0") + Egg("Ground", "0,-45,0"));
    WriteLevel("e1land_planets.xml", Egg("Planet", "0,-40.003,0"));
    CLevelManager& levels = CLevelManager::GetInstance();
    ASSERT_TRUE(levels.LoadLevel(1, 1));
    // While paused, the tick runs but no list moves, so each egg keeps its loaded y exactly.
    enEntityManager::GetInstance().SetGamePaused(true);
    EXPECT_TRUE(TickLevel().empty());
    EXPECT_EQ(-40.05f, levels.GetEpisodeList().GetEgg(0).position.y);
    EXPECT_EQ(-40.003f, levels.GetPlanetList().GetEgg(0).position.y);
    EXPECT_EQ(-40.05f, levels.GetSceneryList().GetEgg(0).position.y);
    enEntityManager::GetInstance().SetGamePaused(false);
    // The first tick after unpausing hatches all three: scenery first, then planets, then the
    // episode.
    EXPECT_EQ((std::vector<std::string>{"Ground", "Planet", "Dot"}), TickLevel());
}

TEST_F(LevelManagerTest, LoadsReportTheirFaultsAndKeepWhatTheyCan) {
    WriteFile("Levels/e1l1.xml", "<Stage><EggList/></Stage>");
    // A root named "level" still loads, as the true result below shows, but it warns that it has
    // no EggList and leaves a finished episode.
    WriteFile("Levels/e1l2.xml", "<level/>");
    // The first egg has no rotation, and the Seed has neither name nor rotation. Both are logged
    // as incomplete under their tag name, and both stay in the list.
    WriteLevel("e1l3.xml", R"(<Egg sEntityName="Dot" p3Position="0,-39,0"/><Seed p3Position="0,-39,0"/>)" +
                               Egg("Dot", "0,-39,0", R"( p3Rotation="0,0,0" sBonusName="Enemy")") +
                               Egg("Enemy", "0,-39,0", R"( p3Rotation="0,0,0" sBonusName="Dot;Big")"));
    CLevelManager& levels = CLevelManager::GetInstance();
    EXPECT_FALSE(levels.LoadLevel(1, 1));
    EXPECT_FALSE(levels.LoadLevel(1, 9)) << "no such file";
    EXPECT_TRUE(levels.LoadLevel(1, 2));
    EXPECT_TRUE(levels.IsLevelFinished());
    EXPECT_TRUE(levels.LoadLevel(1, 3));
    EXPECT_EQ(4u, levels.GetEpisodeList().GetCount()) << "incomplete eggs are kept";
    EXPECT_EQ((std::vector<std::string>{"Failed to load level Stage -- no Level tag found."}),
              LogLines("no Level tag"));
    EXPECT_EQ((std::vector<std::string>{"Warning! Level level does not contain EggList tag."}),
              LogLines("EggList tag"));
    EXPECT_EQ(
        (std::vector<std::string>{"Warning! Level Egg contains egg(s) with insufficience of parameters.",
                                  "Warning! Level Seed contains egg(s) with insufficience of parameters."}),
        LogLines("insufficience"));

    // The Dot without a rotation still hatches; the nameless Seed does not, so four eggs give
    // three names.
    EXPECT_EQ((std::vector<std::string>{"Dot", "Dot", "Enemy"}), TickLevel())
        << "a nameless egg hatches nothing";
    // Dot has no lifetime AI to take a bonus, so its bonus is dropped with this warning while the
    // egg still hatches.
    EXPECT_EQ((std::vector<std::string>{"Warning. Tried to assign bonus to the entity \"Dot\" in the level. "
                                        "It has wrong LifeTime AI. Skipped."}),
              LogLines("Tried to assign bonus"));
    const CEntity* enemy = enEntityManager::GetInstance().GetNewEntities().back();
    const auto* lifeTime = dynamic_cast<const CAIEnemyLifeTime*>(enemy->GetLifeTimeAI());
    ASSERT_NE(nullptr, lifeTime);
    // The definition's own death particle, Dot, comes first, followed by the semicolon-separated
    // bonus names Dot and Big in order.
    EXPECT_EQ((std::vector<std::string>{"Dot", "Dot", "Big"}), lifeTime->GetDeathEffects().particles);
}

TEST_F(LevelManagerTest, AnEggThatCanNeverHatchIsRefusedAtLoad) {
    // Each of these stands still for ever: a float that large does not move by a step.
    const char* const never[] = {"0,-inf,0", "0,-1e30,0", "0,-3e6,0", "0,-40,1e30"};
    std::string eggs = Egg("Dot", "0,-40.05,0");
    for (const char* position : never)
        eggs += Egg("Enemy", position);
    WriteLevel("e1l1.xml", eggs);
    WriteLevel("e1land_planets.xml", Egg("Planet", "0,-2e5,0") + Egg("Planet", "0,-40.003,0"));
    CLevelManager& levels = CLevelManager::GetInstance();
    ASSERT_TRUE(levels.LoadLevel(1, 1));
    // The four Enemy eggs and the planet at -2e5 are refused, giving the five log lines counted
    // below; only the Dot at -40.05 is kept.
    EXPECT_EQ(1u, levels.GetEpisodeList().GetCount());
    EXPECT_EQ(1u, levels.GetPlanetList().GetCount()) << "a planet list moves by a smaller step";
    EXPECT_EQ(5u, LogLines("can never hatch").size());
    // The position is printed in exponent form, so -3e6 appears as -3e+06.
    EXPECT_EQ(
        1u,
        LogLines("Warning! Level e1l1.xml contains an egg that can never hatch (\"Enemy\" at 0,-3e+06,0). "
                 "Skipped.")
            .size());
    // Both kept eggs hatch on the first tick, the planet before the episode egg.
    EXPECT_EQ((std::vector<std::string>{"Planet", "Dot"}), TickLevel());
    EXPECT_TRUE(levels.IsLevelFinished());
}

TEST_F(LevelManagerTest, ADamagedSceneryListLeavesTheEpisodeItsEggs) {
    const struct {
        int world;
        const char* fog; // nullptr: no file
        const char* planets;
    } cases[] = {
        {2, "<Stage/>", "<Level><EggList/></Level>"},
        {3, "<Level><EggList/></Level>", "<Stage/>"},
        {4, nullptr, nullptr},
    };
    CLevelManager& levels = CLevelManager::GetInstance();
    // World 2 has a broken fog root, world 3 a broken planets root, and world 4 has neither file;
    // each case still loads its episode and hatches its Dot.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        const std::string prefix = "Levels/e" + std::to_string(c.world);
        if (c.fog)
            WriteFile(prefix + "land_fog.xml", c.fog);
        if (c.planets)
            WriteFile(prefix + "land_planets.xml", c.planets);
        WriteFile(prefix + "l1.xml", "<Level><EggList>" + Egg("Dot", "0,-40.05,0") + "</EggList></Level>");
        EXPECT_TRUE(levels.LoadLevel(c.world, 1));
        EXPECT_EQ(c.world, levels.GetLoadedWorld());
        EXPECT_EQ(std::vector<std::string>{"Dot"}, TickLevel());
        EXPECT_TRUE(levels.IsLevelFinished());
    }
    // Worlds 2 and 4 warn about scenery and worlds 3 and 4 about planets, which gives two warnings
    // of each kind.
    EXPECT_EQ(2u, LogLines("Warning! Scenery e").size());
    EXPECT_EQ(2u, LogLines("Warning! Planets e").size());
}

TEST_F(LevelManagerTest, SceneryLoadsOncePerWorldUntilTheSceneIsReset) {
    WriteLevel("e1l1.xml", Egg("Dot", "0,-50,0"));
    WriteLevel("e1l2.xml", Egg("Dot", "0,-50,0") + Egg("Dot", "0,-60,0"));
    WriteLevel("e1land_fog.xml", Egg("Ground", "0,-50,0"));
    WriteLevel("e1land_planets.xml", Egg("Planet", "0,-50,0"));
    CLevelManager& levels = CLevelManager::GetInstance();
    ASSERT_TRUE(levels.LoadLevel(1, 1));
    // One tick moves the scenery away from its loaded y, so an unchanged value after the next load
    // shows the scenery was not read again.
    TickLevel();
    const float groundY = levels.GetSceneryList().GetEgg(0).position.y;
    ASSERT_TRUE(levels.LoadLevel(1, 2));
    EXPECT_EQ(2u, levels.GetEpisodeList().GetCount());
    EXPECT_EQ(groundY, levels.GetSceneryList().GetEgg(0).position.y) << "the scenery runs on";
    EXPECT_EQ(1u, LogLines("Load level: World 1, Episode 2").size());

    CSceneManager::GetInstance().ResetScene();
    // ResetScene unloads the world as well as the level: the world becomes -1, the episode is
    // finished, and the scenery and planet lists are empty.
    EXPECT_EQ(-1, levels.GetLoadedWorld());
    EXPECT_TRUE(levels.IsLevelFinished());
    EXPECT_EQ(0u, levels.GetSceneryList().GetCount() + levels.GetPlanetList().GetCount());
    ASSERT_TRUE(levels.LoadLevel(1, -1));
    EXPECT_EQ(-50.0f, levels.GetSceneryList().GetEgg(0).position.y) << "reloaded from the start";
    EXPECT_TRUE(levels.IsLevelFinished()) << "episode -1 loads no eggs";
    // ClearLevel leaves the scenery loaded by the last call in place.
    levels.ClearLevel();
    EXPECT_EQ(1u, levels.GetSceneryList().GetCount());
}

TEST_F(LevelManagerTest, ZoneTestsHoldOnTheirEdges) {
    struct Case {
        Vec3 point;
        float radius;
        bool inside;
    } cases[] = {
        {{0, -40, 0}, 0, true},    {{0, -40.01f, 0}, 0, false},  {{0, 5, 0}, 0, true},
        {{0, 5.01f, 0}, 0, false}, {{40, 0, 0}, 0, true},        {{-40.01f, 0, 0}, 0, false},
        {{0, -42.2f, 0}, 1, true}, {{0, -42.3f, 0}, 1, false},   {{0, 6.0f, 0}, 1, true},
        {{0, 6.05f, 0}, 1, false}, {{0, -1000, -1000}, 0, true}, {{0, -1000, -1000.5f}, 0, false},
    };
    // The point cases sit just inside and just outside each edge: y -40 and 5, x 40, and z -1000.
    // A radius of 1 widens the y range, so 6.0 is inside but 6.05 is not.
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, CLevelManager::IsInsideLevelZone(c.point, c.radius))
            << c.point.x << "," << c.point.y << "," << c.point.z << " r " << c.radius;

    struct ShootCase {
        float x, y;
        bool inside;
    } shooting[] = {{15, 2, true},    {-15, 2, true},      {15.01f, 2, false}, {29, -35, true},
                    {-29, -35, true}, {0, -35.01f, false}, {0, 2.01f, false},  {22, -16.5f, true}};
    CEntity probe;
    // The shooting zone narrows from x ±29 at y -35 to ±15 at y 2. The point (22, -16.5) lies
    // halfway along that edge: 18.5 / 37 = 0.5, and 15 + 0.5 * 14 = 22.
    for (const ShootCase& c : shooting) {
        probe.worldMatrix = Matrix4::Translation(c.x, c.y, 0);
        EXPECT_EQ(c.inside, CLevelManager::IsEntityInsideShootingZone(probe)) << c.x << "," << c.y;
    }

    // An entity counts as inside when its own sphere, its model's or a child's is.
    CEntity root;
    root.worldMatrix = Matrix4::Translation(0, -45, 0);
    EXPECT_FALSE(CLevelManager::IsEntityInsideLevelZone(root));
    root.boundingRadius = 3.0f;
    // The same point that was outside with radius 0 passes once the entity has a radius of 3.
    EXPECT_TRUE(CLevelManager::IsEntityInsideLevelZone(root));
    root.boundingRadius = 0.0f;
    const Matrix4 shift = Matrix4::Translation(0, 10, 0);
    // The optional matrix changes where the check looks; with this shift, the root counts as
    // inside.
    EXPECT_TRUE(CLevelManager::IsEntityInsideLevelZone(root, &shift));
    auto* child = new CEntity();
    child->worldMatrix = Matrix4::Translation(0, -30, 0);
    root.AddChild(child);
    // With the radius back at 0 and no shift, only the child at -30 puts the root inside.
    EXPECT_TRUE(CLevelManager::IsEntityInsideLevelZone(root));
}

TEST_F(LevelManagerTest, EggsDrawAsTranslucentSpheresOfTheirRadius) {
    WriteLevel("e1l1.xml", Egg("Big", "1,-60,2") + Egg("Dot", "0,-50,0"));
    WriteLevel("e1land_fog.xml", Egg("Ground", "0,-50,0"));
    WriteLevel("e1land_planets.xml", Egg("Planet", "0,-50,0"));
    CLevelManager& levels = CLevelManager::GetInstance();
    ASSERT_TRUE(levels.LoadLevel(1, 1));
    // The recording device keeps each draw with its device state, so the test can read back the
    // blend states, material and world matrix.
    RecordingDevice device(640, 480);
    ASSERT_TRUE(DeviceSucceeded(device.BeginScene()));
    levels.RenderEggs(device);
    device.EndScene();
    // One draw per egg: the planet, the scenery egg and the two episode eggs.
    ASSERT_EQ(4u, device.GetDrawCount());
    // Draw 3 is Big: its scale of 5 is its radius. Its key, -60 + 51.18 = -8.82, is above the
    // Dot's -10.
    const DeviceState& last = device.GetDraw(3).state;
    EXPECT_EQ(1u, last.Render(RenderState::AlphaBlendEnable));
    EXPECT_EQ(0u, last.Render(RenderState::ZEnable));
    EXPECT_EQ(0u, last.Render(RenderState::ZWriteEnable));
    EXPECT_EQ(nullptr, last.textures[0]);
    EXPECT_EQ((ColorValue{0.5f, 0.5f, 0.0f, 0.4f}), last.material.diffuse);
    const Matrix4& world = last.Transform(TransformType::World);
    EXPECT_NEAR(5.0f, world.m[0][0], 1e-5f);
    EXPECT_EQ((Vec3{1, -60, 2}), world.GetTranslation())
        << "planets, scenery, then the episode, next to hatch first";
    // Draw 2 is the Dot, whose radius of 0 gives a scale of 0.
    EXPECT_EQ(0.0f, device.GetDraw(2).state.Transform(TransformType::World).m[0][0]) << "a point-sized egg";
}

} // namespace
