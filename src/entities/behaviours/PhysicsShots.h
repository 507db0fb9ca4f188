#pragma once

// Shots that steer themselves: the homing rocket, the laser that bounces off what it hits, and
// the lightning beam from the player's ship to the nearest target in front of it. Targets are
// remembered by entity id as well as by pointer, so a reused address is never taken for the
// entity that lived there.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"
#include "entities/AI.h"

class CEntity;
class enXml;

// Flies forward by "fMoveSpeed" per tick from where it was spawned, ignoring the trajectory,
// and turns by at most "fAngleRotateSpeed" degrees per tick towards the nearest target of
// "sTargetHitGroups" within "fTargetLockAngle" degrees of its heading. Rockets spread over the
// targets: a target already taken by another rocket is chosen only when all are taken.
class CAIHeatSeekerPhysics final : public C_AI {
public:
    explicit CAIHeatSeekerPhysics(const enXml& node);
    // Gives the target back, and forgets taken targets that have left the hit list.
    ~CAIHeatSeekerPhysics() override;
    void Tick() override;

    [[nodiscard]] CEntity* GetTarget() const noexcept { return m_target; }
    // Ids of the targets held by all heat seekers, once per rocket holding them.
    [[nodiscard]] static const std::vector<int32_t>& GetTakenTargets() noexcept { return s_taken; }

private:
    void Release();
    [[nodiscard]] CEntity* FindTarget(const Vec3& position, const Vec3& forward) const;

    float m_cosLockAngle = 0.0f;
    float m_rotateSpeed = 5.0f; // degrees per tick
    float m_moveSpeed = 0.3f;   // per tick
    uint32_t m_targetGroups = 0;
    CEntity* m_target = nullptr;
    int32_t m_targetId = -1;

    static std::vector<int32_t> s_taken;
};

// Flies forward by "fMoveSpeed" per tick; inside the shooting zone it strikes the first thing it
// touches that is neither the tree that fired it nor its last victim, and turns a quarter away.
class CAIRicochetLaserPhysics final : public C_AI {
public:
    explicit CAIRicochetLaserPhysics(const enXml& node);
    void Tick() override;

    [[nodiscard]] int32_t GetLastVictimRootId() const noexcept { return m_lastVictimRootId; }

private:
    int32_t m_damage = 1;
    float m_moveSpeed = 1.0f;
    std::vector<std::string> m_hitParticles;
    std::vector<std::string> m_hitSounds;
    int32_t m_lastVictimRootId = -1;

    // Which way a laser flying straight along y turns; flips at every such turn.
    static float s_turnToggle;
};

// The lightning beam: lives while a fire control is held; in every tick in which it holds a
// target and the ship has the energy, it stretches from the ship to the target, faces the
// camera, scrolls its texture, strikes and spends "iEnergy"; otherwise it hides.
class CAIDischargeLaserPhysics final : public C_AI {
public:
    explicit CAIDischargeLaserPhysics(const enXml& node);
    // Gives the target back, and forgets taken targets that no longer exist.
    ~CAIDischargeLaserPhysics() override;
    void Tick() override;

    [[nodiscard]] int32_t GetTargetId() const noexcept { return m_targetId; }
    [[nodiscard]] static const std::vector<int32_t>& GetTakenTargets() noexcept { return s_taken; }

private:
    void Release();
    [[nodiscard]] CEntity* FindTarget(const Vec3& position, const Vec3& forward) const;
    // Stretches the beam from `from` to the target; false when there is no length to show.
    bool PlaceBeam(const Vec3& from, const Vec3& to);
    void Hide();

    int32_t m_damage = 1;
    int32_t m_energy = 1;
    float m_cosLockAngle = 0.0f;
    float m_lockDistance = 20.0f;
    uint32_t m_targetGroups = 0;
    Vec3 m_scrollSpeed;
    std::vector<std::string> m_hitParticles;
    std::vector<std::string> m_hitSounds;
    CEntity* m_target = nullptr;
    int32_t m_targetId = -1;
    float m_scrollU = 0.0f;
    float m_scrollV = 0.0f;

    static std::vector<int32_t> s_taken;
};
