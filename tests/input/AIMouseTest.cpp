/*
 * Tests the mouse cursor behaviours by ticking them directly on a hand-built cursor entity and
 * reading back what they publish under Mouse in the broker. The relative cursor moves by the
 * frame's mouse and joystick axes, and the absolute one follows the backend's pointer mapped
 * through the letterbox. Each test runs Start first; the Step call in the absolute test comes
 * before the cursor is ticked.
 */
#include "input/AIMouse.h"

#include <memory>
#include <string>

#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "input/InputFixture.h"

namespace {

class AIMouseTest : public InputFixture {
protected:
    // The behaviour is released before the entity manager is destroyed, so its teardown still
    // finds the cursor it was bound to.
    void TearDown() override {
        ai.reset();
        enEntityManager::DestroyInstance();
        InputFixture::TearDown();
    }

    // A cursor entity (top level, visible) driven by `behaviour`.
    CEntity* MakeCursor(std::unique_ptr<C_AI> behaviour) {
        cursor = new CEntity();
        cursor->Name = "Cursor";
        ai = std::move(behaviour);
        ai->SetEntity(cursor);
        return cursor;
    }
    CEntity* AddImage(const char* name) {
        auto* image = new CEntity();
        image->Name = name;
        cursor->AddChild(image);
        return image;
    }
    // Starts at -1 so that a missing parameter shows as a failed expectation and as an obviously
    // wrong value.
    static float Broker(const char* path) {
        float value = -1.0f;
        EXPECT_TRUE(GetBroker().GetFloatSubParameter(path, value)) << path;
        return value;
    }
    static bool BrokerVisible() {
        bool visible = false;
        EXPECT_TRUE(GetBroker().GetBoolSubParameter("Mouse\\bVisible", visible));
        return visible;
    }

    // Kept apart from the cursor so that a test can end the behaviour alone with reset and see
    // what that publishes.
    std::unique_ptr<C_AI> ai;
    CEntity* cursor = nullptr;
};

TEST_F(AIMouseTest, RelativeCursorStartsAtItsPositionMovesBySensitivityAndClamps) {
    Start();
    CGlobalOptions::GetInstance().fMouseSensivity = 2.0f;
    CGlobalOptions::GetInstance().fJoystickSensivity = 0.5f;
    enXml node("AI");
    node.SetVector3SubParameter("p3Position", Vec3(100.0f, 200.0f, 0.0f));
    MakeCursor(std::make_unique<CAIMouse>(node));

    // On the first tick the cursor takes the p3Position it was built with, before any axis is
    // applied.
    ai->Tick();
    EXPECT_EQ(cursor->localMatrix.GetTranslation(), Vec3(100.0f, 200.0f, 0.0f));
    EXPECT_EQ(Broker("Mouse\\fXPosition"), 100.0f);
    EXPECT_TRUE(BrokerVisible());

    record.fMouseX = 3.0f;
    record.fMouseY = -1.0f;
    record.fJoystickX = 2.0f;
    ai->Tick();
    // Each axis is scaled by its sensitivity and by 10: 100 + 2 x 3 x 10 + 0.5 x 2 x 10 = 170, and
    // y is 200 + 2 x -1 x 10 = 180.
    EXPECT_EQ(cursor->localMatrix.GetTranslation().x, 100.0f + 2.0f * 3.0f * 10.0f + 0.5f * 2.0f * 10.0f);
    EXPECT_EQ(cursor->localMatrix.GetTranslation().y, 200.0f - 20.0f);

    record.fMouseX = 500.0f; // far past the right edge and the bottom
    record.fMouseY = 500.0f;
    ai->Tick();
    // The published position is clamped to the 640 x 480 virtual screen on both sides.
    EXPECT_EQ(Broker("Mouse\\fXPosition"), 640.0f);
    EXPECT_EQ(Broker("Mouse\\fYPosition"), 480.0f);
    record.fMouseX = record.fMouseY = -1000.0f;
    ai->Tick();
    EXPECT_EQ(Broker("Mouse\\fXPosition"), 0.0f);
    EXPECT_EQ(Broker("Mouse\\fYPosition"), 0.0f);

    // Hidden: it neither moves nor publishes.
    cursor->bVisible = false;
    cursor->UpdateVisibility();
    GetBroker().SetBoolSubParameter("Mouse\\bVisible", false);
    record.fMouseX = 10.0f;
    ai->Tick();
    // A hidden cursor keeps the x of 0 it was clamped to on the previous tick.
    EXPECT_EQ(cursor->localMatrix.GetTranslation().x, 0.0f);
    EXPECT_FALSE(BrokerVisible());

    GetBroker().SetBoolSubParameter("Mouse\\bVisible", true);
    ai.reset();
    EXPECT_FALSE(BrokerVisible()); // gone with its behaviour
}

TEST_F(AIMouseTest, PointerMapsOntoTheVirtualScreenThroughTheLetterbox) {
    const struct {
        tPointerState pointer;
        int pictureWidth, pictureHeight;
        float x, y;
    } cases[] = {
        {{400, 300, 800, 600}, 0, 0, 320.0f, 240.0f}, // picture fills the client area
        {{800, 600, 800, 600}, 0, 0, 640.0f, 480.0f},
        {{100, 0, 1000, 600}, 640, 480, 0.0f, 0.0f}, // 4:3 picture with bars left and right
        {{900, 600, 1000, 600}, 640, 480, 640.0f, 480.0f},
        {{50, 300, 1000, 600}, 640, 480, -40.0f, 240.0f}, // in the bar: off the screen
        {{320, 100, 640, 680}, 640, 480, 320.0f, 0.0f},   // bars above and below
    };
    // Without a picture size the client area is the screen, so 400 of 800 maps to 320. With a 640
    // x 480 picture in 1000 x 600, the picture is 800 wide between bars of 100, so x = (x - 100) x
    // 0.8, and 50 gives -40.
    for (const auto& c : cases) {
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(MapPointerToVirtualScreen(c.pointer, c.pictureWidth, c.pictureHeight, x, y));
        EXPECT_FLOAT_EQ(x, c.x) << c.pointer.x << "," << c.pointer.y;
        EXPECT_FLOAT_EQ(y, c.y) << c.pointer.x << "," << c.pointer.y;
    }
    float x = 0.0f, y = 0.0f;
    // A zero-sized client area cannot be mapped, and the call reports it.
    EXPECT_FALSE(MapPointerToVirtualScreen({5, 5, 0, 0}, 640, 480, x, y)); // minimised
}

TEST_F(AIMouseTest, AbsoluteCursorFollowsThePointerAndShowsTheWantedImageForOneTick) {
    Start();
    Devices().SetPictureSize(640, 480);
    enXml node("AI");
    MakeCursor(std::make_unique<CAIMouseAbs>(node));
    CEntity* arrow = AddImage("Arrow");
    CEntity* hand = AddImage("Hand");

    // In 1000 x 600 with 640 x 480 bars of 100, the pointer at 500, 300 maps to (500 - 100) x 0.8
    // = 320 and 300 x 0.8 = 240.
    backend->SetPointer(true, tPointerState{500, 300, 1000, 600});
    Step();
    GetBroker().SetStringSubParameter("Mouse\\sCursor", "HAND"); // names compare without case
    ai->Tick();
    EXPECT_EQ(Broker("Mouse\\fXPosition"), 320.0f);
    EXPECT_EQ(Broker("Mouse\\fYPosition"), 240.0f);
    EXPECT_TRUE(BrokerVisible());
    EXPECT_TRUE(hand->effectiveVisible);
    EXPECT_FALSE(arrow->effectiveVisible);
    std::string wanted = "?";
    ASSERT_TRUE(GetBroker().GetStringSubParameter("Mouse\\sCursor", wanted));
    EXPECT_EQ(wanted, "");

    // Nobody asked again: back to the arrow. The pointer left the window: the cursor stays.
    backend->SetPointer(false, tPointerState{});
    Step();
    ai->Tick();
    EXPECT_TRUE(arrow->effectiveVisible);
    EXPECT_FALSE(hand->effectiveVisible);
    EXPECT_EQ(Broker("Mouse\\fXPosition"), 320.0f);

    cursor->bVisible = false;
    cursor->UpdateVisibility();
    ai->Tick();
    EXPECT_FALSE(BrokerVisible());
}

} // namespace
