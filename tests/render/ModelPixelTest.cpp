// A lit, textured model drawn through the OpenGL device (SDL's offscreen driver, Mesa llvmpipe):
// the box's top face takes the texture's colour under a light from above and goes black under a
// light from below, which also shows that the faces the model draws are the outer ones.

#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "ModelFixture.h"
#include "entities/CameraManager.h"
#include "render/LightManager.h"
#include "render/Model.h"

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;

class ModelPixelTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
        m_window = SDL_CreateWindow("ModelPixelTest", 0, 0, int(kWidth), int(kHeight),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
            GTEST_SKIP() << "no GL window: " << SDL_GetError();
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.vsync = false;
        m_gl = CreateGlDevice(m_window, params);
        if (!m_gl)
            GTEST_SKIP() << "no OpenGL context could be created";
    }
    void TearDown() override {
        // Textures and meshes go before their device.
        ResetSingletons();
        m_gl.reset();
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_Quit();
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

    SDL_Window* m_window = nullptr;
    std::unique_ptr<RenderDevice> m_gl;
};

} // namespace

TEST_F(ModelPixelTest, LitTexturedBoxFacesTheLight) {
    float lo[3] = {-3, -3, -1}, hi[3] = {3, 3, 1};
    WriteText("Models/Lit.x", BoxXFile("Lit", lo, hi, "Red.tga"));
    const std::string red = TgaImage(4, 0xFFFF0000u);
    m_game.WriteBytes("Models/Red.tga", red.data(), red.size());
    WriteModel("Lit", "Lit.x", R"(<bEnableLighting Value="true"/>)");
    CModel model;
    ASSERT_TRUE(model.Create(m_gl.get(), Path("Models/Lit.xml")));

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
