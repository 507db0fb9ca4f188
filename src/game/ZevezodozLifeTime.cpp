/*
 * Keeps the player ship's health, immortality, energy display, death and ramming in step with the
 * broker each tick. The ship is split into parts: the entity itself plus named children, each with
 * its own hit points mirrored under "Zevezodoz\HitPoints". A nonzero iInitialHPs is a request to
 * rebuild all parts from their percentage shares, and it is consumed at the end of the tick.
 * UpdateParts uses the broker's copy from the last tick to detect damage, undo it while immortal
 * and spread queued healing. The summed health then drives the alert sound, the hit effects or
 * death, and the ram damage against overlapping enemies. The broker is saved to a file when the
 * behaviour is destroyed.
 */
#include "game/ZevezodozLifeTime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/Broker.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/Lifetime.h"
#include "game/GameStats.h"
#include "game/Replays.h"
#include "game/SceneManager.h"
#include "log/DebugLog.h"
#include "sound/MusicManager.h"

namespace {

// The part's name (the broker value of its hit points), its share in percent and its full hit
// points. Spelled out so that a tick builds no names.
struct tPartNames {
    // Index 0 (the cabin) is the ship entity itself, and the other names are looked up as its
    // children. The array order is also the part index given to the damage statistics.
    const char* name;
    const char* share;
    const char* full;
};
constexpr tPartNames kParts[CAIZevezodozLifeTime::kPartCount] = {
    {"Cabin", "Cabin_Part", "Cabin_Max"},       {"WingR", "WingR_Part", "WingR_Max"},
    {"WingL", "WingL_Part", "WingL_Max"},       {"EngineR", "EngineR_Part", "EngineR_Max"},
    {"EngineL", "EngineL_Part", "EngineL_Max"}, {"RocketR", "RocketR_Part", "RocketR_Max"},
    {"RocketL", "RocketL_Part", "RocketL_Max"},
};

// Health below this percentage sounds the alert.
constexpr float kAlertPercent = 20.0f;
// Ramming damage per unit of overlap volume.
constexpr float kRamDamagePerVolume = 300.0f;

int ReadInt(const enXml& node, const char* name) {
    int value = 0;
    node.GetIntSubParameter(name, value);
    return value;
}

bool ReadBool(const enXml& node, const char* name) {
    return node.GetBoolSubParameterDefault(name, false);
}

float BoxVolume(const Box3& box) {
    // The product is negative for an inverted box, which is why Ram takes its absolute value.
    return (box.vMax.x - box.vMin.x) * (box.vMax.y - box.vMin.y) * (box.vMax.z - box.vMin.z);
}

} // namespace

const char* CAIZevezodozLifeTime::GetPartName(int index) noexcept {
    // An out-of-range index gives an empty string, never nullptr.
    return index >= 0 && index < kPartCount ? kParts[index].name : "";
}

CAIZevezodozLifeTime::CAIZevezodozLifeTime(const enXml& node) : CAIDefaultLifeTime(node) {
    std::string list;
    if (node.GetStringAttribute("sDeathParticles", list))
        AppendNameList(list, m_deathParticles);
    if (node.GetStringAttribute("sDeathSounds", list))
        AppendNameList(list, m_deathSounds);
    if (node.GetStringAttribute("sHitParticles", list))
        AppendNameList(list, m_hitParticles);
    if (node.GetStringAttribute("sHitSounds", list))
        AppendNameList(list, m_hitSounds);
    node.GetIntAttribute("iBlinkImmortalSphereTime", m_blinkImmortalSphereTime);
}

CAIZevezodozLifeTime::~CAIZevezodozLifeTime() {
    // The broker is written to "Broker.xml" in the module folder whenever this behaviour is
    // destroyed.
    GetBroker().SaveToFile(GetModuleFolder() + "Broker.xml");
}

void CAIZevezodozLifeTime::Tick() {
    if (!entity)
        return;
    CBroker& broker = GetBroker();
    enXml& hitPoints = *broker.FindNode("Zevezodoz\\HitPoints", true);
    enXml& state = *broker.FindNode("Zevezodoz\\State", true);

    // The first tick starts the fly-in and the spawn immortality, and it requests full health by
    // copying iTotalMaxHPs into iInitialHPs.
    if (m_firstTick) {
        for (const char* flag : {"bSpawning", "bImmortal", "bBlinkHealthHud", "bAlive"})
            state.SetBoolSubParameter(flag, true);
        state.SetIntSubParameter("iImmortalTimer", kSpawnImmortalTicks);
        hitPoints.SetIntSubParameter("iInitialHPs", ReadInt(hitPoints, "iTotalMaxHPs"));
    }

    const int initialHPs = ReadInt(hitPoints, "iInitialHPs");
    // A nonzero iInitialHPs, written by this behaviour, a bonus or a cheat, becomes the new total
    // maximum. For example, a value of 10000 with a cabin share of 40 gives the cabin 4000.
    const bool resetParts = initialHPs != 0;
    if (resetParts)
        hitPoints.SetIntSubParameter("iTotalMaxHPs", initialHPs);

    bool immortal = ReadBool(state, "bImmortal");
    if (immortal) {
        // The timer is decremented before the test, so a timer of 1 ends immortality in this tick.
        const int timer = ReadInt(state, "iImmortalTimer") - 1;
        if (timer <= 0) {
            immortal = false;
            for (const char* flag : {"bImmortal", "bImmortalSphereVisible", "bBlinkHealthHud", "bBlinkImmortalSphere"})
                state.SetBoolSubParameter(flag, false);
        } else if (timer < m_blinkImmortalSphereTime) {
            state.SetBoolSubParameter("bBlinkImmortalSphere", true);
        }
        state.SetIntSubParameter("iImmortalTimer", timer);
    }

    int total = 0, fullTotal = 0;
    // m_hurt is recomputed every tick by UpdateParts.
    m_hurt = false;
    UpdateParts(hitPoints, resetParts, immortal, total, fullTotal);
    // For example, 150 of 600 hit points gives 25 percent; a ship with no full hit points reports
    // 0.
    const float summary = fullTotal == 0 ? 0.0f : static_cast<float>(total) * 100.0f / static_cast<float>(fullTotal);
    hitPoints.SetFloatSubParameter("fSummary", summary);

    // A ship without hit-point data would die in its first tick and burn every life in as many
    // ticks: it is missing data, not a wreck.
    if (fullTotal <= 0) {
        if (!m_warnedNoHitPoints)
            CDebugLog::GetInstance().WriteLevel(
                2, "Warning: Zevezodoz \"%s\" has no hit points (Zevezodoz\\HitPoints sums to 0); it cannot die.",
                entity->Name.c_str());
        m_warnedNoHitPoints = true;
    } else {
        const bool inputLocked = ReadBool(state, "bLockInput");
        SoundHealthAlert(summary, inputLocked);
        // The low-health flag needs a living ship below 20 percent with input unlocked, the same
        // conditions that sound the alert.
        state.SetBoolSubParameter("bLowHealth", summary > 0.0f && summary < kAlertPercent && !inputLocked);
        if (summary <= 0.0f)
            Die(state);
        else if (m_hurt)
            ShowHit();
    }

    if (enXml* weapons = broker.FindNode("Zevezodoz\\Weapons")) {
        const int maxEnergy = ReadInt(*weapons, "iMaxEnergy");
        // Energy starts full on the first tick; afterwards only the percentage is refreshed.
        if (m_firstTick)
            weapons->SetIntSubParameter("iEnergy", maxEnergy);
        const int energy = ReadInt(*weapons, "iEnergy");
        weapons->SetFloatSubParameter("fEnergySummary", maxEnergy == 0 ? 0.0f
                                                                        : static_cast<float>(energy) * 100.0f /
                                                                              static_cast<float>(maxEnergy));
    }

    // The reset request is cleared only after UpdateParts and the summaries have used it.
    if (resetParts)
        hitPoints.SetIntSubParameter("iInitialHPs", 0);
    // Ram works with the total from before this tick's ram damage, so its effect on health shows
    // on the next tick.
    Ram(total);
    m_firstTick = false;
}

void CAIZevezodozLifeTime::UpdateParts(enXml& hitPoints, bool resetParts, bool immortal, int& total,
                                       int& fullTotal) {
    const int initialHPs = ReadInt(hitPoints, "iInitialHPs");
    int healPool = ReadInt(hitPoints, "iAdditionalHPs");
    // The heal pool is taken in full at once; whatever is left after every part is full is lost.
    if (healPool != 0)
        hitPoints.SetIntSubParameter("iAdditionalHPs", 0);
    for (int i = 0; i < kPartCount; ++i) {
        // Parts for which ToVLEntity yields null are skipped and add nothing to either total.
        CVLEntity* part = ToVLEntity(i == 0 ? entity : entity->FindChild(kParts[i].name));
        if (!part)
            continue;
        float share = 0.0f;
        // Only parts that have a share value are rebuilt: 1000 hit points with a share of 25 gives
        // 250, truncated to an integer.
        if (resetParts && hitPoints.GetFloatSubParameter(kParts[i].share, share)) {
            part->hitPoints = part->initialHitPoints =
                static_cast<int32_t>(static_cast<float>(initialHPs) * share * 0.01f);
            hitPoints.SetIntSubParameter(kParts[i].name, part->hitPoints);
            hitPoints.SetIntSubParameter(kParts[i].full, part->initialHitPoints);
        }
        // Immortal: this tick's damage is undone.
        if (immortal) {
            // The broker still holds last tick's value, and reading it back over the part undoes
            // the damage taken since then.
            hitPoints.GetIntSubParameter(kParts[i].name, part->hitPoints);
        } else if (!resetParts) {
            // before defaults to the current hit points, so a part not yet in the broker counts as
            // undamaged.
            int before = part->hitPoints;
            hitPoints.GetIntSubParameter(kParts[i].name, before);
            m_hurt = m_hurt || part->hitPoints < before;
            if (CGameStats* stats = CGameStats::Active())
                stats->CountShipDamage(i, before - part->hitPoints);
        }
        // Healing goes in part order. With a pool of 100, a cabin missing 30 and a right wing
        // missing 120: the cabin gains 30 and the wing gains 70.
        if (healPool > 0 && part->hitPoints < part->initialHitPoints) {
            const int heal = std::min(part->initialHitPoints - part->hitPoints, healPool);
            part->hitPoints += heal;
            healPool -= heal;
        }
        // Writing the value back makes it the baseline for next tick's damage check.
        hitPoints.SetIntSubParameter(kParts[i].name, part->hitPoints);
        total += part->hitPoints;
        fullTotal += part->initialHitPoints;
    }
}

void CAIZevezodozLifeTime::SoundHealthAlert(float summary, bool inputLocked) {
    if (summary >= kAlertPercent || inputLocked)
        return;
    // Only one alert plays at a time. The sample is looked up on first need and cached, and if it
    // is not found the lookup is tried again on a later tick.
    if (m_alertChannel.IsPlaying())
        return;
    if (!m_alertSample)
        m_alertSample = GetMusicManager().GetSoundByName("Health Alert");
    if (m_alertSample)
        m_alertChannel = m_alertSample->Play();
}

void CAIZevezodozLifeTime::ShowHit() {
    entity->SpawnList(m_hitParticles);
    // One hit sound at a time: a beam or a ram hurts in every tick, and a sound restarted each
    // tick would be a buzz.
    if (m_hitSounds.empty() || m_hitChannel.IsPlaying())
        return;
    const std::string& name = m_hitSounds[m_nextHitSound];
    // The hit sounds rotate: with 3 names they play in the order 0, 1, 2, 0.
    m_nextHitSound = (m_nextHitSound + 1) % m_hitSounds.size();
    if (CSoundSample* sample = GetMusicManager().GetSoundByName(name))
        m_hitChannel = sample->Play();
}

void CAIZevezodozLifeTime::Die(const enXml& state) {
    // bAlive is cleared before the entity is killed.
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bAlive", false);
    entity->Kill();
    entity->SpawnList(m_deathParticles);
    GetMusicManager().PlaySoundList(m_deathSounds);
    CGameStats* stats = CGameStats::Active();
    if (stats)
        stats->CountLifeLost();
    // Fewer than no lives is no life at all.
    if (ReadInt(state, "iLives") <= 0) {
        if (stats)
            stats->EndEpisode("game over");
        // A watched replay ends here and goes back to its list: no prompt to answer.
        const bool watching = CReplays::GetInstance().IsWatching();
        CReplays::GetInstance().OnGameEnded(false);
        if (!watching)
            CSceneManager::GetInstance().LoadScene("GameOver.xml");
    }
}

void CAIZevezodozLifeTime::Ram(int shipTotal) {
    enEntityManager& manager = enEntityManager::GetInstance();
    // Without a hit manager there is nothing to ram.
    const enHitManager* hits = enHitManager::PeekInstance();
    if (!hits)
        return;
    // The ship's parts are the ship: hit points are kept per part and summed, and a shot that
    // strikes a wing hurts that wing, so a wing that rams takes the blow itself.
    const auto isShip = [this](const CEntity* e) { return e && (e == entity || e->GetParent() == entity); };
    for (const HitRecord& hit : hits->GetHits()) {
        // The ship may be on either side of a hit pair, and a part counts as the ship.
        CEntity* ship = isShip(hit.first) ? hit.first : isShip(hit.second) ? hit.second : nullptr;
        CEntity* other = ship == hit.first ? hit.second : hit.first;
        // A pair is skipped unless exactly one side is the ship and the other is a living member
        // of the Enemy hit group.
        if (!ship || !other || isShip(other) || !(other->ownHitGroups & HitGroup::Enemy) || other->IsKilled())
            continue;
        // An opponent without hit points is limited only by the ship's total; one with hit points
        // is limited by its current value, and one already at 0 is skipped.
        int available = shipTotal;
        if (other->AsHitPoints()) {
            int current = 0, initial = 0;
            GetHitPoints(other, current, initial, false);
            available = current;
        }
        if (available < 1)
            continue;
        const int byVolume = static_cast<int>(std::fabs(BoxVolume(hit.box)) * kRamDamagePerVolume);
        // For example, an overlap volume of 0.02 gives 6, and with the ship at 500 and the enemy
        // at 40 both sides take 6.
        const int damage = std::min({available, byVolume, shipTotal});
        manager.ApplyDamage(other, damage, entity->ownHitGroups);
        // The same damage goes back to the part that rammed, not to the whole ship.
        manager.ApplyDamage(ship, damage, other->ownHitGroups);
    }
}
