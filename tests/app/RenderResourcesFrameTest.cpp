// The application frame drives the light manager and the font manager through the device events
// and the game tick.

#include "AppTestFixture.h"
#include "app/MyD3DApplication.h"
#include "entities/RenderSeam.h"
#include "platform/RenderDevice.h"
#include "render/FontManager.h"
#include "render/LightManager.h"

namespace {

// The light and font managers and the entity render hooks are global. They are reset here so the
// next test starts without them.
class RenderResourcesFrameTest : public AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        CLightManager::DestroyInstance();
        CFontManager::DestroyInstance();
        GetEntityRenderHooks() = {};
    }
};

// Options.xml sets the static light direction. Fixed step makes each RunFrame one tick, so a
// dynamic light held for 2 ticks is still there after tick 1 and gone from tick 2 on.
// ReleaseInstance must take the font manager down with the device objects.
TEST_F(RenderResourcesFrameTest, StaticLightFollowsTheOptionsAndTheTickAgesDynamicLights) {
    WriteXmlAsLbm(game, "Options.xml", R"(<Options><p3LightVector Value="0.5,-2,0.25"/></Options>)");
    CMyD3DApplication::Install();
    CMyD3DApplication& app = CMyD3DApplication::GetInstance();
    tRunOptions options = Headless();
    options.fixedStep = true;
    app.SetRunOptions(options);
    ASSERT_EQ(app.CreateApplication(101), kOk);

    CLightManager& lights = CLightManager::GetInstance();
    ASSERT_EQ(lights.GetStaticCount(), 1u);
    // A recording device lets the light that Apply wrote into slot 0 be read back.
    std::unique_ptr<RenderDevice> probe = CreateRecordingDevice(64, 64);
    ASSERT_TRUE(probe);
    lights.Apply(*probe, true, false);
    Light sun;
    ASSERT_EQ(probe->GetLight(0, sun), kDeviceOk);
    EXPECT_TRUE(probe->GetLightEnable(0));
    EXPECT_EQ(sun.type, LightType::Directional);
    EXPECT_EQ(sun.direction, Vec3(0.5f, -2.0f, 0.25f));
    EXPECT_EQ(sun.diffuse, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(sun.ambient, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(sun.attenuation0, 1.0f);

    // Fade-in 0, hold 2, fade-out 0: gone on the second tick.
    lights.AddDynamicLight(Vec3(1.0f, 2.0f, 3.0f), ColorValue{1.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 0, 2, 0);
    for (int tick = 1; tick <= 3; ++tick) {
        ASSERT_EQ(app.RunFrame(), kOk);
        EXPECT_EQ(lights.GetDynamicCount(), tick < 2 ? 1 : 0) << "tick " << tick;
    }

    // Text labels reach the fonts; the fonts go with the device objects.
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    EXPECT_EQ(hooks.FindFont, &FindFontForLabel);
    EXPECT_EQ(hooks.DrawText, &DrawLabelText);
    EXPECT_TRUE(CFontManager::Exists());
    app.ReleaseInstance();
    EXPECT_FALSE(CFontManager::Exists());
}

} // namespace
