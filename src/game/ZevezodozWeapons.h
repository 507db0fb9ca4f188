#pragma once

// The player ship's guns: fires the shots of the current laser level and rocket type while the
// triggers are held, spends energy and rockets, switches lasers and rockets on request and
// switches to another rocket type by itself a while after the current one runs out. Everything
// that outlives the ship (selection, energy, rocket counts, owned lasers) lives in the broker
// under "Zevezodoz".

#include "entities/AI.h"
#include "game/Weapon.h"

struct tActionState;

class CAIZevezodozWeapons final : public C_AI {
public:
    static constexpr int kLaserCount = 5;

    // Loads the five laser files and the rocket file; "iAutoSwitchRocketDelay" and
    // "iAutoSwitchRocketAlertDelay" (ticks, 90 each).
    explicit CAIZevezodozWeapons(const enXml& node);

    void Tick() override;

    [[nodiscard]] const CWeapon& GetLaser(int index) const { return m_lasers[index]; }
    [[nodiscard]] const CWeapon& GetRockets() const noexcept { return m_rockets; }
    [[nodiscard]] int GetAutoSwitchTimer() const noexcept { return m_autoSwitchTimer; }

private:
    void FireLasers(int laserType, int laserLevel);
    void FireRockets(int rocketType);
    void AdvanceCounters();
    // Spawns the shot (a child of the ship or a free, flattened entity) and plays its sounds.
    void Fire(const tWeaponShotInfo& shot);
    // Steps the rocket type by +1 / -1 to the next type with rockets left.
    void SwitchRocket(int direction);
    // Steps to the next owned laser, at its owned level.
    void SwitchLaser();
    static void SetBlink(bool blink);

    tActionState* m_actions;
    CWeapon m_lasers[kLaserCount];
    CWeapon m_rockets;
    int m_laserCounter = 0;
    int m_rocketCounter = 0;
    int m_autoSwitchDelay = 90;
    int m_autoSwitchAlertDelay = 90;
    int m_autoSwitchTimer = 0; // 0: no switch pending
};
