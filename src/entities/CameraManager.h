#pragma once

// The game's two cameras: the scene camera looking at the playing field and the fixed screen
// camera for flat models (menus, HUD). The manager puts one or the other on the device only
// when the other one was there before, and turns camera-hit impulses into a decaying wobble.

#include "core/Math.h"
#include "core/Singleton.h"

class RenderDevice;

class CCamera {
public:
    // A new camera: eye (0, 0, 0), at (0, 0, 1), up (0, 1, 0), fov pi/4, aspect 1, near 1,
    // far 1000, matrices computed.
    explicit CCamera(bool is2D = false);

    // Stores the look-at vectors and recomputes the view direction and the view matrix.
    void SetLookAt(const Vec3& eye, const Vec3& at, const Vec3& up);
    // Stores the projection values and recomputes the projection matrix.
    void SetProjection(float fov, float aspect, float zNear, float zFar);
    // Recomputes both matrices from the stored values.
    void Update();

    [[nodiscard]] bool Is2D() const noexcept { return m_is2D; }
    [[nodiscard]] const Vec3& GetEye() const noexcept { return m_eye; }
    [[nodiscard]] const Vec3& GetAt() const noexcept { return m_at; }
    [[nodiscard]] const Vec3& GetUp() const noexcept { return m_up; }
    // at - eye normalised; zero when eye and at coincide.
    [[nodiscard]] const Vec3& GetViewDirection() const noexcept { return m_viewDirection; }
    [[nodiscard]] const Matrix4& GetView() const noexcept { return m_view; }
    [[nodiscard]] float GetFov() const noexcept { return m_fov; }
    [[nodiscard]] float GetAspect() const noexcept { return m_aspect; }
    [[nodiscard]] float GetNear() const noexcept { return m_near; }
    [[nodiscard]] float GetFar() const noexcept { return m_far; }
    [[nodiscard]] const Matrix4& GetProjection() const noexcept { return m_projection; }

private:
    void UpdateView();
    void UpdateProjection();

    bool m_is2D;
    Vec3 m_eye{0.0f, 0.0f, 0.0f};
    Vec3 m_at{0.0f, 0.0f, 1.0f};
    Vec3 m_up{0.0f, 1.0f, 0.0f};
    Vec3 m_viewDirection;
    Matrix4 m_view;
    float m_fov;
    float m_aspect = 1.0f;
    float m_near = 1.0f;
    float m_far = 1000.0f;
    Matrix4 m_projection;
};

class CCameraManager : public tmSingleton<CCameraManager> {
public:
    // Rest position of the scene camera; the level's playing-field geometry is built for it.
    static constexpr Vec3 kSceneEye{0.0f, 10.0f, 25.0f};
    static constexpr Vec3 kSceneAt{0.0f, -10.0f, 0.0f};
    static constexpr Vec3 kSceneUp{0.0f, 0.0f, 1.0f};
    static constexpr float kSceneFov = 0.7853982f;
    static constexpr float kSceneNear = 1.0f;
    static constexpr float kSceneFar = 300.0f;

    CCameraManager();
    virtual ~CCameraManager() = default;
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // Puts the scene camera's view and projection on the device unless they are there already.
    void Apply3D(RenderDevice& device);
    // The same with the screen camera.
    void Apply2D(RenderDevice& device);
    // After the device is created or reset: the scene camera takes the aspect of the device's
    // back buffer (kept for the shake too; 640 x 480 until then), and both cameras are sent
    // again at their next Apply.
    void Restore(const RenderDevice& device);
    // A camera-hit impulse: adds to the shake offset and restarts the wobble phase.
    void AddShake(const Vec3& impulse);
    // Once per game tick, first in the tick: one step of the shake.
    void Tick();

    // Viewing direction of the current (scene) camera: billboards, render sort, beams.
    [[nodiscard]] const Vec3& GetViewDirection() const noexcept { return m_sceneCamera.GetViewDirection(); }
    [[nodiscard]] const CCamera& GetSceneCamera() const noexcept { return m_sceneCamera; }
    [[nodiscard]] const CCamera& GetScreenCamera() const noexcept { return m_screenCamera; }
    [[nodiscard]] const Vec3& GetShakeOffset() const noexcept { return m_shakeOffset; }
    [[nodiscard]] bool IsSceneApplied() const noexcept { return m_sceneApplied; }
    [[nodiscard]] bool IsScreenApplied() const noexcept { return m_screenApplied; }

private:
    [[nodiscard]] float BackBufferAspect() const;

    // The game has one scene camera; it is the current camera.
    CCamera m_sceneCamera;
    CCamera m_screenCamera{true};
    Vec3 m_shakeOffset;
    float m_shakePhase = 0.0f;
    // The last shake step left the camera off its rest position.
    bool m_shaking = false;
    int m_backBufferWidth = 640;
    int m_backBufferHeight = 480;
    // Which camera's transforms the device holds. Kept here rather than in globals: there is
    // one device, and a re-created manager must start with both cleared.
    bool m_sceneApplied = false;
    bool m_screenApplied = false;
};
