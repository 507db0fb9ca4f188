/*
 * Runs the two shot lifetimes each tick, using the hit manager's list of this tick's contacts. The
 * bolt records its start point on its first tick. It then, in order, fades or vanishes by
 * distance, vanishes after its life time, hurts and dies on its first foreign contact while in
 * view, and otherwise falls back to the live-in-view rule. The beam stores its width on its first
 * tick and drives its alpha through fade-in, work and fade-out by tick count. While working, it
 * hurts the first contact overlapping its width. IsOwnShooter keeps both from hurting the tree
 * they came from.
 */
#include "entities/behaviours/LaserLifetime.h"

#include <algorithm>
#include <cmath>

#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "sound/MusicManager.h"

namespace {

[[nodiscard]] uint8_t ClampAlpha(int value) noexcept {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

// Climbs to the top of other's tree, so any part of the shooter counts.
bool IsOwnShooter(const CEntity& shot, const CEntity& other) noexcept {
    const CEntity* root = &other;
    while (root->GetParent())
        root = root->GetParent();
    return root->id == shot.spawnerRootId;
}

CAILaserLifeTime::CAILaserLifeTime(const enXml& node) : CAILiveInViewLifeTime(node) {
    // Only particles and sounds: a bolt's death posts no messages.
    m_death.ReadParticlesAndSounds(node);
    std::string names;
    if (node.GetStringAttribute("sDisappearParticles", names))
        AppendNameList(names, m_disappear.particles);
    if (node.GetStringAttribute("sDisappearSounds", names))
        AppendNameList(names, m_disappear.sounds);
    int value = 0;
    if (node.GetIntAttribute("iDamage", value))
        m_damage = value;
    (void)node.GetFloatAttribute("fActiveDistance", m_activeDistance);
    (void)node.GetFloatAttribute("fFalloffDistance", m_falloffDistance);
    if (node.GetIntAttribute("iLifeTime", value))
        m_lifeTime = value;
}

void CAILaserLifeTime::Disappear() {
    entity->Kill();
    m_disappear.Release(*entity);
}

void CAILaserLifeTime::Tick() {
    if (!entity)
        return;
    const Vec3 position = entity->GetWorldPosition();
    // The first tick records the start, and m_ticks is then 1.
    if (m_ticks++ == 0)
        m_start = position;

    if (m_activeDistance > 0.0f) {
        const float distance = Length(position - m_start);
        if (distance >= m_activeDistance) {
            // When the falloff is not beyond the active distance, reaching the active distance
            // means vanishing at once, so the division below never sees zero.
            if (distance >= m_falloffDistance) {
                Disappear();
                return;
            }
            // With active 10 and falloff 30, a bolt 20 from its start gets fade 0.5 and alpha 127.
            // While fading, the bolt neither hurts nor ages; only the base's view check runs.
            const float fade = 1.0f - (distance - m_activeDistance) / (m_falloffDistance - m_activeDistance);
            entity->SetAlpha(ClampAlpha(static_cast<int>(fade * 255.0f)), false);
            CAILiveInViewLifeTime::Tick();
            return;
        }
    }
    // m_ticks has already been counted, so a life time of 3 gives three ticks and the bolt
    // vanishes on the fourth.
    if (m_lifeTime != -1 && m_ticks > m_lifeTime) {
        Disappear();
        return;
    }
    if (IsEntityInView(*entity)) {
        // Only the first contact that isn't the shooter counts, and the base step is skipped
        // because the bolt is dead.
        for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
            CEntity* other = OtherOf(hit, entity);
            if (!other || IsOwnShooter(*entity, *other))
                continue;
            enEntityManager::GetInstance().ApplyDamage(other, m_damage, entity->ownHitGroups);
            // A bolt that touches nothing flies on: only a hit ends it here.
            entity->Kill();
            m_death.Release(*entity);
            return;
        }
    }
    CAILiveInViewLifeTime::Tick();
}

CAILongLaserLifeTime::CAILongLaserLifeTime(const enXml& node) : C_AI(node) {
    std::string names;
    if (node.GetStringAttribute("sHitParticles", names))
        AppendNameList(names, m_hitParticles);
    if (node.GetStringAttribute("sHitSounds", names))
        AppendNameList(names, m_hitSounds);
    int value = 0;
    if (node.GetIntAttribute("iDamage", value))
        m_damage = value;
    if (node.GetIntAttribute("iFadeInTime", value))
        m_fadeIn = value;
    if (node.GetIntAttribute("iWorkTime", value))
        m_workTime = value;
    if (node.GetIntAttribute("iFadeOutTime", value))
        m_fadeOut = value;
}

bool CAILongLaserLifeTime::Fade() {
    // A negative work time keeps the beam working, with its alpha untouched.
    if (m_workTime < 0)
        return true;
    const int64_t c = m_ticks;
    // With a fade-in of 5, ticks 1 to 5 give alpha 51, 102, 153, 204 and 255, and no damage.
    if (c <= m_fadeIn) {
        // c >= 1 here, so the fade-in time is at least 1.
        entity->SetAlpha(ClampAlpha(static_cast<int>(c * 255 / m_fadeIn)), false);
        return false;
    }
    // 64-bit so the sum can't overflow. With the defaults, ticks 6 to 20 work at alpha 255, ticks
    // 21 to 35 fade from 238 down to 0, and tick 36 kills.
    const int64_t end = static_cast<int64_t>(m_fadeIn) + m_workTime;
    if (c > end) {
        // Past the work time by at most the fade-out time, so that time is at least 1 here.
        if (c > end + m_fadeOut)
            entity->Kill();
        else
            entity->SetAlpha(ClampAlpha(static_cast<int>((end + m_fadeOut - c) * 255 / m_fadeOut)), false);
        return false;
    }
    entity->SetAlpha(255, false);
    return true;
}

void CAILongLaserLifeTime::Tick() {
    if (!entity)
        return;
    if (m_ticks++ == 0)
        m_width = entity->localBox.vMax.x - entity->localBox.vMin.x;
    if (Fade())
        HurtFirstVictim();
}

void CAILongLaserLifeTime::HurtFirstVictim() {
    Matrix4 toBeam;
    // Without an inverse there is no beam space to test against, so no one is hurt this tick.
    if (!entity->worldMatrix.Inverse(toBeam))
        return;
    enEntityManager& manager = enEntityManager::GetInstance();
    for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
        CEntity* other = OtherOf(hit, entity);
        if (!other || IsOwnShooter(*entity, *other) || !IsEntityInView(*other))
            continue;
        const Box3& world = other->worldBox;
        // The victim's world box centre in beam space; its x is the sideways distance from the
        // beam axis.
        const Vec3 centre = TransformCoord((world.vMin + world.vMax) * 0.5f, toBeam);
        const Box3& local = other->localBox;
        const float size =
            std::max({local.vMax.x - local.vMin.x, local.vMax.y - local.vMin.y, local.vMax.z - local.vMin.z});
        // They overlap when the half widths cover that distance: with a beam 2 wide and a victim
        // whose largest extent is 4, it is hit while |x| <= 3.
        if ((size + m_width) * 0.5f < std::fabs(centre.x))
            continue;
        manager.ApplyDamage(other, m_damage, entity->ownHitGroups);
        // The hit point lies on the beam axis at the victim's y and z, taken back into world
        // space.
        const Vec3 point = TransformCoord(Vec3{0.0f, centre.y, centre.z}, entity->worldMatrix);
        for (const std::string& name : m_hitParticles)
            (void)manager.CreateEntityByNameAt(name, Matrix4::Translation(point), false);
        if (!m_hitSounds.empty())
            GetMusicManager().PlaySoundList(m_hitSounds);
        // One victim per tick.
        return;
    }
}
