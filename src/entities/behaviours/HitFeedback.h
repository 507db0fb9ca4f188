#pragma once

// How a fight with an enemy shows: its hull flashes for a few ticks when a hit hurts it and it
// lives on; its death throws a burst (a larger one, with a camera shake, for a big enemy); and
// the score a kill earns pops up where the enemy was. The enemy lifetimes run it, and every
// setting has a default, so each enemy shows it without naming anything. The default effects
// are used only when the catalogue has them, so a game without them stays quiet.

#include <cstdint>
#include <string>

class CEntity;
class enXml;

class tHitFeedback {
public:
    // Bright, not white: a hull under steady fire flashes again every few ticks and must keep
    // its shape and shading.
    static constexpr uint32_t kDefaultFlashColor = 0x00909090u;
    static constexpr int32_t kDefaultFlashTime = 4;
    static constexpr int32_t kDefaultBigKillHitPoints = 100;

    // "dwHitFlashColor" (added to the hull at the flash's peak; 909090, 0 = no flash),
    // "iHitFlashTime" (ticks the flash fades over; 4), "sKillParticles" ("Enemy Kill Burst"),
    // "sBigKillParticles" ("Enemy Big Kill"), "iBigKillHitPoints" (100: full hit points from which
    // a kill is big), "fBigKillShake" (camera shake of a big kill; by default 0.02 and 0.00005 more
    // per full hit point, at most 0.1), "sScorePop" ("Score Pop").
    void Read(const enXml& node);

    // Once per tick with the owner's summed hit points: a loss that leaves it alive starts the
    // flash, which then fades tick by tick over the owner and its parts.
    void Tick(CEntity& owner, int32_t current);
    // The owner was destroyed with these full hit points: the burst at its place, and for a big
    // enemy the big burst and the camera shake. Ends a flash still running.
    void Killed(CEntity& owner, int32_t initial);
    // The score `points` pops up on the screen where the owner is (nothing for 0 or when the
    // owner is behind the camera).
    void PopScore(const CEntity& owner, int32_t points);

    [[nodiscard]] int32_t GetFlashLeft() const noexcept { return m_flashLeft; }

private:
    // Spawns a named effect at the owner's place; a default name only when the catalogue has it.
    static void Spawn(CEntity& owner, const std::string& name, bool isDefault);

    uint32_t m_flashColor = kDefaultFlashColor;
    int32_t m_flashTime = kDefaultFlashTime;
    int32_t m_bigKillHitPoints = kDefaultBigKillHitPoints;
    float m_bigKillShake = -1.0f; // below 0: by the hit points
    std::string m_killParticles = "Enemy Kill Burst";
    std::string m_bigKillParticles = "Enemy Big Kill";
    std::string m_scorePop = "Score Pop";
    bool m_killDefault = true;
    bool m_bigKillDefault = true;
    bool m_scorePopDefault = true;
    int32_t m_lastHitPoints = -1; // -1 before the first tick
    int32_t m_flashLeft = 0;
};
