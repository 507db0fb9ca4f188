// The autopilot in the game: what it sees of the field and how its hands fly the ship.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Autopilot.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "game/GameManager.h"
#include "game/ZevezodozInputController.h"
#include "input/InputDeviceManager.h"

namespace {

constexpr uint32_t kThreatGroups =
    HitGroup::Enemy | HitGroup::Meteorit | HitGroup::EnemyLaser | HitGroup::EnemyRocket;
constexpr uint32_t kSeenGroups = kThreatGroups | HitGroup::Bonus;

// The ship's lanes, out to a little beyond the field's edges (the field holds the ship there).
constexpr float kLaneLimit = 14.0f;
constexpr float kLaneStep = 0.5f;
// How far ahead in ticks a threat is worth dodging, and the room kept around it.
constexpr float kLookAhead = 45.0f;
constexpr float kClearance = 0.8f;
// The line the ship is held on (its local y): the field stops it at its near edge just above,
// as low as it can fly, which leaves the most time to see what comes.
constexpr float kRestLine = 0.0f;
// Health (percent) below which the cheat key restores it.
constexpr float kCheatHealth = 60.0f;

constexpr int kRocketPause = 60;
constexpr int kSwitchPause = 30;
constexpr int kCheatPause = 15;

// The pointer position (virtual screen) that puts the ship at (u, v) in a window: the inverse
// of the steering's cursor mapping.
void CursorForShip(float u, float v, float& x, float& y) {
    const float root = std::sqrt(std::max(0.0f, 0.0025f - 0.00028f * v));
    const float d = (0.05f - root) / 0.00014f;
    y = 400.0f + d;
    x = 320.0f + u / ((1.0f - 0.02f * v) * 0.05f);
}

} // namespace

void CAutopilot::LookAtField() {
    std::swap(m_tracks, m_previous);
    m_previousCount = m_trackCount;
    m_trackCount = 0;
    m_shipSeen = false;
    const enEntityManager* entities = enEntityManager::PeekInstance();
    if (!entities)
        return;
    for (const CEntity* entity : entities->GetActiveEntities()) {
        if (entity->IsKilled() || !entity->effectiveVisible)
            continue;
        const uint32_t groups = entity->ownHitGroups;
        const Box3& box = entity->worldBox;
        if (box.vMax.x < box.vMin.x || box.vMax.y < box.vMin.y)
            continue;
        const Vec3 centre{(box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f,
                          (box.vMin.z + box.vMax.z) * 0.5f};
        const Vec3 half{(box.vMax.x - box.vMin.x) * 0.5f, (box.vMax.y - box.vMin.y) * 0.5f,
                        (box.vMax.z - box.vMin.z) * 0.5f};
        if ((groups & HitGroup::Zevezodoz) && !entity->GetParent()) {
            m_ship = centre;
            m_shipHalfSize = half;
            m_shipSeen = true;
            continue;
        }
        if (!(groups & kSeenGroups) || m_trackCount >= kMaxTracks)
            continue;
        tTrack& track = m_tracks[m_trackCount++];
        track.id = entity->id;
        track.centre = centre;
        track.halfSize = half;
        track.groups = groups;
        track.velocity = Vec3{0.0f, 0.0f, 0.0f};
    }
    auto byId = [](const tTrack& a, const tTrack& b) { return a.id < b.id; };
    std::sort(m_tracks.begin(), m_tracks.begin() + m_trackCount, byId);
    for (int i = 0; i < m_trackCount; ++i) {
        tTrack& track = m_tracks[i];
        const auto found = std::lower_bound(m_previous.begin(), m_previous.begin() + m_previousCount, track, byId);
        if (found != m_previous.begin() + m_previousCount && found->id == track.id)
            track.velocity = Vec3{track.centre.x - found->centre.x, track.centre.y - found->centre.y, 0.0f};
    }
}

float CAutopilot::LaneCost(float u, float aimX, float shipX) const {
    float cost = std::fabs(u - aimX) * 2.0f + std::fabs(u - shipX) * 0.3f;
    const float shipFront = kRestLine - m_shipHalfSize.y;
    const float shipBack = kRestLine + m_shipHalfSize.y;
    for (int i = 0; i < m_trackCount; ++i) {
        const tTrack& track = m_tracks[i];
        const float front = track.centre.y + track.halfSize.y; // its edge nearest the ship
        const float back = track.centre.y - track.halfSize.y;
        if (back > shipBack)
            continue; // gone past
        float ticks = 0.0f;
        if (front < shipFront) {
            if (track.velocity.y <= 0.001f)
                continue; // not coming this way
            ticks = (shipFront - front) / track.velocity.y;
            if (ticks > kLookAhead)
                continue;
        }
        const float x = track.centre.x + track.velocity.x * ticks;
        const float reach = track.halfSize.x + m_shipHalfSize.x + kClearance;
        if (std::fabs(u - x) >= reach)
            continue;
        if (track.groups & kThreatGroups)
            cost += 1000.0f / (1.0f + ticks);
        else
            cost -= 60.0f; // a bonus on the way is worth a detour
    }
    return cost;
}

void CAutopilot::PointShipAt(float u, float v) {
    if (IsGameWindowed()) {
        float x = 0.0f, y = 0.0f;
        CursorForShip(u, v, x, y);
        tPointerState pointer;
        pointer.x = static_cast<int>(std::lround(x));
        pointer.y = static_cast<int>(std::lround(y));
        pointer.clientWidth = static_cast<int>(kVirtualScreenWidth);
        pointer.clientHeight = static_cast<int>(kVirtualScreenHeight);
        m_hands->SetPointer(true, pointer);
        return;
    }
    // Fullscreen: the arrow keys move the ship (Right towards +x, Up towards -y).
    if (u > m_ship.x + 0.25f)
        Hold(kScanRight);
    else if (u < m_ship.x - 0.25f)
        Hold(kScanLeft);
    if (v < m_ship.y - 0.25f)
        Hold(kScanUp);
    else if (v > m_ship.y + 0.25f)
        Hold(kScanDown);
}

void CAutopilot::Fly() {
    LookAtField();
    CBroker& broker = GetBroker();
    const bool locked = broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bLockInput", false);
    if (gaGameManager::GetInstance().IsPaused()) {
        if (TapReady())
            Tap(kScanPause, kSwitchPause);
        return;
    }
    if (!m_shipSeen || locked) {
        // Waiting for the next ship or the trader: the hand rests where the ship will be.
        PointShipAt(0.0f, kRestLine);
        return;
    }
    HandleCheats();

    // The target: the nearest enemy or meteorite ahead, inside the field.
    float aimX = 0.0f;
    float nearest = -1e9f;
    bool targetInZone = false;
    for (int i = 0; i < m_trackCount; ++i) {
        const tTrack& track = m_tracks[i];
        if (!(track.groups & (HitGroup::Enemy | HitGroup::Meteorit)))
            continue;
        if (track.centre.y > m_ship.y - 1.0f || track.centre.y < -35.0f || std::fabs(track.centre.x) > kLaneLimit + 4.0f)
            continue;
        targetInZone = true;
        if (track.centre.y > nearest) {
            nearest = track.centre.y;
            aimX = track.centre.x;
        }
    }
    aimX = std::clamp(aimX, -kLaneLimit, kLaneLimit);

    float bestLane = m_ship.x;
    float bestCost = 1e30f;
    for (float u = -kLaneLimit; u <= kLaneLimit + 0.001f; u += kLaneStep) {
        const float cost = LaneCost(u, aimX, m_ship.x);
        if (cost < bestCost) {
            bestCost = cost;
            bestLane = u;
        }
    }
    PointShipAt(bestLane, kRestLine);

    bool targetInLine = false;
    for (int i = 0; i < m_trackCount; ++i) {
        const tTrack& track = m_tracks[i];
        if ((track.groups & (HitGroup::Enemy | HitGroup::Meteorit)) && track.centre.y < m_ship.y &&
            track.centre.y > -40.0f && std::fabs(track.centre.x - m_ship.x) < track.halfSize.x + 1.0f)
            targetInLine = true;
    }
    HandleWeapons(targetInLine, targetInZone);
}

void CAutopilot::HandleWeapons(bool targetInLine, bool targetInZone) {
    if (targetInLine)
        Hold(kScanLeftControl);
    if (m_rocketCooldown > 0)
        --m_rocketCooldown;
    if (m_switchCooldown > 0)
        --m_switchCooldown;

    const CBroker& broker = GetBroker();
    int rocketType = 0;
    broker.GetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", rocketType);
    char path[64];
    auto rocketsOf = [&](int type) {
        int count = 0;
        std::snprintf(path, sizeof path, "Zevezodoz\\State\\Rockets\\Rocket%d\\iNumber", type + 1);
        broker.GetIntSubParameter(path, count);
        return count;
    };
    if (rocketsOf(rocketType) > 0) {
        if (targetInZone && targetInLine && m_rocketCooldown == 0 && TapReady()) {
            Tap(kScanSpace, 1);
            m_rocketCooldown = kRocketPause;
        }
    } else if (m_switchCooldown == 0 && TapReady()) {
        for (int type = 0; type < 5; ++type)
            if (type != rocketType && rocketsOf(type) > 0) {
                Tap(kScanZ, 1);
                m_switchCooldown = kSwitchPause;
                break;
            }
    }

    // The best laser owned: switch until it is the one in hand.
    int laserType = 0;
    broker.GetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", laserType);
    int best = laserType, bestLevel = 0, currentLevel = 0;
    for (int type = 0; type < 5; ++type) {
        int level = 0;
        std::snprintf(path, sizeof path, "Zevezodoz\\State\\Lasers\\Laser%d\\iLevel", type + 1);
        broker.GetIntSubParameter(path, level);
        if (type == laserType)
            currentLevel = level;
        if (level > bestLevel) {
            bestLevel = level;
            best = type;
        }
    }
    if (best != laserType && bestLevel > currentLevel && m_switchCooldown == 0 && TapReady()) {
        Tap(kScanX, 1);
        m_switchCooldown = kSwitchPause;
    }
}

void CAutopilot::HandleCheats() {
    if (!m_settings.cheat || !TapReady())
        return;
    const CBroker& broker = GetBroker();
    float health = 100.0f;
    broker.GetFloatSubParameter("Zevezodoz\\HitPoints\\fSummary", health);
    int total = 0;
    broker.GetIntSubParameter("Zevezodoz\\HitPoints\\iTotalMaxHPs", total);
    // The cheat gives a new full health of its own size: pressed once for the size, and again
    // whenever the ship has taken a real beating.
    if (total != CAIInputController::kCheatHitPoints || health < kCheatHealth)
        Tap(kScanF12, kCheatPause);
}
