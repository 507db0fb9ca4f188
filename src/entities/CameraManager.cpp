#include "entities/CameraManager.h"

#include <cfloat>

#include "platform/RenderDevice.h"

namespace {

// Rx(-pi/2) x Ry(pi), written out so that its zeros are exact: (x, y, z) -> (-x, z, y).
Matrix4 ScreenProjection() {
    Matrix4 r;
    r.m[0][0] = -1.0f;
    r.m[1][1] = 0.0f;
    r.m[1][2] = 1.0f;
    r.m[2][1] = 1.0f;
    r.m[2][2] = 0.0f;
    return r;
}

} // namespace

CCamera::CCamera(bool is2D) : m_is2D(is2D), m_fov(CCameraManager::kSceneFov) {
    Update();
}

void CCamera::SetLookAt(const Vec3& eye, const Vec3& at, const Vec3& up) {
    m_eye = eye;
    m_at = at;
    m_up = up;
    UpdateView();
}

void CCamera::SetProjection(float fov, float aspect, float zNear, float zFar) {
    m_fov = fov;
    m_aspect = aspect;
    m_near = zNear;
    m_far = zFar;
    UpdateProjection();
}

void CCamera::Update() {
    UpdateView();
    UpdateProjection();
}

void CCamera::UpdateView() {
    m_viewDirection = Normalize(m_at - m_eye);
    m_view = Matrix4::LookAtLH(m_eye, m_at, m_up);
    if (!m_is2D)
        return;
    // Screen camera: 640 x 480 screen units onto the clip square, y becomes depth.
    for (int c = 0; c < 3; ++c) {
        m_view.m[0][c] *= 0.003125f;
        m_view.m[2][c] *= 0.004166667f;
    }
    m_view.m[3][0] = 1.0f;
    m_view.m[3][1] = 0.003125f;
    m_view.m[3][2] = 1.0f;
    m_view.m[3][3] = 1.0f;
}

void CCamera::UpdateProjection() {
    m_projection = m_is2D ? ScreenProjection() : Matrix4::PerspectiveFovLH(m_fov, m_aspect, m_near, m_far);
}

CCameraManager::CCameraManager() {
    m_sceneCamera.SetLookAt(kSceneEye, kSceneAt, kSceneUp);
    m_sceneCamera.SetProjection(kSceneFov, BackBufferAspect(), kSceneNear, kSceneFar);
}

float CCameraManager::BackBufferAspect() const {
    // A minimised window reports a zero height; keep the projection finite.
    if (m_backBufferWidth <= 0 || m_backBufferHeight <= 0)
        return 1.0f;
    return static_cast<float>(m_backBufferWidth) / static_cast<float>(m_backBufferHeight);
}

void CCameraManager::Apply3D(RenderDevice& device) {
    if (m_sceneApplied)
        return;
    m_sceneCamera.Update();
    device.SetTransform(TransformType::View, m_sceneCamera.GetView());
    device.SetTransform(TransformType::Projection, m_sceneCamera.GetProjection());
    m_sceneApplied = true;
    m_screenApplied = false;
}

void CCameraManager::Apply2D(RenderDevice& device) {
    if (m_screenApplied)
        return;
    m_screenCamera.Update();
    device.SetTransform(TransformType::View, m_screenCamera.GetView());
    device.SetTransform(TransformType::Projection, m_screenCamera.GetProjection());
    m_screenApplied = true;
    m_sceneApplied = false;
}

void CCameraManager::Restore(const RenderDevice& device) {
    const SurfaceDesc backBuffer = device.GetBackBufferDesc();
    m_backBufferWidth = static_cast<int>(backBuffer.width);
    m_backBufferHeight = static_cast<int>(backBuffer.height);
    m_sceneCamera.SetProjection(m_sceneCamera.GetFov(), BackBufferAspect(), m_sceneCamera.GetNear(),
                                m_sceneCamera.GetFar());
    m_sceneCamera.Update();
    m_sceneApplied = false;
    m_screenApplied = false;
}

void CCameraManager::AddShake(const Vec3& impulse) {
    m_shakeOffset += impulse;
    m_shakePhase = 0.0f;
}

void CCameraManager::Tick() {
    float d = Length(m_shakeOffset);
    if (d < 0.001f) {
        // A shake that fades in steps of 0.002 can end on a sliver below the threshold, which
        // would leave the camera tilted by it for good: the sliver goes and the rest comes back.
        if (!m_shaking)
            return;
        d = 0.0f;
    } else {
        d -= 0.002f;
        if (d < FLT_EPSILON)
            d = 0.0f;
    }
    m_shakeOffset = d == 0.0f ? Vec3{} : Normalize(m_shakeOffset) * d;
    m_shaking = d != 0.0f;

    m_shakePhase += 1.0f;
    const float k = -std::sin(m_shakePhase);
    const Vec3& s = m_shakeOffset;
    m_sceneCamera.SetLookAt(kSceneEye, kSceneAt, Vec3{k * s.x, k * s.y, 1.0f + k * s.z});
    m_sceneCamera.SetProjection(kSceneFov + k * d, BackBufferAspect(), kSceneNear, kSceneFar);
    m_sceneApplied = false;
    m_screenApplied = false;
}
