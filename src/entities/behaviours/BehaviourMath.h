#pragma once

// Small helpers shared by the movement and transform behaviours.

#include <cfloat>

#include "core/Math.h"

class CEntity;

// Angles wrap by this (the 32-bit float nearest 2 pi), only upwards.
inline constexpr float kTwoPiWrap = 6.2831855f;
// Degrees of the data files to radians, as the entity loader converts them.
[[nodiscard]] constexpr float DataDegToRad(float degrees) noexcept {
    return degrees * 0.0055555557f * kPi;
}

[[nodiscard]] inline float WrapAngleUp(float angle) noexcept {
    return angle > kTwoPiWrap ? angle - kTwoPiWrap : angle;
}

// trajectoryMatrix = trajectoryMatrix x m.
void ComposeTrajectory(CEntity& entity, const Matrix4& m);
// The upper 3 x 3 part of `m` becomes (its 3 x 3 part) x (the 3 x 3 part of `rotation`); the
// translation row and the fourth column stay.
void ComposeRotationPart(Matrix4& m, const Matrix4& rotation);
