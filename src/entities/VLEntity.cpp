/*
 * Implements the hit-point component, the three velocity monitors, the game entity that combines
 * them, and a sum of hit points over an entity tree. CVLEntity::Tick runs a fixed order: it builds
 * the trajectory, samples it, runs physics, samples world motion and rotation, then updates the
 * transform, lifetime and children. Each monitor keeps its own last sample and started flag, so
 * its first call reports no motion. ApplyDamage records the attacker's groups on the entity and on
 * its topmost ancestor when that ancestor is a CVLEntity.
 */
#include "entities/VLEntity.h"

#include <cmath>

#include "log/DebugLog.h"
#include "data/Xml.h"
#include "entities/HitManager.h"
#include "entities/behaviours/HealthBar.h"

namespace {

// The entity itself counts even if it is killed, but killed children and everything below them are
// skipped; entities without hit points add nothing, yet their children are still visited.
void AccumulateHitPoints(CEntity* entity, int32_t& current, int32_t& initial) {
    if (const enEntityHitPoints* hp = entity->AsHitPoints()) {
        current += hp->hitPoints;
        initial += hp->initialHitPoints;
    }
    for (CEntity* child = entity->GetFirstChild(); child; child = child->GetNextSibling())
        if (!child->IsKilled())
            AccumulateHitPoints(child, current, initial);
}

} // namespace

bool enEntityHitPoints::InitFromXml(const enXml& node) {
    // An absent attribute leaves both values as they were; a present one also restarts the current
    // hit points at the initial value.
    if (node.GetIntAttribute("iHitPoints", initialHitPoints))
        hitPoints = initialHitPoints;
    return true;
}

void enEntityLinearVelocity::MonitorLinearVelocity() {
    const Vec3 position = worldMatrix.GetTranslation();
    // The first sample has no previous position, so it reports zero rather than the distance from
    // the origin.
    velocity = started ? position - lastPosition : Vec3{};
    lastPosition = position;
    started = true;
}

void enEntityTrajectoryLinearVelocity::MonitorTrajectoryVelocity() {
    const Vec3 position = trajectoryMatrix.GetTranslation();
    velocity = started ? position - lastPosition : Vec3{};
    lastPosition = position;
    started = true;
}

void enEntityAngularVelocity::MonitorAngularVelocity() {
    if (!started) {
        rotation = Quaternion{};
        lastWorldMatrix = Matrix4::Identity();
        started = true;
        return;
    }
    Matrix4 lastInverse;
    // The turn this tick is last tick's inverse times this tick's matrix; a singular previous
    // matrix gives no rotation.
    rotation =
        lastWorldMatrix.Inverse(lastInverse) ? Quaternion::FromRotation(lastInverse * worldMatrix) : Quaternion{};
    lastWorldMatrix = worldMatrix;
}

bool CVLEntity::InitFromXml(const enXml& node) {
    // An empty sClassID is accepted; any other class name is logged and refused.
    if (node.GetName() != "Entity")
        return false;
    std::string classId;
    node.GetStringAttribute("sClassID", classId);
    if (!classId.empty() && classId != "CVLEntity") {
        CDebugLog::GetInstance().WriteLevel(
            1, "Trying to create CVLEntity using Xml with wrong ClassID (%s)! (%s)", classId.c_str(),
            node.GetSourcePath().c_str());
        return false;
    }
    if (!CEntity::InitFromXml(node))
        return false;
    enEntityHitPoints::InitFromXml(node);
    node.GetBoolAttribute("bMonitorLinearVelocity", bMonitorLinearVelocity);
    node.GetBoolAttribute("bMonitorAngularVelocity", bMonitorAngularVelocity);
    return true;
}

void CVLEntity::Tick() {
    // The trajectory is sampled before physics moves it, and the world samples come before the
    // transform update, which is why they lag one tick.
    TickTrajectory();
    // This one flag switches both linear monitors.
    if (bMonitorLinearVelocity)
        MonitorTrajectoryVelocity();
    TickPhysics();
    if (bMonitorLinearVelocity)
        MonitorLinearVelocity();
    if (bMonitorAngularVelocity)
        MonitorAngularVelocity();
    TickTransformAndLifeTime();
    // Parts of a game object move with it even while pausable parts of the menus stand still.
    TickChildren(false);
}

tModelPtr CVLEntity::LoadModel(std::string_view path) {
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    return tModelPtr(hooks.LoadModel ? hooks.LoadModel(path, true) : nullptr);
}

void CVLEntity::ApplyDamage(int32_t damage, uint32_t attackerGroups) {
    // Entities with non-positive initial hit points take no damage and record no attacker.
    if (initialHitPoints <= 0)
        return;
    hitPoints -= damage;
    lastDamageGroups = attackerGroups;
    CEntity* root = this;
    while (root->GetParent())
        root = root->GetParent();
    if (CVLEntity* vlRoot = root->AsVLEntity())
        vlRoot->lastDamageGroups = attackerGroups;
    // The damage amount is not checked here, so even zero damage shows the bar.
    if (ownHitGroups & (HitGroup::Enemy | HitGroup::Meteorit))
        ShowHealthBar(*this);
}

void GetHitPoints(CEntity* entity, int32_t& current, int32_t& initial, bool wholeObject) {
    if (!entity)
        return;
    CEntity* start = entity;
    // Only a hit-point entity climbs; any other entity sums from itself.
    if (wholeObject && entity->AsHitPoints()) {
        for (;;) {
            CEntity* parent = start->GetParent();
            if (!parent)
                break;
            const enEntityHitPoints* hp = parent->AsHitPoints();
            // A parent without hit points ends the walk at the last hit-point entity reached.
            if (!hp)
                break;
            start = parent;
            // A non-damageable ancestor still becomes the start but ends the climb. For example,
            // in a chain of grandparent (50), parent (0) and child, the sum starts at the parent.
            if (hp->initialHitPoints <= 0)
                break;
        }
    }
    // This adds to the accumulators rather than replacing them, so callers zero them first.
    AccumulateHitPoints(start, current, initial);
}
