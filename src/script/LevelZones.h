#pragma once

// The level manager's zone tests as scripts see them. The level manager installs its tests when
// it exists; without a level there is no zone, and every entity is outside both.

class CEntity;

namespace LevelZones {

using ZoneTest = bool (*)(const CEntity& entity);

// Either may be nullptr (no zone of that kind).
void Install(ZoneTest levelZone, ZoneTest shootingZone) noexcept;
[[nodiscard]] bool IsInsideLevelZone(const CEntity& entity);
[[nodiscard]] bool IsInsideShootingZone(const CEntity& entity);

} // namespace LevelZones
