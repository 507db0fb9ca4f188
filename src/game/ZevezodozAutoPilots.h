#pragma once

// The autopilots of the player ship: the fly-in after the ship appears, and the flights into and
// out of the shop. Both write the position row of the ship's trajectory while they fly, so they
// come after the steering in the ship's behaviour list.

#include "core/Math.h"
#include "entities/AI.h"

// While "Zevezodoz\State\bSpawning" holds: from "p3StartPosition" to "p3FinishPosition" in
// "iMoveTime" ticks (30), once per ship entity.
class CAISpawnAutoPilot final : public C_AI {
public:
    explicit CAISpawnAutoPilot(const enXml& node);
    void Tick() override;

private:
    Vec3 m_start;
    Vec3 m_finish;
    int m_moveTime = 30;
    int m_count = 0;
};

// Flies into the shop (to "p3VendorPosition" in x and y, then in z) while
// "Zevezodoz\State\bFlyingIntoVendor" holds, and out of it (to "p3FinishPosition") while
// "bFlyingFromVendor" holds, each leg in "iMoveTime" ticks (30), from where the ship was when the
// flight began. Idle once "Game\bVendorFinished" is set.
class CAIVendorAutoPilot final : public C_AI {
public:
    explicit CAIVendorAutoPilot(const enXml& node);
    void Tick() override;

private:
    Vec3 m_vendor;
    Vec3 m_finish;
    Vec3 m_start;
    int m_moveTime = 30;
    int m_count = 0;
    int m_phase = 1;
    bool m_lastInto = false;
    bool m_lastFrom = false;
};
