#pragma once

// Area damage: the blast of an explosion, striking and pushing everything of its groups within
// its range in every tick of its life, and the expanding shock shell of a nuclear bomb, striking
// each object once or twice as the shell passes it.

#include <cstdint>

#include "entities/AI.h"

class enXml;

class CAIExplosionHitPhysics final : public C_AI {
public:
    explicit CAIExplosionHitPhysics(const enXml& node);
    void Tick() override;

private:
    float m_range = 10.0f;
    float m_damage = 10.0f;
    uint32_t m_groups = 0;
};

class CAINukeExplosionPhysics final : public C_AI {
public:
    explicit CAINukeExplosionPhysics(const enXml& node);
    void Tick() override;

    [[nodiscard]] float GetRadius() const noexcept { return m_radius; }

private:
    float m_riseSpeed = 1.0f;
    uint32_t m_groups = 0;
    int32_t m_damagePerHit = 500;
    float m_radius = 0.0f;
};
