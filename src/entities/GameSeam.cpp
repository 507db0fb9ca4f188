/*
 * Holds the single table of game hooks and wraps each call with a fallback for when no hook is
 * set: an entity then counts as inside both zones, AwardScore returns 0, fire counts as not held
 * and fight events are dropped.
 */
#include "entities/GameSeam.h"

#include "entities/Entity.h"
#include "entities/HitManager.h"

namespace {
tEntityGameHooks s_hooks;
}

tEntityGameHooks& GetEntityGameHooks() noexcept {
    return s_hooks;
}

bool IsEntityInView(const CEntity& entity, const Matrix4* matrix) {
    return !s_hooks.IsEntityInsideLevelZone || s_hooks.IsEntityInsideLevelZone(entity, matrix);
}

bool IsEntityInShootingZone(const CEntity& entity) {
    return !s_hooks.IsEntityInsideShootingZone || s_hooks.IsEntityInsideShootingZone(entity);
}

int32_t AwardScore(int32_t points) {
    return s_hooks.AddScore ? s_hooks.AddScore(points) : 0;
}

bool IsPlayerFiring() {
    return s_hooks.IsFireHeld && s_hooks.IsFireHeld();
}

void ReportFightEvent(eFightEvent event) {
    if (s_hooks.CountFightEvent)
        s_hooks.CountFightEvent(event);
}

// Counts a multi-part enemy once: an Enemy-group entity qualifies only when its parent is not in
// that group.
bool IsWholeEnemy(const CEntity& entity) noexcept {
    const CEntity* parent = entity.GetParent();
    return (entity.ownHitGroups & HitGroup::Enemy) && !(parent && (parent->ownHitGroups & HitGroup::Enemy));
}
