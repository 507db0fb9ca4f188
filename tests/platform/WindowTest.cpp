/*
 * Checks the window wrapper under SDL's offscreen video driver: the client rectangle, that the
 * message queue drains, and that the static display queries and Create refuse to work while video
 * is not started.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

// SDL's offscreen driver needs no display, so the window's own bookkeeping can be checked
// anywhere; a machine without EGL skips.
TEST(Window, OffscreenWindowReportsItsSizeAndItsQueueRunsDry) {
    if (!CWindow::InitVideo(true))
        GTEST_SKIP() << "no offscreen video driver here";
    {
        std::unique_ptr<CWindow> window = CWindow::Create("Test", 320, 200, 16, 4);
        if (!window) {
            // Video is shut down before skipping, so the next test, which requires video not to be
            // started, still holds.
            CWindow::ShutdownVideo();
            GTEST_SKIP() << "the offscreen driver cannot make GL windows here";
        }
        const tRect client = window->GetClientRect();
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.Width(), 320);
        EXPECT_EQ(client.Height(), 200);

        tWindowMessage message;
        int drained = 0;
        // The cap of 1000 stops an endlessly refilling queue from hanging the test; reaching it
        // fails the check below.
        while (window->PeekMessage(message) && drained < 1000)
            ++drained;
        EXPECT_LT(drained, 1000);
        EXPECT_FALSE(window->WaitMessage(message, 10));
        window->ClipCursor(true);
        window->ClipCursor(false);
    }
    CWindow::ShutdownVideo();
    EXPECT_FALSE(CWindow::IsVideoStarted());
}

TEST(Window, NothingToEnumerateWithoutVideo) {
    ASSERT_FALSE(CWindow::IsVideoStarted());
    tDisplayMode mode;
    EXPECT_FALSE(CWindow::GetDesktopMode(mode));
    EXPECT_TRUE(CWindow::EnumerateDisplayModes(640, 480, 15).empty());
    EXPECT_EQ(CWindow::Create("x", 10, 10, 16, 4), nullptr);
}

} // namespace
