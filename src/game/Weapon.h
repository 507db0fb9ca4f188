#pragma once

// Weapons as data: a weapon file lists levels, a level lists shots, and a shot names the entity
// it creates, where relative to the ship, how often it repeats while the trigger is held, what it
// costs in energy and which sounds it plays.

#include <string>
#include <string_view>
#include <vector>

#include "core/Math.h"

struct tWeaponShotInfo {
    // Ticks between repeats while the trigger is held; -1: once per press (lasers only).
    int delay = 5;
    int energy = 0;
    std::string shotEntity;
    std::vector<std::string> sounds;
    // Rotation X, then Y, then Z (degrees in the file) with the position as translation.
    Matrix4 placement;
    // The shot becomes a child of the ship and moves with it.
    bool child = false;

    // Whether the shot fires on tick `counter` (from 0) of a held trigger: on the first tick
    // always, later on every multiple of the delay. Delays -1 and 0 never repeat.
    [[nodiscard]] bool IsDue(int counter) const noexcept {
        return counter == 0 || (delay != -1 && delay != 0 && counter % delay == 0);
    }
};

class CWeapon {
public:
    using tLevel = std::vector<tWeaponShotInfo>;

    // What the shots of a file may be: rockets have no once-per-press shots.
    enum class eKind { Laser, Rocket };

    // Reads the weapon file at `path` (under the folder of the executable). False when it
    // cannot be loaded or is not a weapon; the weapon is empty then.
    bool Load(std::string_view path, eKind kind = eKind::Laser);

    [[nodiscard]] const std::string& GetName() const noexcept { return m_name; }
    [[nodiscard]] const std::vector<tLevel>& GetLevels() const noexcept { return m_levels; }
    // Level `index`, or nullptr when it is out of range.
    [[nodiscard]] const tLevel* GetLevel(int index) const noexcept;

private:
    // False (logged) for a shot this kind of weapon cannot fire.
    bool CheckShot(const tWeaponShotInfo& shot, eKind kind, int levelIndex, int shotIndex) const;

    std::string m_name;
    std::vector<tLevel> m_levels;
};
