// Pixel tests of the OpenGL device through SDL's offscreen video driver (Mesa llvmpipe).

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/GlDeviceFixture.h"
#include "platform/RenderDevice.h"

// Mesa's GL drivers keep allocations until the process ends; they are not ours to free. The
// driver libraries are pinned in memory (never unloaded when SDL lets go of GL), so the leak
// checker can still tell whose allocations those are. libsndfile leaves the vorbis_info of an
// OGG stream it fails to open behind (the damaged-file audio tests of this executable).
extern "C" const char* __lsan_default_suppressions() {
    // Each line is one leak-sanitizer pattern: a leak whose stack names a matching module or
    // function is not reported.
    return "leak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libLLVM\nleak:"
           "libglapi\n"
           "leak:libdrm\nleak:libEGL.so\nleak:libGLdispatch\nleak:libGL.so\n"
           "leak:vorbis_info_init\n";
}

namespace {

// Runs once during static initialisation, before any test; RTLD_NODELETE keeps each library mapped
// after GL is unloaded, and a library that fails to open is passed over. The bool exists only to
// run the lambda.
const bool g_driversPinned = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

TEST_F(GlDeviceTest, ClearFillsTheViewportRectangleOnly) {
    // Viewport fields are x, y, width, height, then the depth range: columns 8 to 23 and rows 4 to
    // 13.
    m_device->SetViewport(Viewport{8, 4, 16, 10, 0, 1});
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF336699u, 1.0f, 0), kDeviceOk);
    EXPECT_EQ(Pixel(8, 4), 0x336699u);
    // (23, 13) is the last pixel inside; one more column or row is outside and stays at the
    // fixture's black.
    EXPECT_EQ(Pixel(23, 13), 0x336699u);
    EXPECT_EQ(Pixel(24, 13), 0x000000u);
    EXPECT_EQ(Pixel(23, 14), 0x000000u);
    EXPECT_EQ(Pixel(7, 4), 0x000000u);
}

TEST_F(GlDeviceTest, WithDrawingOffFramesReachNoPixelsButStatesStillTakeEffect) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    // Drawn while drawing is still on: this white quad is what the later checks at (1, 1) find.
    Quad(0, 0, 4, 4, 0, 0xFFFFFFFFu);
    // From here the end of the scene, the red clear and the textured quad all reach no pixels.
    m_device->SetDrawingEnabled(false);
    ASSERT_EQ(m_device->EndScene(), kDeviceOk);
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFFFF0000u, 1.0f, 0), kDeviceOk);
    ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    auto texture = MakeTexture(1, 1, {0xFF00FF00u});
    m_device->SetTexture(0, texture.get()); // set while off, used once drawing is back
    Quad(0, 0, 4, 4, 0, 0xFFFFFFFFu);
    // A null vertex pointer is still refused while drawing is off, so argument checks run either
    // way.
    EXPECT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nullptr, 0), kDeviceInvalidCall)
        << "still checked";
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu) << "neither the clear nor the quad drawn";
    EXPECT_EQ(Pixel(5, 5), 0x000000u);

    // Back on: the quad at 4..8 uses the green texture set while drawing was off, with its white
    // vertex colour.
    m_device->SetDrawingEnabled(true);
    Quad(4, 4, 8, 8, 0, 0xFFFFFFFFu);
    // Drops the pixels read above; without this Pixel would answer from the old copy.
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu);
}

TEST_F(GlDeviceTest, PretransformedQuadCoversExactPixelsAndTexels) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    // Right and bottom edges are exclusive: Quad(2, 3, 6, 8) fills columns 2 to 5 and rows 3 to 7,
    // which the six probes check from both sides.
    Quad(2, 3, 6, 8, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(2, 3), 0xFFFFFFu);
    EXPECT_EQ(Pixel(5, 7), 0xFFFFFFu);
    EXPECT_EQ(Pixel(1, 3), 0u);
    EXPECT_EQ(Pixel(6, 3), 0u);
    EXPECT_EQ(Pixel(2, 2), 0u);
    EXPECT_EQ(Pixel(2, 8), 0u);

    // A 4x4 texture over a 4x4-pixel quad with point sampling lands texel for pixel.
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16);
    auto texture = MakeTexture(4, 4, texels);
    m_device->SetTexture(0, texture.get());
    // Default coordinates 0..1 over four pixels put each pixel centre inside its own texel.
    Quad(20, 20, 24, 24, 0, 0xFFFFFFFFu);
    Redraw();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(20 + x, 20 + y), texels[y * 4 + x] & 0xFFFFFF) << x << "," << y;
}

TEST_F(GlDeviceTest, CullModesJudgeWindingOnScreen) {
    struct Case {
        CullMode mode;
        bool clockwise;
        bool drawn;
    };
    // Clockwise culling drops triangles clockwise on screen, counter-clockwise drops the others,
    // None drops neither; each case runs both pretransformed and through the transforms.
    const Case cases[] = {
        {CullMode::Clockwise, true, false},
        {CullMode::Clockwise, false, true},
        {CullMode::CounterClockwise, true, true},
        {CullMode::CounterClockwise, false, false},
        {CullMode::None, true, true},
        {CullMode::None, false, true},
    };
    Identity3D();
    m_device->SetRenderState(RenderState::Lighting, false);
    m_device->SetRenderState(RenderState::ZEnable, false);
    for (const Case& c : cases) {
        for (bool pretransformed : {true, false}) {
            // Cleared per run so a triangle from the previous run cannot be taken for this one.
            ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0), kDeviceOk);
            m_device->SetRenderState(RenderState::CullMode, c.mode);
            // Top-left, top-right, bottom-left is clockwise as seen on screen.
            if (pretransformed) {
                RhwVertex v[3] = {{8, 8, 0, 1, 0xFFFFFFFF, 0, 0},
                                  {40, 8, 0, 1, 0xFFFFFFFF, 0, 0},
                                  {8, 40, 0, 1, 0xFFFFFFFF, 0, 0}};
                // Swapping the second and third vertex reverses the winding.
                if (!c.clockwise)
                    std::swap(v[1], v[2]);
                m_device->SetFvf(kRhwFvf);
                ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(RhwVertex)),
                          kDeviceOk);
            } else {
                // Clip-space y points up, so these are top-left, top-right and bottom-left on
                // screen, the same order as the pretransformed triangle.
                Vertex v[3] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                               {0.5f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                               {-0.5f, -0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF}};
                if (!c.clockwise)
                    std::swap(v[1], v[2]);
                m_device->SetFvf(kLitFvf);
                ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(Vertex)),
                          kDeviceOk);
            }
            Redraw();
            // Each probe sits just inside the right-angle corner: (14, 14) for the pixel triangle;
            // for the other, x -0.5 and y 0.5 map to column 16 and row 12, and (24, 18) lies
            // halfway to the hypotenuse.
            uint32_t probe = pretransformed ? Pixel(14, 14) : Pixel(kWidth / 2 - 8, kHeight / 2 - 6);
            // The clear is black, so any non-zero colour means the triangle was drawn.
            EXPECT_EQ(probe != 0, c.drawn)
                << "mode " << uint32_t(c.mode) << (c.clockwise ? " clockwise" : " ccw")
                << (pretransformed ? " pretransformed" : " transformed");
        }
    }
}

TEST_F(GlDeviceTest, DepthTestAndDepthWrite) {
    // Without depth writes a near quad leaves the buffer at 1, so a far one still passes.
    m_device->SetRenderState(RenderState::ZWriteEnable, false);
    // With writes off the red quad at 0.3 leaves depth 1, so the green one at 0.7 also passes and
    // covers it.
    Quad(0, 0, 16, 16, 0.3f, 0xFFFF0000u);
    Quad(0, 0, 16, 16, 0.7f, 0xFF00FF00u);
    m_device->SetRenderState(RenderState::ZWriteEnable, true);
    Quad(20, 0, 36, 16, 0.3f, 0xFFFF0000u);
    // Here 0.3 was written, so 0.7 fails and red stays.
    Quad(20, 0, 36, 16, 0.7f, 0xFF00FF00u);
    m_device->SetRenderState(RenderState::ZFunc, CompareFunc::Greater);
    Quad(40, 0, 56, 16, 0.7f, 0xFF0000FFu); // depth 1 from the clear: 0.7 is not greater
    EXPECT_EQ(Pixel(8, 8), 0x00FF00u);
    EXPECT_EQ(Pixel(28, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(48, 8), 0x000000u);
}

TEST_F(GlDeviceTest, StencilCountsOverlapsAndGatesAQuad) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    m_device->SetRenderState(RenderState::StencilEnable, true);
    m_device->SetRenderState(RenderState::StencilFunc, CompareFunc::Always);
    m_device->SetRenderState(RenderState::StencilPass, StencilOp::Incr);
    // Colour writes masked to nothing: these quads change only the stencil buffer.
    m_device->SetRenderState(RenderState::ColorWriteEnable, 0u);
    Quad(0, 0, 32, 32, 0, 0xFFFFFFFFu);  // stencil 1
    Quad(16, 0, 48, 32, 0, 0xFFFFFFFFu); // 2 where they overlap
    m_device->SetRenderState(RenderState::StencilPass, StencilOp::Decr);
    Quad(40, 0, 48, 32, 0, 0xFFFFFFFFu); // back to 0 at the right end
    EXPECT_EQ(Pixel(8, 8), 0u) << "colour writes were off";

    m_device->SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
    m_device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    m_device->SetRenderState(RenderState::StencilFunc, CompareFunc::Equal);
    m_device->SetRenderState(RenderState::StencilRef, 1u);
    // Covers the whole 64 by 48 buffer, but only pixels whose stencil equals 1 take the green:
    // columns 0 to 15 and 32 to 39 of rows 0 to 31.
    Quad(0, 0, 64, 48, 0, 0xFF00FF00u);
    Redraw();
    EXPECT_EQ(Pixel(8, 8), 0x00FF00u);  // 1
    EXPECT_EQ(Pixel(24, 8), 0u);        // 2
    EXPECT_EQ(Pixel(36, 8), 0x00FF00u); // 1
    EXPECT_EQ(Pixel(44, 8), 0u);        // 0 after the decrement
    EXPECT_EQ(Pixel(8, 40), 0u);        // never stenciled
}

TEST_F(GlDeviceTest, TextureFactorModulatesAndAlphaTestRejectsZeroAlpha) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    // Texels are ARGB: red 0x80, green 0xC0, blue 0xFF, alpha 0 on the left and 0xFF on the right;
    // over the 32-pixel quad each takes one 16-pixel half.
    auto texture = MakeTexture(2, 1, {0x0080C0FFu, 0xFF80C0FFu}); // left texel alpha 0
    m_device->SetTexture(0, texture.get());
    m_device->SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    m_device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    m_device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::TFactor);
    // A factor of 0x80 is about one half: 0x80, 0xC0 and 0xFF become about 0x40, 0x60 and 0x80,
    // with one step allowed for rounding.
    m_device->SetRenderState(RenderState::TextureFactor, 0xFF808080u);
    m_device->SetRenderState(RenderState::AlphaTestEnable, true);
    m_device->SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
    // Only fragments with alpha above 0 survive, so the left half stays black.
    m_device->SetRenderState(RenderState::AlphaRef, 0u);
    Quad(0, 0, 32, 16, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(8, 8), 0u) << "alpha 0 fails the test";
    uint32_t p = Pixel(24, 8);
    EXPECT_NEAR(int(p >> 16), 0x40, 1);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x60, 1);
    EXPECT_NEAR(int(p & 0xFF), 0x80, 1);
}

TEST_F(GlDeviceTest, AdditiveAndSaturateBlending) {
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF404040u, 1.0f, 0), kDeviceOk);
    m_device->SetRenderState(RenderState::ZEnable, false);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, true);
    m_device->SetRenderState(RenderState::SrcBlend, BlendFactor::One);
    m_device->SetRenderState(RenderState::DestBlend, BlendFactor::One);
    // Source and destination factors of one add the quad to the 0x404040 clear: 0x302010 gives
    // 0x706050.
    Quad(0, 0, 16, 16, 0, 0xFF302010u);
    // 0xF0 + 0x40 already exceeds 0xFF, so each channel clamps; the second quad checks that adding
    // again keeps it at white.
    Quad(20, 0, 36, 16, 0, 0xFFF0F0F0u);
    Quad(20, 0, 36, 16, 0, 0xFFF0F0F0u);
    m_device->SetRenderState(RenderState::SrcBlend, BlendFactor::DestColor);
    Quad(40, 0, 56, 16, 0, 0xFF808080u); // src * dest + dest = 0x40 * 0.5 + 0x40
    EXPECT_EQ(Pixel(8, 8), 0x706050u);
    EXPECT_EQ(Pixel(28, 8), 0xFFFFFFu) << "additive saturates at white";
    // 0x80 / 0xFF is a little over one half, so 0x40 scaled by it is about 0x20, and adding 0x40
    // gives 0x60 within one step.
    uint32_t p = Pixel(48, 8);
    EXPECT_NEAR(int(p >> 16), 0x60, 1);
    EXPECT_NEAR(int(p & 0xFF), 0x60, 1);
}

TEST_F(GlDeviceTest, UserClipPlaneInWorldSpaceCutsAQuad) {
    Identity3D();
    // The view moves everything right by 0.25 (a quarter of the half-width): the plane x >= 0,
    // given in world space, must cut where world x = 0 lands, at column 40.
    m_device->SetTransform(TransformType::View, Matrix4::Translation(0.25f, 0, 0));
    m_device->SetRenderState(RenderState::Lighting, false);
    // Culling off, so the strip's winding cannot hide the quad.
    m_device->SetRenderState(RenderState::CullMode, CullMode::None);
    // The plane keeps points where 1 * x + 0 * y + 0 * z + 0 is at least 0, that is world x >= 0.
    m_device->SetClipPlane(0, ClipPlane{1, 0, 0, 0});
    m_device->SetRenderState(RenderState::ClipPlaneEnable, 1u);
    // World x from -1.25 to 0.75, moved right by 0.25 by the view, spans clip x -1 to 1, the whole
    // width; world x 0 becomes clip x 0.25, column (0.25 + 1) / 2 * 64 = 40.
    const Vertex v[4] = {{-1.25f, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                         {0.75f, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                         {-1.25f, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                         {0.75f, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF}};
    m_device->SetFvf(kLitFvf);
    ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex)), kDeviceOk);
    // Columns 38 and 41 straddle the cut at 40; 63 is the last column, still inside the quad.
    EXPECT_EQ(Pixel(38, 24), 0u);
    EXPECT_EQ(Pixel(41, 24), 0xFFFFFFu);
    EXPECT_EQ(Pixel(63, 24), 0xFFFFFFu);
}

TEST_F(GlDeviceTest, DirectionalAndPointLightsWithAttenuation) {
    Identity3D();
    // A white diffuse material and zero ambient leave the light as the only source of colour.
    Material white;
    white.diffuse = {1, 1, 1, 1};
    m_device->SetMaterial(white);
    m_device->SetRenderState(RenderState::Lighting, true);
    m_device->SetRenderState(RenderState::Ambient, 0u);
    auto lightAndDraw = [&](const Light& light) {
        m_device->SetLight(0, light);
        m_device->LightEnable(0, true);
        // A small quad facing the viewer (normal towards -z) at depth 0.5, drawn without
        // vertex colours feeding the material.
        m_device->SetRenderState(RenderState::ColorVertex, false);
        const Vertex v[4] = {{-0.1f, 0.1f, 0.5f, 0, 0, -1, 0},
                             {0.1f, 0.1f, 0.5f, 0, 0, -1, 0},
                             {-0.1f, -0.1f, 0.5f, 0, 0, -1, 0},
                             {0.1f, -0.1f, 0.5f, 0, 0, -1, 0}};
        m_device->SetFvf(kLitFvf);
        // Target and depth are cleared each time so only this call's quad is read.
        EXPECT_EQ(m_device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0), kDeviceOk);
        EXPECT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex)), kDeviceOk);
        Redraw();
        // Returns the red channel at pixel (32, 24), inside the quad, which spans columns of about
        // 29 to 35.
        return int(Pixel(kWidth / 2, kHeight / 2) >> 16);
    };
    Light sun;
    sun.type = LightType::Directional;
    sun.diffuse = {1, 1, 1, 1};
    sun.direction = {0, 0, 1}; // travelling into the screen, onto the quad's face
    // The direction is exactly opposite the normal, so the lit fraction is 1 and red reaches 0xFF,
    // less one step for rounding.
    EXPECT_GE(lightAndDraw(sun), 0xFE);
    // Reversed, the light falls on the back: the cosine is negative and clamps to 0.
    sun.direction = {0, 0, -1};
    EXPECT_EQ(lightAndDraw(sun), 0) << "lit from behind";

    struct Case {
        float a0, a1, a2, range;
        int expected;
    };
    // The light sits 2 units in front of the quad: 1 / (a0 + a1 d + a2 d^2), and nothing at all
    // when the quad lies beyond its range.
    const Case cases[] = {{1, 0, 0, 100, 255}, {0, 1, 0, 100, 128}, {0, 0, 1, 100, 64},
                          {1, 0, 1, 100, 51},  {1, 0, 0, 1.5f, 0},  {1, 0, 0, 2.1f, 255}};
    // At d = 2: 1 / 1 gives 255, 1 / 2 gives 128, 1 / 4 gives 64, 1 / (1 + 4) gives 51; a range of
    // 1.5 falls short of 2 and gives 0, while 2.1 reaches the quad at full strength.
    for (const Case& c : cases) {
        Light bulb;
        bulb.type = LightType::Point;
        bulb.diffuse = {1, 1, 1, 1};
        // On the quad's axis at z -1.5: 2 units from the quad at z 0.5, straight along its normal,
        // so only attenuation scales the light.
        bulb.position = {0, 0, -1.5f};
        bulb.range = c.range;
        bulb.attenuation0 = c.a0;
        bulb.attenuation1 = c.a1;
        bulb.attenuation2 = c.a2;
        // Three steps of tolerance cover rounding in the lighting.
        EXPECT_NEAR(lightAndDraw(bulb), c.expected, 3)
            << c.a0 << " " << c.a1 << " " << c.a2 << " range " << c.range;
    }
}

TEST_F(GlDeviceTest, StateBlockReplaysItsStatesOnTheGpu) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    StateBlockHandle additive = 0;
    // ZEnable was set before recording began and is not part of the block.
    ASSERT_EQ(m_device->BeginStateBlock(), kDeviceOk);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, true);
    m_device->SetRenderState(RenderState::SrcBlend, BlendFactor::One);
    m_device->SetRenderState(RenderState::DestBlend, BlendFactor::One);
    m_device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    m_device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::TFactor);
    m_device->SetRenderState(RenderState::TextureFactor, 0xFF202020u);
    // EndStateBlock writes the new block's handle into additive.
    ASSERT_EQ(m_device->EndStateBlock(additive), kDeviceOk);

    Quad(0, 0, 16, 16, 0, 0xFF800000u); // the block is recorded, not applied: plain red
    ASSERT_EQ(m_device->ApplyStateBlock(additive), kDeviceOk);
    // Applied: blending adds source to destination and stage 0 outputs the factor, so the 0x800000
    // already there becomes 0xA02020.
    Quad(0, 0, 16, 16, 0, 0xFF800000u); // adds the factor, ignoring the vertex colour
    // On black the same draw leaves the factor alone, 0x202020.
    Quad(20, 0, 36, 16, 0, 0xFF800000u);
    EXPECT_EQ(Pixel(8, 8), 0xA02020u);
    EXPECT_EQ(Pixel(28, 8), 0x202020u);
}

TEST_F(GlDeviceTest, StageOneMultiplyAddAndStageZeroTextureTransform) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    // Left texel red, right texel blue; a translation of half a texture swaps them.
    auto texture = MakeTexture(2, 1, {0xFFFF0000u, 0xFF0000FFu});
    m_device->SetTexture(0, texture.get());
    m_device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    m_device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    Matrix4 shift;
    shift.m[2][0] = 0.5f; // two-component coordinates take their translation from row 2
    m_device->SetTransform(TransformType::Texture0, shift);
    // Count2 applies the texture matrix to two coordinates: with u moved by 0.5 the left half
    // reads the blue texel, and the right half reads from u 1 to 1.5, expected to be red.
    m_device->SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Count2);
    // Stage 1: current + current * diffuse, diffuse a half grey: 1.5 x the texture colour.
    m_device->SetTextureStageState(1, StageState::ColorOp, TextureOp::MultiplyAdd);
    m_device->SetTextureStageState(1, StageState::ColorArg0, TextureArg::Current);
    m_device->SetTextureStageState(1, StageState::ColorArg1, TextureArg::Current);
    m_device->SetTextureStageState(1, StageState::ColorArg2, TextureArg::Diffuse);
    // Diffuse 0x80 makes stage 1 give about 1.5 times the current colour, so full-strength texels
    // clamp at 0xFF.
    Quad(0, 0, 32, 16, 0, 0xFF808080u);
    uint32_t left = Pixel(4, 8), right = Pixel(28, 8);
    EXPECT_EQ(left >> 16, 0u);
    EXPECT_EQ(left & 0xFF, 0xFFu);
    EXPECT_EQ(right >> 16, 0xFFu);
    // Without clamping the test would not tell add from replace: halve the texture first.
    texture = MakeTexture(1, 1, {0xFF606060u});
    m_device->SetTexture(0, texture.get());
    Quad(40, 0, 48, 8, 0, 0xFF808080u);
    Redraw();
    // 0x60 * 1.5 = 0x90 stays below 0xFF; a replace would leave 0x60 and a plain multiply about
    // 0x30.
    EXPECT_NEAR(int(Pixel(44, 4) >> 16), 0x90, 2);
}

TEST_F(GlDeviceTest, IndexedDrawsFromDynamicBuffersHonourDiscardAndBaseVertex) {
    m_device->SetRenderState(RenderState::ZEnable, false);
    m_device->SetRenderState(RenderState::CullMode, CullMode::None);
    std::unique_ptr<VertexBuffer> vb;
    std::unique_ptr<IndexBuffer> ib;
    // Eight pretransformed vertices, room for two quads; the index buffer holds six 16-bit
    // indices, 12 bytes.
    ASSERT_EQ(m_device->CreateVertexBuffer(8 * sizeof(RhwVertex), Usage::Dynamic | Usage::WriteOnly, kRhwFvf,
                                           Pool::Default, vb),
              kDeviceOk);
    ASSERT_EQ(m_device->CreateIndexBuffer(6 * 2, Usage::WriteOnly, Pool::Managed, ib), kDeviceOk);
    void* data = nullptr;
    // Offset and size 0; the copy below writes all 12 bytes through the returned pointer.
    ASSERT_EQ(ib->Lock(0, 0, data, 0), kDeviceOk);
    // Two triangles over corners 0 to 3, in the top-left, top-right, bottom-left, bottom-right
    // order writeQuad writes.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    // Writes an 8 by 8 pixel quad at column x into vertex slots first to first + 3, locking only
    // those four vertices' bytes.
    auto writeQuad = [&](uint32_t first, float x, uint32_t colour, uint32_t flags) {
        ASSERT_EQ(vb->Lock(first * sizeof(RhwVertex), 4 * sizeof(RhwVertex), data, flags), kDeviceOk);
        const RhwVertex q[4] = {{x, 0, 0, 1, colour, 0, 0},
                                {x + 8, 0, 0, 1, colour, 0, 0},
                                {x, 8, 0, 1, colour, 0, 0},
                                {x + 8, 8, 0, 1, colour, 0, 0}};
        std::memcpy(data, q, sizeof q);
        ASSERT_EQ(vb->Unlock(), kDeviceOk);
    };
    m_device->SetFvf(kRhwFvf);
    m_device->SetStreamSource(vb.get(), sizeof(RhwVertex));
    writeQuad(0, 0, 0xFFFF0000u, LockFlags::Discard);
    // NoOverwrite fills slots 4 to 7 and leaves slots 0 to 3 as written.
    writeQuad(4, 16, 0xFF00FF00u, LockFlags::NoOverwrite);
    m_device->SetIndices(ib.get(), 0);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kDeviceOk);
    // Base vertex 4: the same indices 0 to 3 now reach slots 4 to 7, the green quad at column 16.
    m_device->SetIndices(ib.get(), 4);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kDeviceOk);
    // Discard overwrites slots 0 to 3 after the red quad was drawn from them: the red pixels must
    // stay, and the next draw must show blue at column 32.
    writeQuad(0, 32, 0xFF0000FFu, LockFlags::Discard);
    m_device->SetIndices(ib.get(), 0);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kDeviceOk);
    EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(20, 4), 0x00FF00u);
    EXPECT_EQ(Pixel(36, 4), 0x0000FFu);
    ASSERT_EQ(m_device->EndScene(), kDeviceOk);
    m_device->SetStreamSource(nullptr, 0);
    PresentParameters params = m_device->GetPresentParameters();
    EXPECT_EQ(m_device->Reset(params), kDeviceInvalidCall) << "the dynamic buffer is still alive";
    // Releasing the default-pool dynamic buffer lets Reset succeed; the managed index buffer stays
    // alive through it.
    vb.reset();
    EXPECT_EQ(m_device->Reset(params), kDeviceOk);
}

TEST_F(GlDeviceTest, TransformedDrawsFromDynamicBuffersSeeTheirLatestContents) {
    Identity3D();
    m_device->SetRenderState(RenderState::Lighting, false);
    m_device->SetRenderState(RenderState::ZEnable, false);
    m_device->SetRenderState(RenderState::CullMode, CullMode::None);
    std::unique_ptr<VertexBuffer> vb;
    std::unique_ptr<IndexBuffer> ib;
    // Dynamic without WriteOnly here, and the index buffer is dynamic in the default pool too.
    ASSERT_EQ(m_device->CreateVertexBuffer(8 * sizeof(Vertex), Usage::Dynamic, kLitFvf, Pool::Default, vb),
              kDeviceOk);
    ASSERT_EQ(m_device->CreateIndexBuffer(6 * 2, Usage::Dynamic, Pool::Default, ib), kDeviceOk);
    void* data = nullptr;
    auto writeQuad = [&](uint32_t first, float x, uint32_t colour, uint32_t flags) {
        ASSERT_EQ(vb->Lock(first * sizeof(Vertex), 4 * sizeof(Vertex), data, flags), kDeviceOk);
        // Clip space under identity transforms: x to x + 0.25 and y 0 to 0.5, at depth 0.5.
        const Vertex q[4] = {{x, 0.5f, 0.5f, 0, 0, -1, colour},
                             {x + 0.25f, 0.5f, 0.5f, 0, 0, -1, colour},
                             {x, 0, 0.5f, 0, 0, -1, colour},
                             {x + 0.25f, 0, 0.5f, 0, 0, -1, colour}};
        std::memcpy(data, q, sizeof q);
        ASSERT_EQ(vb->Unlock(), kDeviceOk);
    };
    ASSERT_EQ(ib->Lock(0, 0, data, LockFlags::Discard), kDeviceOk);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), kDeviceOk);
    m_device->SetFvf(kLitFvf);
    m_device->SetStreamSource(vb.get(), sizeof(Vertex));
    // Base vertex 4 serves the indexed draw; DrawPrimitive below still starts at slot 0.
    m_device->SetIndices(ib.get(), 4);
    writeQuad(0, -1.0f, 0xFFFF0000u, LockFlags::Discard);
    ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kDeviceOk);
    writeQuad(4, 0.0f, 0xFF00FF00u, LockFlags::NoOverwrite);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kDeviceOk);
    // Rewrites slots 0 to 3 after both draws: the blue quad must come from the new contents, while
    // the red one drawn earlier stays.
    writeQuad(0, 0.5f, 0xFF0000FFu, LockFlags::Discard);
    ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kDeviceOk);
    // Quads sit in the upper half: x -1..-0.75, 0..0.25 and 0.5..0.75 of clip space.
    EXPECT_EQ(Pixel(3, 18), 0xFF0000u);
    // Clip y 0.5 to 0 is rows 12 to 23; the quads span columns 0 to 7, 32 to 39 and 48 to 55, each
    // probed near its middle.
    EXPECT_EQ(Pixel(35, 18), 0x00FF00u);
    EXPECT_EQ(Pixel(51, 18), 0x0000FFu);
    // Unbinds both buffers before they are destroyed at the end of the test body.
    m_device->SetStreamSource(nullptr, 0);
    m_device->SetIndices(nullptr, 0);
}

TEST_F(GlDeviceTest, ResetResizesAndLossIsReportedUntilThen) {
    // The scene the fixture began is ended before presenting.
    ASSERT_EQ(m_device->EndScene(), kDeviceOk);
    EXPECT_EQ(m_device->Present(), kDeviceOk);
    // From here Present returns kDeviceLost, then TestCooperativeLevel reports lost once and
    // not-reset after.
    m_device->SimulateDeviceLoss(1);
    EXPECT_EQ(m_device->Present(), kDeviceLost);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceNotReset);
    PresentParameters params = m_device->GetPresentParameters();
    // A smaller back buffer through Reset; the checks below expect the viewport and read-back to
    // follow the new size.
    params.backBufferWidth = 32;
    params.backBufferHeight = 24;
    ASSERT_EQ(m_device->Reset(params), kDeviceOk);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceOk);
    EXPECT_EQ(m_device->GetViewport(), (Viewport{0, 0, 32, 24, 0, 1}));
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF123456u, 1.0f, 0), kDeviceOk);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(m_device->ReadBackBuffer(rgba, w, h));
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 24u);
    EXPECT_EQ(rgba[0], 0x12);
    // Byte 0 is the first pixel's red, 0x12; (32 * 24 - 1) * 4 + 2 = 3070 is the last pixel's
    // blue, 0x56.
    EXPECT_EQ(rgba[(32 * 24 - 1) * 4 + 2], 0x56);
    EXPECT_EQ(m_device->Present(), kDeviceOk);
}

TEST_F(GlDeviceTest, ScreenshotIsAPngOfTheBackBuffer) {
    ASSERT_EQ(m_device->Clear(ClearFlags::Target, 0xFF00FF00u, 1.0f, 0), kDeviceOk);
    // A directory named after the process id keeps concurrent runs of this executable apart.
    auto dir = std::filesystem::temp_directory_path() / ("vl_gl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The same converted path is used to save and to read back.
    std::string path = FileSystem::FromHostPath((dir / "shot.png").string());
    ASSERT_TRUE(SaveScreenshotPng(*m_device, path));
    std::vector<uint8_t> png;
    ASSERT_TRUE(FileSystem::ReadFile(path, png));
    ASSERT_GT(png.size(), 8u);
    // The standard eight-byte PNG signature.
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    std::unique_ptr<Texture> back;
    ImageInfo info;
    // Decoding the file again shows it is a whole PNG with the back buffer's width, 64.
    ASSERT_EQ(m_device->CreateTextureFromMemory(png.data(), png.size(), TextureLoadParams{}, back, &info),
              kDeviceOk);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.fileFormat, ImageFileFormat::Png);
    std::filesystem::remove_all(dir);

    // The recording device gives SaveScreenshotPng no pixels, so the save is expected to fail.
    auto recording = CreateRecordingDevice(8, 8);
    EXPECT_FALSE(SaveScreenshotPng(*recording, path)) << "no pixels to save";
}

} // namespace
