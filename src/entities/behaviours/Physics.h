#pragma once

// Physics behaviours that turn the trajectory into the local matrix with a twist of their own:
// keeping the up direction, settling on the ground, shaking the camera, and chasing the
// trajectory point with limited speed and acceleration.

#include "entities/AI.h"

class enXml;

// The default physics under the enemies' own name: the trajectory becomes the local matrix.
class CAIDefaultEnemyPhysics final : public CAIDefaultPhysics {
public:
    explicit CAIDefaultEnemyPhysics(const enXml& node) noexcept : CAIDefaultPhysics(node) {}
};

// The trajectory, turned so that the entity's Z axis points up the world Z axis again.
class CAIHoldUpDirectionPhysics final : public C_AI {
public:
    explicit CAIHoldUpDirectionPhysics(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;
};

// The trajectory, with its height brought down to 0 by "fSpeed" per tick (0.2) and held there.
class CAIReturnToGroundPhysics final : public C_AI {
public:
    explicit CAIReturnToGroundPhysics(const enXml& node);
    void Tick() override;

private:
    float m_offset = 0.0f;
    float m_speed = 0.2f;
};

// Turns the trajectory's translation into a shake of the scene camera of length "fAmplitude";
// the local matrix is left alone.
class CAICameraHitPhysics final : public C_AI {
public:
    explicit CAICameraHitPhysics(const enXml& node);
    void Tick() override;

private:
    float m_amplitude = 0.0f;
};

// A body that chases its own trajectory point with at most "fMaxSpeed" (per second) and
// "fMaxAcceleration" (per second squared), braking in time and turning smoothly. Needs a
// CVLEntity (its velocity monitors); other owners log an error every tick.
class CAIFollowEnemyPhysics final : public C_AI {
public:
    explicit CAIFollowEnemyPhysics(const enXml& node);
    void Tick() override;

private:
    float m_maxSpeed = 5.0f / 30.0f;                  // per tick
    float m_maxAcceleration = 3.0f / (30.0f * 30.0f); // per tick squared
};
