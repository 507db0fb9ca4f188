/*
 * Opens one offscreen SDL window with a GL device for pixel tests and reads back its picture, with
 * leak-check suppressions for the GL driver libraries. Open releases any earlier state, then
 * starts video, the window and the device in that order. On failure it returns false with the
 * reason and leaves what it made for Close to release. Pixel reads the back buffer once and serves
 * later calls from that copy until Redraw or Close empties it.
 */
#include "render/GlFixture.h"

#include <cstdlib>
#include <dlfcn.h>

// Mesa's GL drivers keep allocations until the process ends; they are not ours to free. The
// driver libraries are pinned in memory (never unloaded when SDL lets go of GL), so the leak
// checker can still tell whose allocations those are.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libLLVM\nleak:"
           "libglapi\n"
           "leak:libdrm\nleak:libEGL.so\nleak:libGLdispatch\nleak:libGL.so\n";
}

namespace {

// Runs during static initialisation, before any test; a dlopen that fails returns null and is
// ignored, so a missing library changes nothing.
const bool g_driversPinned = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace

bool GlTarget::Open(uint32_t width, uint32_t height, std::string& why) {
    Close();
    m_videoStarted = CWindow::InitVideo(true);
    // m_videoStarted is recorded before the check so Close shuts video down only when it was
    // started.
    if (!m_videoStarted) {
        why = "no offscreen video";
        return false;
    }
    m_window = CWindow::Create("GlTarget", int(width), int(height), 24, 8);
    if (!m_window) {
        why = "no GL window";
        return false;
    }
    PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.vsync = false;
    m_device = CreateGlDevice(m_window->GetNativeHandle(), params);
    if (!m_device) {
        why = "no OpenGL context with clip control could be created";
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void GlTarget::Close() {
    m_pixels.clear();
    m_device.reset();
    m_window.reset();
    if (m_videoStarted)
        CWindow::ShutdownVideo();
    m_videoStarted = false;
}

uint32_t GlTarget::Pixel(uint32_t x, uint32_t y) {
    // An empty copy means no read since the last Redraw or Close, so this call reads the whole
    // back buffer.
    if (m_pixels.empty()) {
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(m_device->ReadBackBuffer(m_pixels, w, h));
        EXPECT_EQ(w, m_width);
        EXPECT_EQ(h, m_height);
        // A wrong size has already failed the test; a zeroed picture of the expected size keeps
        // the indexing below in bounds.
        if (w != m_width || h != m_height)
            m_pixels.assign(size_t(m_width) * m_height * 4, 0);
    }
    // Four bytes per pixel, rows from the top: x 2, y 1 at width 640 is byte (640 + 2) * 4 = 2568.
    // x and y must lie inside the target.
    const uint8_t* p = &m_pixels[(size_t(y) * m_width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void GlRenderTest::SetUp() {
    std::string why;
    // GTEST_SKIP returns from SetUp and leaves m_device null; TearDown still runs and closes what
    // Open made.
    if (!m_target.Open(kWidth, kHeight, why))
        GTEST_SKIP() << why;
    m_device = m_target.Device();
}

void GlRenderTest::TearDown() {
    m_target.Close();
}
