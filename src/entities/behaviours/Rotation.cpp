/*
 * Behaviours that compose a transform into their entity's trajectory each tick. Axis rotations
 * advance a radian angle by a per-tick speed and compose the rotation built by the subclass. The
 * scale behaviour composes its current scale first and only then advances it by an additive and a
 * multiplicative step. The tilt behaviour banks toward a target angle derived from sideways
 * velocity and settles back to zero when there is none.
 */
#include "entities/behaviours/Rotation.h"

#include <cmath>

#include "log/DebugLog.h"
#include "data/Xml.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/BehaviourMath.h"

namespace {

// Keeps a scale that grows or shrinks every tick finite: an infinite axis would turn the
// products of the entity's matrices into NaNs.
constexpr float kScaleLimit = 1.0e6f;

float ClampScale(float s) noexcept {
    return std::fmax(-kScaleLimit, std::fmin(kScaleLimit, s));
}

} // namespace

// An attribute replaces its default only when present; both values are converted from data degrees
// to radians per tick.
CAIRotateAxisBase::CAIRotateAxisBase(const enXml& node, float defaultSpeed) : m_speed(defaultSpeed) {
    float degrees = 0.0f;
    if (node.GetFloatAttribute("fRotateAngle", degrees))
        m_angle = DataDegToRad(degrees);
    if (node.GetFloatAttribute("fRotateSpeed", degrees))
        m_speed = DataDegToRad(degrees);
}

void CAIRotateAxisBase::Tick() {
    // The angle advances before composing, so the first tick already shows one step of rotation.
    m_angle = WrapAngleUp(m_angle + m_speed);
    ComposeTrajectory(*entity, Rotation(m_angle));
}

CAIRotateAroundAxis::CAIRotateAroundAxis(const enXml& node) : CAIRotateAxisBase(node, 0.10471976f) {
    node.GetVector3Attribute("p3RotationAxis", m_axis);
    if (LengthSq(m_axis) == 0.0f)
        CDebugLog::GetInstance().WriteLevel(
            2, "Warning: %s->CAIRotateAroundAxis->p3RotationAxis is zero; the entity does not rotate.",
            node.GetName().c_str());
}

Matrix4 CAIRotateAroundAxis::Rotation(float radians) const {
    // A zero axis yields the identity quaternion: no rotation, and no NaNs.
    return Matrix4::RotationQuaternion(Quaternion::RotationAxis(m_axis, radians));
}

CAIScale::CAIScale(const enXml& node) {
    node.GetVector3Attribute("p3Scale", m_scale);
    Vec3 add;
    if (node.GetVector3Attribute("p3ScaleVelocityAdd", add))
        m_add = add / 30.0f;
    Vec3 mul;
    if (node.GetVector3Attribute("p3ScaleVelocityMul", mul))
        m_mul = {1.0f + (mul.x - 1.0f) / 30.0f, 1.0f + (mul.y - 1.0f) / 30.0f, 1.0f + (mul.z - 1.0f) / 30.0f};
}

void CAIScale::Tick() {
    // The current scale is composed before it is advanced, so the first tick shows p3Scale itself.
    // With scale 1, add 0.1 and mul 1.01, the next scale is (1 + 0.1) * 1.01 = 1.111.
    ComposeTrajectory(*entity, Matrix4::Scaling(m_scale.x, m_scale.y, m_scale.z));
    m_scale = {ClampScale((m_scale.x + m_add.x) * m_mul.x), ClampScale((m_scale.y + m_add.y) * m_mul.y),
               ClampScale((m_scale.z + m_add.z) * m_mul.z)};
}

CAITilt::CAITilt(const enXml& node) {
    node.GetFloatAttribute("fMaxTilt", m_maxTilt);
}

void CAITilt::Tick() {
    const CVLEntity* vlEntity = ToVLEntity(entity);
    if (!vlEntity) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! CAITilt works only with CVLEntity. (%s)",
                                            entity->Name.c_str());
        return;
    }
    constexpr float kVelocityLimit = 5.0f * (1.0f / 30.0f);
    float vx = vlEntity->GetTrajectoryVelocity().x;
    vx = std::fmax(-kVelocityLimit, std::fmin(kVelocityLimit, vx));
    // Velocity at the limit maps to minus maxTilt. With maxTilt 20, a vx of half the limit gives a
    // target of -10.
    const float target = std::fabs(vx) < 0.001f ? 0.0f : -m_maxTilt * vx / kVelocityLimit;

    if (target != 0.0f) {
        // Approaches the target in quarter-max steps and snaps once within one step: from 0 toward
        // -10 with step 5, it takes two ticks.
        const float step = m_maxTilt / 4.0f;
        const float difference = target - m_tilt;
        if (std::fabs(difference) <= step)
            m_tilt = target;
        else if (difference > 0.001f)
            m_tilt += step;
        else if (difference < -0.001f)
            m_tilt -= step;
        m_tilt = std::fmax(-std::fabs(m_maxTilt), std::fmin(std::fabs(m_maxTilt), m_tilt));
    } else {
        // With no sideways motion, the tilt eases back by a tenth of the maximum per tick and
        // snaps to 0 within that margin.
        const float settle = m_maxTilt / 10.0f;
        if (m_tilt < -settle)
            m_tilt += settle;
        else if (m_tilt <= settle)
            m_tilt = 0.0f;
        else
            m_tilt -= settle;
    }
    ComposeTrajectory(*entity, Matrix4::RotationY(DataDegToRad(-m_tilt)));
}
