/*
 * Implements the behaviours that overwrite or clamp the owning entity's matrices each tick rather
 * than adding a movement to them. Each Tick reads the entity's trajectoryMatrix, localMatrix or
 * its parent's world matrices, or the camera's view direction, and writes the result straight
 * back. The result therefore depends on the order in which the entity runs its behaviours.
 */
#include "entities/behaviours/TransformBehaviours.h"

#include <cmath>

#include "data/Xml.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/behaviours/BehaviourMath.h"

void CAIIdentityMatrix::Tick() {
    entity->trajectoryMatrix = Matrix4::Identity();
}

CAIMatrix::CAIMatrix(CEntity* owner, const Matrix4& matrix) : C_AI(owner), m_matrix(matrix) {
    // Placement only: a projective fourth column would skew the whole trajectory.
    m_matrix.m[0][3] = 0.0f;
    m_matrix.m[1][3] = 0.0f;
    m_matrix.m[2][3] = 0.0f;
    m_matrix.m[3][3] = 1.0f;
}

void CAIMatrix::Tick() {
    ComposeTrajectory(*entity, m_matrix);
}

void CAIBillBoard::Tick() {
    Matrix4& trajectory = entity->trajectoryMatrix;
    const Vec3& view = CCameraManager::GetInstance().GetViewDirection();
    // Row 1 of the trajectory is the entity's Y axis; the shortest-arc quaternion turns that axis
    // onto the camera's view direction.
    const Quaternion arc = Quaternion::ShortestArc(trajectory.GetRow(1), view);
    ComposeRotationPart(trajectory, Matrix4::RotationQuaternion(arc));
    if (!entity->bParentRelativeTransform)
        return;
    const CEntity* parent = entity->GetParent();
    if (!parent)
        return;
    // Undo the parent's turn so that the facing holds in world space (unless the parent's
    // rotation is singular and has no inverse).
    Matrix4 parentRotation = parent->worldTrajectoryMatrix;
    // Only the parent's linear part is inverted: the translation and the fourth column are reset
    // first, so Inverse works on a pure rotation and scale.
    parentRotation.SetTranslation({});
    for (int i = 0; i < 3; ++i)
        parentRotation.m[i][3] = 0.0f;
    parentRotation.m[3][3] = 1.0f;
    Matrix4 inverse;
    if (parentRotation.Inverse(inverse))
        ComposeRotationPart(trajectory, inverse);
}

CAIPosition::CAIPosition(const enXml& node) {
    node.GetVector3Attribute("p3Position", m_position);
}

void CAIPosition::Tick() {
    entity->trajectoryMatrix.SetTranslation(m_position);
}

CAIMoveWithParent::CAIMoveWithParent(const enXml& node) {
    node.GetVector3Attribute("p3Position", m_offset);
    node.GetBoolAttribute("bApplyToTrajectory", m_bApplyToTrajectory);
}

void CAIMoveWithParent::Tick() {
    const CEntity* parent = entity->GetParent();
    // With no parent the offset is measured from the origin. The trajectory mode follows the
    // parent's world trajectory, the other mode its world matrix, written into localMatrix.
    if (m_bApplyToTrajectory) {
        const Vec3 base = parent ? parent->worldTrajectoryMatrix.GetTranslation() : Vec3{};
        entity->trajectoryMatrix.SetTranslation(base + m_offset);
    } else {
        const Vec3 base = parent ? parent->worldMatrix.GetTranslation() : Vec3{};
        entity->localMatrix.SetTranslation(base + m_offset);
    }
}

CAILimitMovementField::CAILimitMovementField(const enXml& node) {
    node.GetFloatAttribute("fNearLimit", m_nearLimit);
    node.GetFloatAttribute("fNearLimitWidth", m_nearLimitWidth);
    node.GetFloatAttribute("fFarLimit", m_farLimit);
    node.GetFloatAttribute("fFarLimitWidth", m_farLimitWidth);
}

void CAILimitMovementField::Tick() {
    Matrix4& trajectory = entity->trajectoryMatrix;
    // Row 3 holds the translation: x runs across the field, y runs in depth.
    float x = trajectory.m[3][0];
    float y = trajectory.m[3][1];
    // The near limit caps y from above and the far limit from below; if near were below far, the
    // far clamp, applied second, would win.
    if (y > m_nearLimit)
        y = m_nearLimit;
    if (y < m_farLimit)
        y = m_farLimit;
    // Equal limits make a field of one depth: its width is the near width.
    const float depth = m_farLimit - m_nearLimit;
    // With the defaults and y = -16.5: depth is -37, t is 0.5 and the width is 0.5*25 + 0.5*48 =
    // 36.5, so x = 20 is clamped to 18.25.
    const float t = depth != 0.0f ? (y - m_nearLimit) / depth : 0.0f;
    const float halfWidth = std::fabs(((1.0f - t) * m_nearLimitWidth + t * m_farLimitWidth) * 0.5f);
    if (x > halfWidth)
        x = halfWidth;
    if (x < -halfWidth)
        x = -halfWidth;
    trajectory.m[3][0] = x;
    trajectory.m[3][1] = y;
}

CAIReturnToGround::CAIReturnToGround(const enXml& node) {
    node.GetFloatAttribute("fSpeed", m_speed);
    // The speed is kept non-negative, so each step moves toward 0 from either side.
    m_speed = std::fabs(m_speed);
}

void CAIReturnToGround::Tick() {
    // m_offset is the drop applied so far. If z arrives as 1.0 every tick with speed 0.2, the
    // written z goes 1.0, 0.8, 0.6 and so on, and snaps to 0 once it is within one step.
    float z = entity->trajectoryMatrix.m[3][2] + m_offset;
    if (m_speed >= std::fabs(z)) {
        z = 0.0f;
        // Landed: from now on every z is within reach, so it is held at 0.
        m_speed = 3.4028235e38f;
    } else {
        m_offset -= z > 0.0f ? m_speed : -m_speed;
    }
    entity->trajectoryMatrix.m[3][2] = z;
}
