/*
 * Stores the installed zone tests; a kind with no test installed answers outside for every entity.
 */
#include "script/LevelZones.h"

namespace {

LevelZones::ZoneTest g_levelZone = nullptr;
LevelZones::ZoneTest g_shootingZone = nullptr;

} // namespace

namespace LevelZones {

void Install(ZoneTest levelZone, ZoneTest shootingZone) noexcept {
    g_levelZone = levelZone;
    g_shootingZone = shootingZone;
}

bool IsInsideLevelZone(const CEntity& entity) {
    // Checked for null before the call.
    return g_levelZone && g_levelZone(entity);
}

bool IsInsideShootingZone(const CEntity& entity) {
    return g_shootingZone && g_shootingZone(entity);
}

} // namespace LevelZones
