// The rectangle the shadow volumes of a frame may have touched: the projected corners with a
// margin, the whole viewport once a volume reaches behind the eye, nothing when no volume was
// drawn or all of it lies outside the viewport.

#include <vector>

#include <gtest/gtest.h>

#include "platform/RecordingDevice.h"
#include "render/ShadowBounds.h"

namespace {

TEST(ShadowBounds, RectangleOfTheVolumesDrawnSinceLastTaken) {
    struct Case {
        const char* what;
        std::vector<Vec3> points; // view space: x right, y up, z ahead
        bool touched;
        Viewport expected;
    };
    // 90 degrees wide, 100 x 100 pixels: a point at depth 10 and x = 5 lands at pixel 75.
    const Case cases[] = {
        {"nothing drawn", {}, false, {}},
        {"a volume ahead", {{0, 0, 10}, {5, 0, 10}, {0, -5, 20}}, true, {48, 48, 29, 17, 0, 1}},
        {"a corner behind the eye", {{0, 0, 10}, {0, 0, -1}}, true, {0, 0, 100, 100, 0, 1}},
        {"a corner in the eye's plane", {{0, 0, 10}, {1, 0, 0}}, true, {0, 0, 100, 100, 0, 1}},
        {"wholly left of the picture", {{-30, 0, 10}, {-40, 1, 10}}, false, {}},
        {"reaching past the edge", {{0, 0, 10}, {50, 50, 10}}, true, {48, 0, 52, 52, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice device(100, 100);
        device.SetTransform(TransformType::World, Matrix4::Identity());
        device.SetTransform(TransformType::View, Matrix4::Identity());
        device.SetTransform(TransformType::Projection, Matrix4::PerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f));
        CShadowBounds bounds;
        bounds.AddVolume(device, c.points.data(), c.points.size());
        Viewport out;
        ASSERT_EQ(bounds.Take(device.GetViewport(), out), c.touched);
        if (c.touched) {
            EXPECT_EQ(out.x, c.expected.x);
            EXPECT_EQ(out.y, c.expected.y);
            EXPECT_EQ(out.width, c.expected.width);
            EXPECT_EQ(out.height, c.expected.height);
        }
        EXPECT_FALSE(bounds.Take(device.GetViewport(), out)) << "taking starts again";
    }
}

} // namespace
