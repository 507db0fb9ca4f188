/*
 * Checks the entity manager singleton: reading the AllEntities.xml catalogue and creating entities
 * by name; computing and caching type bounding boxes; refusing sub-entity include rings; moving
 * new entities into the active and hit lists on Tick; removing killed entities; sorting and
 * drawing in render passes; passing device events to models; and dumping the tree to the log. Each
 * test writes its XML into the fixture's folder, takes the manager, and checks its lists, the
 * draws recorded by the fake rendering, the device calls or the log.
 */
#include "entities/EntityManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <gtest/gtest.h>

#include "EntityWorldFixture.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "entities/Entity.h"
#include "entities/VLEntity.h"
#include "platform/RecordingDevice.h"

namespace {

using EntityManagerTest = EntityWorldTest;

// A lifetime of zero makes the entity die in the first tick in which it is active.
const char* kDieAtOnce = R"(<AIList><AILifeTime Name="CAIDefaultLifeTime" fTimeToLive="0"/></AIList>)";

bool Has(const std::vector<CEntity*>& list, const CEntity* entity) {
    return std::find(list.begin(), list.end(), entity) != list.end();
}

// The root matches in any case and so do row tags. Names are compared ignoring case, so "SHOT"
// duplicates "Shot" and the first wins. The wrong tag, the missing Name and the missing FileName
// are each warned and skipped, which leaves two records. A backslash in FileName reaches
// Rocks/Rock.xml.
TEST_F(EntityManagerTest, CatalogueRootAndRowRules) {
    WriteFile("AllEntities.xml", R"(<allentities>
        <Entity Name="Shot" FileName="Shot.xml"/>
        <entity Name="SHOT" FileName="Other.xml"/>
        <Thing Name="X" FileName="X.xml"/>
        <Entity FileName="NoName.xml"/>
        <Entity Name="NoFile"/>
        <Entity Name="Rock" FileName="Rocks\Rock.xml"/>
    </allentities>)");
    WriteEntity("Shot.xml", EntityXml(R"(Name="Shot")"));
    WriteEntity("Rocks/Rock.xml", EntityXml(R"(Name="Rock")"));
    enEntityManager& manager = enEntityManager::GetInstance();
    ASSERT_EQ(2u, manager.GetRegistry().size());
    EXPECT_EQ(
        1,
        CountInLog("Warning: AllEntities.xml\\AllEntities\\Entity has duplicated \"Name\" attribute: SHOT -- "
                   "skipping (using first one)."));
    EXPECT_EQ(1, CountInLog("Warning: AllEntities.xml\\AllEntities contains wrong tag: \"Thing\"."));
    EXPECT_EQ(1, CountInLog("Warning: AllEntities.xml\\AllEntities\\Entity has no \"Name\" attribute."));
    EXPECT_EQ(1, CountInLog("Warning: AllEntities.xml\\AllEntities\\Entity has no \"FileName\" attribute."));

    // The lookup ignores case, and the entity takes the name written in its own file.
    CEntity* shot = manager.CreateEntityByName("sHoT");
    ASSERT_NE(nullptr, shot);
    EXPECT_EQ("Shot", shot->Name);
    // The record used last moves to the front.
    ASSERT_NE(nullptr, manager.CreateEntityByName("rock"));
    // Before this call Shot was at the front, having been used first.
    EXPECT_EQ("Rock", manager.GetRegistry().front().Name);
    // Only whole names match, so "Shots" does not find "Shot".
    EXPECT_EQ(nullptr, manager.CreateEntityByName("Shots"));
    EXPECT_EQ(1, CountInLog("Entity Manager Warning: Can't create entity by name: Shots"));
}

TEST_F(EntityManagerTest, CatalogueWithAnotherRootStaysEmpty) {
    // A root named anything other than AllEntities, ignoring case, loads no rows at all.
    WriteFile("AllEntities.xml", R"(<Entity><Entity Name="Shot" FileName="Shot.xml"/></Entity>)");
    EXPECT_TRUE(enEntityManager::GetInstance().GetRegistry().empty());
    EXPECT_EQ(1, CountInLog("Warning: AllEntities.xml was not loaded -- root must be named\"AllEntities\"."));
}

// File scope lets the capture-free hook count how many geometry files it was asked for.
int s_geometryReads = 0;

TEST_F(EntityManagerTest, TypeBoxesComeFromGeometryAndSubEntitiesAndAreCached) {
    // Gives a box only to paths ending in "hull.x" in any case, so the wing mesh has none.
    GetEntityRenderHooks().GetGeometryBox = [](std::string_view path, Box3& box) {
        ++s_geometryReads;
        std::string lower(path);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
        if (lower.size() < 6 || lower.substr(lower.size() - 6) != "hull.x")
            return false;
        box = {{-1, -2, -3}, {1, 2, 3}};
        return true;
    };
    WriteFile("AllEntities.xml", R"(<AllEntities>
        <Entity Name="Ship" FileName="Ship.xml"/><Entity Name="Bare" FileName="Bare.xml"/>
    </AllEntities>)");
    // The hull names its mesh through a FileName child with Value, while the wing uses a FileName
    // attribute. Both forms are read.
    WriteFile("Models/Hull.xml", R"(<Model><FileName Value="Meshes\Hull.x"/></Model>)");
    WriteFile("Models/Wing.xml", R"(<Model FileName="Wing.x"/>)");
    WriteEntity("Ship.xml", EntityXml(R"(Name="Ship")", R"(<Model FileName="Hull.xml"/><SubEntityList>
        <SubEntity FileName="Parts/Wing.xml" p3Position="100,0,0"/></SubEntityList>)"));
    WriteEntity("Parts/Wing.xml", EntityXml(R"(Name="Wing")", R"(<Model FileName="Wing.xml"/><SubEntityList>
        <SubEntity FileName="Tip.xml"/></SubEntityList>)"));
    WriteEntity("Parts/Tip.xml", R"(<Entity Name="Tip"><Model FileName="Hull.xml"/><AIList/></Entity>)");
    WriteEntity("Bare.xml", EntityXml(R"(Name="Bare")"));
    enEntityManager& manager = enEntityManager::GetInstance();

    EXPECT_EQ((Box3{{-1, -2, -3}, {1, 2, 3}}), manager.GetEntityBoxByName("ship"));
    const int reads = s_geometryReads;
    // One geometry read per model, hull, wing and tip, while walking the ship's sub-entity tree.
    EXPECT_EQ(3, reads); // hull, wing (no box), tip
    // A second lookup under another spelling is served from the cache, with no new geometry reads.
    EXPECT_EQ((Box3{{-1, -2, -3}, {1, 2, 3}}), manager.GetEntityBoxByName("Ship"));
    EXPECT_EQ(reads, s_geometryReads);
    // An empty result is stored as zeros, which then count as a box.
    EXPECT_EQ(Box3{}, manager.GetEntityBoxByName("Bare"));
    // Bare has no Model tag. The failure is logged once and its zero box is stored.
    EXPECT_EQ(1, CountInLog("Failed to Get XFileName By EntityName: "));
    EXPECT_EQ(1, CountInLog("-- no Model tag."));
    // An unknown name creates nothing and returns kEmptyBox, not the zero box.
    EXPECT_EQ(kEmptyBox, manager.GetEntityBoxByName("Nothing"));
    EXPECT_EQ(1, CountInLog("Entity Manager Warning: Can't create entity by name: Nothing"));

    // Only the names asked for before get a radius.
    InstallFakeRendering();
    DefineModel("Hull.xml", {});
    DefineModel("Wing.xml", {});
    CEntity* ship = manager.CreateEntityByName("Ship");
    ASSERT_NE(nullptr, ship);
    // The radius reaches the cached box's corner (1,2,3): sqrt(1 + 4 + 9) = sqrt(14).
    EXPECT_FLOAT_EQ(std::sqrt(14.0f), ship->boundingRadius);
}

TEST_F(EntityManagerTest, IncludeRingsAreRefusedWhereTheyCloseInCreationAndBoxes) {
    WriteFile("AllEntities.xml", R"(<AllEntities>
        <Entity Name="Loop" FileName="Loop.xml"/><Entity Name="RingA" FileName="Ring/A.xml"/>
        <Entity Name="Twice" FileName="Twice.xml"/>
    </AllEntities>)");
    // Any spelling of the same file closes the ring; a file included twice side by side does not.
    WriteEntity("Loop.xml", EntityXml(R"(Name="Loop")", R"(<SubEntityList>
        <SubEntity FileName="LOOP.XML"/><SubEntity FileName="Leaf.xml"/></SubEntityList>)"));
    // B includes "..\Ring\.\a.xml", which resolves back to Ring/A.xml and closes the ring A -> B
    // -> A.
    WriteEntity("Ring/A.xml", EntityXml(R"(Name="A")", R"(<SubEntityList>
        <SubEntity FileName="B.xml"/></SubEntityList>)"));
    WriteEntity("Ring/B.xml", EntityXml(R"(Name="B")", R"(<SubEntityList>
        <SubEntity FileName="..\Ring\.\a.xml"/></SubEntityList>)"));
    WriteEntity("Twice.xml", EntityXml(R"(Name="Twice")", R"(<SubEntityList>
        <SubEntity FileName="Leaf.xml"/><SubEntity FileName="Leaf.xml"/></SubEntityList>)"));
    WriteEntity("Leaf.xml", EntityXml(R"(Name="Leaf")"));
    enEntityManager& manager = enEntityManager::GetInstance();

    auto childNames = [](const CEntity* entity) {
        std::vector<std::string> names;
        for (const CEntity* child = entity->GetFirstChild(); child; child = child->GetNextSibling())
            names.push_back(child->Name);
        return names;
    };
    // Loop's include of itself is dropped while its Leaf is kept.
    CEntity* loop = manager.CreateEntityByName("Loop");
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(std::vector<std::string>{"Leaf"}, childNames(loop));
    CEntity* ringA = manager.CreateEntityByName("RingA");
    ASSERT_NE(nullptr, ringA);
    ASSERT_EQ(std::vector<std::string>{"B"}, childNames(ringA));
    // The ring is cut in B, so B has no children.
    EXPECT_TRUE(childNames(ringA->GetFirstChild()).empty());
    CEntity* twice = manager.CreateEntityByName("Twice");
    ASSERT_NE(nullptr, twice);
    EXPECT_EQ((std::vector<std::string>{"Leaf", "Leaf"}), childNames(twice));
    // One skip for Loop and one for B. Twice's repeated Leaf is not a ring.
    EXPECT_EQ(2, CountInLog("through SubEntityList, closing a ring -- skipped."));
    std::string log = Log();
    std::transform(log.begin(), log.end(), log.begin(), [](char c) { return std::tolower(c); });
    // The log is lowered first, so the including file is found however its path is spelled.
    EXPECT_NE(log.find("\\loop.lbm includes "), std::string::npos) << log;
    EXPECT_NE(log.find("\\ring\\b.lbm includes "), std::string::npos) << log;

    // Box lookups walk the same sub-entity lists and meet the same rings, which adds two more
    // skips (4). The boxes stay zero.
    EXPECT_EQ(Box3{}, manager.GetEntityBoxByName("Loop"));
    EXPECT_EQ(Box3{}, manager.GetEntityBoxByName("RingA"));
    EXPECT_EQ(4, CountInLog("through SubEntityList, closing a ring -- skipped."));
}

// A created entity is present and findable by name or id at once, and a hit group counts from
// creation. The entity is active only after Tick, and only the one with a hit group joins the hit
// list.
TEST_F(EntityManagerTest, NewEntitiesJoinAtTheNextTickAndHitGroupsJoinTheHitList) {
    WriteEntity("Plain.xml", EntityXml(R"(Name="Plain")"));
    WriteEntity("Target.xml", EntityXml(R"(Name="Target" sHitGroup="Enemy")"));
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* plain = Create("Plain.xml");
    CEntity* target = Create("Target.xml");
    EXPECT_TRUE(manager.IsEntityPresent(plain));
    EXPECT_TRUE(manager.IsEntityIdPresent(target->id));
    EXPECT_TRUE(manager.GetActiveEntities().empty());
    EXPECT_EQ(target, manager.FindEntityByName("Target"));
    // "Enemy" answers to group bit 0x2. Nothing answers to 0x4.
    EXPECT_TRUE(manager.AnyEntityInGroups(0x2));
    manager.Tick();
    EXPECT_EQ((std::vector<CEntity*>{plain, target}), manager.GetActiveEntities());
    EXPECT_EQ(std::vector<CEntity*>{target}, manager.GetHitEntities());
    EXPECT_TRUE(manager.GetNewEntities().empty());
    EXPECT_FALSE(manager.AnyEntityInGroups(0x4));
}

TEST_F(EntityManagerTest, KillDuringTickRemovesAtOnceKillBetweenTicksDrawsOnceMore) {
    InstallFakeRendering();
    DefineModel("Box.xml", {{0, 0, 0}, {1, 1, 1}});
    WriteEntity("Flash.xml",
                EntityXml(R"(Name="Flash")", std::string(R"(<Model FileName="Box.xml"/>)") + kDieAtOnce));
    WriteEntity("Rock.xml", EntityXml(R"(Name="Rock")", R"(<Model FileName="Box.xml"/>)"));
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* flash = Create("Flash.xml");
    CEntity* rock = Create("Rock.xml");
    // Flash joins and dies within this same tick, and WasEntityKilled is already false again after
    // it.
    manager.Tick();
    EXPECT_FALSE(manager.IsEntityPresent(flash));
    EXPECT_EQ(std::vector<CEntity*>{rock}, manager.GetActiveEntities());
    EXPECT_FALSE(manager.WasEntityKilled());

    rock->Kill();
    // Rock was killed between ticks, so it is still drawn once before the next Tick removes it.
    manager.RenderAll();
    EXPECT_EQ(std::vector<std::string>{"Box.xml"}, Drawn());
    manager.Tick();
    EXPECT_TRUE(manager.GetActiveEntities().empty());
}

TEST_F(EntityManagerTest, RemovalRestartsAfterASubtreeAndStillFindsLaterKills) {
    WriteEntity("Leaf.xml", EntityXml(R"(Name="Leaf")"));
    WriteEntity(
        "Branch.xml",
        EntityXml(R"(Name="Branch")", R"(<SubEntityList><SubEntity FileName="Leaf.xml"/></SubEntityList>)"));
    enEntityManager& manager = enEntityManager::GetInstance();
    // Three roots with five entities in all: killing a child removes only it, while killing a root
    // also takes its leaf.
    CEntity* keep = Create("Branch.xml");   // [keep, keepLeaf]
    CEntity* doomed = Create("Branch.xml"); // [doomed, doomedLeaf]
    CEntity* single = Create("Leaf.xml");
    CEntity* keepLeaf = keep->GetFirstChild();
    CEntity* doomedLeaf = doomed->GetFirstChild();
    manager.Tick();
    ASSERT_EQ(5u, manager.GetActiveEntities().size());

    keepLeaf->Kill();
    doomed->Kill();
    single->Kill();
    // Kills wait for the tick: the leaf of the killed branch is still active.
    EXPECT_TRUE(Has(manager.GetActiveEntities(), doomedLeaf));
    manager.Tick();
    EXPECT_EQ(std::vector<CEntity*>{keep}, manager.GetActiveEntities());
    EXPECT_FALSE(keep->HasChildren());
}

// RenderAll sorts the active list in place: opaque models near to far, blended models far to near,
// then flat screen models by descending z, and the text label last.
TEST_F(EntityManagerTest, RenderOrderPutsOpaqueThenBlendedThenFlat) {
    InstallFakeRendering();
    DefineModel("Opaque.xml", {{-1, -1, -1}, {1, 1, 1}});
    DefineModel("Glass.xml", {{-1, -1, -1}, {1, 1, 1}}, false, true);
    DefineModel("Panel.xml", {{-1, -1, -1}, {1, 1, 1}}, true, false);
    // Along the scene camera's view (0, -20, -25): larger y and z are nearer.
    const char* nearPos = R"(p3Position="0,5,5")";
    // The same spots serve both kinds, so the opaque and blended orders come out opposite.
    const char* farPos = R"(p3Position="0,-5,-5")";
    auto write = [this](const std::string& name, const std::string& model, const std::string& pos) {
        WriteEntity(name + ".xml",
                    EntityXml("Name=\"" + name + "\" " + pos, R"(<Model FileName=")" + model + R"("/>)"));
    };
    WriteEntity("Label.xml",
                EntityXml(R"(Name="Label" bTextLabel="true" sFontName="Small" p3Position="0,0,-3")",
                          R"(<sDefaultText Value="Label"/>)"));
    write("PanelLow", "Panel.xml", R"(p3Position="0,0,-1")");
    write("PanelHigh", "Panel.xml", R"(p3Position="0,0,2")");
    write("GlassNear", "Glass.xml", nearPos);
    write("GlassFar", "Glass.xml", farPos);
    write("OpaqueFar", "Opaque.xml", farPos);
    write("OpaqueNear", "Opaque.xml", nearPos);
    enEntityManager& manager = enEntityManager::GetInstance();
    std::vector<CEntity*> created;
    for (const char* name :
         {"Label", "PanelLow", "PanelHigh", "GlassNear", "GlassFar", "OpaqueFar", "OpaqueNear"}) {
        CEntity* entity = Create(std::string(name) + ".xml");
        ASSERT_NE(nullptr, entity) << name;
        created.push_back(entity);
    }
    manager.Tick();
    // Physics has replaced the placements by the identity trajectory: place them by hand.
    auto place = [&](int index, const Vec3& at) {
        // Moving the local matrix needs the transform and the world box recomputed before the sort
        // reads them.
        created[static_cast<size_t>(index)]->localMatrix.SetTranslation(at);
        created[static_cast<size_t>(index)]->UpdateTransform(true);
        created[static_cast<size_t>(index)]->UpdateWorldBox();
    };
    place(0, {0, 0, -3});
    place(1, {0, 0, -1});
    place(2, {0, 0, 2});
    place(3, {0, 5, 5});
    place(4, {0, -5, -5});
    place(5, {0, -5, -5});
    place(6, {0, 5, 5});
    manager.RenderAll();
    const std::vector<CEntity*>& order = manager.GetActiveEntities();
    std::vector<std::string> names;
    for (const CEntity* entity : order)
        names.push_back(entity->Name);
    // OpaqueNear precedes OpaqueFar, GlassFar precedes GlassNear, and PanelHigh at z 2 precedes
    // PanelLow at z -1.
    EXPECT_EQ((std::vector<std::string>{"OpaqueNear", "OpaqueFar", "GlassFar", "GlassNear", "PanelHigh",
                                        "PanelLow", "Label"}),
              names);
    EXPECT_EQ((std::vector<std::string>{"Opaque.xml", "Opaque.xml", "Glass.xml", "Glass.xml", "Panel.xml",
                                        "Panel.xml", "text:Label"}),
              Drawn());
    // In two passes, the world's and the screen's, with room between them for the shadows.
    Drawn().clear();
    // The world pass draws only the opaque and blended models. The screen pass draws the flat ones
    // and the text.
    manager.RenderWorld();
    EXPECT_EQ((std::vector<std::string>{"Opaque.xml", "Opaque.xml", "Glass.xml", "Glass.xml"}), Drawn());
    Drawn().clear();
    manager.RenderScreen();
    EXPECT_EQ((std::vector<std::string>{"Panel.xml", "Panel.xml", "text:Label"}), Drawn());
}

// Thirty-seven identical entities of one model kind must keep their creation order through two
// sorts, so the sort is stable for equal keys.
TEST_F(EntityManagerTest, EqualKeysKeepTheirOrderAcrossSorts) {
    InstallFakeRendering();
    DefineModel("Opaque.xml", {{-1, -1, -1}, {1, 1, 1}});
    DefineModel("Glass.xml", {{-1, -1, -1}, {1, 1, 1}}, false, true);
    DefineModel("Panel.xml", {{-1, -1, -1}, {1, 1, 1}}, true, false);
    for (const char* model : {"Opaque.xml", "Glass.xml", "Panel.xml"}) {
        // Every kind of model: opaque, blended, flat.
        const std::string file = std::string("Same") + model;
        WriteEntity(file,
                    EntityXml(R"(Name="Same")", std::string(R"(<Model FileName=")") + model + R"("/>)"));
        // A fresh manager for each kind, so its active list holds only that kind's 37 entities.
        enEntityManager::DestroyInstance();
        enEntityManager& manager = enEntityManager::GetInstance();
        std::vector<CEntity*> created;
        for (int i = 0; i < 37; ++i)
            created.push_back(Create(file));
        manager.Tick();
        manager.RenderAll();
        EXPECT_EQ(created, manager.GetActiveEntities()) << model;
        manager.RenderAll();
        EXPECT_EQ(created, manager.GetActiveEntities()) << model;
    }
}

TEST_F(EntityManagerTest, DeviceEventsStopAtTheFirstFailingModel) {
    InstallFakeRendering();
    DefineModel("Box.xml", {{0, 0, 0}, {1, 1, 1}});
    WriteEntity("Boxed.xml", EntityXml(R"(Name="Boxed")", R"(<Model FileName="Box.xml"/>)"));
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* first = Create("Boxed.xml");
    CEntity* second = Create("Boxed.xml");
    CEntity* third = Create("Boxed.xml");
    // Success returns 0, and the manager logs the call and one OK line.
    EXPECT_EQ(0, manager.RestoreDeviceObjects());
    EXPECT_EQ(1, CountInLog("enEntityManager::RestoreDeviceObjects()"));
    EXPECT_EQ(1, CountInLog("): OK\n"));
    Fake(second)->failDeviceEvents = true;
    // The failure at the second model stops the walk and the call returns 1: the first two got the
    // extra event, the third did not.
    EXPECT_EQ(1, manager.InvalidateDeviceObjects());
    EXPECT_EQ(2, Fake(first)->deviceEvents);
    EXPECT_EQ(2, Fake(second)->deviceEvents);
    EXPECT_EQ(1, Fake(third)->deviceEvents);
}

TEST_F(EntityManagerTest, BoundingBoxViewDrawsEachWorldBoxInWireframe) {
    WriteEntity("Plain.xml", EntityXml(R"(Name="Plain")"));
    enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* entity = Create("Plain.xml");
    RecordingDevice device(640, 480);
    EXPECT_EQ(0, manager.InitDeviceObjects(&device));
    manager.Tick();
    // Set after the tick so that the tick does not recompute it before drawing.
    entity->worldBox = {{1, 2, 3}, {3, 6, 11}};
    ASSERT_EQ(kDeviceOk, device.BeginScene());
    manager.RenderAll();
    EXPECT_EQ(0u, device.GetDrawCount());

    // With the option on, RenderAll adds one wireframe, half-transparent cube draw per active
    // entity.
    CGlobalOptions::GetInstance().bRenderBoundingBoxes = true;
    manager.RenderAll();
    ASSERT_EQ(1u, device.GetDrawCount());
    const RecordedDraw& draw = device.GetLastDraw();
    // A cube has six faces of two triangles each: 12 primitives.
    EXPECT_EQ(12u, draw.primitiveCount);
    EXPECT_EQ(static_cast<uint32_t>(FillMode::Wireframe), draw.state.Render(RenderState::FillMode));
    EXPECT_EQ(1u, draw.state.Render(RenderState::AlphaBlendEnable));
    EXPECT_FLOAT_EQ(0.4f, draw.state.material.diffuse.a);
    // The unit cube's far corner lands on the box's maximum.
    EXPECT_EQ((Vec3{3, 6, 11}), TransformCoord({1, 1, 1}, draw.state.Transform(TransformType::World)));
    // The wireframe fill mode is set back to solid on the device after the draw.
    EXPECT_EQ(static_cast<uint32_t>(FillMode::Solid), device.GetRenderState(RenderState::FillMode));
    EXPECT_EQ(0, manager.DeleteDeviceObjects());
    // DeleteDeviceObjects lets go of the device passed to InitDeviceObjects.
    EXPECT_EQ(nullptr, manager.GetDevice());
}

TEST_F(EntityManagerTest, CreateByNameAtPlacesThroughAMatrixBehaviour) {
    WriteFile("AllEntities.xml", R"(<AllEntities><Entity Name="Mine" FileName="Mine.xml"/></AllEntities>)");
    WriteEntity("Mine.xml", EntityXml(R"(Name="Mine")"));
    const Matrix4 tilted = Matrix4::RotationX(0.7f) * Matrix4::Translation(4, 5, 6);
    // With the flag true the placement goes into a suffix behaviour, which re-applies the matrix
    // on each tick.
    CEntity* mine = enEntityManager::GetInstance().CreateEntityByNameAt("mine", tilted, true);
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(FlattenMatrix(tilted), mine->localMatrix);
    ASSERT_EQ(1u, mine->GetSuffixAIs().size());
    // The placement survives the tick's physics because the behaviour re-applies it.
    enEntityManager::GetInstance().Tick();
    // The world translation keeps the (4,5,6) of the flattened matrix.
    EXPECT_EQ((Vec3{4, 5, 6}), mine->worldMatrix.GetTranslation());
}

TEST_F(EntityManagerTest, DumpWritesTheTreeOnlyFromLevelTwo) {
    WriteEntity("Leaf.xml", EntityXml(R"(Name="Leaf" bVisible="false")"));
    WriteEntity(
        "Branch.xml",
        EntityXml(R"(Name="Branch")", R"(<SubEntityList><SubEntity FileName="Leaf.xml"/></SubEntityList>)"));
    enEntityManager& manager = enEntityManager::GetInstance();
    ASSERT_NE(nullptr, Create("Branch.xml"));
    manager.Tick();
    ASSERT_NE(nullptr, Create("Leaf.xml"));
    // At level 1 the dump writes nothing.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
    manager.DumpEntities(nullptr, 1);
    EXPECT_EQ(0, CountInLog("Active Entities:"));
    // At level 2 the active tree comes first, each child indented one tab deeper with its
    // visibility, then the list of entities not yet active.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 2;
    manager.DumpEntities(nullptr, 1);
    const std::string log = Log();
    const size_t active = log.find("Active Entities:");
    const size_t branch = log.find("\tBranch (visible)");
    const size_t leaf = log.find("\t\tLeaf (invisible)");
    const size_t newer = log.find("New Entities:");
    const size_t newLeaf = log.find("\tLeaf", newer);
    ASSERT_NE(std::string::npos, newer);
    EXPECT_LT(active, branch);
    EXPECT_LT(branch, leaf);
    EXPECT_LT(leaf, newer);
    EXPECT_NE(std::string::npos, newLeaf);
    // The dump writes no tab-separated 0.000000 field.
    EXPECT_EQ(0, CountInLog("\t0.000000\t"));
}

TEST_F(EntityManagerTest, TickDeliversOneMessageFirst) {
    CMessagesBroker& messages = CMessagesBroker::GetInstance();
    messages.PostText("ResetScene");
    messages.PostText("LoadScene(A.xml)");
    // Tick moves only the first posted message into the current list and leaves the second
    // pending.
    enEntityManager::GetInstance().Tick();
    ASSERT_EQ(1u, messages.GetCurrentMessages().size());
    EXPECT_EQ(eMessageType::ResetScene, messages.GetCurrentMessages().front().type);
    EXPECT_EQ(1u, messages.GetPendingCount());
}

} // namespace
