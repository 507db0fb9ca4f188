// Ticking, pausing, spawning, damage and boxes of entity trees.

#include <cmath>

#include <gtest/gtest.h>

#include "EntityWorldFixture.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"

namespace {

using EntityTreeTest = EntityWorldTest;

// At 30 ticks per second, 100 seconds is far more than any test runs. The lifetime AI therefore
// never kills anything and its lived-tick count works as a tick counter.
const char* kCountingLife = R"(<AIList><AILifeTime Name="CAIDefaultLifeTime" fTimeToLive="100"/></AIList>)";

// dynamic_cast on a reference throws std::bad_cast if the lifetime AI is some other class.
int TicksLived(const CEntity* entity) {
    return dynamic_cast<const CAIDefaultLifeTime&>(*entity->GetLifeTimeAI()).GetTicksLived();
}

TEST_F(EntityTreeTest, PausableChildrenStopUnderPlainEntitiesOnly) {
    WriteEntity("Child.xml", EntityXml(R"(Name="Child" bPausable="true")", kCountingLife));
    WriteEntity("PlainParent.xml",
                EntityXml(R"(Name="PlainParent" sClassID="CEntity")",
                          R"(<SubEntityList><SubEntity FileName="Child.xml"/></SubEntityList>)"));
    WriteEntity("GameParent.xml",
                EntityXml(R"(Name="GameParent")",
                          R"(<SubEntityList><SubEntity FileName="Child.xml"/></SubEntityList>)"));
    // The game parent has no sClassID, so it is created as a CVLEntity.
    WriteEntity("PausableRoot.xml", EntityXml(R"(Name="PausableRoot" bPausable="true")", kCountingLife));
    CEntity* plain = Create("PlainParent.xml");
    CEntity* game = Create("GameParent.xml");
    CEntity* pausableRoot = Create("PausableRoot.xml");
    ASSERT_TRUE(plain && game && pausableRoot);

    enEntityManager& manager = enEntityManager::GetInstance();
    // One tick runs unpaused and then two run paused. Pausable children under the plain parent and
    // the pausable root stop at 1. The child under the game parent keeps going to 3. After
    // unpausing, the stopped ones move to 2.
    manager.Tick();
    manager.SetGamePaused(true);
    manager.Tick();
    manager.Tick();
    EXPECT_EQ(1, TicksLived(plain->GetFirstChild()));
    EXPECT_EQ(3, TicksLived(game->GetFirstChild()));
    EXPECT_EQ(1, TicksLived(pausableRoot));
    manager.SetGamePaused(false);
    manager.Tick();
    EXPECT_EQ(2, TicksLived(plain->GetFirstChild()));
    EXPECT_EQ(2, TicksLived(pausableRoot));
}

TEST_F(EntityTreeTest, KilledChildrenAreNotTickedButStayUntilRemoval) {
    WriteEntity("Child.xml", EntityXml(R"(Name="Child")", kCountingLife));
    WriteEntity("Parent.xml",
                EntityXml(R"(Name="Parent")", R"(<SubEntityList><SubEntity FileName="Child.xml"/>
        <SubEntity FileName="Child.xml"/></SubEntityList>)"));
    CEntity* parent = Create("Parent.xml");
    ASSERT_NE(nullptr, parent);
    CEntity* first = parent->GetFirstChild();
    // After the first tick the first child is killed. The second tick skips it, so it stays at 1
    // while its sibling reaches 2. Both stay in the child list, and the parent is not killed with
    // them.
    parent->Tick();
    first->Kill();
    parent->Tick();
    EXPECT_EQ(1, TicksLived(first));
    EXPECT_EQ(2, TicksLived(parent->GetLastChild()));
    EXPECT_EQ(2, parent->CountChildren());
    EXPECT_FALSE(parent->IsKilled());
}

TEST_F(EntityTreeTest, SpawnAtSelfUsesUnitAxesAndMarksTheSpawnerRoot) {
    // The registry lists "Shot", and the call below asks for "SHOT", which still finds it.
    WriteFile("AllEntities.xml", R"(<AllEntities><Entity Name="Shot" FileName="Shot.xml"/></AllEntities>)");
    WriteEntity("Shot.xml", EntityXml(R"(Name="Shot")"));
    WriteEntity("Gun.xml", EntityXml(R"(Name="Gun")"));
    WriteEntity("Ship.xml", EntityXml(R"(Name="Ship" p3Position="1,2,3" p3Rotation="0,0,90" p3Scale="4,4,4")",
                                      R"(<SubEntityList><SubEntity FileName="Gun.xml"/></SubEntityList>)"));
    CEntity* ship = Create("Ship.xml");
    ASSERT_NE(nullptr, ship);
    // World matrices are recomputed down the tree first, so the gun carries the ship's placement
    // before it spawns.
    ship->UpdateTransform(true);
    CEntity* gun = ship->GetFirstChild();

    // The shot has no parent and records the ship, the gun's root, as its spawner root. It takes
    // the ship's 90 degree Z turn and position (1,2,3) but not the scale of 4, so each axis has
    // length 1.
    CEntity* shot = gun->SpawnAtSelf("SHOT", Matrix4::Identity(), false);
    ASSERT_NE(nullptr, shot);
    EXPECT_EQ(nullptr, shot->GetParent());
    EXPECT_EQ(ship->id, shot->spawnerRootId);
    const Vec3 x = shot->worldMatrix.GetRow(0);
    const Vec3 y = shot->worldMatrix.GetRow(1);
    EXPECT_NEAR(0.0f, x.x, 1e-6f);
    EXPECT_NEAR(1.0f, x.y, 1e-6f);
    EXPECT_NEAR(-1.0f, y.x, 1e-6f);
    EXPECT_NEAR(1.0f, Length(shot->worldMatrix.GetRow(2)), 1e-6f);
    EXPECT_EQ((Vec3{1, 2, 3}), shot->worldMatrix.GetTranslation());
    ASSERT_EQ(1u, shot->GetSuffixAIs().size());

    // Flattened: a tilted spawner still yields a turn in the XY plane.
    const Matrix4 tilted = Matrix4::RotationX(0.5f) * Matrix4::RotationZ(0.3f);
    // Flattening rebuilds row 0 as (m[1][1], -m[1][0], 0) and sets row 2 to (0,0,1). That keeps
    // only the turn in the XY plane.
    const Matrix4 flat = FlattenMatrix(tilted);
    EXPECT_EQ((Vec3{tilted.m[1][1], -tilted.m[1][0], 0.0f}), flat.GetRow(0));
    EXPECT_EQ((Vec3{0, 0, 1}), flat.GetRow(2));
    EXPECT_EQ(0.0f, flat.m[1][2]);

    // A child attached by name goes to the end of the child list with the given local matrix. An
    // unknown name returns null and is logged.
    CEntity* attached = ship->AttachChildByName("Shot", Matrix4::Translation(0, 5, 0));
    ASSERT_NE(nullptr, attached);
    EXPECT_EQ(attached, ship->GetLastChild());
    EXPECT_EQ((Vec3{0, 5, 0}), attached->localMatrix.GetTranslation());
    EXPECT_EQ(nullptr, ship->AttachChildByName("Nothing", Matrix4::Identity()));
    EXPECT_EQ(1, CountInLog("Entity Manager Warning: Can't create entity by name: Nothing"));
}

TEST_F(EntityTreeTest, DamageAndHitPointsOfWholeObjects) {
    WriteEntity("Armour.xml", EntityXml(R"(Name="Armour" iHitPoints="10")"));
    WriteEntity("Ghost.xml", EntityXml(R"(Name="Ghost")"));
    WriteEntity("Hull.xml", EntityXml(R"(Name="Hull" iHitPoints="20" sHitGroup="Enemy")", R"(<SubEntityList>
        <SubEntity FileName="Armour.xml"/><SubEntity FileName="Armour.xml"/><SubEntity FileName="Ghost.xml"/>
    </SubEntityList>)"));
    CEntity* hull = Create("Hull.xml");
    ASSERT_NE(nullptr, hull);
    CEntity* armour = hull->GetFirstChild();
    CEntity* ghost = hull->GetLastChild();
    enEntityManager& manager = enEntityManager::GetInstance();

    // Damage of 4 takes the armour from 10 to 6 and records group 0x10 on the hull. The ghost has
    // no iHitPoints and ends at 0, and its 0x40 does not replace the hull's 0x10.
    EXPECT_TRUE(manager.ApplyDamage(armour, 4, 0x10));
    EXPECT_EQ(6, ToHitPoints(armour)->hitPoints);
    EXPECT_EQ(0x10u, ToVLEntity(hull)->lastDamageGroups);
    EXPECT_TRUE(manager.ApplyDamage(ghost, 100, 0x40));
    EXPECT_EQ(0, ToHitPoints(ghost)->hitPoints);
    EXPECT_EQ(0x10u, ToVLEntity(hull)->lastDamageGroups);

    int32_t current = 0, initial = 0;
    // With true, the sums cover the whole object: current is 20+6+10+0=36 and initial is
    // 20+10+10=40. With false, only the given entity and its children count, so the armour alone
    // gives 6.
    GetHitPoints(armour, current, initial, true);
    EXPECT_EQ(20 + 6 + 10, current);
    EXPECT_EQ(40, initial);
    current = initial = 0;
    GetHitPoints(armour, current, initial, false);
    EXPECT_EQ(6, current);

    // A killed child drops out of the sums, so the hull with false gives 20+6=26.
    hull->GetFirstChild()->GetNextSibling()->Kill();
    current = initial = 0;
    GetHitPoints(hull, current, initial, false);
    EXPECT_EQ(26, current);

    // Damage of 30 takes the hull from 20 to -10, and then neither the hull nor the ghost is
    // alive.
    ToVLEntity(hull)->ApplyDamage(30, 0x10);
    EXPECT_EQ(-10, ToHitPoints(hull)->hitPoints);
    EXPECT_FALSE(manager.IsAlive(hull));
    EXPECT_FALSE(manager.IsAlive(ghost));

    WriteEntity("Plain.xml", EntityXml(R"(Name="Plain" sClassID="CEntity")"));
    CEntity* plain = Create("Plain.xml");
    // A plain CEntity cannot take damage: the call returns false, logs an error, and the entity
    // counts as not alive.
    EXPECT_FALSE(manager.ApplyDamage(plain, 1, 0));
    EXPECT_EQ(
        1, CountInLog("Error! Trying to apply damage to the entity with non CVLEntity class! (\"Plain\")."));
    EXPECT_FALSE(manager.IsAlive(plain));
}

TEST_F(EntityTreeTest, WorldBoxesMirrorChildrenAndStopWhereNotNeeded) {
    InstallFakeRendering();
    // The Block model's box spans x from 1 to 2, which gives the numbers below.
    DefineModel("Block.xml", {{1, 0, 0}, {2, 1, 1}});
    WriteEntity("Block.xml", EntityXml(R"(Name="Block")", R"(<Model FileName="Block.xml"/>)"));
    WriteEntity("Holder.xml", EntityXml(R"(Name="Holder" p3Position="10,0,0")",
                                        R"(<Model FileName="Block.xml"/>
                                           <SubEntityList><SubEntity FileName="Block.xml"/></SubEntityList>)"));
    WriteEntity("Frozen.xml",
                EntityXml(R"(Name="Frozen" bNeedsWorldBB="false")",
                          R"(<SubEntityList><SubEntity FileName="Block.xml"/></SubEntityList>)"));
    CEntity* holder = Create("Holder.xml");
    CEntity* frozen = Create("Frozen.xml");
    ASSERT_TRUE(holder && frozen);
    // By hand: a tick's default physics would replace the placement by the trajectory.
    for (CEntity* root : {holder, frozen}) {
        // Boxes are computed through the world matrices, so transforms must be updated before the
        // boxes.
        root->UpdateTransform(true);
        root->UpdateWorldBox();
    }
    // The box from 1 to 2 moved by 10 gives 11 to 12. The child's box mirrored to -2 to -1 and
    // moved by the inherited 10 gives 8 to 9. The union of both is 8 to 12.
    EXPECT_EQ((Box3{{11, 0, 0}, {12, 1, 1}}), holder->worldBox);
    // A child's box is taken with its x mirrored before the transform.
    EXPECT_EQ((Box3{{8, 0, 0}, {9, 1, 1}}), holder->GetFirstChild()->worldBox);
    // Under bNeedsWorldBB="false" the child's world box is never filled and stays kEmptyBox.
    EXPECT_EQ(kEmptyBox, frozen->GetFirstChild()->worldBox);
    EXPECT_EQ((Box3{{8, 0, 0}, {12, 1, 1}}), holder->GetChildrenWorldBox(false));
}

TEST_F(EntityTreeTest, VisibilityIsInheritedUnlessTheChildOptsOut) {
    WriteEntity("Inherit.xml", EntityXml(R"(Name="Inherit")"));
    WriteEntity("Own.xml", EntityXml(R"(Name="Own" bInheritVisibility="false")"));
    WriteEntity("Hidden.xml", EntityXml(R"(Name="Hidden" bVisible="false")", R"(<SubEntityList>
        <SubEntity FileName="Inherit.xml"/><SubEntity FileName="Own.xml"/></SubEntityList>)"));
    CEntity* hidden = Create("Hidden.xml");
    ASSERT_NE(nullptr, hidden);
    // The hidden parent hides the child that inherits, but the child that opts out stays visible.
    // Setting bVisible and calling UpdateVisibility passes the change down to the inheriting
    // child.
    EXPECT_FALSE(hidden->effectiveVisible);
    EXPECT_FALSE(hidden->GetFirstChild()->effectiveVisible);
    EXPECT_TRUE(hidden->GetLastChild()->effectiveVisible);
    hidden->bVisible = true;
    hidden->UpdateVisibility();
    EXPECT_TRUE(hidden->GetFirstChild()->effectiveVisible);
}

TEST_F(EntityTreeTest, VelocityMonitorsReportPerTickMovement) {
    WriteEntity("Mover.xml", EntityXml(R"(Name="Mover" bMonitorAngularVelocity="true")"));
    auto* mover = ToVLEntity(Create("Mover.xml"));
    ASSERT_NE(nullptr, mover);
    // A tick with an unchanged matrix gives zero linear velocity.
    mover->Tick();
    EXPECT_EQ((Vec3{}), mover->GetLinearVelocity());
    // The monitors sample whatever the world matrix holds: move it by hand.
    for (int i = 0; i < 3; ++i) {
        // Each step moves x by 1 and turns by a further 0.1 rad. The translation is applied after
        // the rotation, so the position is exactly (i+1,0,0).
        mover->localMatrix = Matrix4::RotationZ(0.1f * static_cast<float>(i + 1)) *
                             Matrix4::Translation(static_cast<float>(i + 1), 0, 0);
        mover->UpdateTransform(false);
        mover->MonitorLinearVelocity();
        mover->MonitorAngularVelocity();
    }
    // The linear velocity is 1 unit per tick. The angular quaternion for 0.1 rad per tick has |z|
    // = sin(0.05) and is kept with w >= 0.
    EXPECT_NEAR(1.0f, mover->GetLinearVelocity().x, 1e-5f);
    const Quaternion q = mover->GetAngularVelocity();
    EXPECT_GE(q.w, 0.0f);
    EXPECT_NEAR(std::sin(0.05f), std::fabs(q.z), 1e-4f);
}

} // namespace
