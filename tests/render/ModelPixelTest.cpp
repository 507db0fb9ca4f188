// A lit, textured model drawn through the OpenGL device (SDL's offscreen driver, Mesa llvmpipe):
// the box's top face takes the texture's colour under a light from above and goes black under a
// light from below, which also shows that the faces the model draws are the outer ones.

#include <string>
#include <vector>

#include "GlFixture.h"
#include "ModelFixture.h"
#include "data/Options.h"
#include "entities/CameraManager.h"
#include "render/D3DFile.h"
#include "render/LightManager.h"
#include "render/Model.h"
#include "render/ShadowBounds.h"

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;

class ModelPixelTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        std::string why;
        if (!m_target.Open(kWidth, kHeight, why))
            GTEST_SKIP() << why;
        m_gl = m_target.Device();
    }
    void TearDown() override {
        // Textures and meshes go before their device.
        ResetSingletons();
        m_target.Close();
    }

    // Draws `model` on a blue background with one white directional light along `direction`;
    // counts the pixels that are strongly red and those that are black.
    void Draw(CModel& model, const Vec3& direction, int& red, int& black) {
        Light light;
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        light.direction = direction;
        CLightManager::GetInstance().Clear();
        CLightManager::GetInstance().AddStaticLight(light);
        CCameraManager::GetInstance().Restore(*m_gl);
        m_gl->Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(m_gl->BeginScene(), kDeviceOk);
        model.Render(Matrix4::Identity());
        m_gl->EndScene();
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(m_gl->ReadBackBuffer(rgba, w, h));
        red = black = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            red += rgba[i] > 200 && rgba[i + 1] < 40 && rgba[i + 2] < 40;
            black += rgba[i] < 20 && rgba[i + 1] < 20 && rgba[i + 2] < 20;
        }
        CLightManager::GetInstance().Clear();
    }

    GlTarget m_target;
    RenderDevice* m_gl = nullptr;
};

} // namespace

TEST_F(ModelPixelTest, LitTexturedBoxFacesTheLight) {
    float lo[3] = {-3, -3, -1}, hi[3] = {3, 3, 1};
    WriteText("Models/Lit.x", BoxXFile("Lit", lo, hi, "Red.tga"));
    const std::string red = TgaImage(4, 0xFFFF0000u);
    m_game.WriteBytes("Models/Red.tga", red.data(), red.size());
    WriteModel("Lit", "Lit.x", R"(<bEnableLighting Value="true"/>)");
    CModel model;
    ASSERT_TRUE(model.Create(m_gl, Path("Models/Lit.xml")));

    int redFromAbove = 0, blackFromAbove = 0;
    Draw(model, {0.0f, 0.0f, -1.0f}, redFromAbove, blackFromAbove);
    int redFromBelow = 0, blackFromBelow = 0;
    Draw(model, {0.0f, 0.0f, 1.0f}, redFromBelow, blackFromBelow);
    // The top face covers a good part of the picture; lit from above it is the texture's red.
    EXPECT_GT(redFromAbove, int(kWidth * kHeight / 20));
    // Lit from below it is black (materials have no ambient part), and nothing is red.
    EXPECT_EQ(redFromBelow, 0);
    EXPECT_GE(blackFromBelow, redFromAbove + blackFromAbove);
}

TEST_F(ModelPixelTest, ShadowVolumeDarkensTheFloorBehindTheCaster) {
    float floorLo[3] = {-20, -20, -2}, floorHi[3] = {20, 20, -1};
    float boxLo[3] = {-1, -1, 0}, boxHi[3] = {1, 1, 2};
    WriteText("Models/Floor.x", BoxXFile("Floor", floorLo, floorHi));
    WriteText("Models/Caster.x",
              BoxXFile("Box", boxLo, boxHi) + BoxXFile("$ShadowModel", boxLo, boxHi).substr(17));
    WriteModel("Floor", "Floor.x", "");
    WriteModel("Caster", "Caster.x", R"(<bCastShadow Value="true"/>)");
    // A blended model drawn last leaves a transparent texture and the alpha test behind.
    float glassLo[3] = {8, 8, 0}, glassHi[3] = {9, 9, 1};
    WriteText("Models/Glass.x", BoxXFile("Glass", glassLo, glassHi, "Clear.tga"));
    const std::string clear = TgaImage(2, 0x00FFFFFFu);
    m_game.WriteBytes("Models/Clear.tga", clear.data(), clear.size());
    WriteModel("Glass", "Glass.x", R"(<bUseAlpha Value="true"/><sAlphaFunction Value="Add"/>)");
    CModel floor, caster, glass;
    ASSERT_TRUE(glass.Create(m_gl, Path("Models/Glass.xml")));
    ASSERT_TRUE(floor.Create(m_gl, Path("Models/Floor.xml")));
    ASSERT_TRUE(caster.Create(m_gl, Path("Models/Caster.xml")));
    ASSERT_NE(caster.file->shadowFrame, nullptr);
    // Light falling away from the camera and down: the shadow lands on the floor beyond the box.
    CGlobalOptions::GetInstance().p3LightVector = {-1.0f, -1.0f, -0.5f};
    CCameraManager::GetInstance().Restore(*m_gl);

    const auto draw = [&](bool shadows, std::vector<uint8_t>& rgba) {
        m_gl->Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(m_gl->BeginScene(), kDeviceOk);
        floor.Render(Matrix4::Identity());
        caster.Render(Matrix4::Identity());
        glass.Render(Matrix4::Identity());
        if (shadows) {
            caster.RenderShadow(Matrix4::Identity());
            // What the frame does after the shadow pass: darken every stencilled pixel.
            RenderDevice& d = *m_gl;
            d.SetRenderState(RenderState::ZEnable, 0u);
            d.SetRenderState(RenderState::StencilEnable, 1u);
            d.SetRenderState(RenderState::StencilRef, 1u);
            d.SetRenderState(RenderState::StencilFunc, CompareFunc::LessEqual);
            d.SetRenderState(RenderState::StencilPass, StencilOp::Keep);
            d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
            d.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
            d.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
            d.SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
            d.SetRenderState(RenderState::CullMode, CullMode::None);
            d.SetTexture(0, nullptr);
            d.SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg2);
            d.SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
            d.SetTextureStageState(0, StageState::AlphaOp, TextureOp::SelectArg2);
            d.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::Diffuse);
            struct {
                float x, y, z, rhw;
                uint32_t color;
            } quad[4] = {{0, 0, 0, 1, 0x80000000u},
                         {float(kWidth), 0, 0, 1, 0x80000000u},
                         {0, float(kHeight), 0, 1, 0x80000000u},
                         {float(kWidth), float(kHeight), 0, 1, 0x80000000u}};
            d.SetFvf(Fvf::XyzRhw | Fvf::Diffuse);
            d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof quad[0]);
        }
        m_gl->EndScene();
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(m_gl->ReadBackBuffer(rgba, w, h));
    };
    std::vector<uint8_t> plain, shaded;
    draw(false, plain);
    Viewport touched;
    EXPECT_FALSE(CShadowBounds::GetInstance().Take(m_gl->GetViewport(), touched)) << "no volume drawn";
    draw(true, shaded);
    ASSERT_TRUE(CShadowBounds::GetInstance().Take(m_gl->GetViewport(), touched));
    EXPECT_LT(touched.width * touched.height, kWidth * kHeight) << "the volume's part of the picture";
    int darker = 0, changedElsewhere = 0, outside = 0;
    for (size_t i = 0; i + 3 < plain.size(); i += 4) {
        const uint32_t x = uint32_t(i / 4 % kWidth), y = uint32_t(i / 4 / kWidth);
        if (shaded[i] != plain[i])
            outside += x < touched.x || y < touched.y || x >= touched.x + touched.width ||
                       y >= touched.y + touched.height;
        if (shaded[i] + 40 < plain[i])
            ++darker;
        else if (shaded[i] != plain[i])
            ++changedElsewhere;
    }
    EXPECT_EQ(outside, 0) << "every pixel the shadow pass changes lies in the volumes' bounds";
    // A patch of the floor (about 2 x 3 units, some 80 pixels here) is darkened; the rest of the
    // picture is left as it was.
    EXPECT_GT(darker, 40);
    EXPECT_LT(changedElsewhere, darker / 4);
}
