#pragma once

// The player ship's life: turns the broker's hit points into hit points of the ship's parts and
// back, keeps the ship immortal for a while after it appears or picks up the shield, shows and
// sounds each hit, sounds the health alert and publishes "Zevezodoz\State\bLowHealth" for the
// HUD's warning, rams enemies, and dies (with the game over when no life is left). The broker
// state outlives the ship entity; the whole broker is saved when the ship goes.

#include <string>
#include <vector>

#include "entities/AI.h"
#include "sound/SoundSample.h"

class CSoundSample;

class CAIZevezodozLifeTime final : public CAIDefaultLifeTime {
public:
    // The ship itself ("Cabin") and its parts, found by name among its direct children.
    static constexpr int kPartCount = 7;
    static constexpr int kSpawnImmortalTicks = 120;

    // "sDeathParticles", "sDeathSounds", "sHitParticles" (spawned at the ship in each tick it
    // loses hit points and lives on), "sHitSounds" (one of them, in turn, when no hit sound is
    // playing), all lists cut at ',' and ';'; "iBlinkImmortalSphereTime" (0).
    explicit CAIZevezodozLifeTime(const enXml& node);
    // Saves the broker as "Broker.xml" beside the executable.
    ~CAIZevezodozLifeTime() override;

    void Tick() override;

    // The broker name of part `index` (0 = "Cabin", the ship itself); "" outside 0..kPartCount-1.
    [[nodiscard]] static const char* GetPartName(int index) noexcept;

private:
    // Step 6: the parts' hit points to and from the broker; returns the current and full totals.
    void UpdateParts(enXml& hitPoints, bool resetParts, bool immortal, int& total, int& fullTotal);
    void SoundHealthAlert(float summary, bool inputLocked);
    void ShowHit();
    void Die(const enXml& state);
    void Ram(int shipTotal);

    std::vector<std::string> m_deathParticles;
    std::vector<std::string> m_deathSounds;
    std::vector<std::string> m_hitParticles;
    std::vector<std::string> m_hitSounds;
    size_t m_nextHitSound = 0;
    bool m_hurt = false; // a part lost hit points in this tick
    CSoundChannel m_hitChannel;
    int m_blinkImmortalSphereTime = 0;
    bool m_firstTick = true;
    bool m_warnedNoHitPoints = false;
    CSoundSample* m_alertSample = nullptr;
    CSoundChannel m_alertChannel;
};
