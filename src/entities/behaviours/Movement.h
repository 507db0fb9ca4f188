#pragma once

// Movement behaviours. Each tick the owner's trajectory matrix starts as the identity and every
// behaviour composes its whole accumulated transform onto it (trajectory = trajectory x M), so
// each keeps its own state (distance, phase, angle) and re-applies all of it every tick.
// Speeds read from XML are per second (divided by 30), accelerations per second squared
// (divided by 900); defaults are per tick.

#include "core/Math.h"
#include "entities/AI.h"

class enXml;

// Moves along its own Y axis: offset += speed; composes T(0, offset, 0).
class CAIMoveY : public C_AI {
public:
    explicit CAIMoveY(const enXml& node);
    void Tick() override;
    void Reset() override { m_offset = 0.0f; }

private:
    float m_speed = 1.5f;
    float m_offset = 0.0f;
};

// The same along Z.
class CAIMoveZ : public C_AI {
public:
    explicit CAIMoveZ(const enXml& node);
    void Tick() override;
    void Reset() override { m_offset = 0.0f; }

private:
    float m_speed = 1.5f;
    float m_offset = 0.0f;
};

// Accelerated movement along a direction; with bStopOnZeroSpeed the speed never changes sign.
class CAIMoveByVector : public C_AI {
public:
    explicit CAIMoveByVector(const enXml& node);
    void Tick() override;
    void Reset() override { m_distance = 0.0f; }

    [[nodiscard]] float GetSpeed() const noexcept { return m_speed; }
    [[nodiscard]] float GetDistance() const noexcept { return m_distance; }

private:
    float m_distance = 0.0f;
    float m_speed = 0.0f;
    float m_acceleration = 0.0f;
    bool m_bStopOnZeroSpeed = false;
    Vec3 m_direction;
};

// Sideways swing: composes T(amplitude x sin(phase), 0, 0).
class CAIMoveSinX : public C_AI {
public:
    explicit CAIMoveSinX(const enXml& node);
    void Tick() override;
    void Reset() override { m_phase = 0.0f; }

private:
    float m_amplitude = 3.0f;
    float m_angleSpeed = 0.05235988f;
    float m_phase = 0.0f;
};

// Circles the point (b, 0, 0) at distance |b|, starting from (2b, 0, 0) and turning with its path.
class CAIMoveByCircle : public C_AI {
public:
    explicit CAIMoveByCircle(const enXml& node);
    void Tick() override;
    void Reset() override { m_angle = 0.0f; }

private:
    float m_radius = 1.0f;
    float m_speed = 0.05f;
    bool m_bTurnLeft = false;
    float m_angle = 0.0f;
};

// Bounces inside a box, each axis on its own.
class CAIVolumePingPong : public C_AI {
public:
    explicit CAIVolumePingPong(const enXml& node);
    void Tick() override;
    void Reset() override { m_position = m_initialPosition; }

    [[nodiscard]] const Vec3& GetPosition() const noexcept { return m_position; }

private:
    Vec3 m_boxMin;
    Vec3 m_boxMax;
    Vec3 m_initialPosition;
    Vec3 m_position;
    Vec3 m_speed{0.05f, 0.0f, 0.1f};
};

// Drifts in a random direction while spinning about a random axis (debris, scenery).
class CAIRandomMoveRotate : public C_AI {
public:
    explicit CAIRandomMoveRotate(const enXml& node);
    void Tick() override;

private:
    Vec3 m_direction;     // unit direction of the velocity (zero when there is none)
    float m_speed = 0.0f; // signed length of the velocity along m_direction
    float m_acceleration = 0.0f;
    bool m_bStopOnZeroSpeed = false;
    Vec3 m_rotationAxis;
    float m_rotationStep = 0.0f;  // radians per tick
    float m_rotationAngle = 0.0f; // accumulated orientation about the axis
    Vec3 m_position;
};

// The speed rule shared by the accelerated movements: with `stopOnZero` the speed stops at 0
// instead of changing sign and stays there.
[[nodiscard]] float AccelerateSpeed(float speed, float acceleration, bool stopOnZero) noexcept;
