/*
 * Small helpers shared by the physics behaviours. Group and name-list attributes are read from XML
 * and parsed through the hit manager and a list splitter. Rotations are built and eased as
 * quaternions, and only the 3x3 part of a matrix is rewritten, so translation survives. Parent
 * chains are walked either to the root or to the topmost parent with the same own groups.
 */
#include "entities/behaviours/PhysicsMath.h"

#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/HitManager.h"
#include "entities/behaviours/Lifetime.h"

uint32_t ReadGroupsAttribute(const enXml& node, std::string_view attribute) {
    std::string text;
    // An absent attribute yields 0, which matches no group in the callers' bitwise tests.
    return node.GetStringAttribute(attribute, text) ? enHitManager::GetInstance().ParseGroups(text) : 0u;
}

void ReadNameListAttribute(const enXml& node, std::string_view attribute, std::vector<std::string>& names) {
    std::string text;
    if (node.GetStringAttribute(attribute, text))
        AppendNameList(text, names);
}

Matrix4 ShortestArcMatrix(const Vec3& from, const Vec3& to) {
    return Matrix4::RotationQuaternion(Quaternion::ShortestArc(from, to));
}

void EaseTowards(Matrix4& m, const Quaternion& target, float t) {
    Quaternion eased = Quaternion::Slerp(Quaternion::FromRotation(m), target.Normalized(), t);
    // q and -q are the same rotation; flipping keeps w non-negative, so the quaternion always
    // comes out in one sign.
    if (eased.w < 0.0f)
        eased = {-eased.x, -eased.y, -eased.z, -eased.w};
    const Matrix4 rotation = Matrix4::RotationQuaternion(eased);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = rotation.m[i][j];
}

void SetAxisLengths(Matrix4& m, float length) {
    for (int i = 0; i < 3; ++i) {
        // Only the three axis rows are rewritten, so the translation row is untouched.
        const Vec3 axis = Normalize(m.GetRow(i)) * length;
        m.m[i][0] = axis.x;
        m.m[i][1] = axis.y;
        m.m[i][2] = axis.z;
    }
}

CEntity* RootOf(CEntity* entity) noexcept {
    while (entity && entity->GetParent())
        entity = entity->GetParent();
    return entity;
}

CEntity* WholeObjectOf(CEntity* entity) noexcept {
    // Stops at the first parent whose own groups differ; a null entity is returned as null.
    while (entity && entity->GetParent() && entity->GetParent()->ownHitGroups == entity->ownHitGroups)
        entity = entity->GetParent();
    return entity;
}
