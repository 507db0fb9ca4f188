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

const bool g_driversPinned = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace

void GlRenderTest::SetUp() {
    if (!CWindow::InitVideo(true))
        GTEST_SKIP() << "no offscreen video";
    m_window = CWindow::Create("GlRenderTest", int(kWidth), int(kHeight), 24, 8);
    if (!m_window)
        GTEST_SKIP() << "no GL window";
    PresentParameters params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    params.vsync = false;
    m_device = CreateGlDevice(m_window->GetNativeHandle(), params);
    if (!m_device)
        GTEST_SKIP() << "no OpenGL context with clip control could be created";
}

void GlRenderTest::TearDown() {
    m_device.reset();
    m_window.reset();
    CWindow::ShutdownVideo();
}

uint32_t GlRenderTest::Pixel(uint32_t x, uint32_t y) {
    if (m_pixels.empty()) {
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(m_device->ReadBackBuffer(m_pixels, w, h));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        if (w != kWidth || h != kHeight)
            m_pixels.assign(size_t(kWidth) * kHeight * 4, 0);
    }
    const uint8_t* p = &m_pixels[(size_t(y) * kWidth + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
