// Steering, cheats, the autopilots and the published position of the player ship.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShipFixture.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "game/ZevezodozInputController.h"

namespace {

class ZevezodozSteeringTest : public ShipTest {
protected:
    void TearDown() override {
        SetGameWindowed(false);
        ShipTest::TearDown();
    }
    // A ship with these prefix behaviours, placed at `start` by its own first placement.
    CEntity* MakeShip(const std::string& prefix, const Vec3& start = {}) {
        WriteEntity("Ship.xml", ShipEntityXml(R"(Name="Zevezodoz")", "<PrefixAIList>" + prefix + "</PrefixAIList>"));
        CEntity* ship = Create("Ship.xml");
        ship->localMatrix.SetTranslation(start);
        return ship;
    }
    static void ExpectNear(const Vec3& expected, const Vec3& actual) {
        EXPECT_NEAR(expected.x, actual.x, 1e-4f);
        EXPECT_NEAR(expected.y, actual.y, 1e-4f);
        EXPECT_NEAR(expected.z, actual.z, 1e-4f);
    }
    // Ticks and returns the ship's position afterwards.
    Vec3 Step(CEntity* ship) {
        Tick();
        actions.ClearFrame();
        return ship->localMatrix.GetTranslation();
    }
    static bool Bool(const std::string& path) { return Broker().GetBoolSubParameterDefault(path, false); }
};

TEST_F(ZevezodozSteeringTest, ControlsMoveTheShipBySensitivityInFullscreen) {
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.fKeyboardSensivity = 3.0f;
    options.fMouseSensivity = 6.0f;
    options.fJoystickSensivity = 9.0f;
    CEntity* ship = MakeShip(R"(<AI Name="CAIInputController"/>)", {1, 2, 0.5f});
    // Per tick: 10 x axis x sensitivity / 30. The keyboard axes are positive for Left and Up
    // and move the ship towards -x (the left of the screen) and -y (up the screen); the mouse
    // and stick axes are positive to the right and down and move it towards +x and +y.
    const struct {
        float tKeyboardX, tKeyboardY, tMouseX, tMouseY, tJoystickX, tJoystickY;
        Vec3 move;
    } cases[] = {
        {1, 0, 0, 0, 0, 0, {-1, 0, 0}},   {0, 1, 0, 0, 0, 0, {0, -1, 0}},   {0, 0, 1, 0, 0, 0, {2, 0, 0}},
        {0, 0, 0, 1, 0, 0, {0, 2, 0}},    {0, 0, 0, 0, 1, 0, {3, 0, 0}},    {0, 0, 0, 0, 0, 1, {0, 3, 0}},
        {1, 1, 1, 1, 1, 1, {4, 4, 0}},    {0, 0, 0, 0, 0, 0, {0, 0, 0}},
    };
    Vec3 position = Step(ship);
    ExpectNear({1, 2, 0}, position);
    for (const auto& c : cases) {
        actions.fKeyboardX = c.tKeyboardX, actions.fKeyboardY = c.tKeyboardY;
        actions.fMouseX = c.tMouseX, actions.fMouseY = c.tMouseY;
        actions.fJoystickX = c.tJoystickX, actions.fJoystickY = c.tJoystickY;
        const Vec3 next = Step(ship);
        ExpectNear(position + c.move, next);
        position = next;
    }
    // Locked input holds the ship.
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", true);
    actions.fKeyboardX = 1;
    ExpectNear(position, Step(ship));
}

TEST_F(ZevezodozSteeringTest, InAWindowKeysAndStickSteerAndAMovedCursorTakesTheShip) {
    SetGameWindowed(true);
    CGlobalOptions& options = CGlobalOptions::GetInstance();
    options.fKeyboardSensivity = 3.0f;
    options.fMouseSensivity = 6.0f;
    options.fJoystickSensivity = 9.0f;
    CEntity* ship = MakeShip(R"(<AI Name="CAIInputController"/>)", {1, 2, 0});
    // No cursor published yet: the keys steer as in fullscreen.
    actions.fKeyboardX = 1;
    ExpectNear({0, 2, 0}, Step(ship));
    // Each step: where the cursor is, the axes pushed, and where the ship ends.
    const struct {
        float x, y;
        float keyboardX, mouseX, joystickY;
        Vec3 at;
    } cases[] = {
        // The first cursor seen is where it rests: the keys still have the ship.
        {320, 400, 1, 0, 0, {-1, 2, 0}},
        // The cursor moves: the ship goes under it, whatever the keys say.
        {320, 400 + 1, 1, 0, 0, {0, 0.05f - 0.00007f, 0}},
        // v = -200 x 0.05 - 40000 x 0.00007 = -12.8; u = (1 + 0.256) x 100 x 0.05: right of the
        // centre and up the screen, where the cursor is.
        {420, 200, 0, 0, 0, {6.28f, -12.8f, 0}},
        // The cursor rests again: the stick and keys move the ship from there, the mouse's own
        // motion (which only moves the cursor in a window) does not.
        {420, 200, 0, 1, 1, {6.28f, -12.8f + 3, 0}},
        {420, 200, 1, 1, 0, {5.28f, -9.8f, 0}},
        {220, 450, 0, 0, 0, {-5 * (1 - 0.02f * 2.325f), 2.325f, 0}},
    };
    for (const auto& c : cases) {
        Broker().SetFloatSubParameter("Mouse\\fXPosition", c.x);
        Broker().SetFloatSubParameter("Mouse\\fYPosition", c.y);
        actions.fKeyboardX = c.keyboardX;
        actions.fMouseX = c.mouseX;
        actions.fJoystickY = c.joystickY;
        ExpectNear(c.at, Step(ship));
    }
    // Held (a fly-in): neither the cursor nor the keys move it, and a cursor moved while held
    // does not pull the ship once it is free again.
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", true);
    Broker().SetFloatSubParameter("Mouse\\fXPosition", 0);
    actions.fKeyboardX = 1;
    ExpectNear(cases[5].at, Step(ship));
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", false);
    actions.fKeyboardX = 0;
    ExpectNear(cases[5].at, Step(ship));
}

TEST_F(ZevezodozSteeringTest, CheatKeysGiveHealthAndMoneyAndMarkTheCheater) {
    CEntity* ship = MakeShip(R"(<AI Name="CAIInputController"/>)");
    Broker().SetIntSubParameter("Zevezodoz\\Score\\iMoney", 5);
    Step(ship);
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bCheater"));
    actions.CheatMoney.bPressed = true;
    Step(ship);
    int money = 0, health = 0;
    Broker().GetIntSubParameter("Zevezodoz\\Score\\iMoney", money);
    EXPECT_EQ(100005, money);
    EXPECT_TRUE(Bool("Zevezodoz\\State\\bCheater"));
    EXPECT_FALSE(Broker().GetIntSubParameter("Zevezodoz\\HitPoints\\iInitialHPs", health));
    actions.CheatLife.bPressed = true;
    Step(ship);
    EXPECT_TRUE(Broker().GetIntSubParameter("Zevezodoz\\HitPoints\\iInitialHPs", health));
    EXPECT_EQ(10000, health);
}

TEST_F(ZevezodozSteeringTest, SpawnAutoPilotGlidesInOncePerShip) {
    CGlobalOptions::GetInstance().fKeyboardSensivity = 1.0f;
    CEntity* ship = MakeShip(R"(<AI Name="CAIInputController"/>
        <AI Name="CAISpawnAutoPilot" p3StartPosition="0,9,0" p3FinishPosition="3,0,0" iMoveTime="3"/>)");
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bSpawning", true);
    // Thirds of the way (an integer division would hold it at the start), then the finish.
    for (const Vec3& at : {Vec3{0, 9, 0}, Vec3{1, 6, 0}, Vec3{2, 3, 0}, Vec3{3, 0, 0}})
        ExpectNear(at, Step(ship));
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bSpawning"));
    // Steering has the ship again.
    actions.fKeyboardX = 1;
    ExpectNear({3 - 10.0f / 30.0f, 0, 0}, Step(ship));
    // A second fly-in of the same ship goes straight to the finish.
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bSpawning", true);
    ExpectNear({3, 0, 0}, Step(ship));
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bSpawning"));
}

TEST_F(ZevezodozSteeringTest, VendorAutoPilotFliesAcrossThenInThenOut) {
    CGlobalOptions::GetInstance().fKeyboardSensivity = 1.0f;
    CEntity* ship = MakeShip(R"(<AI Name="CAIInputController"/>
        <AI Name="CAIVendorAutoPilot" p3VendorPosition="4,8,2" p3FinishPosition="0,-4,0" iMoveTime="4"/>)",
                             {0, 0, 0});
    ExpectNear({0, 0, 0}, Step(ship));
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", true);
    // Across in x and y at the ship's height, then down into the shop.
    const Vec3 in[] = {{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}, {4, 8, 0},
                       {4, 8, 0.5f}, {4, 8, 1}, {4, 8, 1.5f}, {4, 8, 2}};
    for (const Vec3& at : in)
        ExpectNear(at, Step(ship));
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bFlyingIntoVendor"));
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bFlyingFromVendor", true);
    const Vec3 out[] = {{4, 8, 2}, {3, 5, 1.5f}, {2, 2, 1}, {1, -1, 0.5f}, {0, -4, 0}};
    for (const Vec3& at : out)
        ExpectNear(at, Step(ship));
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bFlyingFromVendor"));
    // Between flights, and once the shop is over, the steering has the ship.
    actions.fKeyboardX = 1;
    ExpectNear({-10.0f / 30.0f, -4, 0}, Step(ship));
    Broker().SetBoolSubParameter("Game\\bVendorFinished", true);
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", true);
    for (int t = 0; t < 3; ++t)
        ExpectNear({-10.0f / 30.0f, -4, 0}, Step(ship));
}

TEST_F(ZevezodozSteeringTest, PositionIsPublishedForScriptsAndEnemies) {
    WriteEntity("Info.xml", ShipEntityXml(R"(Name="Info")", R"(<SuffixAIList><AI Name="CAIUpdateZevezodozBrokerInfo"/></SuffixAIList>)"));
    CEntity* info = Create("Info.xml");
    info->localMatrix.SetTranslation({7, 8, 9});
    Tick();
    Vec3 published;
    ASSERT_TRUE(Broker().FindNode("Zevezodoz\\Placement")->GetVector3SubParameter("p3Position", published));
    // The local position as it stood when the behaviour ran (before this tick's physics).
    ExpectNear({7, 8, 9}, published);
    Tick();
    ASSERT_TRUE(Broker().FindNode("Zevezodoz\\Placement")->GetVector3SubParameter("p3Position", published));
    ExpectNear({0, 0, 0}, published);
}

TEST_F(ZevezodozSteeringTest, TheBankComesFirstSoItNeitherSlowsNorSinksTheShip) {
    // Composed before the steering's move, the roll turns the ship but not its position: it
    // crosses the field at the steering's speed, at height 0, and levels out at the edge.
    CGlobalOptions::GetInstance().fKeyboardSensivity = 1.0f;
    CEntity* ship = MakeShip(R"(<AI Name="CAITilt" fMaxTilt="25"/><AI Name="CAIInputController"/>
        <AI Name="CAILimitMovementField"/>)");
    auto holdLeft = [&](int ticks) {
        Vec3 position;
        for (int t = 0; t < ticks; ++t) {
            actions.fKeyboardX = 1;
            position = Step(ship);
        }
        return position;
    };
    ExpectNear({-10.0f, 0, 0}, holdLeft(30));
    EXPECT_NEAR(std::sin(25.0f * 3.14159265f / 180.0f), ship->localMatrix.m[0][2], 1e-3f) << "banked while moving";
    const float halfWidth = ((1.0f - 2.0f / 37.0f) * 25.0f + (2.0f / 37.0f) * 48.0f) / 2.0f;
    ExpectNear({-halfWidth, 0, 0}, holdLeft(30));
    EXPECT_NEAR(0.0f, ship->localMatrix.m[0][2], 1e-6f) << "level once held at the edge";
}

} // namespace
