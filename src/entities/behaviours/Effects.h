#pragma once

// Effect behaviours: a particle generator that keeps spawning catalogue entities around its
// owner, a blinker of the owner's alpha, two switches that show or hide the owner after a broker
// value, and a sound player. They sit in the prefix or suffix list and run once per tick.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"
#include "entities/AI.h"
#include "sound/SoundSample.h"

class enXml;

// Spawns a particle in its first two ticks, then one every "iDelay" ticks (5), each a new
// top-level entity placed by "p3Direction" (radians) or a random turn, moved by "p3Source",
// relative to the owner (its whole world matrix, or only its position).
class CAIParticleGenerator final : public C_AI {
public:
    explicit CAIParticleGenerator(const enXml& node);
    void Tick() override;
    // Starts the spawning rhythm and the name cycle over.
    void Reset() override;

    [[nodiscard]] const std::vector<std::string>& GetNames() const noexcept { return m_names; }

private:
    [[nodiscard]] const std::string& NextName();

    Vec3 m_source;
    Vec3 m_direction;
    bool m_randomDirection = false;
    bool m_inheritSpawnerMatrix = true;
    int32_t m_delay = 5;
    bool m_randomSpawn = false;
    std::vector<std::string> m_names;
    int32_t m_counter = 0;
    size_t m_nameIndex = 0;
};

// Swings the owner's alpha between "fMinAlpha" and "fMaxAlpha" by "fSpeed" per second (default
// -1 per tick), after "fInitialWaitTime" seconds; back and forth, or jumping to the other end,
// or once (then optionally killing the owner). With "sBrokerValue" it blinks only while that
// broker flag is true and holds the owner opaque otherwise.
class CAIBlinkAlpha final : public C_AI {
public:
    explicit CAIBlinkAlpha(const enXml& node);
    void Tick() override;

    [[nodiscard]] float GetAlphaValue() const noexcept { return m_alpha; }

private:
    std::string m_brokerPath;
    float m_alpha = 255.0f;
    float m_speed = -1.0f;
    float m_minAlpha = 0.0f;
    float m_maxAlpha = 255.0f;
    int32_t m_wait = 0;
    bool m_applyToSubentities = false;
    bool m_looped = true;
    bool m_pingPong = true;
    bool m_multiplyAlpha = false;
    bool m_killOnFinish = false;
    bool m_finished = false;
};

// Shows the owner exactly while the broker flag "sBrokerValue" equals "bValue" (true); a
// missing value changes nothing.
class CAIShowOnBool final : public C_AI {
public:
    explicit CAIShowOnBool(const enXml& node);
    void Tick() override;

private:
    std::string m_brokerPath;
    bool m_value = true;
};

// Shows the owner exactly while the broker integer "sBrokerValue" equals "iValue" (0); a
// missing value changes nothing.
class CAIShowOnIntEquals final : public C_AI {
public:
    explicit CAIShowOnIntEquals(const enXml& node);
    void Tick() override;

private:
    std::string m_brokerPath;
    int32_t m_value = 0;
};

// Plays the sounds of "sSoundsNames": all at once, or one after another every "iDelay" ticks
// or each when the previous one has finished, in order or at random, once or in a loop; with
// "bDieOnFinish" the owner dies when all have been played.
class CAIPlaySound final : public C_AI {
public:
    explicit CAIPlaySound(const enXml& node);
    void Tick() override;

    [[nodiscard]] int32_t GetNumberPlayed() const noexcept { return m_played; }

private:
    void PlayNext();

    std::vector<std::string> m_names;
    int32_t m_delay = 0;
    bool m_randomChoice = false;
    bool m_waitForPrevFinish = false;
    bool m_loop = false;
    bool m_dieOnFinish = false;
    int32_t m_counter = 0;
    int32_t m_played = 0;
    bool m_firstTick = true;
    CSoundChannel m_channel;
};
