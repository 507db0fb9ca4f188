/*
 * Each physics Tick returns at once when there is no owner, and otherwise builds the owner's local
 * matrix from the trajectory matrix composed this tick. CAICameraHitPhysics is the exception: it
 * only reads the trajectory in order to shake the camera. CAIFollowEnemyPhysics steps from the
 * world position toward the trajectory point, using the speeds its CVLEntity owner reports.
 */
#include "entities/behaviours/Physics.h"

#include <algorithm>
#include <cmath>

#include "data/Xml.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/BehaviourMath.h"
#include "entities/behaviours/PhysicsMath.h"
#include "log/DebugLog.h"

namespace {

constexpr float kTick = 1.0f / 30.0f;
constexpr float kEpsilon = 1.1920929e-7f;

} // namespace

void CAIHoldUpDirectionPhysics::Tick() {
    if (!entity)
        return;
    entity->localMatrix = entity->trajectoryMatrix;
    // The world matrix is refreshed first, so that row 2 is this tick's Z axis and not last
    // tick's.
    entity->UpdateTransform(false);
    ComposeRotationPart(entity->localMatrix,
                        ShortestArcMatrix(entity->worldMatrix.GetRow(2), {0.0f, 0.0f, 1.0f}));
}

CAIReturnToGroundPhysics::CAIReturnToGroundPhysics(const enXml& node) : C_AI(node) {
    node.GetFloatAttribute("fSpeed", m_speed);
    m_speed = std::fabs(m_speed);
}

void CAIReturnToGroundPhysics::Tick() {
    if (!entity)
        return;
    entity->localMatrix = entity->trajectoryMatrix;
    float z = entity->localMatrix.m[3][2] + m_offset;
    // The output lags the offset by a tick: with height 1.0 and speed 0.2 it shows 1.0, 0.8, 0.6,
    // 0.4, then snaps to 0 at 0.2.
    if (m_speed >= std::fabs(z)) {
        z = 0.0f;
        // Landed: every later height is within reach, so it is held at 0.
        m_speed = 3.4028235e38f;
    } else {
        m_offset -= z > 0.0f ? m_speed : -m_speed;
    }
    entity->localMatrix.m[3][2] = z;
}

CAICameraHitPhysics::CAICameraHitPhysics(const enXml& node) : C_AI(node) {
    node.GetFloatAttribute("fAmplitude", m_amplitude);
}

void CAICameraHitPhysics::Tick() {
    if (!entity)
        return;
    Vec3 impulse = entity->trajectoryMatrix.GetTranslation();
    // Only the direction of the translation matters, and x is mirrored.
    if (impulse != Vec3{})
        impulse = Normalize(impulse) * m_amplitude;
    impulse.x = -impulse.x;
    CCameraManager::GetInstance().AddShake(impulse);
}

CAIFollowEnemyPhysics::CAIFollowEnemyPhysics(const enXml& node) : C_AI(node) {
    // Limits are sizes: a negative one would push the chaser away from its target and past
    // its top speed, for ever.
    if (node.GetFloatAttribute("fMaxSpeed", m_maxSpeed))
        m_maxSpeed = std::fabs(m_maxSpeed) * kTick;
    if (node.GetFloatAttribute("fMaxAcceleration", m_maxAcceleration))
        m_maxAcceleration = std::fabs(m_maxAcceleration) * kTick * kTick;
}

void CAIFollowEnemyPhysics::Tick() {
    if (!entity)
        return;
    const CVLEntity* owner = entity->AsVLEntity();
    // The local matrix is then left unwritten this tick.
    if (!owner) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! CAIFollowEnemyPhysics works only with CVLEntity. (%s)",
                                            entity->Name.c_str());
        return;
    }
    Matrix4& local = entity->localMatrix;
    const Matrix4& trajectory = entity->trajectoryMatrix;
    const Vec3 position = entity->GetWorldPosition();
    const Vec3 delta = trajectory.GetTranslation() - position;
    const float distance = Length(delta);
    // Arrived: the trajectory holds as it is (and no direction is taken from a vanishing step).
    if (distance < 0.01f) {
        local = trajectory;
        return;
    }
    const Vec3 toTarget = delta / distance;
    const Vec3& velocity = owner->GetLinearVelocity();
    const Vec3& trajectoryVelocity = owner->GetTrajectoryVelocity();
    const float speed = Length(velocity);
    const float trajectorySpeed = Length(trajectoryVelocity);
    const float excess = speed - trajectorySpeed;
    const Quaternion trajectoryTurn = Quaternion::FromRotation(trajectory);
    // Eases the entity's -Y axis toward the target.
    const Quaternion headingTurn = Quaternion::ShortestArc({0.0f, -1.0f, 0.0f}, delta);

    Vec3 next;
    // When close and not much faster than the trajectory, the entity creeps: the step is 0.11 at
    // distance 0.3 and 0.072 at 0.1, and never more than the top speed.
    if (excess < 0.5f && distance < 0.3f) {
        const float step = std::min(m_maxSpeed, distance * std::exp(-distance * 10.0f / 3.0f));
        next = position + toTarget * step;
        EaseTowards(local, trajectoryTurn, 0.1f);
    } else if (std::fabs(m_maxAcceleration) >= kEpsilon) {
        // Excess squared over 2a is the signed stopping distance. Excess 0.1 with the default a
        // gives 1.5, so braking starts within 1.5 units; a body slower than its trajectory never
        // brakes.
        if (excess * std::fabs(excess) / (2.0f * m_maxAcceleration) >= distance) {
            const Vec3 direction = Normalize(Normalize(velocity) * (speed - m_maxAcceleration) +
                                             Normalize(trajectoryVelocity) * 0.2f * m_maxAcceleration);
            const float step = std::min(std::max(speed, trajectorySpeed), distance);
            next = position + direction * step;
            EaseTowards(local, trajectoryTurn, 0.2f);
        } else {
            Vec3 stepVector = velocity + toTarget * m_maxAcceleration;
            const float stepLength = Length(stepVector);
            // Past top speed the step loses one acceleration instead of being clamped, so 0.2
            // becomes about 0.197 with the defaults.
            if (stepLength > m_maxSpeed)
                stepVector *= (stepLength - m_maxAcceleration) / stepLength;
            next = position + stepVector;
            EaseTowards(local, trajectoryTurn, 0.1f);
            EaseTowards(local, headingTurn, 0.1f);
        }
    } else {
        next = position + toTarget * std::min(m_maxSpeed, distance);
        EaseTowards(local, headingTurn, 0.1f);
    }
    local.SetTranslation(next);
}
