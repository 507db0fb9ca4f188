#pragma once

// Lifetimes of shots: a laser bolt that fades with distance and hurts the first thing it touches,
// and a beam that fades in, works for a while and fades out, hurting one victim per tick.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"
#include "entities/behaviours/Lifetime.h"

// A bolt: hurts the first entity it touches in view (never the tree that fired it) and dies
// there; fades between "fActiveDistance" and "fFalloffDistance" from where it started and
// disappears beyond, or after "iLifeTime" ticks; dies when it leaves the field.
class CAILaserLifeTime : public CAILiveInViewLifeTime {
public:
    explicit CAILaserLifeTime(const enXml& node);
    void Tick() override;

private:
    // Disappear particles and sounds, then Kill.
    void Disappear();

    tDeathEffects m_death;
    tDeathEffects m_disappear;
    int32_t m_damage = 10;
    float m_activeDistance = 0.0f;
    float m_falloffDistance = 0.0f;
    int32_t m_lifeTime = -1;
    int32_t m_ticks = 0;
    Vec3 m_start;
};

// A beam along its local Y: fades in over "iFadeInTime" ticks, works for "iWorkTime" (always,
// when negative), fades out over "iFadeOutTime" and dies. While it works it hurts the first
// entity in view whose box overlaps the beam's width, with hit particles at the beam point.
class CAILongLaserLifeTime : public C_AI {
public:
    explicit CAILongLaserLifeTime(const enXml& node);
    void Tick() override;

private:
    // The fade step; true while the beam works.
    bool Fade();
    void HurtFirstVictim();

    std::vector<std::string> m_hitParticles;
    std::vector<std::string> m_hitSounds;
    int32_t m_damage = 5;
    int32_t m_fadeIn = 5;
    int32_t m_workTime = 15;
    int32_t m_fadeOut = 15;
    int32_t m_ticks = 0;
    float m_width = 0.0f;
};

// True when `other` belongs to the tree that fired `shot` (shots pass through their shooter).
[[nodiscard]] bool IsOwnShooter(const CEntity& shot, const CEntity& other) noexcept;
