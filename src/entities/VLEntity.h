#pragma once

// The game's full entity: hit points and three velocity monitors as components that share one
// virtual CEntity base, so a CVLEntity holds exactly one CEntity and a CEntity* can be asked at
// run time whether it is a hit-point entity or a CVLEntity.

#include "entities/Entity.h"

class enEntityHitPoints : public virtual CEntity {
public:
    // Reads "iHitPoints" only.
    bool InitFromXml(const enXml& node) override;
    [[nodiscard]] enEntityHitPoints* AsHitPoints() noexcept override { return this; }

    int32_t hitPoints = 0;
    int32_t initialHitPoints = 0;
};

// Movement per tick of the world translation, sampled one tick late (before the transform update).
class enEntityLinearVelocity : public virtual CEntity {
public:
    void MonitorLinearVelocity();
    [[nodiscard]] const Vec3& GetLinearVelocity() const noexcept { return velocity; }
    // An outside push (a blast) joins the measured movement of this tick.
    void AddToLinearVelocity(const Vec3& push) noexcept { velocity += push; }

protected:
    Vec3 velocity;
    Vec3 lastPosition;
    bool started = false;
};

// Movement per tick of the trajectory translation as built this tick, before physics.
class enEntityTrajectoryLinearVelocity : public virtual CEntity {
public:
    void MonitorTrajectoryVelocity();
    [[nodiscard]] const Vec3& GetTrajectoryVelocity() const noexcept { return velocity; }

protected:
    Vec3 velocity;
    Vec3 lastPosition;
    bool started = false;
};

// Rotation per tick of the world matrix, as a unit quaternion with w >= 0.
class enEntityAngularVelocity : public virtual CEntity {
public:
    void MonitorAngularVelocity();
    [[nodiscard]] const Quaternion& GetAngularVelocity() const noexcept { return rotation; }

protected:
    Quaternion rotation;
    Matrix4 lastWorldMatrix = ZeroMatrix();
    bool started = false;
};

class CVLEntity final : public enEntityHitPoints,
                        public enEntityLinearVelocity,
                        public enEntityTrajectoryLinearVelocity,
                        public enEntityAngularVelocity {
public:
    CVLEntity() = default;

    bool InitFromXml(const enXml& node) override;
    void Tick() override;
    [[nodiscard]] tModelPtr LoadModel(std::string_view path) override;
    [[nodiscard]] CVLEntity* AsVLEntity() noexcept override { return this; }

    // Takes `damage` from the hit points unless the entity is undamageable (initial hit points
    // not positive) and remembers the attacker's groups here and in a CVLEntity root.
    void ApplyDamage(int32_t damage, uint32_t attackerGroups);

    uint32_t lastDamageGroups = 0;
    bool bMonitorLinearVelocity = true;
    bool bMonitorAngularVelocity = false;
};

// The hit-point component of `entity`, or nullptr.
[[nodiscard]] inline enEntityHitPoints* ToHitPoints(CEntity* entity) noexcept {
    return entity ? entity->AsHitPoints() : nullptr;
}
[[nodiscard]] inline CVLEntity* ToVLEntity(CEntity* entity) noexcept {
    return entity ? entity->AsVLEntity() : nullptr;
}

// Adds the hit points of `entity`'s subtree (not killed children) to the accumulators; with
// `wholeObject`, starts from the top of the chain of damageable ancestors.
void GetHitPoints(CEntity* entity, int32_t& current, int32_t& initial, bool wholeObject);
