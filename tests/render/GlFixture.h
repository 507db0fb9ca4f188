#pragma once

// Pixel tests of rendering resources on the OpenGL device through SDL's offscreen video driver
// (Mesa llvmpipe). Skipped where no GL context can be made.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RenderDevice.h"
#include "platform/Window.h"

class GlRenderTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 640, kHeight = 480;

    void SetUp() override;
    void TearDown() override;

    // 0xRRGGBB of the back-buffer pixel in column x, row y (row 0 at the top), read once per frame
    // (Redraw forgets the picture).
    [[nodiscard]] uint32_t Pixel(uint32_t x, uint32_t y);
    void Redraw() { m_pixels.clear(); }

    std::unique_ptr<CWindow> m_window;
    std::unique_ptr<RenderDevice> m_device;

private:
    std::vector<uint8_t> m_pixels;
};
