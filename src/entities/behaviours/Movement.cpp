/*
 * Reads each movement behaviour's settings from its XML node, converting per-second values to per
 * tick, then advances the behaviour's own accumulated state every tick and hands the whole
 * transform to ComposeTrajectory. AccelerateSpeed is the speed rule shared by CAIMoveByVector and
 * CAIRandomMoveRotate. CAIRandomMoveRotate instead writes its owner's trajectory matrix directly,
 * with rotation and translation handled apart.
 */
#include "entities/behaviours/Movement.h"

#include <cmath>
#include <string>

#include "log/DebugLog.h"
#include "core/Random.h"
#include "data/Xml.h"
#include "data/XmlNamePool.h"
#include "entities/Entity.h"
#include "entities/behaviours/BehaviourMath.h"

namespace {

constexpr float kPerSecond = 30.0f;
constexpr float kPerSecondSquared = 900.0f;
constexpr float kRandMax = static_cast<float>(kRandomMax);

// A per-second value from the node, or the per-tick default.
float ReadPerSecond(const enXml& node, const char* name, float perTickDefault) {
    float value = 0.0f;
    // Only a value found in the node is divided by 30, so fSpeed 45 gives 1.5 per tick; when the
    // attribute is absent the default is returned unchanged, since defaults are already per tick.
    return node.GetFloatAttribute(name, value) ? value / kPerSecond : perTickDefault;
}

// One of the random vectors of CAIRandomMoveRotate: each component 2r - 32767, never zero.
Vec3 RandomVector() {
    const float x = static_cast<float>(2 * RandomInt() - kRandomMax);
    const float y = static_cast<float>(2 * RandomInt() - kRandomMax);
    const float z = static_cast<float>(2 * RandomInt() - kRandomMax);
    return {x, y, z};
}

} // namespace

float AccelerateSpeed(float speed, float acceleration, bool stopOnZero) noexcept {
    if (!stopOnZero)
        return speed + acceleration;
    // With stopOnZero the sum is kept only while the speed is at least one acceleration from zero,
    // both before and after the step; otherwise 0 is returned. With acceleration -0.2, 0.5 gives
    // 0.3, and 0.3 gives 0 because 0.1 would be nearer zero than 0.2. From then on 0 stays 0, even
    // for a positive acceleration, because 0 is below any nonzero |acceleration|.
    if (std::fabs(speed) >= std::fabs(acceleration) &&
        std::fabs(acceleration) <= std::fabs(speed + acceleration))
        return speed + acceleration;
    return 0.0f;
}

CAIMoveY::CAIMoveY(const enXml& node) : m_speed(ReadPerSecond(node, "fSpeed", 1.5f)) {}

void CAIMoveY::Tick() {
    // The offset is the whole distance travelled, not this tick's step, and only Reset brings it
    // back.
    m_offset += m_speed;
    ComposeTrajectory(*entity, Matrix4::Translation(0.0f, m_offset, 0.0f));
}

CAIMoveZ::CAIMoveZ(const enXml& node) : m_speed(ReadPerSecond(node, "fSpeed", 1.5f)) {}

void CAIMoveZ::Tick() {
    m_offset += m_speed;
    ComposeTrajectory(*entity, Matrix4::Translation(0.0f, 0.0f, m_offset));
}

CAIMoveByVector::CAIMoveByVector(const enXml& node) : m_speed(ReadPerSecond(node, "fSpeed", 0.0f)) {
    float acceleration = 0.0f;
    if (node.GetFloatAttribute("fAcceleration", acceleration))
        m_acceleration = acceleration / kPerSecondSquared;
    node.GetBoolAttribute("bStopOnZeroSpeed", m_bStopOnZeroSpeed);
    Vec3 direction;
    node.GetVector3Attribute("p3Vector", direction);
    // A zero direction stays zero: no movement.
    m_direction = Normalize(direction);
}

void CAIMoveByVector::Tick() {
    // Speed changes before distance, so the first tick already uses the accelerated speed: speed 0
    // and acceleration 0.1 move 0.1, then 0.3 in total after the second tick.
    m_speed = AccelerateSpeed(m_speed, m_acceleration, m_bStopOnZeroSpeed);
    m_distance += m_speed;
    ComposeTrajectory(*entity, Matrix4::Translation(m_direction * m_distance));
}

CAIMoveSinX::CAIMoveSinX(const enXml& node) : m_angleSpeed(ReadPerSecond(node, "fAngleSpeed", 0.05235988f)) {
    node.GetFloatAttribute("fAmplitude", m_amplitude);
}

void CAIMoveSinX::Tick() {
    m_phase = WrapAngleUp(m_phase + m_angleSpeed);
    ComposeTrajectory(*entity, Matrix4::Translation(m_amplitude * std::sin(m_phase), 0.0f, 0.0f));
}

CAIMoveByCircle::CAIMoveByCircle(const enXml& node) : m_speed(ReadPerSecond(node, "fSpeed", 0.05f)) {
    node.GetFloatAttribute("fRadius", m_radius);
    std::string direction;
    if (node.GetStringAttribute("sDirection", direction))
        m_bTurnLeft = EqualsNoCase(direction, "Left");
    if (m_radius == 0.0f)
        CDebugLog::GetInstance().WriteLevel(
            2, "Warning: %s->CAIMoveByCircle->fRadius is 0; the entity stays in place.",
            node.GetName().c_str());
}

void CAIMoveByCircle::Tick() {
    // A circle of radius 0 is a point: the angle would be infinite.
    if (m_radius != 0.0f)
        m_angle += m_speed / m_radius;
    // Arc length over radius gives the angle: speed 0.05 on radius 2 adds 0.025 rad per tick.
    // Turning left flips the signs of both the angle and b, which puts the centre on the other
    // side.
    const float theta = m_bTurnLeft ? m_angle : -m_angle;
    const float b = m_bTurnLeft ? -m_radius : m_radius;
    Matrix4 m = Matrix4::RotationZ(theta);
    // With radius 0, b is 0 and theta stays 0, so the matrix is the identity.
    m.SetTranslation({b + b * std::cos(theta), b * std::sin(theta), 0.0f});
    ComposeTrajectory(*entity, m);
}

CAIVolumePingPong::CAIVolumePingPong(const enXml& node) {
    Vec3 p1{-20.0f, -10.0f, 0.0f};
    Vec3 p2{20.0f, 10.0f, 10.0f};
    node.GetVector3Attribute("p3BoundsP1", p1);
    node.GetVector3Attribute("p3BoundsP2", p2);
    node.GetVector3Attribute("p3InitialPosition", m_initialPosition);
    node.GetVector3Attribute("p3InitialSpeedVector", m_speed);
    // The corners are sorted per axis, so the data may give them in either order.
    m_boxMin = {std::fmin(p1.x, p2.x), std::fmin(p1.y, p2.y), std::fmin(p1.z, p2.z)};
    m_boxMax = {std::fmax(p1.x, p2.x), std::fmax(p1.y, p2.y), std::fmax(p1.z, p2.z)};
    m_position = m_initialPosition;
}

void CAIVolumePingPong::Tick() {
    float* position[3] = {&m_position.x, &m_position.y, &m_position.z};
    float* speed[3] = {&m_speed.x, &m_speed.y, &m_speed.z};
    const float boxMin[3] = {m_boxMin.x, m_boxMin.y, m_boxMin.z};
    const float boxMax[3] = {m_boxMax.x, m_boxMax.y, m_boxMax.z};
    for (int axis = 0; axis < 3; ++axis) {
        // The check comes before the step and only points the speed back inward, so a body can end
        // up one step past a wall before turning: max x 20, x 19.98 and speed 0.05 reach 20.03,
        // then 19.98 again.
        if (*position[axis] < boxMin[axis])
            *speed[axis] = std::fabs(*speed[axis]);
        if (*position[axis] > boxMax[axis])
            *speed[axis] = -std::fabs(*speed[axis]);
        *position[axis] += *speed[axis];
    }
    ComposeTrajectory(*entity, Matrix4::Translation(m_position));
}

CAIRandomMoveRotate::CAIRandomMoveRotate(const enXml& node) {
    float initialDistance = 0.0f;
    node.GetFloatAttribute("fInitialDistance", initialDistance);
    const float minMoveSpeed = ReadPerSecond(node, "fMinMoveSpeed", 0.0f);
    const float maxMoveSpeed = ReadPerSecond(node, "fMaxMoveSpeed", 0.1f);
    float acceleration = 0.0f;
    if (node.GetFloatAttribute("fAcceleration", acceleration))
        m_acceleration = acceleration / kPerSecondSquared;
    node.GetBoolAttribute("bStopOnZeroSpeed", m_bStopOnZeroSpeed);
    const float minRotateSpeed = ReadPerSecond(node, "fMinRotateSpeed", 0.0f);
    const float maxRotateSpeed = ReadPerSecond(node, "fMaxRotateSpeed", 10.0f);

    // When max equals min the scale is 0, the minimum is not added, and the entity does not drift
    // at all.
    Vec3 velocity = RandomVector() * ((maxMoveSpeed - minMoveSpeed) / kRandMax);
    if (velocity != Vec3{})
        velocity += Normalize(velocity) * minMoveSpeed;
    m_direction = Normalize(velocity);
    m_speed = Length(velocity);

    m_rotationAxis = RandomVector();
    // Rotation rates also pass through ReadPerSecond, so they are per-tick degrees before
    // DataDegToRad.
    const float degrees =
        static_cast<float>(RandomInt()) * (maxRotateSpeed - minRotateSpeed) / kRandMax + minRotateSpeed;
    m_rotationStep = DataDegToRad(degrees);

    // p3InitialPosition, when given, overrides this start.
    m_position = m_direction * initialDistance;
    node.GetVector3Attribute("p3InitialPosition", m_position);
}

void CAIRandomMoveRotate::Tick() {
    if (std::fabs(m_acceleration) >= FLT_EPSILON)
        m_speed = AccelerateSpeed(m_speed, m_acceleration, m_bStopOnZeroSpeed);
    // The orientation is the per-tick rotation applied n times: one angle about one axis, so it
    // is rebuilt from the angle rather than multiplied up (no drift away from a rotation).
    m_rotationAngle += m_rotationStep;
    if (m_rotationAngle > kTwoPiWrap)
        m_rotationAngle -= kTwoPiWrap;
    else if (m_rotationAngle < -kTwoPiWrap)
        m_rotationAngle += kTwoPiWrap;
    m_position += m_direction * m_speed;

    Matrix4& trajectory = entity->trajectoryMatrix;
    ComposeRotationPart(trajectory, Matrix4::RotationAxis(m_rotationAxis, m_rotationAngle));
    // The drift is added straight to the translation instead of being composed as a matrix, so the
    // spin does not turn it.
    trajectory.SetTranslation(trajectory.GetTranslation() + m_position);
}
