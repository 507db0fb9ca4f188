/*
 * Fills the entity layer's hook table with lambdas. Each hook forwards to one of these: the level
 * manager's zone tests, the game manager's score award, the light manager's dynamic lights, the
 * input action state or the active fight statistics.
 */
#include "game/GameEntityHooks.h"

#include "entities/GameSeam.h"
#include "game/GameManager.h"
#include "game/GameStats.h"
#include "game/LevelManager.h"
#include "input/InputControllerManager.h"
#include "render/LightManager.h"

void InstallGameEntityHooks() {
    tEntityGameHooks& hooks = GetEntityGameHooks();
    hooks.IsEntityInsideLevelZone = [](const CEntity& entity, const Matrix4* matrix) {
        return CLevelManager::IsEntityInsideLevelZone(entity, matrix);
    };
    hooks.IsEntityInsideShootingZone = [](const CEntity& entity) {
        return CLevelManager::IsEntityInsideShootingZone(entity);
    };
    // Returns the points after difficulty scaling, not the points passed in.
    hooks.AddScore = [](int32_t points) { return gaGameManager::GetInstance().AddScore(points); };
    hooks.AddDynamicLight = [](const Vec3& position, const float(&color)[4], float range, int32_t fadeIn,
                               int32_t hold, int32_t fadeOut) {
        CLightManager::GetInstance().AddDynamicLight(
            position, ColorValue{color[0], color[1], color[2], color[3]}, range, fadeIn, hold, fadeOut);
    };
    hooks.IsFireHeld = [] {
        const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
        // With no controller manager or no action state, fire reads as not held.
        const tActionState* actions = controllers ? controllers->GetActionState() : nullptr;
        return actions && (actions->Shoot.bDown || actions->MouseShoot.bDown || actions->JoystickShoot.bDown);
    };
    hooks.CountFightEvent = [](eFightEvent event) {
        // With no active statistics the event is dropped.
        if (CGameStats* stats = CGameStats::Active())
            stats->CountFightEvent(event);
    };
}
