// The turning operations of the entity controller and the geometry they share.

#include <algorithm>
#include <cmath>

#include "core/Tick.h"
#include "entities/Entity.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/BehaviourMath.h"
#include "log/DebugLog.h"
#include "script/EntityController.h"

namespace {

// Length threshold below which a vector is treated as zero; squared, it is also the cutoff for a
// vanishing cross product in TurnAxis and for a vertical forward in LimitChildAngle.
constexpr float kTinyLength = 1.1920929e-7f;

[[nodiscard]] Vec3 Forward(const Matrix4& m) {
    return -m.GetRow(1);
}

// Turns are capped at a half turn either way, so a larger maxTurn never rotates past the target.
[[nodiscard]] float ClampTurn(float degrees) {
    return std::clamp(degrees, -180.0f, 180.0f);
}

// An axis perpendicular to `v` (unit), for half turns where the cross product vanishes.
[[nodiscard]] Vec3 AnyPerpendicular(const Vec3& v) {
    // Crosses with Z unless `v` is nearly along Z, where that cross would be close to zero; then X
    // is used instead.
    const Vec3 axis = Cross(v, std::fabs(v.z) < 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f});
    return Normalize(axis);
}

[[nodiscard]] Vec3 TurnAxis(const Vec3& from, const Vec3& to) {
    const Vec3 axis = Cross(from, to);
    // The cross product vanishes when `from` and `to` are parallel or opposite; callers return
    // early on parallel, so the fallback serves the half turn.
    return LengthSq(axis) > kTinyLength * kTinyLength ? axis : AnyPerpendicular(from);
}

// Writes only the first three columns, leaving the fourth column of that row untouched.
void SetRotationRow(Matrix4& m, int row, const Vec3& v) {
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

} // namespace

namespace ControllerMath {

Matrix4 RotationBetween(const Vec3& from, const Vec3& to) {
    const Vec3 a = Normalize(from);
    const Vec3 b = Normalize(to);
    if (a == Vec3{} || b == Vec3{})
        return Matrix4::Identity();
    const float cosine = std::clamp(Dot(a, b), -1.0f, 1.0f);
    // Opposite unit vectors (cosine -1) reach RotationAxis with an angle of pi about a
    // perpendicular axis.
    if (cosine >= 1.0f)
        return Matrix4::Identity();
    return Matrix4::RotationAxis(TurnAxis(a, b), std::acos(cosine));
}

Vec3 TurnVectorTowards(const Vec3& v, const Vec3& direction, float maxTurn) {
    const float length = Length(v);
    const Vec3 target = Normalize(direction);
    if (length < kTinyLength || target == Vec3{})
        return v;
    const Vec3 unit = v / length;
    const float cosine = std::clamp(Dot(unit, target), -1.0f, 1.0f);
    // Vectors already within the tolerance of `direction` are returned unchanged.
    if (cosine > 1.0f - 0.0001f)
        return v;
    const float turn = DegToRad(ClampTurn(maxTurn));
    // While the remaining angle is at least the allowed turn, rotate by exactly that turn about
    // the axis; otherwise snap onto the target, keeping the original length.
    if (std::acos(cosine) >= turn)
        return TransformNormal(v, Matrix4::RotationAxis(TurnAxis(unit, target), turn));
    return target * length;
}

void TurnMatrixTowards(Matrix4& m, const Vec3& direction, float maxTurn) {
    const Vec3 forward = Normalize(Forward(m));
    const Vec3 target = Normalize(direction);
    if (forward == Vec3{} || target == Vec3{})
        return;
    const float cosine = std::clamp(Dot(forward, target), -1.0f, 1.0f);
    if (cosine > 1.0f - 0.0001f)
        return;
    // Limiting the step to the remaining angle stops the forward axis from overshooting; e.g. 40
    // degrees off with maxTurn 15 turns 15, and 10 off turns 10.
    const float step = std::min(ClampTurn(maxTurn), RadToDeg(std::acos(cosine)));
    if (step < 0.01f)
        return;
    ComposeRotationPart(m, Matrix4::RotationAxis(TurnAxis(forward, target), DegToRad(step)));
}

Vec3 SteerVelocity(const Vec3& velocity, const Vec3& direction, float speed, float accel, float minLateralSq) {
    // Splits the velocity into its part along `direction` and the lateral remainder.
    const float along = Dot(velocity, direction);
    Vec3 lateral = velocity - direction * along;
    // Lateral motion below the threshold is kept as it is; above it, its length shrinks by
    // `accel`, reaching zero rather than reversing.
    if (LengthSq(lateral) >= minLateralSq) {
        const float lateralLength = Length(lateral);
        lateral = lateralLength <= accel ? Vec3{} : lateral * ((lateralLength - accel) / lateralLength);
    }
    float nextAlong = speed;
    // Example: velocity (3,4,0), direction (1,0,0), speed 5, accel 1, threshold 0: lateral (0,4,0)
    // shrinks to (0,3,0), along 3 rises by 1 to 4, giving (4,3,0).
    if (std::fabs(speed - along) > accel)
        nextAlong = along + (speed > along ? accel : -accel);
    return direction * nextAlong + lateral;
}

} // namespace ControllerMath

void CEntityController::TurnWorldTowardsPlayer(CEntity& entity, float maxTurn, bool flat) const {
    Vec3 direction = Normalize(GetPlayerPositionFromBroker() - entity.GetWorldPosition());
    // Zeroing z leaves the direction shorter than unit; TurnMatrixTowards normalises it again, so
    // only the horizontal heading counts.
    if (flat)
        direction.z = 0.0f;
    ControllerMath::TurnMatrixTowards(entity.worldMatrix, direction, maxTurn);
    // The turn is applied to the world matrix, so the local matrix is derived from it afterwards.
    entity.SetLocalFromWorld();
}

void CEntityController::TurnTowardsThePlayer(float maxTurn) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    // A flat turn changes only the heading in the XY plane, never the pitch.
    TurnWorldTowardsPlayer(*entity, maxTurn, true);
    entity->UpdateTransform(true);
}

void CEntityController::TurnChildTowardsThePlayer(float maxTurn, float maxAngle) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    // An entity without a parent is turned as a whole, with the flat turn and no angle limit.
    if (!entity->GetParent()) {
        TurnTowardsThePlayer(maxTurn);
        return;
    }
    TurnWorldTowardsPlayer(*entity, maxTurn, false);
    const Vec3 rest{0.0f, -1.0f, 0.0f};
    const Vec3 forward = Normalize(Forward(entity->localMatrix));
    if (forward != Vec3{}) {
        // `off` is the angle between the child's local forward and its rest direction -Y; e.g. off
        // 50 with maxAngle 30 turns it 20 degrees back towards rest, onto the limit.
        const float off = RadToDeg(std::acos(std::clamp(Dot(forward, rest), -1.0f, 1.0f)));
        if (off > maxAngle)
            ControllerMath::TurnMatrixTowards(entity->localMatrix, rest, off - maxAngle);
    }
    entity->UpdateTransform(true);
}

void CEntityController::TurnChildTowardsThePlayerLimited(float maxTurn, float minYaw, float maxYaw, float minPitch,
                                                         float maxPitch) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    if (!entity->GetParent()) {
        TurnTowardsThePlayer(maxTurn);
        return;
    }
    TurnWorldTowardsPlayer(*entity, maxTurn, false);
    // LimitChildAngle also calls UpdateTransform, so this path needs no separate call.
    LimitChildAngle(minYaw, maxYaw, minPitch, maxPitch);
}

void CEntityController::LimitChildAngle(float a, float b, float c, float d) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Matrix4& local = entity->localMatrix;
    Vec3 forward = Normalize(Forward(local));
    if (forward == Vec3{})
        return;
    // A forward axis along Z has no heading, so the yaw clamp is skipped.
    const float flatLength = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    if (flatLength > kTinyLength) {
        // Yaw: the angle from -Y in the XY plane, negative towards -X.
        const float yaw = RadToDeg(std::atan2(forward.x, -forward.y));
        // Yaw is 0 for forward (0,-1,0) and 90 for (1,0,0); the limits may be given in either
        // order, and the correction rotates about Z by the overshoot.
        const float limited = std::clamp(yaw, std::min(a, b), std::max(a, b));
        if (limited != yaw) {
            ComposeRotationPart(local, Matrix4::RotationZ(DegToRad(limited - yaw)));
            forward = Normalize(Forward(local));
        }
    }
    // Pitch is the elevation of forward above the XY plane, computed after the yaw correction.
    const float pitch = RadToDeg(std::asin(std::clamp(forward.z, -1.0f, 1.0f)));
    const float limited = std::clamp(pitch, std::min(c, d), std::max(c, d));
    if (limited != pitch) {
        Vec3 flat{forward.x, forward.y, 0.0f};
        if (LengthSq(flat) <= kTinyLength * kTinyLength) {
            // Straight up or down: level out towards the middle of the yaw limits.
            const float yaw = DegToRad(std::clamp(0.0f, std::min(a, b), std::max(a, b)));
            flat = {std::sin(yaw), -std::cos(yaw), 0.0f};
        }
        flat = Normalize(flat);
        const float p = DegToRad(limited);
        // Same heading as before at the clamped pitch; RotationBetween then turns the current
        // forward onto it.
        const Vec3 target = flat * std::cos(p) + Vec3{0.0f, 0.0f, std::sin(p)};
        ComposeRotationPart(local, ControllerMath::RotationBetween(forward, target));
    }
    entity->UpdateTransform(true);
}

void CEntityController::TiltEntity(float maxTilt, float step, float returnStep) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    CVLEntity* vl = entity->AsVLEntity();
    if (!vl) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! CEntityController::TiltEntity() works only with CVLEntity. (%s)",
                                            entity->Name.c_str());
        return;
    }
    Matrix4& local = entity->localMatrix;
    const Vec3 forward = -Normalize(local.GetRow(1));
    const Vec3 up = Normalize(local.GetRow(2));
    // `reference` is the direction perpendicular to forward in the vertical plane containing it;
    // the bank is the angle of `up` from it, signed by the Z part of their cross product.
    const Vec3 reference = Normalize(Cross(Cross(forward, {0.0f, 0.0f, 1.0f}), forward));
    // Forward along Z (or a degenerate matrix) has no vertical plane to bank in.
    if (forward == Vec3{} || up == Vec3{} || reference == Vec3{})
        return;
    float bank = RadToDeg(std::acos(std::clamp(Dot(up, reference), -1.0f, 1.0f)));
    if (up.x * forward.y - up.y * forward.x < 0.0f)
        bank = -bank;

    const float t = g_fTickLength;
    const Vec3& velocity = vl->GetLinearVelocity();
    const Vec3 normal = Cross(forward, velocity);
    float sideways = 0.0f;
    // Velocity nearly parallel to forward has no usable side direction, leaving sideways at zero.
    if (LengthSq(normal) >= 0.00001f) {
        const Vec3 side = Normalize(Cross(normal, forward));
        sideways = Dot(side, velocity);
        if (forward.y * side.x - forward.x * side.y < 0.0f)
            sideways = -sideways;
    }
    sideways = std::clamp(sideways, -5.0f * t, 5.0f * t);
    if (std::fabs(sideways) < 0.001f)
        sideways = 0.0f;
    // Sideways speed, clamped to plus or minus 5 times the tick length, maps linearly onto a tilt
    // opposite to it: half the clamp gives minus half of maxTilt.
    float target = -(sideways / (5.0f * t)) * maxTilt;

    const Quaternion& q = vl->GetAngularVelocity();
    // Only angular velocities of at least 0.1 degrees contribute; the signed turn about Z then
    // shifts the target, clamped to the magnitude of maxTilt.
    if (RadToDeg(2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f))) >= 0.1f) {
        // The twist of q about Z: its z and w parts, renormalised.
        const float twistLength = std::sqrt(q.z * q.z + q.w * q.w);
        if (twistLength > kTinyLength) {
            const float w = std::clamp(q.w / twistLength, -1.0f, 1.0f);
            float turn = RadToDeg(2.0f * std::acos(w));
            if (q.z / twistLength < 0.0f)
                turn = -turn;
            if (std::fabs(turn) >= 0.1f)
                target = std::clamp(target - turn / (5.0f * t), -std::fabs(maxTilt), std::fabs(maxTilt));
        }
    }

    float delta = 0.0f;
    if (std::fabs(target) < 0.001f) {
        // With no target the bank returns to level by returnStep, or exactly to level when closer:
        // bank 10 with returnStep 3 gives -3, bank 2 gives -2.
        delta = bank < -returnStep ? returnStep : bank > returnStep ? -returnStep : -bank;
    } else if (std::fabs(bank - target) <= step) {
        delta = target - bank;
    } else if (target > bank + 0.001f) {
        delta = step;
    } else if (target < bank - 0.001f) {
        delta = -step;
    }
    const Matrix4 turn = Matrix4::RotationY(-delta * 0.0055555557f * kPi);
    // The rotation about Y is multiplied in front of the local matrix, and only the three rotation
    // rows are copied back, so the fourth row of the local matrix stays as it was.
    Matrix4 turned = turn * local;
    for (int row = 0; row < 3; ++row)
        SetRotationRow(local, row, turned.GetRow(row));
    entity->UpdateTransform(true);
}
