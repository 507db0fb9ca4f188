#pragma once

// What entity behaviours ask of the game above them: the level's zone tests, the score award,
// the short-lived lights of explosions, whether the player holds a fire button, and where the
// fight's events are counted (the game's statistics). The game
// installs these hooks when it starts (game/GameEntityHooks.h); until then the zone tests pass
// everything, no score is kept, no light is made and no fire button is held. Tests install
// their own to watch what behaviours ask for.

#include <cstdint>

#include "core/Math.h"

class CEntity;

// Events of the fight that the entity floor sees happen.
enum class eFightEvent {
    EnemyEntered, // an enemy came into play (hatched from an egg or launched by another)
    EnemyKilled,  // an enemy was destroyed
    EnemyEscaped, // an enemy left the fight alive (flew past and burnt out)
    EnemyShot,    // an enemy shot or rocket was fired
};

struct tEntityGameHooks {
    // The entity (under the extra matrix, when given) lies in the visible field widened by its size.
    bool (*IsEntityInsideLevelZone)(const CEntity& entity, const Matrix4* matrix) = nullptr;
    // The entity may fire from where it is.
    bool (*IsEntityInsideShootingZone)(const CEntity& entity) = nullptr;
    // The game's score award: the score scaled by the difficulty, the money unscaled. Returns the
    // score added.
    int32_t (*AddScore)(int32_t points) = nullptr;
    // A point light at `position` in colour (r, g, b, a) over `range`, fading in, holding and
    // fading out over the given ticks.
    void (*AddDynamicLight)(const Vec3& position, const float (&color)[4], float range, int32_t fadeIn,
                            int32_t hold, int32_t fadeOut) = nullptr;
    // A fire button (keyboard, mouse or stick) is held in this tick's action record.
    bool (*IsFireHeld)() = nullptr;
    // Counts one event of the fight.
    void (*CountFightEvent)(eFightEvent event) = nullptr;
};

// The process-wide hooks; assign fields to install, assign {} to remove.
[[nodiscard]] tEntityGameHooks& GetEntityGameHooks() noexcept;

// The hooks' answers with their defaults when nothing is installed.
[[nodiscard]] bool IsEntityInView(const CEntity& entity, const Matrix4* matrix = nullptr);
[[nodiscard]] bool IsEntityInShootingZone(const CEntity& entity);
// The score added (0 while no game keeps score).
int32_t AwardScore(int32_t points);
[[nodiscard]] bool IsPlayerFiring();
void ReportFightEvent(eFightEvent event);
// An enemy counted as one: of the enemy group, and not a part of another enemy (a turret on a
// platform is one, a boss's wing is not).
[[nodiscard]] bool IsWholeEnemy(const CEntity& entity) noexcept;
