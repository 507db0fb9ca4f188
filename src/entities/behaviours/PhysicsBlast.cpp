/*
 * Applies area damage around an entity each tick. The blast walks the active entities and strikes
 * each parentless one of its groups within range. The damage falls linearly to zero at the range,
 * and the victim is pushed away from the centre by damage over mass. The nuke grows its radius by
 * the rise speed and scales its own matrix to that radius. It then strikes hit-list entities whose
 * distance lies in a band around the shell; successive bands overlap, so an object can be struck
 * in two ticks.
 */
#include "entities/behaviours/PhysicsBlast.h"

#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/PhysicsMath.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

} // namespace

CAIExplosionHitPhysics::CAIExplosionHitPhysics(const enXml& node) : C_AI(node) {
    node.GetFloatAttribute("fRange", m_range);
    node.GetFloatAttribute("fDamage", m_damage);
    m_groups = ReadGroupsAttribute(node, "sHitGroups");
}

void CAIExplosionHitPhysics::Tick() {
    if (!entity)
        return;
    enEntityManager& manager = enEntityManager::GetInstance();
    const Vec3 centre = entity->GetTrajectoryPosition();
    // Damage may create health bars; they join the new list, so this walk stays valid.
    const std::vector<CEntity*>& active = manager.GetActiveEntities();
    for (size_t i = 0; i < active.size(); ++i) {
        CEntity* victim = active[i];
        // Only parentless entities other than the blast itself, sharing at least one bit with the
        // blast's groups, are considered.
        if (victim->GetParent() || victim == entity || (victim->ownHitGroups & m_groups) == 0)
            continue;
        const Vec3 offset = victim->GetWorldPosition() - centre;
        const float distance = Length(offset);
        // Written as a negation, so a distance at or past the range less the epsilon is skipped,
        // and so is a NaN distance.
        if (!(m_range - kEpsilon > distance))
            continue;
        // Linear falloff: with range 10, damage 10 and distance 4, damage is (1 - 0.4) * 10 = 6;
        // the cast to int truncates any fraction.
        const float damage = (1.0f - distance / m_range) * m_damage;
        manager.ApplyDamage(victim, static_cast<int32_t>(damage), entity->ownHitGroups);
        // At the very centre the push has no direction: the victim is hurt but not moved.
        if (victim->fMass <= kEpsilon || distance <= kEpsilon)
            continue;
        // offset / distance is a unit vector, so the push length is damage / mass: 6 damage on
        // mass 2 moves the victim 3 units outward.
        const Vec3 push = offset * (damage / victim->fMass / distance);
        victim->localMatrix.SetTranslation(victim->localMatrix.GetTranslation() + push);
        // Refreshes the victim's world matrix after moving its local translation; a CVLEntity also
        // gets the push added to its linear velocity.
        victim->UpdateTransform(false);
        if (CVLEntity* moved = victim->AsVLEntity())
            moved->AddToLinearVelocity(push);
    }
}

CAINukeExplosionPhysics::CAINukeExplosionPhysics(const enXml& node) : C_AI(node) {
    node.GetFloatAttribute("fRiseSpeed", m_riseSpeed);
    m_groups = ReadGroupsAttribute(node, "sMakeDamageToGroup");
    int groupDamage = 1000;
    node.GetIntAttribute("iGroupDamage", groupDamage);
    // Each strike deals half the group damage: the default 1000 gives 500.
    m_damagePerHit = groupDamage / 2;
}

void CAINukeExplosionPhysics::Tick() {
    // Returning here also keeps the shell from growing.
    if (!entity || m_groups == 0 || m_damagePerHit == 0)
        return;
    const float previous = m_radius;
    m_radius += m_riseSpeed;
    // Restarting from the trajectory matrix each tick keeps the axis scaling from compounding over
    // ticks.
    entity->localMatrix = entity->trajectoryMatrix;
    SetAxisLengths(entity->localMatrix, m_radius);

    enEntityManager& manager = enEntityManager::GetInstance();
    const std::vector<CEntity*>& hitList = manager.GetHitEntities();
    const Vec3 centre = entity->localMatrix.GetTranslation();
    // The band is twice the rise speed wide. With rise 1, previous radius 3 and new radius 4, it
    // is [2.5, 4.5); the next tick gives [3.5, 5.5), so an object at 4 is struck twice.
    const float inner = previous - m_riseSpeed / 2.0f;
    const float outer = m_radius + m_riseSpeed / 2.0f;
    for (size_t i = 0; i < hitList.size(); ++i) {
        CEntity* victim = hitList[i];
        if (victim == entity || (victim->ownHitGroups & m_groups) == 0)
            continue;
        // One strike per object, not per part.
        const CEntity* parent = victim->GetParent();
        if (parent && parent->ownHitGroups == victim->ownHitGroups)
            continue;
        if (!IsEntityInView(*victim))
            continue;
        const float distance = Length(victim->GetWorldPosition() - centre);
        if (inner <= distance && distance < outer)
            manager.ApplyDamage(victim, m_damagePerHit, entity->ownHitGroups);
    }
}
