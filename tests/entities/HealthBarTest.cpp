/*
 * Tests the health bar behaviour through the entity manager. Damaging an enemy or a meteorite
 * spawns one "Health Bar" entity from the catalogue and registers it in CAIHealthBarPhysics's
 * register against the target's id. The bar is sized and placed under the target's box and removed
 * when its show time runs out or its target dies or is killed. The fixture writes a catalogue and
 * three entity files and defines fake model boxes. It finds bars by name among both the active and
 * the new entities.
 */
#include "entities/behaviours/HealthBar.h"

#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "EntityWorldFixture.h"
#include "data/XmlCache.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"

namespace {

class HealthBarTest : public EntityWorldTest {
protected:
    void SetUp() override {
        EntityWorldTest::SetUp();
        InstallFakeRendering();
        // The frame and the fill are 2 wide (x from -1 to 1); the hull is 4 wide, 2 high and 1
        // deep.
        DefineModel("Frame.xml", {{-1, -0.1f, 0}, {1, 0.1f, 0}});
        DefineModel("Fill.xml", {{-1, -0.1f, 0}, {1, 0.1f, 0}});
        DefineModel("Hull.xml", {{-2, -1, -0.5f}, {2, 1, 0.5f}});
        WriteFile("AllEntities.xml",
                  R"(<AllEntities><Entity Name="Health Bar" FileName="HealthBar.xml"/></AllEntities>)");
        // iTimeToShow="5" is the show time that the second test counts in ticks.
        WriteEntity("HealthBar.xml", R"(<Entity Name="Health Bar"><Model FileName="Frame.xml"/>
            <SubEntityList><SubEntity FileName="Fill.xml"/></SubEntityList>
            <AIList><AIPhysics Name="CAIHealthBarPhysics" iTimeToShow="5"/></AIList></Entity>)");
        WriteEntity("Fill.xml", R"(<Entity Name="Bar"><Model FileName="Fill.xml"/>
            <AIList><AIPhysics Name="CAINoPhysics"/></AIList></Entity>)");
        // The enemy sits at (3,-4,1) with 8 hit points, so its world box runs x 1..5, y -5..-3, z
        // 0.5..1.5.
        WriteEntity("Enemy.xml",
                    R"(<Entity Name="Enemy" sHitGroup="Enemy" iHitPoints="8"><Model FileName="Hull.xml"/>
            <AIList><PrefixAIList><AI Name="CAIPosition" p3Position="3,-4,1"/></PrefixAIList></AIList></Entity>)");
    }
    static void Tick() { enEntityManager::GetInstance().Tick(); }
    static enEntityManager& Manager() { return enEntityManager::GetInstance(); }
    // Both lists are searched because a bar spawned by ApplyDamage is not yet among the active
    // entities before the next tick.
    static int CountBars() {
        int bars = 0;
        for (const std::vector<CEntity*>* list :
             {&Manager().GetActiveEntities(), &Manager().GetNewEntities()})
            for (const CEntity* e : *list)
                bars += e->Name == "Health Bar" ? 1 : 0;
        return bars;
    }
    static CEntity* Bar() {
        for (const std::vector<CEntity*>* list :
             {&Manager().GetActiveEntities(), &Manager().GetNewEntities()})
            for (CEntity* e : *list)
                if (e->Name == "Health Bar")
                    return e;
        return nullptr;
    }
};

} // namespace

TEST_F(HealthBarTest, OneBarPerObjectAsWideAsItAtItsLowerFrontEdgeWithAShrinkingFill) {
    CEntity* enemy = Create("Enemy.xml");
    ASSERT_NE(nullptr, enemy);
    Tick();
    Manager().ApplyDamage(enemy, 2, 0x10);
    Manager().ApplyDamage(enemy, 4, 0x10);
    // Two hits, yet still one bar and one register entry.
    EXPECT_EQ(1, CountBars()) << "one bar however often the object is hit";
    ASSERT_EQ(1u, CAIHealthBarPhysics::GetRegister().size());
    EXPECT_EQ(enemy->id, CAIHealthBarPhysics::GetRegister().front().targetId);
    Tick();
    CEntity* bar = Bar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->effectiveVisible);
    // The hull is 4 wide and the frame 2: the frame is stretched twice, centred under the hull.
    ExpectVecNear({2, 0, 0}, bar->localMatrix.GetRow(0));
    // The hull's centre x is 3, its lower edge is y -5 and its front is z 1.5, which gives
    // (3,-5,1.5).
    ExpectVecNear({3, -5, 1.5f}, bar->localMatrix.GetTranslation());
    // 2 of 8 hit points left: the fill is a quarter, pushed to the +x end.
    CEntity* fill = bar->FindChild("Bar");
    ASSERT_NE(nullptr, fill);
    // 2 of 8 left gives a scale of 0.25. The fill then spans x 0.5..1 of the frame's -1..1, so it
    // is centred at 1 - 0.25 = 0.75.
    ExpectVecNear({0.25f, 0, 0}, fill->localMatrix.GetRow(0));
    ExpectVecNear({0.75f, 0, 0}, fill->localMatrix.GetTranslation());
}

TEST_F(HealthBarTest, BarLastsItsTimeAfterTheLastDamageAndGoesWithItsObject) {
    CEntity* enemy = Create("Enemy.xml");
    Tick();
    Manager().ApplyDamage(enemy, 1, 0x10);
    for (int tick = 0; tick < 4; ++tick)
        Tick();
    // Four ticks into the five-tick period, so this hit restarts the time.
    Manager().ApplyDamage(enemy, 1, 0x10); // another full period
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    // Five ticks after the second hit the bar still shows; two more and both it and its register
    // entry are gone.
    EXPECT_EQ(1, CountBars());
    Tick();
    Tick();
    EXPECT_EQ(0, CountBars());
    EXPECT_TRUE(CAIHealthBarPhysics::GetRegister().empty());

    // Out of hit points, or removed: the bar goes at once.
    Manager().ApplyDamage(enemy, 1, 0x10);
    Tick();
    // 8 hit points minus the three single hits leaves 5, so 10 more empties them; no bar remains
    // after this tick.
    Manager().ApplyDamage(enemy, 10, 0x10);
    Tick();
    EXPECT_EQ(0, CountBars());
    CEntity* other = Create("Enemy.xml");
    Tick();
    Manager().ApplyDamage(other, 1, 0x10);
    Tick();
    // A killed target takes its bar with it within the next two ticks.
    other->Kill();
    Tick();
    Tick();
    EXPECT_EQ(0, CountBars());
    EXPECT_TRUE(CAIHealthBarPhysics::GetRegister().empty());
}

TEST_F(HealthBarTest, OnlyEnemiesAndMeteoritesShowBarsAndAMissingCatalogueEntryIsLogged) {
    WriteEntity("Ship.xml", R"(<Entity Name="Ship" sHitGroup="Zevezodoz" iHitPoints="8"><AIList/></Entity>)");
    WriteEntity("Rock.xml", R"(<Entity Name="Rock" sHitGroup="Meteorit" iHitPoints="8"><AIList/></Entity>)");
    CEntity* ship = Create("Ship.xml");
    CEntity* rock = Create("Rock.xml");
    Tick();
    // The ship's group is neither Enemy nor Meteorit, so it gets no bar.
    Manager().ApplyDamage(ship, 1, 0x2);
    EXPECT_EQ(0, CountBars());
    Manager().ApplyDamage(rock, 1, 0x10);
    EXPECT_EQ(1, CountBars());

    // The catalogue is emptied and both singletons are destroyed, so the next Create goes through
    // a fresh manager that reads the empty catalogue.
    WriteFile("AllEntities.xml", "<AllEntities/>");
    enEntityManager::DestroyInstance();
    XmlCache::DestroyInstance();
    CEntity* enemy = Create("Enemy.xml");
    Manager().ApplyDamage(enemy, 1, 0x10);
    EXPECT_EQ(0, CountBars());
    // One warning for the one bar that could not be created.
    EXPECT_EQ(1, CountInLog("Entity Manager Warning: Can't create entity by name: Health Bar"));
}

TEST_F(HealthBarTest, ABarWithoutItsPhysicsIsDroppedAtOnceInsteadOfPilingUp) {
    // This bar file has no CAIHealthBarPhysics in its AI list.
    WriteEntity("HealthBar.xml",
                R"(<Entity Name="Health Bar"><Model FileName="Frame.xml"/><AIList/></Entity>)");
    CEntity* enemy = Create("Enemy.xml");
    Tick();
    for (int hit = 0; hit < 3; ++hit) {
        Manager().ApplyDamage(enemy, 1, 0x10);
        Tick();
    }
    EXPECT_EQ(0, CountBars());
    // One warning per hit, and no bar is left behind after any of the three ticks.
    EXPECT_EQ(3, CountInLog("Warning: \"Health Bar\" has no CAIHealthBarPhysics; no health bar is shown."));
}
