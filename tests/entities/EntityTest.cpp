/*
 * Tests how entities are built from XML definitions. The areas covered are exact tag spelling,
 * placement matrices, sub-entity placement, text-flag parsing, text labels, model and AI-list
 * failures, lifetime ticks and class choice by sClassID. Most tests write entity files through the
 * fixture and create them through the entity manager. They then check the resulting fields and
 * count messages in the debug log. Because the log grows during a test, each count covers
 * everything logged since SetUp.
 */
#include "entities/Entity.h"

#include <gtest/gtest.h>

#include "EntityWorldFixture.h"
#include "data/Xml.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/TransformBehaviours.h"

namespace {

// Only the first three columns of the row are compared, to within 1e-6. The row index is added to
// any failure message.
void ExpectRow(const Matrix4& m, int row, const Vec3& expected) {
    EXPECT_NEAR(expected.x, m.m[row][0], 1e-6f) << "row " << row;
    EXPECT_NEAR(expected.y, m.m[row][1], 1e-6f) << "row " << row;
    EXPECT_NEAR(expected.z, m.m[row][2], 1e-6f) << "row " << row;
}

using EntityXmlTest = EntityWorldTest;

// The binary form stores these tags as built-in strings and reads them back as "Entity" and
// "AI", so trees with other spellings can only come from code.
TEST_F(EntityXmlTest, TagsMustMatchExactlyInTreesBuiltInCode) {
    // With a lower-case root tag, both classes reject the tree. No log line mentions the entity's
    // name, so the rejection is silent.
    const auto lower = std::make_unique<enXml>("entity");
    lower->SetAttribute("Name", "Lower");
    lower->AddChild("AIList");
    CVLEntity game;
    CEntity plain;
    EXPECT_FALSE(game.InitFromXml(*lower));
    EXPECT_FALSE(plain.InitFromXml(*lower));
    EXPECT_EQ(0, CountInLog("Lower"));

    const auto root = std::make_unique<enXml>("Entity");
    root->SetAttribute("Name", "Upper");
    // Of the two children below, only the one spelled "AI" is read. The "ai" one is skipped with a
    // warning, which leaves exactly one prefix AI.
    enXml* prefix = root->AddChild("AIList")->AddChild("PrefixAIList");
    prefix->AddChild("ai")->SetAttribute("Name", "CAIDefaultPhysics");
    prefix->AddChild("AI")->SetAttribute("Name", "CAIDefaultPhysics");
    EXPECT_TRUE(plain.InitFromXml(*root));
    EXPECT_EQ(1u, plain.GetPrefixAIs().size());
    EXPECT_EQ(
        1, CountInLog(
               "Warning: wrong tag named \"ai\" found in the prefix AI list of entity \"Upper\". Skipping."));
}

TEST_F(EntityXmlTest, PlacementFromPositionRotationAndScale) {
    // Scale lands on the diagonal, so rows 0 to 2 read 2, 3 and 4. With no position given, row 3
    // stays zero.
    WriteEntity("Scaled.xml", EntityXml(R"(Name="Scaled" p3Scale="2,3,4")"));
    WriteEntity("Turned.xml", EntityXml(R"(Name="Turned" p3Rotation="90,0,0" p3Position="1,2,3")"));
    WriteEntity("Plain.xml", EntityXml(R"(Name="Plain")"));

    const CEntity* scaled = Create("Scaled.xml");
    ASSERT_NE(nullptr, scaled);
    ExpectRow(scaled->localMatrix, 0, {2, 0, 0});
    ExpectRow(scaled->localMatrix, 1, {0, 3, 0});
    ExpectRow(scaled->localMatrix, 2, {0, 0, 4});
    ExpectRow(scaled->localMatrix, 3, {0, 0, 0});

    // The Y axis points along world Z.
    const CEntity* turned = Create("Turned.xml");
    ASSERT_NE(nullptr, turned);
    // A 90 degree turn about X maps row 1 to (0,0,1) and row 2 to (0,-1,0). The position goes into
    // row 3, so the matrices use the row-vector layout.
    ExpectRow(turned->localMatrix, 0, {1, 0, 0});
    ExpectRow(turned->localMatrix, 1, {0, 0, 1});
    ExpectRow(turned->localMatrix, 2, {0, -1, 0});
    ExpectRow(turned->localMatrix, 3, {1, 2, 3});

    const CEntity* plain = Create("Plain.xml");
    ASSERT_NE(nullptr, plain);
    // With no placement attributes at all, the local matrix stays exactly the identity.
    EXPECT_TRUE(plain->localMatrix.IsIdentity());
}

TEST_F(EntityXmlTest, SubEntityGetsPlacementOnlyBeyondTheThreshold) {
    WriteEntity("Part.xml", EntityXml(R"(Name="Part")"));
    // Only the first two sub-entities become children. One names a file that does not exist and
    // the last has no FileName, and neither adds a child.
    WriteEntity("Ship.xml", EntityXml(R"(Name="Ship")", R"(<SubEntityList>
        <SubEntity FileName="Part.xml" p3Position="0,0,0" p3Rotation="0,0,0" p3Scale="1,1,1"/>
        <SubEntity FileName="Part.xml" p3Position="0,0,0.001"/>
        <SubEntity FileName="Missing.xml" p3Position="5,5,5"/>
        <SubEntity p3Position="5,5,5"/>
    </SubEntityList>)"));
    CEntity* ship = Create("Ship.xml");
    ASSERT_NE(nullptr, ship);
    ASSERT_EQ(2, ship->CountChildren());
    CEntity* first = ship->GetFirstChild();
    CEntity* second = first->GetNextSibling();
    // A sub-entity whose position, rotation and scale are all neutral gets no suffix AI and keeps
    // the identity matrix. An offset of just 0.001 in z is already enough to add a CAIMatrix and
    // place that offset in m[3][2].
    EXPECT_TRUE(first->GetSuffixAIs().empty());
    EXPECT_TRUE(first->localMatrix.IsIdentity());
    ASSERT_EQ(1u, second->GetSuffixAIs().size());
    ASSERT_NE(nullptr, dynamic_cast<CAIMatrix*>(second->GetSuffixAIs()[0].get()));
    EXPECT_FLOAT_EQ(0.001f, second->localMatrix.m[3][2]);
}

// Names are split at ',' and ';' and are not trimmed. The text after ", " therefore keeps its
// leading space and is logged as unknown; that is why the expected message holds two spaces after
// the colon.
TEST_F(EntityXmlTest, TextFlagsAreCutAtCommasAndSemicolonsWithoutTrimming) {
    struct tCase {
        const char* text;
        uint32_t flags;
        int unknown;
    };
    // The third column is how many unknown names each case adds. Case 1 shows that
    // D3DFONT_CENTERED_X alone gives 0x1. The ALIGN names are known but add nothing, and the
    // lower-case name counts as unknown.
    const tCase cases[] = {
        {"D3DFONT_CENTERED_X, D3DFONT_CENTERED_Y", 0x1, 1},
        {"D3DFONT_CENTERED_X,D3DFONT_CENTERED_Y;D3DFONT_FILTERED", 0x25, 0},
        {"D3DFONT_ALIGN_LEFT;D3DFONT_ALIGN_BOTTOM", 0x0, 0},
        {"D3DFONT_TWOSIDED;d3dfont_filtered", 0x10, 1},
    };
    int unknownSoFar = 0;
    for (const tCase& c : cases) {
        EXPECT_EQ(c.flags, ParseTextFlags(c.text)) << c.text;
        unknownSoFar += c.unknown;
        // The log keeps every earlier line, so the expected count is the running total of unknowns
        // rather than this case's own.
        EXPECT_EQ(unknownSoFar, CountInLog("Unknown font flag:")) << c.text;
    }
    EXPECT_EQ(1, CountInLog("Unknown font flag:  D3DFONT_CENTERED_Y. Skipping."));
}

TEST_F(EntityXmlTest, TextLabelJoinsDefaultTextsAndIgnoresTheModel) {
    InstallFakeRendering();
    // The sDefaultText values are joined with newlines, and the Model tag inside a label is
    // ignored. The alpha is the top byte of dwTextColor, so 80FF0000 gives 0x80.
    WriteEntity("Label.xml",
                EntityXml(R"(Name="Label" bTextLabel="true" sFontName="Small" dwTextColor="80FF0000"
        sTextFlags="D3DFONT_CENTERED_X")",
                          R"(<sDefaultText Value="One"/><Model/><sDefaultText Value="Two"/>
                                          <sDefaultText Value="Three"/>)"));
    // The fake FindFont returns null for "Missing", so this entity gets no font and keeps
    // kDefaultTextFlags.
    WriteEntity("Unlabelled.xml", EntityXml(R"(Name="Unlabelled" bTextLabel="true" sFontName="Missing")"));
    CEntity* label = Create("Label.xml");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("One\nTwo\nThree", label->GetText());
    EXPECT_EQ(0x1u, label->textFlags);
    EXPECT_EQ(0x80, label->GetAlpha());
    EXPECT_EQ(nullptr, label->GetModel());
    EXPECT_NE(nullptr, label->GetFont());

    CEntity* unlabelled = Create("Unlabelled.xml");
    ASSERT_NE(nullptr, unlabelled);
    EXPECT_EQ(kDefaultTextFlags, unlabelled->textFlags);
    EXPECT_EQ(nullptr, unlabelled->GetFont());
    label->Render();
    unlabelled->Render();
    // Only the label draws anything: the entity without a font and the ignored model add no
    // entries.
    EXPECT_EQ(std::vector<std::string>{"text:One\nTwo\nThree"}, Drawn());
}

TEST_F(EntityXmlTest, ModelAndAIListProblems) {
    InstallFakeRendering();
    DefineModel("Ship.xml", {{-1, -2, -3}, {1, 2, 3}});
    WriteEntity("NoFileName.xml", EntityXml(R"(Name="A")", "<Model/>"));
    WriteEntity("UnknownModel.xml", EntityXml(R"(Name="B")", R"(<Model FileName="Nothing.xml"/>)"));
    // This file is written by hand because EntityXml always appends an AIList, and this case needs
    // one to be absent.
    WriteEntity("NoAIList.xml", R"(<Entity Name="C"><Model FileName="Ship.xml"/></Entity>)");
    WriteEntity("NoModel.xml", EntityXml(R"(Name="D")"));
    WriteEntity("Model.xml", EntityXml(R"(Name="E")", R"(<Model FileName="Ship.xml"/>)"));

    // A Model tag without FileName fails creation. So does a model file the fake loader does not
    // know, since it returns null.
    EXPECT_EQ(nullptr, Create("NoFileName.xml"));
    EXPECT_EQ(1, CountInLog("-- Model tag does not contain FileName attribute."));
    EXPECT_EQ(nullptr, Create("UnknownModel.xml"));
    EXPECT_EQ(nullptr, Create("NoAIList.xml"));
    EXPECT_EQ(1, CountInLog("does not contain AIList tag."));
    ASSERT_NE(nullptr, Create("NoModel.xml"));
    // An entity with no Model is still created, but with a warning.
    EXPECT_EQ(1, CountInLog("Warning: Entity XML \""));
    CEntity* withModel = Create("Model.xml");
    ASSERT_NE(nullptr, withModel);
    // The loaded model's box becomes the entity's local box.
    EXPECT_EQ((Box3{{-1, -2, -3}, {1, 2, 3}}), withModel->localBox);
    // Failed entities leave nothing behind.
    EXPECT_EQ(2u, enEntityManager::GetInstance().GetNewEntities().size());
}

TEST_F(EntityXmlTest, AIListSlotsAndWarnings) {
    // Nameless or empty-named prefix AIs leave the prefix list empty, which is logged as one
    // warning. In the suffix list, the Behaviour tag is skipped and the lower-case class name is
    // not registered, so one AI is left. An unknown physics class falls back to CAIDefaultPhysics.
    WriteEntity("Odd.xml", EntityXml(R"(Name="Odd")", R"(<AIList>
        <PrefixAIList><AI/><AI Name=""/></PrefixAIList>
        <SuffixAIList><Behaviour Name="CAIDefaultPhysics"/><AI Name="cAIDefaultPhysics"/><AI Name="CAIDefaultPhysics"/></SuffixAIList>
        <AIPhysics Name="CAINoSuchPhysics"/>
        <AILifeTime Name="CAIDefaultLifeTime" fTimeToLive="1.0"/>
    </AIList>)"));
    CEntity* odd = Create("Odd.xml");
    ASSERT_NE(nullptr, odd);
    EXPECT_TRUE(odd->GetPrefixAIs().empty());
    EXPECT_EQ(1, CountInLog("Warning: \"PrefixAIList\" of entity \"Odd\" does not contain valid AIs."));
    EXPECT_EQ(1, CountInLog("Warning: wrong tag named \"Behaviour\" found in the suffix AI list of entity "
                            "\"Odd\". Skipping."));
    EXPECT_EQ(1, CountInLog(
                     "Failed to create AI by name: \"cAIDefaultPhysics\" -- unregistered class name (for the "
                     "entity \"Odd\")."));
    ASSERT_EQ(1u, odd->GetSuffixAIs().size());
    EXPECT_EQ(odd, odd->GetSuffixAIs()[0]->GetEntity());
    EXPECT_EQ(1, CountInLog("Failed to create AI by name: \"CAINoSuchPhysics\" -- unregistered class name."));
    EXPECT_EQ(
        1, CountInLog("Warning: can't create physics AI for entity \"Odd\". Creating default Physics AI."));
    ASSERT_NE(nullptr, dynamic_cast<CAIDefaultPhysics*>(odd->GetPhysicsAI()));
    EXPECT_EQ(odd, odd->GetPhysicsAI()->GetEntity());
    const auto* lifeTime = dynamic_cast<CAIDefaultLifeTime*>(odd->GetLifeTimeAI());
    ASSERT_NE(nullptr, lifeTime);
    // A fTimeToLive of 1.0 becomes 30 ticks.
    EXPECT_EQ(30, lifeTime->GetTicksToLive());
    // With no identity node given, the identity slot still holds a CAIIdentityMatrix.
    EXPECT_NE(nullptr, dynamic_cast<CAIIdentityMatrix*>(odd->GetIdentityAI()));

    // Any class may fill any slot; without lifetime and physics nodes the defaults live forever.
    WriteEntity("Swapped.xml", EntityXml(R"(Name="Swapped")", R"(<AIList>
        <AIPhysics Name="CAIDefaultLifeTime" fTimeToLive="0"/>
    </AIList>)"));
    // The lifetime class is accepted in the physics slot. The lifetime slot then gets a default
    // whose ticks-to-live of -1 means it never expires, and both missing parts are logged.
    CEntity* swapped = Create("Swapped.xml");
    ASSERT_NE(nullptr, swapped);
    EXPECT_NE(nullptr, dynamic_cast<CAIDefaultLifeTime*>(swapped->GetPhysicsAI()));
    EXPECT_EQ(-1, dynamic_cast<CAIDefaultLifeTime*>(swapped->GetLifeTimeAI())->GetTicksToLive());
    EXPECT_EQ(
        1, CountInLog(
               "Warning: entity \"Swapped\" does not contain AILifeTime tag. Creating default LifeTime AI."));
    EXPECT_EQ(1, CountInLog("Warning: entity \"Swapped\" does not contain valid trajectory AIs."));
}

// Over 1.0 seconds, the entity lives through ticks 1 to 29. It is killed on the 30th tick, and
// that is logged once.
TEST_F(EntityXmlTest, LifeTimeOfOneSecondKillsInTheThirtiethTick) {
    WriteEntity("Short.xml",
                EntityXml(R"(Name="Short")",
                          R"(<AIList><AILifeTime Name="CAIDefaultLifeTime" fTimeToLive="1.0"/></AIList>)"));
    CEntity* entity = Create("Short.xml");
    ASSERT_NE(nullptr, entity);
    for (int tick = 1; tick < 30; ++tick) {
        entity->Tick();
        ASSERT_FALSE(entity->IsKilled()) << "tick " << tick;
    }
    entity->Tick();
    EXPECT_TRUE(entity->IsKilled());
    EXPECT_EQ(1, CountInLog("Entity \"Short\" was killed."));
}

TEST_F(EntityXmlTest, ClassIdChoosesTheEntityClass) {
    // "CEntity" gives a plain entity with no hit-point component. An empty sClassID gives a
    // CVLEntity carrying iHitPoints. A wrong-case ClassID fails and is logged.
    WriteEntity("Plain.xml", EntityXml(R"(Name="Plain" sClassID="CEntity" iHitPoints="5")"));
    WriteEntity("Game.xml", EntityXml(R"(Name="Game" sClassID="" iHitPoints="5")"));
    WriteEntity("Wrong.xml", EntityXml(R"(Name="Wrong" sClassID="cvlentity")"));
    CEntity* plain = Create("Plain.xml");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, ToHitPoints(plain));
    EXPECT_EQ(nullptr, ToVLEntity(plain));
    CEntity* game = Create("Game.xml");
    ASSERT_NE(nullptr, game);
    ASSERT_NE(nullptr, ToVLEntity(game));
    EXPECT_EQ(5, ToHitPoints(game)->initialHitPoints);
    // The component pointer converts back to the one shared CEntity.
    EXPECT_EQ(game, static_cast<CEntity*>(ToHitPoints(game)));
    EXPECT_EQ(nullptr, Create("Wrong.xml"));
    EXPECT_EQ(1, CountInLog("Failed to create entity by ClassID: \"cvlentity\" -- unregistered ClassID."));

    // A CVLEntity refuses a document naming another class.
    CVLEntity direct;
    const auto doc = std::make_unique<enXml>("Entity");
    doc->SetAttribute("sClassID", "CEntity");
    // A CVLEntity built directly refuses any XML whose sClassID names a different class.
    EXPECT_FALSE(direct.InitFromXml(*doc));
    EXPECT_EQ(1, CountInLog("Trying to create CVLEntity using Xml with wrong ClassID (CEntity)!"));
}

} // namespace
