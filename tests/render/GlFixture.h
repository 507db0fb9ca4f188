#pragma once

// Pixel tests on the OpenGL device through SDL's offscreen video driver (Mesa llvmpipe): one
// offscreen window and device for every GL test, skipped where no GL context can be made.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RenderDevice.h"
#include "platform/Window.h"

class GlTarget {
public:
    GlTarget() = default;
    ~GlTarget() { Close(); }
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    // An offscreen window of that size with its GL device; false with the reason when the
    // machine cannot make one.
    [[nodiscard]] bool Open(uint32_t width, uint32_t height, std::string& why);
    // The device, then the window, then the video subsystem.
    void Close();
    [[nodiscard]] RenderDevice* Device() const noexcept { return m_device.get(); }

    // 0xRRGGBB of the back-buffer pixel in column x, row y (row 0 at the top), read once per
    // frame (Redraw forgets the picture).
    [[nodiscard]] uint32_t Pixel(uint32_t x, uint32_t y);
    void Redraw() { m_pixels.clear(); }

private:
    std::unique_ptr<CWindow> m_window;
    std::unique_ptr<RenderDevice> m_device;
    std::vector<uint8_t> m_pixels;
    uint32_t m_width = 0, m_height = 0;
    bool m_videoStarted = false;
};

// A 640 x 480 target open for each test.
class GlRenderTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 640, kHeight = 480;

    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] uint32_t Pixel(uint32_t x, uint32_t y) { return m_target.Pixel(x, y); }
    void Redraw() { m_target.Redraw(); }

    GlTarget m_target;
    RenderDevice* m_device = nullptr;
};
