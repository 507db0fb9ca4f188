// Dynamic light fading and replacement, and how the light slots are filled for a model.

#include "render/LightManager.h"

#include <gtest/gtest.h>

#include "platform/RecordingDevice.h"

namespace {

class LightManagerTest : public ::testing::Test {
protected:
    // The singleton is destroyed before and after each test, so no lights or counts carry over
    // from another test.
    void SetUp() override { CLightManager::DestroyInstance(); }
    void TearDown() override { CLightManager::DestroyInstance(); }

    static CLightManager& Lights() { return CLightManager::GetInstance(); }
    static void AddAt(float x, float y, float range, float alpha = 1.0f) {
        // White light at (x, y, 0) with the given alpha; the last three arguments 0, 100, 0 keep
        // it at full intensity for many ticks, long past every test here.
        Lights().AddDynamicLight(Vec3(x, y, 0.0f), ColorValue{1.0f, 1.0f, 1.0f, alpha}, range, 0, 100, 0);
    }
};

TEST_F(LightManagerTest, FadesInHoldsFadesOutAndGoesAfterItsLifetime) {
    Lights().AddDynamicLight(Vec3(5.0f, 0.0f, 2.0f), ColorValue{0.8f, 0.4f, 0.2f, 0.5f}, 30.0f, 2, 2, 2);
    ASSERT_EQ(Lights().GetDynamicCount(), 1);
    const Light& added = Lights().GetDynamic(0).light;
    EXPECT_EQ(added.type, LightType::Point);
    // The test expects the stored position to have its x negated: 5 becomes -5.
    EXPECT_EQ(added.position, Vec3(-5.0f, 0.0f, 2.0f));
    EXPECT_EQ(added.attenuation0, 1.0f);
    EXPECT_EQ(added.range, 30.0f);
    EXPECT_EQ(added.diffuse, (ColorValue{0.0f, 0.0f, 0.0f, 0.5f})) << "a light with a fade-in starts black";

    // With 2, 2 and 2 as the last three arguments, ticks one to five scale the colour by these
    // factors. For example, diffuse red is 0.8 * 0.5 = 0.4 after the first tick. The sixth tick
    // removes the light.
    const float expected[] = {0.5f, 1.0f, 1.0f, 1.0f, 0.5f};
    for (float k : expected) {
        Lights().Tick();
        ASSERT_EQ(Lights().GetDynamicCount(), 1);
        const Light& light = Lights().GetDynamic(0).light;
        EXPECT_FLOAT_EQ(light.diffuse.r, 0.8f * k) << "age " << Lights().GetDynamic(0).age;
        EXPECT_FLOAT_EQ(light.specular.g, 0.4f * k);
        EXPECT_FLOAT_EQ(light.ambient.b, 0.2f * k);
        EXPECT_FLOAT_EQ(light.diffuse.a, 0.5f) << "alpha is not scaled";
    }
    Lights().Tick();
    EXPECT_EQ(Lights().GetDynamicCount(), 0);
}

TEST_F(LightManagerTest, WithoutFadeInALightIsAtFullIntensityAtOnce) {
    Lights().AddDynamicLight(Vec3(), ColorValue{1.0f, 0.5f, 0.25f, 1.0f}, 10.0f, 0, 1, 0);
    EXPECT_EQ(Lights().GetDynamic(0).light.diffuse, (ColorValue{1.0f, 0.5f, 0.25f, 1.0f}));
    Lights().Tick();
    EXPECT_EQ(Lights().GetDynamicCount(), 0) << "fade-in + hold + fade-out = 1 tick";
}

TEST_F(LightManagerTest, AnEighthLightPushesOutTheWeakestHeldOneAndTheOlderOnATie) {
    // Weights range * sqrt(a^2 + x^2 + y^2): 10*5=50, 2*5=10 (twice, tie), 20*1, ...
    AddAt(3.0f, 4.0f, 10.0f, 0.0f); // 50
    // Alpha acts as the first term of the weight: 2 * sqrt(25 + 0 + 0) = 10.
    AddAt(0.0f, 0.0f, 2.0f, 5.0f);  // 10, older of the tie
    AddAt(4.0f, 3.0f, 2.0f, 0.0f);  // 10
    for (int i = 0; i < 4; ++i)
        AddAt(0.0f, 0.0f, 20.0f); // 20 each
    ASSERT_EQ(Lights().GetDynamicCount(), 7);
    // The new light weighs 1 * sqrt(1 + 1 + 1), about 1.73, less than any held light. It still
    // enters, and one of the two weight-10 lights leaves.
    AddAt(1.0f, 1.0f, 1.0f);
    ASSERT_EQ(Lights().GetDynamicCount(), 7);
    // The weight-50 light stays first, so the lights that remain keep their order.
    EXPECT_EQ(Lights().GetDynamic(0).light.range, 10.0f);
    // With the older tied light gone, the light added at (4, 3), stored with x -4, moves up to
    // index 1.
    EXPECT_EQ(Lights().GetDynamic(1).light.position, Vec3(-4.0f, 3.0f, 0.0f)) << "the older tied light went";
    EXPECT_EQ(Lights().GetDynamic(6).light.position, Vec3(-1.0f, 1.0f, 0.0f)) << "the new light is last";
}

TEST_F(LightManagerTest, SlotsTakeStaticThenDynamicLightsAndTheRestAreSwitchedOff) {
    Light sun;
    sun.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    Lights().AddStaticLight(sun);
    // Seven dynamic lights with ranges 5 to 11 plus the static one fill all eight slots.
    for (int i = 0; i < 7; ++i)
        AddAt(float(i), 0.0f, 5.0f + float(i));
    auto device = std::unique_ptr<RecordingDevice>(
        static_cast<RecordingDevice*>(CreateRecordingDevice(64, 64).release()));
    ASSERT_TRUE(device);

    struct Case {
        uint32_t maxLights;
        bool useStatic, useDynamic;
        // Per slot: 0 off, 1 the static light, 2 + i dynamic light i.
        std::vector<int> slots;
    };
    // Without the static light, the dynamic lights move up one slot and the last slot is switched
    // off. Without dynamic lights, only slot 0 holds the static light. With 4 slots, only the
    // first four are filled.
    const Case cases[] = {
        {8, true, true, {1, 2, 3, 4, 5, 6, 7, 8}},   {4, true, true, {1, 2, 3, 4}},
        {8, false, true, {2, 3, 4, 5, 6, 7, 8, 0}},  {8, true, false, {1, 0, 0, 0, 0, 0, 0, 0}},
        {8, false, false, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Every slot is reset and disabled so each case starts from the same device state.
        for (uint32_t slot = 0; slot < kMaxLights; ++slot) {
            device->SetLight(slot, Light{});
            device->LightEnable(slot, false);
        }
        // A slot the manager leaves alone keeps a marker light, so "not touched" shows.
        Light untouched;
        // A negative range marks the slots beyond maxLights, so the check below can see that Apply
        // left them alone.
        untouched.range = -1.0f;
        for (uint32_t slot = c.maxLights; slot < kMaxLights; ++slot)
            device->SetLight(slot, untouched);
        device->SetMaxActiveLights(c.maxLights);
        // The count is taken before Apply, so the difference counts only Apply's enable calls.
        // Exactly 4 in the 4-slot case means no slot from 4 upwards got LightEnable.
        const uint32_t disablesBefore = device->GetCallCount(DeviceCall::LightEnable);
        Lights().Apply(*device, c.useStatic, c.useDynamic);
        for (uint32_t slot = 0; slot < c.slots.size(); ++slot) {
            const int want = c.slots[slot];
            Light got;
            ASSERT_EQ(device->GetLight(slot, got), kDeviceOk);
            EXPECT_EQ(device->GetLightEnable(slot), want != 0) << "slot " << slot << " max " << c.maxLights;
            if (want == 1) {
                EXPECT_EQ(got, sun) << "slot " << slot;
            } else if (want >= 2) {
                EXPECT_EQ(got, Lights().GetDynamic(want - 2).light) << "slot " << slot;
            }
        }
        if (c.maxLights == 4) {
            EXPECT_EQ(device->GetCallCount(DeviceCall::LightEnable) - disablesBefore, 4u)
                << "no slot is disabled";
            Light beyond;
            ASSERT_EQ(device->GetLight(4, beyond), kDeviceOk);
            EXPECT_EQ(beyond.range, -1.0f);
        }
    }
}

TEST_F(LightManagerTest, ClearDropsStaticAndDynamicLights) {
    Light sun;
    Lights().AddStaticLight(sun);
    AddAt(1.0f, 2.0f, 3.0f);
    Lights().Clear();
    EXPECT_EQ(Lights().GetStaticCount(), 0u);
    EXPECT_EQ(Lights().GetDynamicCount(), 0);
}

} // namespace
