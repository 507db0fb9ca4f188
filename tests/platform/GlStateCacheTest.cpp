// The GL device sends GL a state only when it changes, counted by the GL call counter; what
// changes GL behind the device (resource uploads and deletions, clears, a reset) is sent again,
// shown by pixels.

#include <functional>
#include <map>
#include <string>

#include "platform/GlDeviceFixture.h"
#include "support/gl/GlCallCount.h"

namespace {

class GlStateCacheTest : public GlDeviceTest {
protected:
    // A context of its own: what an earlier test's context held says nothing.
    void SetUp() override {
        ForgetGlCallModel();
        GlDeviceTest::SetUp();
    }

    // The calls one draw of a lit triangle across the back buffer makes.
    GlCallCounts CountLitDraw() {
        const Vertex v[3] = {{-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFFu},
                             {-1, 3, 0.5f, 0, 0, -1, 0xFFFFFFFFu},
                             {3, -1, 0.5f, 0, 0, -1, 0xFFFFFFFFu}};
        m_device->SetFvf(kLitFvf);
        StartGlCallCount();
        EXPECT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(Vertex)), kDeviceOk);
        StopGlCallCount();
        return GetGlCallCounts();
    }

    static uint64_t Calls(const GlCallCounts& counts, const char* name) {
        auto it = counts.callsByName.find(name);
        return it == counts.callsByName.end() ? 0 : it->second;
    }

    static std::string Redundant(const GlCallCounts& counts) {
        std::string names;
        for (const auto& [name, count] : counts.redundantByName)
            names += name + " x" + std::to_string(count) + " ";
        return names;
    }

    Light WhiteLight() const {
        Light light;
        light.type = LightType::Directional;
        light.direction = {0, 0, 1};
        light.diffuse = {1, 1, 1, 1};
        return light;
    }

    // Lit, textured through two stages, clipped by a plane that keeps everything.
    void SetBusyState(const Light& light, const Material& material, const ClipPlane& plane) {
        Identity3D();
        m_device->SetRenderState(RenderState::ZEnable, false);
        m_device->SetRenderState(RenderState::ColorVertex, false);
        m_device->SetLight(0, light);
        m_device->LightEnable(0, true);
        m_device->SetMaterial(material);
        m_device->SetClipPlane(0, plane);
        m_device->SetRenderState(RenderState::ClipPlaneEnable, 1u);
        m_device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
        m_device->SetTextureStageState(1, StageState::ColorOp, TextureOp::Modulate);
        m_device->SetTextureStageState(1, StageState::ColorArg1, TextureArg::Current);
        m_device->SetTextureStageState(1, StageState::ColorArg2, TextureArg::TFactor);
    }
};

Material GreyMaterial() {
    Material m;
    m.diffuse = {0.5f, 0.5f, 0.5f, 1};
    return m;
}

// Each case sets the states of the first draw again, then changes one item (or nothing): the
// second draw sends that item alone, and nothing that GL already held.
TEST_F(GlStateCacheTest, AStateSetAgainIsNotSentAndAChangedOneIsSentAlone) {
    const ClipPlane keepAll{0, 0, 0, 1};
    struct Case {
        const char* what;
        std::function<void(RenderDevice&)> change;
        std::map<std::string, uint64_t> sent; // the GL calls that carry the change
    };
    const Case cases[] = {
        {"nothing changed", [](RenderDevice&) {}, {}},
        {"a light set again", [&](RenderDevice& d) { d.SetLight(0, WhiteLight()); }, {}},
        {"a material set again", [](RenderDevice& d) { d.SetMaterial(GreyMaterial()); }, {}},
        {"a clip plane set again", [&](RenderDevice& d) { d.SetClipPlane(0, keepAll); }, {}},
        {"one argument of a stage (GL's second and third source)",
         [](RenderDevice& d) { d.SetTextureStageState(0, StageState::ColorArg2, TextureArg::TFactor); },
         {{"glTexEnvi", 2}}},
        {"a light's colour",
         [&](RenderDevice& d) {
             Light light = WhiteLight();
             light.diffuse = {1, 0, 0, 1};
             d.SetLight(0, light);
         },
         {{"glLightfv", 1}}},
        {"a material's emissive colour",
         [](RenderDevice& d) {
             Material m = GreyMaterial();
             m.emissive = {0.25f, 0, 0, 1};
             d.SetMaterial(m);
         },
         {{"glMaterialfv", 1}}},
        {"a clip plane", [](RenderDevice& d) { d.SetClipPlane(0, ClipPlane{1, 0, 0, 2}); }, {{"glClipPlane", 1}}},
        {"the view: the light's direction and the plane again in its eye space",
         [](RenderDevice& d) { d.SetTransform(TransformType::View, Matrix4::Translation({0, 0, 1})); },
         {{"glClipPlane", 1}, {"glLightfv", 1}}},
    };
    // The first draw of a new context sends some values GL held from the start.
    SetBusyState(WhiteLight(), GreyMaterial(), keepAll);
    (void)CountLitDraw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBusyState(WhiteLight(), GreyMaterial(), keepAll);
        m_device->SetTransform(TransformType::View, Matrix4::Identity());
        const GlCallCounts first = CountLitDraw();
        EXPECT_EQ(first.redundant, 0u) << Redundant(first);

        SetBusyState(WhiteLight(), GreyMaterial(), keepAll);
        c.change(*m_device);
        const GlCallCounts second = CountLitDraw();
        EXPECT_EQ(second.redundant, 0u) << Redundant(second);
        for (const char* name : {"glTexEnvi", "glLightfv", "glMaterialfv", "glClipPlane", "glEnable", "glDisable"}) {
            auto it = c.sent.find(name);
            EXPECT_EQ(Calls(second, name), it == c.sent.end() ? 0u : it->second) << name;
        }
    }
}

// What resources, clears and presents do to GL between draws reaches the next draw: a texture
// made or written binds itself, a texture made after one was deleted (a driver may hand out the
// deleted name again) is bound, a clear and a present open the colour mask.
TEST_F(GlStateCacheTest, StatesChangedBehindTheCacheAreSentAgain) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    auto green = MakeTexture(1, 1, {0xFF00FF00u});
    m_device->SetTexture(0, green.get());
    Quad(0, 0, 4, 4, 0, 0xFFFFFFFFu);
    auto red = MakeTexture(1, 1, {0xFFFF0000u}); // bound while made
    Quad(4, 0, 8, 4, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 1), 0x00FF00u) << "stage 0 binds its texture again after another was made";

    green.reset(); // GL unbinds it
    auto blue = MakeTexture(1, 1, {0xFF0000FFu});
    m_device->SetTexture(0, blue.get());
    Quad(8, 0, 12, 4, 0, 0xFFFFFFFFu);
    Redraw();
    EXPECT_EQ(Pixel(9, 1), 0x0000FFu) << "a texture made after one was deleted is bound and filled";

    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(RenderState::ColorWriteEnable, 0u);
    Quad(0, 8, 4, 12, 0, 0xFFFFFFFFu);
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF202020u, 1.0f, 0), kDeviceOk);
    Quad(0, 8, 4, 12, 0, 0xFFFFFFFFu);
    Redraw();
    EXPECT_EQ(Pixel(1, 9), 0x202020u) << "the colour mask a clear opened is closed again for the draw";

    // Presenting opens the mask as well; the next frame's draws close it again.
    ASSERT_EQ(m_device->EndScene(), kDeviceOk);
    ASSERT_EQ(m_device->Present(), kDeviceOk);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    Quad(0, 8, 4, 12, 0, 0xFFFFFFFFu);
    Redraw();
    EXPECT_EQ(Pixel(1, 9), 0x202020u) << "a new frame after a present draws with the mask closed";
}

// A reset (a lost device, a new size) leaves GL's state unknown: the next draw sends what it
// needs, and what was set before the reset no longer shows.
TEST_F(GlStateCacheTest, AResetDeviceStartsClean) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    m_device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg2);
    m_device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::TFactor);
    m_device->SetRenderState(RenderState::TextureFactor, 0xFFFF0000u);
    Quad(0, 0, 4, 4, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);

    ASSERT_EQ(m_device->EndScene(), kDeviceOk);
    PresentParameters params = m_device->GetPresentParameters();
    ASSERT_EQ(m_device->Reset(params), kDeviceOk);
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0), kDeviceOk);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    m_device->SetRenderState(RenderState::ZEnable, false);
    m_device->SetFvf(kRhwFvf);
    const RhwVertex v[4] = {{0, 0, 0, 1, 0xFF00FF00u, 0, 0},
                            {4, 0, 0, 1, 0xFF00FF00u, 1, 0},
                            {0, 4, 0, 1, 0xFF00FF00u, 0, 1},
                            {4, 4, 0, 1, 0xFF00FF00u, 1, 1}};
    StartGlCallCount();
    ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(RhwVertex)), kDeviceOk);
    StopGlCallCount();
    EXPECT_GT(Calls(GetGlCallCounts(), "glTexEnvi"), 0u) << "the stage is sent afresh";
    Redraw();
    EXPECT_EQ(Pixel(1, 1), 0x00FF00u) << "the default stage: white texel times the vertex colour";
}

} // namespace
