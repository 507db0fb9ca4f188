#include "entities/behaviours/NoPhysics.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "entities/Entity.h"

// An entity placed by its file and moved by a trajectory behaviour: the default physics hands
// it the trajectory, the no-physics keeps the file's placement (turn included) and whatever
// other code writes into the local matrix.
TEST_F(BehaviourTest, NoPhysicsKeepsTheLocalMatrixTheDefaultReplacesIt) {
    const char* body = R"(p3Position="5,6,0" p3Rotation="0,180,0"><AIList><PrefixAIList>
        <AI Name="CAIPosition" p3Position="1,2,3"/></PrefixAIList>%s</AIList></Entity>)";
    char kept[512], replaced[512];
    std::snprintf(kept, sizeof kept, body, R"(<AIPhysics Name="CAINoPhysics"/>)");
    std::snprintf(replaced, sizeof replaced, body, "");
    CEntity* still = MakeEntity(std::string(R"(<Entity Name="Still" )") + kept);
    CEntity* moved = MakeEntity(std::string(R"(<Entity Name="Moved" )") + replaced);
    ASSERT_NE(nullptr, dynamic_cast<CAINoPhysics*>(still->GetPhysicsAI()));
    const Matrix4 placed = still->localMatrix;

    still->Tick();
    moved->Tick();
    EXPECT_EQ(placed, still->localMatrix);
    ExpectVecNear({5.0f, 6.0f, 0.0f}, still->worldMatrix.GetTranslation());
    ExpectVecNear({1.0f, 2.0f, 3.0f}, moved->localMatrix.GetTranslation());
    EXPECT_EQ(moved->trajectoryMatrix, moved->localMatrix);

    // A behaviour's direct write survives the next tick.
    still->localMatrix.SetTranslation({9.0f, 8.0f, 7.0f});
    still->Tick();
    ExpectVecNear({9.0f, 8.0f, 7.0f}, still->worldMatrix.GetTranslation());
}
