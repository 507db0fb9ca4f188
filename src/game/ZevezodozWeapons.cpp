/*
 * Each tick, unless the action record is missing or "Zevezodoz\State\bLockInput" is set, reads the
 * selected laser type, laser level and rocket type from the broker's "Zevezodoz\Weapons" node. It
 * fires the shots of that laser level and rocket type that are due on the per-trigger tick
 * counters, then writes the remaining energy and rocket count back. A trigger's counter returns to
 * 0 on every tick its buttons are all up, so a shot pattern restarts with each press. Using up the
 * current rocket type arms a timer that AdvanceCounters counts down: it plays an alert at a set
 * point and switches to another type with rockets left when the timer runs out. A manual switch
 * cancels that timer.
 */
#include "game/ZevezodozWeapons.h"

#include <cstdio>

#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "game/GameStats.h"
#include "input/ActionState.h"
#include "input/InputControllerManager.h"
#include "sound/MusicManager.h"

namespace {

constexpr const char* kWeaponsNode = "Zevezodoz\\Weapons";

// "Zevezodoz\State\Rockets\Rocket%i\iNumber" and its laser sibling, formatted without the heap.
struct tIndexedPath {
    // 64 characters hold each broker path used here; snprintf truncates anything longer instead of
    // overrunning.
    char text[64];
    tIndexedPath(const char* format, int index) { std::snprintf(text, sizeof text, format, index); }
};

// Rocket types are 0-based here, but the broker names count from 1, so type 0 reads "Rocket1". The
// result is the zero-initialised count after the broker read.
int RocketsLeft(int type) {
    int count = 0;
    GetBroker().GetIntSubParameter(tIndexedPath("Zevezodoz\\State\\Rockets\\Rocket%i\\iNumber", type + 1).text,
                                   count);
    return count;
}

// Laser indices are 0-based, but the broker names count from 1. SwitchLaser treats an owned level
// of 0 as a laser the player does not have.
int OwnedLaserLevel(int laser) {
    int level = 0;
    GetBroker().GetIntSubParameter(tIndexedPath("Zevezodoz\\State\\Lasers\\Laser%i\\iLevel", laser + 1).text,
                                   level);
    return level;
}

// A trigger counts as held when its keyboard, mouse or joystick button is down.
bool AnyDown(const tButtonState& a, const tButtonState& b, const tButtonState& c) {
    return a.bDown || b.bDown || c.bDown;
}

void PlaySound(const char* name) {
    (void)GetMusicManager().PlaySoundByName(name);
}

} // namespace

CAIZevezodozWeapons::CAIZevezodozWeapons(const enXml& node) : C_AI(node) {
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    // Taken once. When no controller manager exists this stays null, and Tick then never does
    // anything.
    m_actions = controllers ? controllers->GetActionState() : nullptr;
    char path[64];
    for (int i = 0; i < kLaserCount; ++i) {
        // Laser files are numbered 1..5 for indices 0..kLaserCount-1.
        std::snprintf(path, sizeof path, "Weapons\\Zevezodoz\\%i.xml", i + 1);
        m_lasers[i].Load(path);
    }
    m_rockets.Load("Weapons\\Zevezodoz\\Rocket.xml", CWeapon::eKind::Rocket);

    enXml* weapons = GetBroker().FindNode(kWeaponsNode, true);
    int laserType = 0, laserLevel = 0;
    // Reading each value and writing it straight back makes iLaserType and iLaserLevel present in
    // the broker before any tick reads them.
    weapons->GetIntSubParameter("iLaserType", laserType);
    weapons->GetIntSubParameter("iLaserLevel", laserLevel);
    weapons->SetIntSubParameter("iLaserType", laserType);
    weapons->SetIntSubParameter("iLaserLevel", laserLevel);

    node.GetIntAttribute("iAutoSwitchRocketDelay", m_autoSwitchDelay);
    node.GetIntAttribute("iAutoSwitchRocketAlertDelay", m_autoSwitchAlertDelay);
}

void CAIZevezodozWeapons::Tick() {
    CBroker& broker = GetBroker();
    // While locked, nothing fires, switches or counts, so both counters and the auto-switch timer
    // freeze.
    if (!m_actions || broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bLockInput", false))
        return;

    int laserType = 0, laserLevel = 0, rocketType = 0;
    const enXml* weapons = broker.FindNode(kWeaponsNode);
    if (weapons) {
        weapons->GetIntSubParameter("iLaserType", laserType);
        weapons->GetIntSubParameter("iLaserLevel", laserLevel);
        weapons->GetIntSubParameter("iRocketType", rocketType);
    }
    FireLasers(laserType, laserLevel);
    FireRockets(rocketType);
    // Counters advance after firing, so a shot due at counter 0 fires on the first tick a trigger
    // is held.
    AdvanceCounters();

    const tActionState& actions = *m_actions;
    // Each trigger resets only its own counter. Releasing the rocket buttons does not restart the
    // laser pattern.
    if (!AnyDown(actions.Shoot, actions.MouseShoot, actions.JoystickShoot))
        m_laserCounter = 0;
    if (!AnyDown(actions.ShootRocket, actions.MouseShootRocket, actions.JoystickShootRocket))
        m_rocketCounter = 0;

    if (actions.NextRocket.bPressed)
        SwitchRocket(+1);
    if (actions.PreviousRocket.bPressed)
        SwitchRocket(-1);
    if (actions.ChangeLaser.bPressed) {
        SwitchLaser();
        // A held fire key must not fire the new laser at once.
        m_actions->Shoot.bDown = false;
        // Only the keyboard Shoot state is cleared directly; bSuppressInput drops the whole next
        // frame step's input.
        m_actions->bSuppressInput = true;
    }
}

// Due shots are tried in table order against one energy pool. Example: energy 10 and two due shots
// costing 6 each: the first fires and leaves 4, the second starves, so 4 is written back and 6 is
// counted as spent.
void CAIZevezodozWeapons::FireLasers(int laserType, int laserLevel) {
    const tActionState& actions = *m_actions;
    if (!AnyDown(actions.Shoot, actions.MouseShoot, actions.JoystickShoot))
        return;
    if (laserType < 0 || laserType >= kLaserCount)
        return;
    const CWeapon::tLevel* level = m_lasers[laserType].GetLevel(laserLevel);
    if (!level)
        return;
    enXml* weapons = GetBroker().FindNode(kWeaponsNode, true);
    int energy = 0;
    weapons->GetIntSubParameter("iEnergy", energy);
    const int energyBefore = energy;
    CGameStats* stats = CGameStats::Active();
    for (const tWeaponShotInfo& shot : *level) {
        if (!shot.IsDue(m_laserCounter))
            continue;
        // Short of energy: this shot and every later one of the level wait.
        if (energy < shot.energy) {
            if (stats)
                stats->CountEnergyStarvedTick();
            break;
        }
        Fire(shot);
        energy -= shot.energy;
    }
    // The broker and the stats are touched only when energy actually dropped. Zero-cost shots
    // change neither.
    if (energy != energyBefore) {
        weapons->SetIntSubParameter("iEnergy", energy);
        if (stats)
            stats->CountEnergySpent(energyBefore - energy);
    }
}

void CAIZevezodozWeapons::FireRockets(int rocketType) {
    const tActionState& actions = *m_actions;
    if (!AnyDown(actions.ShootRocket, actions.MouseShootRocket, actions.JoystickShootRocket))
        return;
    const CWeapon::tLevel* type = m_rockets.GetLevel(rocketType);
    if (!type)
        return;
    const tIndexedPath countPath("Zevezodoz\\State\\Rockets\\Rocket%i\\iNumber", rocketType + 1);
    CBroker& broker = GetBroker();
    int count = 0;
    broker.GetIntSubParameter(countPath.text, count);
    // With none left, the "No Rockets" sound plays only on the tick a rocket button goes down, not
    // on every held tick.
    if (count <= 0) {
        if (actions.ShootRocket.bPressed || actions.MouseShootRocket.bPressed ||
            actions.JoystickShootRocket.bPressed)
            PlaySound("No Rockets");
        return;
    }
    bool fired = false;
    // Rockets cost no energy. One rocket is deducted per tick in which at least one shot fired,
    // however many shots of the type were due.
    for (const tWeaponShotInfo& shot : *type) {
        if (!shot.IsDue(m_rocketCounter))
            continue;
        Fire(shot);
        fired = true;
    }
    if (!fired)
        return;
    if (CGameStats* stats = CGameStats::Active())
        stats->CountRocketFired();
    // count was above 0, so this cannot go negative. Spending the last rocket arms the timer at
    // the full delay and raises the blink flag.
    if (--count == 0) {
        m_autoSwitchTimer = m_autoSwitchDelay;
        SetBlink(true);
    }
    broker.SetIntSubParameter(countPath.text, count);
}

void CAIZevezodozWeapons::AdvanceCounters() {
    ++m_laserCounter;
    ++m_rocketCounter;
    // Below 1 means no switch is pending. The timer is pinned at 0 and the blink flag is cleared
    // on every such tick.
    if (m_autoSwitchTimer < 1) {
        m_autoSwitchTimer = 0;
        SetBlink(false);
        return;
    }
    // Checks use the value before the decrement. Example: with delay 90 and alert delay 30, the
    // timer armed at 90 reads 90 in that same tick. The alert plays when it reads 61, and the
    // switch happens when it reads 1, 89 ticks after the last rocket.
    const int before = m_autoSwitchTimer--;
    if (before == 1)
        SwitchRocket(+1);
    else if (before == m_autoSwitchDelay - m_autoSwitchAlertDelay + 1)
        PlaySound("Rocket Auto Switch");
}

void CAIZevezodozWeapons::Fire(const tWeaponShotInfo& shot) {
    // A shot entity that cannot be made is reported by the entity manager; it still sounds.
    if (entity && !shot.shotEntity.empty()) {
        if (shot.child)
            (void)entity->AttachChildByName(shot.shotEntity, shot.placement);
        else
            (void)entity->SpawnAtSelf(shot.shotEntity, shot.placement, true);
    }
    GetMusicManager().PlaySoundList(shot.sounds);
}

void CAIZevezodozWeapons::SwitchRocket(int direction) {
    // The pending auto-switch and the blink flag are cancelled even when no other type is found.
    m_autoSwitchTimer = 0;
    SetBlink(false);
    const int typeCount = static_cast<int>(m_rockets.GetLevels().size());
    if (typeCount == 0)
        return;
    enXml* weapons = GetBroker().FindNode(kWeaponsNode, true);
    int start = 0;
    weapons->GetIntSubParameter("iRocketType", start);
    int type = start;
    for (int step = 0; step < typeCount; ++step) {
        // The double modulo keeps the result in 0..typeCount-1 for direction -1 too. Example: type
        // 0 of 3 gives ((-1 % 3) + 3) % 3 = 2.
        type = ((type + direction) % typeCount + typeCount) % typeCount;
        // Coming back to the start means every other type is empty. The selection stays and no
        // sound plays.
        if (type == start)
            return;
        if (RocketsLeft(type) > 0) {
            weapons->SetIntSubParameter("iRocketType", type);
            PlaySound("Rocket Switch");
            return;
        }
    }
}

void CAIZevezodozWeapons::SwitchLaser() {
    enXml* weapons = GetBroker().FindNode(kWeaponsNode, true);
    int start = 0;
    weapons->GetIntSubParameter("iLaserType", start);
    int laser = start;
    for (int step = 0; step < kLaserCount; ++step) {
        // Always steps forward; the double modulo mirrors SwitchRocket.
        laser = ((laser + 1) % kLaserCount + kLaserCount) % kLaserCount;
        if (laser == start)
            return;
        const int owned = OwnedLaserLevel(laser);
        if (owned > 0) {
            weapons->SetIntSubParameter("iLaserType", laser);
            // Broker levels count from 1 and weapon levels from 0, so an owned level of 3 selects
            // level index 2.
            weapons->SetIntSubParameter("iLaserLevel", owned - 1);
            PlaySound("Laser Switch");
            return;
        }
    }
}

void CAIZevezodozWeapons::SetBlink(bool blink) {
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bBlinkAutoSwitchRocket", blink);
}
