/*
 * Gives each test a fresh GL device on a hidden kWidth by kHeight window under SDL's offscreen
 * driver, with colour cleared to opaque black, depth to 1, stencil to 0 and a scene already begun.
 * A test is skipped, not failed, when SDL video, the window or the device cannot be had. Pixel
 * reads the whole back buffer once and answers from that copy until Redraw drops it, so a test
 * that draws after reading must call Redraw before reading again. Quad, MakeTexture and Identity3D
 * are the drawing helpers the tests share.
 */
#pragma once

// A GL device on a small offscreen window (SDL's offscreen driver, Mesa llvmpipe) with a cleared
// back buffer and an open scene, and helpers to draw and read pixels.

#include <cstring>
#include <memory>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/RenderDevice.h"

constexpr uint32_t kWidth = 64, kHeight = 48;

// Field order follows the flags of kRhwFvf (position with rhw, diffuse colour, one coordinate
// pair), and sizeof(RhwVertex) is what draws pass as the stride.
struct RhwVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t kRhwFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
};
constexpr uint32_t kLitFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse;

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before SDL_Init, which picks its video driver from this variable; the 1 overwrites
        // any value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
        m_window = SDL_CreateWindow("GlDeviceTest", 0, 0, int(kWidth), int(kHeight),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
            GTEST_SKIP() << "no GL window: " << SDL_GetError();
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.vsync = false;
        m_device = CreateGlDevice(m_window, params);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL context with clip control could be created";
        // Known start values: a pixel that reads 0 was never drawn, and depth starts at the far
        // end, 1.
        ASSERT_EQ(m_device->Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF000000u,
                                  1.0f, 0),
                  kDeviceOk);
        ASSERT_EQ(m_device->BeginScene(), kDeviceOk);
    }

    void TearDown() override {
        // The device goes before the window it was created on; SDL_Quit then ends SDL, so each
        // test starts it afresh.
        m_device.reset();
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_Quit();
    }

    // 0xRRGGBB of the back-buffer pixel in column x, row y (row 0 at the top).
    uint32_t Pixel(uint32_t x, uint32_t y) {
        if (m_pixels.empty()) {
            uint32_t w = 0, h = 0;
            EXPECT_TRUE(m_device->ReadBackBuffer(m_pixels, w, h));
            EXPECT_EQ(w, kWidth);
            EXPECT_EQ(h, kHeight);
        }
        // Four bytes a pixel, rows of kWidth: Pixel(2, 3) reads from byte (3 * 64 + 2) * 4 = 776.
        const uint8_t* p = &m_pixels[(size_t(y) * kWidth + x) * 4];
        // Bytes 0 to 2 are red, green and blue; byte 3, alpha, is dropped.
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    void Redraw() { m_pixels.clear(); }

    void Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        // Top-left, top-right, bottom-left, bottom-right: a two-triangle strip over the rectangle,
        // in pixel coordinates with rhw 1.
        const RhwVertex v[4] = {{x0, y0, z, 1, colour, u0, v0},
                                {x1, y0, z, 1, colour, u1, v0},
                                {x0, y1, z, 1, colour, u0, v1},
                                {x1, y1, z, 1, colour, u1, v1}};
        m_device->SetFvf(kRhwFvf);
        // A failed ASSERT here returns from this helper only, not from the calling test.
        ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(RhwVertex)),
                  kDeviceOk);
    }

    std::unique_ptr<Texture> MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
        std::unique_ptr<Texture> texture;
        EXPECT_EQ(m_device->CreateTexture(w, h, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, texture),
                  kDeviceOk);
        LockedRect rect;
        EXPECT_EQ(texture->LockRect(0, rect, 0), kDeviceOk);
        // argb is copied as tightly packed rows of w texels.
        std::memcpy(rect.bits, argb.data(), argb.size() * 4);
        EXPECT_EQ(texture->UnlockRect(0), kDeviceOk);
        return texture;
    }

    // With all three at identity, untransformed x and y in -1..1 land across the viewport, y up.
    void Identity3D() {
        for (TransformType t : {TransformType::World, TransformType::View, TransformType::Projection})
            m_device->SetTransform(t, Matrix4::Identity());
    }

    SDL_Window* m_window = nullptr;
    std::unique_ptr<RenderDevice> m_device;
    std::vector<uint8_t> m_pixels;
};
