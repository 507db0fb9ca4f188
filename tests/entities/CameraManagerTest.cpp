/*
 * Checks the camera manager singleton: a perspective scene camera aimed at the playing field, a 2D
 * screen camera that maps the virtual screen onto clip space, a decaying shake that Tick applies,
 * and Restore and Apply3D/Apply2D, which read the back buffer and push transforms to a device.
 * Each test takes the instance from GetInstance, and the fixture destroys it afterwards, so every
 * test starts from the default cameras with no shake and nothing applied.
 */
#include "entities/CameraManager.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/Math.h"
#include "platform/RecordingDevice.h"

namespace {

class CameraManagerTest : public ::testing::Test {
protected:
    // Destroying the singleton makes the next GetInstance build a fresh manager, so no shake,
    // aspect or applied state carries over into the next test.
    void TearDown() override { CCameraManager::DestroyInstance(); }
};

// Compares each component against an absolute tolerance. The default of 1e-6 suits values near 1,
// and callers loosen it for transformed points.
void ExpectVec(const Vec3& expected, const Vec3& actual, float tolerance = 1e-6f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Tags a failure with its row and column so the one bad entry out of sixteen can be found.
void ExpectMatrixNear(const Matrix4& expected, const Matrix4& actual, float tolerance = 1e-6f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance) << "entry " << i << "," << j;
}

} // namespace

TEST_F(CameraManagerTest, SceneCameraStartsAtTheFixedViewOfThePlayingField) {
    CCameraManager& cameras = CCameraManager::GetInstance();
    const CCamera& scene = cameras.GetSceneCamera();
    ExpectVec({0.0f, 10.0f, 25.0f}, scene.GetEye());
    ExpectVec({0.0f, -10.0f, 0.0f}, scene.GetAt());
    ExpectVec({0.0f, 0.0f, 1.0f}, scene.GetUp());
    EXPECT_FLOAT_EQ(0.7853982f, scene.GetFov());
    EXPECT_FLOAT_EQ(640.0f / 480.0f, scene.GetAspect());
    EXPECT_FLOAT_EQ(1.0f, scene.GetNear());
    EXPECT_FLOAT_EQ(300.0f, scene.GetFar());
    // The view direction is at minus eye, (0,-10,0) - (0,10,25) = (0,-20,-25), normalised.
    ExpectVec(Normalize({0.0f, -20.0f, -25.0f}), cameras.GetViewDirection());
    ExpectMatrixNear(Matrix4::LookAtLH({0, 10, 25}, {0, -10, 0}, {0, 0, 1}), scene.GetView());
    ExpectMatrixNear(Matrix4::PerspectiveFovLH(0.7853982f, 640.0f / 480.0f, 1.0f, 300.0f),
                     scene.GetProjection());
}

TEST_F(CameraManagerTest, ScreenCameraMapsTheVirtualScreenOntoClipSpace) {
    const CCamera& screen = CCameraManager::GetInstance().GetScreenCamera();
    EXPECT_TRUE(screen.Is2D());
    // The projection is Rx(-pi/2) x Ry(pi), with exact zeros.
    ExpectMatrixNear(Matrix4::RotationX(-kPi / 2) * Matrix4::RotationY(kPi), screen.GetProjection());
    // EXPECT_EQ rather than NEAR: this entry must be an exact zero, not a tiny cosine residue.
    EXPECT_EQ(0.0f, screen.GetProjection().m[1][1]);
    // Points are row vectors, so the view is multiplied first and the projection second.
    const Matrix4 viewProjection = screen.GetView() * screen.GetProjection();
    // The origin lands on clip (-1, 1), the point (-640, -480) on (1, -1) and the centre (-320,
    // -240) on (0, 0). Clip depth grows one for one with y, starting from 0.003125.
    struct Case {
        Vec3 point;
        Vec3 clip;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 0.003125f}},
        {{-640.0f, 0.5f, -480.0f}, {1.0f, -1.0f, 0.503125f}},
        {{-320.0f, 0.0f, -240.0f}, {0.0f, 0.0f, 0.003125f}},
    };
    for (const Case& c : cases)
        ExpectVec(c.clip, TransformCoord(c.point, viewProjection), 1e-5f);
}

TEST_F(CameraManagerTest, ShakeWobblesForFourTicksAndRestsInTheFifth) {
    CCameraManager& cameras = CCameraManager::GetInstance();
    cameras.AddShake({0.0f, 0.0f, 0.01f});
    const float expectedLengths[] = {0.008f, 0.006f, 0.004f, 0.002f};
    for (int tick = 0; tick < 4; ++tick) {
        cameras.Tick();
        const float d = Length(cameras.GetShakeOffset());
        EXPECT_NEAR(expectedLengths[tick], d, 1e-6f) << "tick " << tick + 1;
        // The wobble factor is -sin of the tick count since the shake began, counted from 1. The
        // offset here lies along z, so only up.z moves, by k*d, and the fov moves by the same k*d.
        const float k = -std::sin(static_cast<float>(tick + 1));
        const CCamera& scene = cameras.GetSceneCamera();
        ExpectVec({0.0f, 0.0f, 1.0f + k * d}, scene.GetUp());
        EXPECT_NEAR(0.7853982f + k * d, scene.GetFov(), 1e-6f);
        // A shaking tick changes the scene camera, so it is no longer marked as applied to the
        // device.
        EXPECT_FALSE(cameras.IsSceneApplied());
    }
    // The fifth step takes 0.002 - 0.002 = 0. The camera rests, and the view equals the rest
    // LookAt again.
    cameras.Tick();
    EXPECT_EQ(Vec3{}, cameras.GetShakeOffset());
    ExpectVec({0.0f, 0.0f, 1.0f}, cameras.GetSceneCamera().GetUp());
    EXPECT_FLOAT_EQ(0.7853982f, cameras.GetSceneCamera().GetFov());
    ExpectMatrixNear(Matrix4::LookAtLH({0, 10, 25}, {0, -10, 0}, {0, 0, 1}),
                     cameras.GetSceneCamera().GetView());
}

// Shakes that are no multiple of the 0.002 step end on a sliver below 0.001; the camera still
// comes back to rest in the step after, and a sliver given from rest moves nothing.
TEST_F(CameraManagerTest, ShakeEndingOnASliverStillComesBackToRest) {
    // steps = whole 0.002 steps + 1. For example, 0.0011 gives 0 + 1 = 1, 0.025 gives 12 + 1 = 13,
    // and 0.0301 gives 15 + 1 = 16.
    for (const float amplitude : {0.0011f, 0.025f, 0.0301f}) {
        SCOPED_TRACE(amplitude);
        // Each amplitude starts from a new manager, so no remainder of the previous shake is left.
        CCameraManager::DestroyInstance();
        CCameraManager& cameras = CCameraManager::GetInstance();
        cameras.AddShake({0.0f, amplitude, 0.0f});
        const int steps = static_cast<int>(amplitude / 0.002f) + 1;
        for (int tick = 0; tick < steps; ++tick)
            cameras.Tick();
        EXPECT_EQ(Vec3{}, cameras.GetShakeOffset());
        ExpectVec({0.0f, 0.0f, 1.0f}, cameras.GetSceneCamera().GetUp());
        EXPECT_FLOAT_EQ(0.7853982f, cameras.GetSceneCamera().GetFov());
    }
    CCameraManager::DestroyInstance();
    CCameraManager& rested = CCameraManager::GetInstance();
    // An impulse below the threshold given from rest: after one Tick the offset is still nonzero,
    // yet the fov has not moved.
    rested.AddShake({0.0f, 0.0005f, 0.0f});
    rested.Tick();
    EXPECT_TRUE(rested.GetShakeOffset() != Vec3{});
    EXPECT_FLOAT_EQ(0.7853982f, rested.GetSceneCamera().GetFov());
}

TEST_F(CameraManagerTest, ShakeRestartsItsPhaseAndAddsUp) {
    CCameraManager& cameras = CCameraManager::GetInstance();
    // Two ticks shorten the first impulse from 0.1 to 0.096 along x. The second impulse is added
    // to that, giving (0.096, 0.1, 0).
    cameras.AddShake({0.1f, 0.0f, 0.0f});
    cameras.Tick();
    cameras.Tick();
    cameras.AddShake({0.0f, 0.1f, 0.0f});
    cameras.Tick();
    // Offset (0.096, 0.1) after the second impulse, shortened by 0.002, phase back at 1.
    const Vec3 offset = Normalize({0.096f, 0.1f, 0.0f}) * (Length({0.096f, 0.1f, 0.0f}) - 0.002f);
    // The third tick shortens the summed offset by 0.002 along its own direction.
    ExpectVec(offset, cameras.GetShakeOffset());
    const float k = -std::sin(1.0f);
    // The phase restarted with the second impulse, so k is -sin(1), not -sin(3). The offset has no
    // z, so up.z stays 1.
    ExpectVec({k * offset.x, k * offset.y, 1.0f}, cameras.GetSceneCamera().GetUp());
}

TEST_F(CameraManagerTest, WithoutShakeTickAndRestoreKeepTheRestPosition) {
    CCameraManager& cameras = CCameraManager::GetInstance();
    const Matrix4 view = cameras.GetSceneCamera().GetView();
    for (int i = 0; i < 10; ++i)
        cameras.Tick();
    // A shake below the threshold does nothing either.
    cameras.AddShake({0.0005f, 0.0f, 0.0f});
    // Neither ten idle ticks nor an impulse below the threshold may change the rest view.
    cameras.Tick();
    EXPECT_EQ(view, cameras.GetSceneCamera().GetView());
    EXPECT_FLOAT_EQ(0.7853982f, cameras.GetSceneCamera().GetFov());

    // Restore takes the aspect from the device: 800 / 400 = 2. It rebuilds the projection and
    // leaves the view alone.
    const RecordingDevice wide(800, 400);
    cameras.Restore(wide);
    EXPECT_FLOAT_EQ(2.0f, cameras.GetSceneCamera().GetAspect());
    EXPECT_EQ(view, cameras.GetSceneCamera().GetView());
    ExpectMatrixNear(Matrix4::PerspectiveFovLH(0.7853982f, 2.0f, 1.0f, 300.0f),
                     cameras.GetSceneCamera().GetProjection());
}

TEST_F(CameraManagerTest, DegenerateCamerasStayFinite) {
    CCameraManager& cameras = CCameraManager::GetInstance();
    // A minimised window reports a zero-sized back buffer.
    const RecordingDevice minimised(640, 0);
    // A height of 0 must not turn the aspect into an infinite or NaN value in the projection.
    cameras.Restore(minimised);
    CCamera camera;
    // With eye equal to at there is no direction, and the result is a zero vector rather than NaN.
    camera.SetLookAt({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(Vec3{}, camera.GetViewDirection());
    for (const Matrix4* m : {&cameras.GetSceneCamera().GetProjection(), &camera.GetView()})
        for (const auto& row : m->m)
            for (float v : row)
                EXPECT_TRUE(std::isfinite(v));
}

// Each apply sends two SetTransform calls, view and projection, and sends them only when the other
// camera, or none, was last on the device. Repeating the same apply costs nothing.
TEST_F(CameraManagerTest, ApplySendsTheTransformsOnlyWhenTheOtherCameraWasOnTheDevice) {
    CCameraManager& cameras = CCameraManager::GetInstance();
    RecordingDevice device(640, 480);
    auto transformsSent = [&] { return device.GetCallCount(DeviceCall::SetTransform); };

    cameras.Apply3D(device);
    EXPECT_EQ(2u, transformsSent());
    EXPECT_EQ(cameras.GetSceneCamera().GetView(), device.GetTransform(TransformType::View));
    EXPECT_EQ(cameras.GetSceneCamera().GetProjection(), device.GetTransform(TransformType::Projection));
    cameras.Apply3D(device);
    EXPECT_EQ(2u, transformsSent());

    // Switching to the screen camera sends its pair: 2 + 2 = 4.
    cameras.Apply2D(device);
    EXPECT_EQ(4u, transformsSent());
    EXPECT_EQ(cameras.GetScreenCamera().GetView(), device.GetTransform(TransformType::View));
    EXPECT_EQ(cameras.GetScreenCamera().GetProjection(), device.GetTransform(TransformType::Projection));
    cameras.Apply2D(device);
    EXPECT_EQ(4u, transformsSent());

    // Switching back to the scene camera sends again: 4 + 2 = 6.
    cameras.Apply3D(device);
    EXPECT_EQ(6u, transformsSent());
    EXPECT_EQ(cameras.GetSceneCamera().GetView(), device.GetTransform(TransformType::View));

    // A reset device holds nothing of ours; a shake step moves the scene camera.
    cameras.Restore(device);
    // After Restore, Apply3D resends even though the scene camera was the last one applied: 8.
    cameras.Apply3D(device);
    EXPECT_EQ(8u, transformsSent());
    cameras.AddShake({0.0f, 0.0f, 0.01f});
    // The shaking tick marks the scene camera as changed, so Apply3D sends again (10). The
    // projection it sends carries the shaken fov, so it differs from the rest projection.
    cameras.Tick();
    cameras.Apply3D(device);
    EXPECT_EQ(10u, transformsSent());
    EXPECT_EQ(cameras.GetSceneCamera().GetProjection(), device.GetTransform(TransformType::Projection));
    EXPECT_NE(Matrix4::PerspectiveFovLH(0.7853982f, 640.0f / 480.0f, 1.0f, 300.0f),
              device.GetTransform(TransformType::Projection));
}
