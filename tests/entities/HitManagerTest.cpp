/*
 * Tests the hit manager on hand-built entities; only the last test ticks the entity manager. The
 * tests cover group-name parsing and its log errors, and box intersections between entity trees
 * filtered by own and collide group masks. They also cover the stretched depth of pure enemy
 * lasers, visibility, the mouse pick of flat entities, and a seeded random comparison of
 * DetectHits against testing every pair with TestPair. SetUp points the game at a temporary
 * folder, creates its log folder, sets the debug level to 5 and installs the fake model hooks.
 * TearDown destroys every singleton it touched and removes the hooks.
 */
#include "entities/HitManager.h"

#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeModelHooks.h"
#include "log/DebugLog.h"
#include "data/Broker.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

class HitManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        // At level 5 the manager writes its hit and mouse lines to the log that LogTexts reads
        // back.
        CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
        InstallFakeModelHooks();
    }
    void TearDown() override {
        // Each singleton is destroyed so the next test rebuilds it from its own folder and
        // options.
        enEntityManager::DestroyInstance();
        enHitManager::DestroyInstance();
        CBroker::DestroyInstance();
        CDebugLog::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        RemoveFakeModelHooks();
    }

    // A plain entity with its world box set by hand (the manager is never ticked here).
    static CEntity* Make(const char* name, uint32_t own, uint32_t collide, const Box3& box) {
        auto* entity = new CEntity();
        entity->Name = name;
        entity->ownHitGroups = own;
        entity->collideHitGroups = collide;
        entity->worldBox = box;
        return entity;
    }

    // An entity with a model, built from its XML; `modelFile` containing "Flat" makes it 2D.
    static CEntity* MakeWithModel(const char* name, const char* modelFile, uint32_t own, const Box3& box) {
        auto xml = XmlFromText(std::string("<Entity Name=\"") + name + "\"><Model FileName=\"" + modelFile +
                               "\"/><AIList/></Entity>");
        auto* entity = new CEntity();
        // EXPECT rather than ASSERT because this helper returns a value. InitFromXml loads the
        // model through the fake LoadModel hook, which makes it 2D when the file name contains
        // "Flat".
        EXPECT_TRUE(entity->InitFromXml(*xml));
        entity->ownHitGroups = own;
        entity->worldBox = box;
        return entity;
    }

    static void SetMouse(bool visible, float x, float y) {
        CBroker& broker = CBroker::GetInstance();
        // DetectMouseHits reads these three broker values; a later test shows it finds nothing
        // while either coordinate is missing.
        broker.SetBoolSubParameter("Mouse\\bVisible", visible);
        broker.SetFloatSubParameter("Mouse\\fXPosition", x);
        broker.SetFloatSubParameter("Mouse\\fYPosition", y);
    }

    // Text of every log line, without number and time.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        // Debug0000.log is the log file of this game folder.
        std::istringstream in(game.ReadText("DebugLogs/Debug0000.log"));
        for (std::string line; std::getline(in, line);)
            if (size_t at = line.find("): "); at != std::string::npos)
                texts.push_back(line.substr(at + 3));
        return texts;
    }

    [[nodiscard]] int CountLines(const std::string& text) const {
        int count = 0;
        for (const std::string& line : LogTexts())
            count += line == text ? 1 : 0;
        return count;
    }

    TempFolder game;
};

// A unit cube with one corner at the origin; the tests shift copies of it with Shifted.
constexpr Box3 kUnitBox{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};

Box3 Shifted(const Box3& box, const Vec3& by) {
    return {box.vMin + by, box.vMax + by};
}

} // namespace

TEST_F(HitManagerTest, GroupNamesParseCaseInsensitivelyAndABlankMakesAWrongName) {
    enHitManager& hits = enHitManager::GetInstance();
    struct Case {
        const char* text;
        uint32_t mask;
    } cases[] = {
        {"Enemy,Meteorit", 0xA},
        {"Enemy, Meteorit", 0x2},
        {"enemy laser;ZEVEZODOZ", 0x21},
        {"All", 0xFFFFFFFF},
        {"Mouse", 0x10000},
        {"Platform;Zevezodoz Rocket,Enemy Rocket;Bonus,Zevezodoz Laser", 0x1D4},
        {"", 0},
    };
    // The leading space in " Meteorit" is kept, so that name is wrong and the case gives only
    // Enemy's 0x2. "Enemy,Meteorit" gives 0xA, so Meteorit is 0x8. The blank text is one wrong,
    // empty name and gives 0. Each wrong name logs one error, hence exactly two log lines.
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, hits.ParseGroups(c.text)) << c.text;

    const std::vector<std::string> log = LogTexts();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("Error: Wrong Hit Group name met: \" Meteorit\".", log[0]);
    EXPECT_EQ("Error: Wrong Hit Group name met: \"\".", log[1]);
}

TEST_F(HitManagerTest, FaceTouchingBoxesHitWithAFlatIntersectionAndTheLogLines) {
    // Only the ship collides with Enemy; the enemy collides with nothing, and one direction is
    // enough for a hit.
    CEntity* ship = Make("Ship", HitGroup::Zevezodoz, HitGroup::Enemy, kUnitBox);
    CEntity* enemy = Make("Enemy", HitGroup::Enemy, 0, Shifted(kUnitBox, {1.0f, 0.5f, 0.25f}));
    enHitManager& hits = enHitManager::GetInstance();
    hits.DetectHits({ship, enemy});

    ASSERT_EQ(1u, hits.GetHits().size());
    const HitRecord& hit = hits.GetHits()[0];
    EXPECT_EQ(ship, hit.first);
    EXPECT_EQ(enemy, hit.second);
    // The enemy's box starts where the ship's ends in x, so the intersection has zero width there:
    // x 1..1, y 0.5..1, z 0.25..1.
    EXPECT_EQ((Box3{{1.0f, 0.5f, 0.25f}, {1.0f, 1.0f, 1.0f}}), hit.box);
    // The centre is the middle of the intersection: (1+1)/2, (0.5+1)/2 and (0.25+1)/2.
    EXPECT_EQ((Vec3{1.0f, 0.75f, 0.625f}), hit.centre);

    // The three lines close the log (creating the entity manager logged its catalogue before).
    const std::vector<std::string> log = LogTexts();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("Found Hit between \"Ship\" and \"Enemy\".", log[log.size() - 3]);
    EXPECT_EQ("\"Ship\": OHG = 0x1 and CHG = 0x2.", log[log.size() - 2]);
    EXPECT_EQ("\"Enemy\": OHG = 0x2 and CHG = 0x0.", log[log.size() - 1]);

    // A gap of any width is no hit.
    enemy->worldBox = Shifted(kUnitBox, {1.0001f, 0.0f, 0.0f});
    hits.DetectHits({ship, enemy});
    EXPECT_TRUE(hits.GetHits().empty());
}

TEST_F(HitManagerTest, GroupMasksDecideWhichPairsAreTested) {
    struct Case {
        uint32_t ownA, collideA, ownB, collideB;
        bool hit;
    } cases[] = {
        {HitGroup::Zevezodoz, HitGroup::Enemy, HitGroup::Enemy, 0, true}, // A collides with B
        {HitGroup::Enemy, 0, HitGroup::Zevezodoz, HitGroup::Enemy, true}, // B collides with A
        {HitGroup::Bonus, HitGroup::Enemy, HitGroup::Meteorit, HitGroup::Zevezodoz, false},
        {HitGroup::Zevezodoz, HitGroup::All, HitGroup::Mouse, 0, true}, // "All" includes "Mouse"
    };
    enHitManager& hits = enHitManager::GetInstance();
    for (const Case& c : cases) {
        CEntity* a = Make("A", c.ownA, c.collideA, kUnitBox);
        CEntity* b = Make("B", c.ownB, c.collideB, kUnitBox);
        hits.DetectHits({a, b});
        EXPECT_EQ(c.hit ? 1u : 0u, hits.GetHits().size()) << std::hex << c.ownA << " " << c.ownB;
        // The pair is deleted each round so the next case starts from fresh entities.
        delete a;
        delete b;
    }
}

TEST_F(HitManagerTest, EnemyLasersHitAtAnyDepthOtherEntitiesDoNot) {
    CEntity* ship = Make("Ship", HitGroup::Zevezodoz, HitGroup::EnemyLaser | HitGroup::Enemy, kUnitBox);
    // The laser's box is z 60..61, far in front of the ship's 0..1.
    CEntity* laser = Make("Laser", HitGroup::EnemyLaser, 0, Shifted(kUnitBox, {0.5f, 0.5f, 60.0f}));
    // The armed enemy carries Enemy as well as EnemyLaser, so it is not a pure laser and keeps its
    // depth of -60..-59.
    CEntity* armedEnemy =
        Make("Armed", HitGroup::EnemyLaser | HitGroup::Enemy, 0, Shifted(kUnitBox, {0, 0, -60}));
    enHitManager& hits = enHitManager::GetInstance();
    hits.DetectHits({ship, laser, armedEnemy});

    // Only the pure laser is stretched to -100..100 in z; its x and y overlap still count.
    ASSERT_EQ(1u, hits.GetHits().size());
    EXPECT_EQ(laser, hits.GetHits()[0].second);
    // The stretched laser overlaps the ship in x and y from 0.5 to 1, and its depth is cut to the
    // ship's 0..1.
    EXPECT_EQ((Box3{{0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}}), hits.GetHits()[0].box);

    // The laser's y of 1.5..2.5 misses the ship's 0..1, so even a stretched depth gives no hit.
    laser->worldBox = Shifted(kUnitBox, {0.5f, 1.5f, -90.0f});
    hits.DetectHits({ship, laser});
    EXPECT_TRUE(hits.GetHits().empty());
}

TEST_F(HitManagerTest, TheEngineTestKnowsNoLaserRuleAndNoGroupNames) {
    // The engine's manager alone, as the engine would have it without the game.
    enHitManager::DestroyInstance();
    enHitManager engine;
    // The engine manager resolves no group names; "Enemy" comes out as 0.
    EXPECT_EQ(0u, engine.ParseGroups("Enemy"));
    CEntity* ship = Make("Ship", HitGroup::Zevezodoz, HitGroup::EnemyLaser, kUnitBox);
    CEntity* laser = Make("Laser", HitGroup::EnemyLaser, 0, Shifted(kUnitBox, {0.5f, 0.5f, 60.0f}));
    engine.DetectHits({ship, laser});
    EXPECT_TRUE(engine.GetHits().empty());
    // Only once the boxes really overlap in depth does the engine manager report the hit.
    laser->worldBox = Shifted(kUnitBox, {0.5f, 0.5f, 0.5f});
    engine.DetectHits({ship, laser});
    EXPECT_EQ(1u, engine.GetHits().size());
}

TEST_F(HitManagerTest, InvisibleEntitiesAndChildrenOfInvisibleParentsTakePartInNoHit) {
    CEntity* enemy = Make("Enemy", HitGroup::Enemy, HitGroup::Zevezodoz, kUnitBox);
    // The ship's own box is far off at 5..6; only its wing overlaps the enemy.
    CEntity* ship = Make("Ship", HitGroup::Zevezodoz, 0, Shifted(kUnitBox, {5, 5, 5}));
    CEntity* wing = Make("Wing", HitGroup::Zevezodoz, 0, kUnitBox);
    ship->AddChild(wing);
    enHitManager& hits = enHitManager::GetInstance();

    hits.DetectHits({enemy, ship});
    ASSERT_EQ(1u, hits.GetHits().size());
    // The wing, a child entity, is the one recorded, and it is reached through its parent in the
    // list.
    EXPECT_EQ(wing, hits.GetHits()[0].second);

    ship->bVisible = false;
    // UpdateVisibility carries the parent's bVisible into its children's effectiveVisible.
    ship->UpdateVisibility();
    EXPECT_FALSE(wing->effectiveVisible);
    hits.DetectHits({enemy, ship});
    EXPECT_TRUE(hits.GetHits().empty());

    ship->bVisible = true;
    ship->UpdateVisibility();
    enemy->bVisible = false;
    enemy->UpdateVisibility();
    // The invisible side may be either one; this time it is the entity that collides.
    hits.DetectHits({enemy, ship});
    EXPECT_TRUE(hits.GetHits().empty());
}

TEST_F(HitManagerTest, AllPairsBetweenTwoTreesInOrderNeverInsideOneTree) {
    // Everything overlaps and everything collides with everything.
    const uint32_t all = HitGroup::All;
    CEntity* a = Make("A", HitGroup::Zevezodoz, all, kUnitBox);
    CEntity* a1 = Make("A1", HitGroup::Zevezodoz, all, kUnitBox);
    CEntity* a11 = Make("A11", HitGroup::Zevezodoz, all, kUnitBox);
    CEntity* a2 = Make("A2", 0, all, kUnitBox); // no groups of its own: tested, never hit
    CEntity* b = Make("B", HitGroup::Enemy, all, kUnitBox);
    CEntity* b1 = Make("B1", HitGroup::Enemy, all, kUnitBox);
    CEntity* c = Make("C", 0, all, kUnitBox); // a root without groups starts no pairs
    CEntity* c1 = Make("C1", HitGroup::Enemy, all, kUnitBox);
    a->AddChild(a1);
    a1->AddChild(a11);
    a->AddChild(a2);
    b->AddChild(b1);
    c->AddChild(c1);
    // Everything overlaps and collides, so only the tree rules decide the pairs.
    enHitManager& hits = enHitManager::GetInstance();
    // Children with groups are in the hit list too; they never start pairs themselves.
    hits.DetectHits({a, a1, b, c, c1, b1, a11});

    std::vector<std::pair<CEntity*, CEntity*>> expected = {
        {a, b}, {a, b1}, {a1, b}, {a1, b1}, {a11, b}, {a11, b1}, {a2, b}, {a2, b1},
    };
    ASSERT_EQ(expected.size(), hits.GetHits().size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, hits.GetHits()[i].first) << i;
        EXPECT_EQ(expected[i].second, hits.GetHits()[i].second) << i;
    }
    // Fewer than two entities in the list: nothing, and the old hits are gone.
    hits.DetectHits({a});
    EXPECT_TRUE(hits.GetHits().empty());
}

TEST_F(HitManagerTest, MouseHitsAreFlatMouseEntitiesUnderThePointerNearestFirst) {
    // A flat button spanning x 100..200 and y 100..150 at depth 5.
    const Box3 button{{100.0f, 100.0f, 5.0f}, {200.0f, 150.0f, 5.0f}};
    CEntity* panel = Make("Panel", 0, 0, kUnitBox);
    CEntity* back = MakeWithModel("Back", "FlatBack.xml", HitGroup::Mouse, button);
    CEntity* front = MakeWithModel("Front", "FlatFront.xml", HitGroup::Mouse, Shifted(button, {50, 0, -3}));
    CEntity* solid = MakeWithModel("Solid", "Solid.xml", HitGroup::Mouse, Shifted(button, {0, 0, -4}));
    CEntity* hidden = MakeWithModel("Hidden", "FlatHidden.xml", HitGroup::Mouse, Shifted(button, {0, 0, -4}));
    // Solid is not flat, Hidden is invisible and Other is not in the Mouse group, so none of them
    // can be picked, though all three lie under the pointer.
    CEntity* other = MakeWithModel("Other", "FlatOther.xml", HitGroup::Bonus, Shifted(button, {0, 0, -4}));
    hidden->effectiveVisible = false;
    panel->AddChild(front);
    const std::vector<CEntity*> active = {panel, back, front, solid, hidden, other};
    enHitManager& hits = enHitManager::GetInstance();

    // Back spans x 100..200 and front, shifted by 50, spans x 150..250 at depth 2. The point
    // (150,100) is on an edge of both.
    SetMouse(true, 150.0f, 100.0f); // on the edge of both buttons
    hits.DetectMouseHits(active);
    ASSERT_EQ(2u, hits.GetMouseHits().size());
    EXPECT_EQ(front, hits.GetTopMouseEntity());
    EXPECT_EQ(back, hits.GetMouseHits()[1].first);
    // Front, at depth 2, is nearer than back at depth 5 and comes first. Its record's centre is
    // the pointer at that entity's depth.
    EXPECT_EQ((Vec3{150.0f, 100.0f, 2.0f}), hits.GetMouseHits()[0].centre);
    EXPECT_EQ(kEmptyBox, hits.GetMouseHits()[0].box);
    EXPECT_EQ(nullptr, hits.GetMouseHits()[0].second);
    // The panel counts as under the mouse through its child front, which it holds only as a child
    // here.
    EXPECT_TRUE(hits.IsUnderMouse(*panel));
    EXPECT_TRUE(hits.IsUnderMouse(*back));
    EXPECT_FALSE(hits.IsUnderMouse(*solid));
    EXPECT_EQ("2 mouse hit(s) found.", LogTexts().back());

    SetMouse(true, 120.0f, 120.0f);
    hits.DetectMouseHits(active);
    // At x 120 only back is under the pointer, and the panel no longer counts.
    EXPECT_EQ(back, hits.GetTopMouseEntity());
    EXPECT_FALSE(hits.IsUnderMouse(*panel));

    SetMouse(false, 150.0f, 120.0f);
    hits.DetectMouseHits(active);
    // A hidden pointer gives no top entity.
    EXPECT_EQ(nullptr, hits.GetTopMouseEntity());

    SetMouse(true, 150.0f, 120.0f);
    // A list holding only back gives no mouse hits, although the pointer is over it.
    hits.DetectMouseHits({back});
    EXPECT_TRUE(hits.GetMouseHits().empty());
}

TEST_F(HitManagerTest, MouseDetectionNeedsBothCoordinatesInTheBroker) {
    CEntity* a = MakeWithModel("A", "FlatA.xml", HitGroup::Mouse, {{0, 0, 0}, {10, 10, 0}});
    CEntity* b = MakeWithModel("B", "FlatB.xml", HitGroup::Mouse, {{0, 0, 1}, {10, 10, 1}});
    CBroker::GetInstance().SetBoolSubParameter("Mouse\\bVisible", true);
    CBroker::GetInstance().SetFloatSubParameter("Mouse\\fXPosition", 5.0f);
    enHitManager& hits = enHitManager::GetInstance();
    hits.DetectMouseHits({a, b});
    // The Y position is not yet set, so no hits are found.
    EXPECT_TRUE(hits.GetMouseHits().empty());
    CBroker::GetInstance().SetFloatSubParameter("Mouse\\fYPosition", 5.0f);
    hits.DetectMouseHits({a, b});
    EXPECT_EQ(2u, hits.GetMouseHits().size());

    // ClearHits empties the mouse hits and the top entity as well as the box hits.
    hits.ClearHits();
    EXPECT_TRUE(hits.GetMouseHits().empty());
    EXPECT_EQ(nullptr, hits.GetTopMouseEntity());
}

TEST_F(HitManagerTest, SkippingTreesThatCannotMeetGivesTheRecordsOfTestingEveryPair) {
    // The debug level is lowered from the fixture's 5 before the thousands of pair tests below.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
    gaHitManager& hits = gaHitManager::GetInstance();
    const uint32_t groups[] = {0,
                               HitGroup::Zevezodoz,
                               HitGroup::Enemy,
                               HitGroup::EnemyLaser,
                               HitGroup::Enemy | HitGroup::EnemyLaser,
                               HitGroup::Bonus | HitGroup::Zevezodoz,
                               HitGroup::All};
    // A fixed seed keeps every run's scenes the same.
    std::mt19937 random(2024);
    // pick chooses one of the seven masks, coin makes 3 in 4 entities visible, parts gives 1 to 5
    // entities per tree, and oddBox hits each of its special values 1 time in 20.
    std::uniform_int_distribution<int> pick(0, 6), coin(0, 3), parts(0, 4), oddBox(0, 19);
    std::uniform_real_distribution<float> where(-6.0f, 6.0f), size(0.2f, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    size_t totalHits = 0;
    for (int scene = 0; scene < 40; ++scene) {
        std::vector<CEntity*> hitList;
        std::vector<CEntity*> roots;
        for (int r = 0; r < 25; ++r) {
            std::vector<CEntity*> tree;
            const int count = 1 + parts(random);
            // Trees spread over a field, their parts around them; now and then a part far off,
            // an empty box or one with a NaN bound.
            const Vec3 home{where(random) * 2.0f, where(random) * 2.0f, where(random) * 2.0f};
            for (int i = 0; i < count; ++i) {
                // An oddBox draw of 0 throws the part 30 units up in y, well away from its tree.
                const Vec3 centre = home + Vec3{where(random), where(random), where(random)} * 0.3f +
                                    (oddBox(random) == 0 ? Vec3{0.0f, 30.0f, 0.0f} : Vec3{0.0f, 0.0f, 0.0f});
                const float half = size(random);
                Box3 box{centre - Vec3{half, half, half}, centre + Vec3{half, half, half}};
                const int odd = oddBox(random);
                // A second, separate draw turns 1 in 20 boxes empty and another 1 in 20 into boxes
                // with a NaN lower y.
                if (odd == 1)
                    box = kEmptyBox;
                else if (odd == 2)
                    box.vMin.y = nan;
                CEntity* e = Make("E", groups[pick(random)], groups[pick(random)], box);
                e->bVisible = coin(random) != 0;
                if (i > 0)
                    tree[std::uniform_int_distribution<size_t>(0, tree.size() - 1)(random)]->AddChild(e);
                tree.push_back(e);
            }
            // Run from the root, UpdateVisibility carries each part's bVisible down to its
            // descendants.
            tree.front()->UpdateVisibility();
            roots.push_back(tree.front());
            for (CEntity* e : tree)
                if (e->ownHitGroups != 0)
                    hitList.push_back(e);
        }
        // Shuffling mixes roots and children so that list order, not tree order, decides which
        // root starts its pairs first.
        std::shuffle(hitList.begin(), hitList.end(), random);

        hits.DetectHits(hitList);
        // A copy, because ClearHits and TestPair below replace the manager's records.
        const std::vector<HitRecord> detected = hits.GetHits();

        // Every pair between the trees of the hit-list roots, in list order, A's tree outermost.
        hits.ClearHits();
        for (size_t i = 0; i < hitList.size(); ++i) {
            CEntity* a = hitList[i];
            // The reference keeps the rule of the tree test: only roots with own groups start
            // pairs, each with every later root in the list. Each root's subtree is walked with
            // NextInSubtree, the first tree outermost.
            if (a->ownHitGroups == 0 || a->GetParent())
                continue;
            for (size_t j = i + 1; j < hitList.size(); ++j) {
                CEntity* b = hitList[j];
                if (b->ownHitGroups == 0 || b->GetParent())
                    continue;
                for (CEntity* x = a; x; x = x->NextInSubtree(a))
                    for (CEntity* y = b; y; y = y->NextInSubtree(b))
                        hits.TestPair(*x, *y);
            }
        }
        const std::vector<HitRecord>& expected = hits.GetHits();
        // Equal counts, order and boxes show that skipping trees that cannot meet loses no hit and
        // adds none.
        ASSERT_EQ(expected.size(), detected.size()) << "scene " << scene;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].first, detected[i].first);
            EXPECT_EQ(expected[i].second, detected[i].second);
            EXPECT_EQ(expected[i].box, detected[i].box);
        }
        totalHits += detected.size();
        for (CEntity* root : roots)
            delete root;
    }
    // The scenes are busy enough to mean something.
    EXPECT_GT(totalHits, 200u);
}

TEST_F(HitManagerTest, EntitiesMovedByTheirBehavioursMeetInTheManagerTick) {
    auto ship = XmlFromText(R"(<Entity Name="Ship" sHitGroup="Zevezodoz" sHitsWith="Enemy">
        <Model FileName="Ship.xml"/><AIList/></Entity>)");
    auto enemy = XmlFromText(R"(<Entity Name="Drone" sHitGroup="Enemy"><Model FileName="Drone.xml"/><AIList>
        <PrefixAIList><AI Name="CAIPosition" p3Position="0,10,0"/><AI Name="CAIMoveY" fSpeed="-30"/></PrefixAIList>
        </AIList></Entity>)");
    CEntity* shipEntity = new CVLEntity();
    CEntity* droneEntity = new CVLEntity();
    ASSERT_TRUE(shipEntity->InitFromXml(*ship));
    ASSERT_TRUE(droneEntity->InitFromXml(*enemy));

    // Boxes of +-1: the drone, 1 unit nearer each tick, touches the ship at y = 2 in tick 8.
    enEntityManager& manager = enEntityManager::GetInstance();
    const enHitManager& hits = enHitManager::GetInstance();
    for (int tick = 1; tick <= 7; ++tick) {
        manager.Tick();
        EXPECT_TRUE(hits.GetHits().empty()) << "tick " << tick;
    }
    manager.Tick();
    ASSERT_EQ(1u, hits.GetHits().size());
    // The ship is first: it collides with Enemy, and the drone collides with nothing.
    EXPECT_EQ(shipEntity, hits.GetHits()[0].first);
    EXPECT_EQ(droneEntity, hits.GetHits()[0].second);
    // The touch at y 1 has zero height; x and z overlap fully from -1 to 1.
    EXPECT_EQ((Box3{{-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}), hits.GetHits()[0].box);
    // Exactly one log line for the one hit in eight ticks.
    EXPECT_EQ(1, CountLines("Found Hit between \"Ship\" and \"Drone\"."));

    // Deleting the world outside the tick leaves no record behind.
    manager.DeleteAllEntities();
    // Deleting all entities also clears the hit records that point at them.
    EXPECT_TRUE(hits.GetHits().empty());
}
