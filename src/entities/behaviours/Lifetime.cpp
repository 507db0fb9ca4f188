/*
 * Lifetime behaviours decide when their owner dies and what its death releases. Enemies die at
 * zero summed hit points. Detonators blow up against a contact from chosen groups, or when their
 * timer runs out. Pick-ups vanish when the player's ship touches them, and simpler lifetimes die
 * by tick count, on their first tick, on leaving view or at the end of an animation. Contacts come
 * from the hit manager's list for the tick, read through OtherOf. The detonator applies its damage
 * and then runs the enemy step; the nuke runs the detonator step and then, once its owner is
 * killed, hurts whole groups in view.
 */
#include "entities/behaviours/Lifetime.h"

#include <algorithm>

#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "log/DebugLog.h"
#include "sound/MusicManager.h"

namespace {

void ReadNameList(const enXml& node, std::string_view attribute, std::vector<std::string>& names) {
    std::string text;
    if (node.GetStringAttribute(attribute, text))
        AppendNameList(text, names);
}

// The player's ship and its shots: only their damage earns score.
constexpr uint32_t kPlayerGroups = HitGroup::Zevezodoz | HitGroup::ZevezodozLaser | HitGroup::ZevezodozRocket;
// Only the ship's shots, not its hull: a detonator triggered by one of these pays its score at
// once.
constexpr uint32_t kPlayerShotGroups = HitGroup::ZevezodozLaser | HitGroup::ZevezodozRocket;

} // namespace

// Gives the hit's other side, or null when owner isn't part of the hit.
CEntity* OtherOf(const HitRecord& hit, const CEntity* owner) noexcept {
    if (hit.first == owner)
        return hit.second;
    return hit.second == owner ? hit.first : nullptr;
}

// Splits on commas and semicolons and appends, skipping empty pieces without trimming spaces:
// "A,,B;" adds "A" and "B", while "A, B" adds "A" and " B". Empty text adds nothing, and existing
// names stay.
void AppendNameList(std::string_view text, std::vector<std::string>& names) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            names.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void tDeathEffects::Read(const enXml& node) {
    ReadParticlesAndSounds(node);
    // Death messages come only through Read; ReadParticlesAndSounds alone leaves them out.
    CMessagesBroker::ReadMessageList(node, "sDeathMessage", messages);
}

void tDeathEffects::ReadParticlesAndSounds(const enXml& node) {
    ReadNameList(node, "sDeathParticles", particles);
    ReadNameList(node, "sDeathSounds", sounds);
}

// Releases effects only; callers kill the owner first.
void tDeathEffects::Release(CEntity& owner) const {
    owner.SpawnList(particles);
    if (!sounds.empty())
        GetMusicManager().PlaySoundList(sounds);
    if (!messages.empty())
        CMessagesBroker::GetInstance().PostMessages(messages);
}

CAIEnemyLifeTime::CAIEnemyLifeTime(const enXml& node) : C_AI(node) {
    m_death.Read(node);
    m_feedback.Read(node);
    int score = 0;
    if (node.GetIntAttribute("iScore", score))
        m_score = score;
}

// Bonus names join the death particles, so they spawn when the enemy dies.
void CAIEnemyLifeTime::AddBonus(std::string_view text) {
    AppendNameList(text, m_death.particles);
}

void CAIEnemyLifeTime::Tick() {
    if (!entity)
        return;
    CVLEntity* owner = entity->AsVLEntity();
    // Logged on every tick it runs on a wrong entity.
    if (!owner) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! CAIEnemyLifeTime works only with CVLEntity. (%s)",
                                            entity->Name.c_str());
        return;
    }
    int32_t current = 0;
    int32_t initial = 0;
    GetHitPoints(owner, current, initial, false);
    // Zero full hit points leaves nothing to track, so there is neither feedback nor death.
    if (initial <= 0)
        return;
    // Feedback sees each tick's hit points before the death check; the killing hit leaves current
    // at 0, so it starts no flash.
    m_feedback.Tick(*owner, current);
    if (current > 0)
        return;
    owner->Kill();
    m_death.Release(*owner);
    // A detonator that burnt out dies without the kill burst and shake.
    if (!m_burntOut)
        m_feedback.Killed(*owner, initial);
    // Score is paid only when the last damage came from the player's ship or shots; the value
    // AwardScore returns is what pops up.
    if (m_score != 0 && (owner->lastDamageGroups & kPlayerGroups) != 0)
        m_feedback.PopScore(*owner, AwardScore(m_score));
    // An escaped detonator is reported as escaped, not killed.
    if (IsWholeEnemy(*owner))
        ReportFightEvent(m_burntOut ? eFightEvent::EnemyEscaped : eFightEvent::EnemyKilled);
}

CAIDetonatorLifeTime::CAIDetonatorLifeTime(const enXml& node) : CAIEnemyLifeTime(node) {
    std::string groups;
    if (node.GetStringAttribute("sDetonateByHitWith", groups))
        m_detonateGroups = enHitManager::GetInstance().ParseGroups(groups);
    int timer = 0;
    if (node.GetIntAttribute("iTimer", timer))
        m_timer = timer;
}

CEntity* CAIDetonatorLifeTime::FindTrigger() const {
    // With no groups it never detonates by contact.
    if (m_detonateGroups == 0)
        return nullptr;
    for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
        CEntity* other = OtherOf(hit, entity);
        // The first living contact whose groups overlap wins.
        if (other && !other->IsKilled() && (other->ownHitGroups & m_detonateGroups) != 0)
            return other;
    }
    return nullptr;
}

void CAIDetonatorLifeTime::Tick() {
    if (!entity)
        return;
    CVLEntity* owner = entity->AsVLEntity();
    if (!owner) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! CAIDetonatorLifeTime works only with CVLEntity. (%s)",
                                            entity->Name.c_str());
        return;
    }
    int32_t current = 0;
    int32_t initial = 0;
    GetHitPoints(owner, current, initial, false);
    CEntity* trigger = FindTrigger();
    // A player shot as trigger pays the score here, before the blast.
    if (trigger && GetScore() != 0 && (trigger->ownHitGroups & kPlayerShotGroups) != 0)
        m_feedback.PopScore(*owner, AwardScore(GetScore()));
    // With no trigger and time left, it counts down and acts as an enemy; a negative timer keeps
    // counting down and never reaches 0 this way.
    if (!trigger && m_timer != 0) {
        --m_timer;
        CAIEnemyLifeTime::Tick();
        return;
    }
    // By default the blast takes all the detonator's own hit points.
    int32_t damage = current;
    // A trigger before time runs out makes both lose the smaller of the two hit points: own 50
    // against the trigger's 20 takes 20 from each. Once time is out, both lose the full own
    // amount.
    if (trigger && m_timer != 0) {
        if (trigger->AsHitPoints()) {
            int32_t triggerCurrent = 0;
            int32_t triggerInitial = 0;
            GetHitPoints(trigger, triggerCurrent, triggerInitial, true);
            if (triggerInitial > 0)
                damage = std::min(current, triggerCurrent);
        } else {
            CDebugLog::GetInstance().WriteLevel(1,
                                                "Error! CAIDetonatorLifeTime: Trying to get hit points from "
                                                "entity w/o enEntityHitPoints class. (%s)",
                                                trigger->Name.c_str());
        }
    }
    enEntityManager& manager = enEntityManager::GetInstance();
    manager.ApplyDamage(owner, damage, owner->ownHitGroups);
    if (trigger)
        manager.ApplyDamage(trigger, damage, owner->ownHitGroups);
    // Its time ran out with nothing to blow up against: it flew past.
    m_burntOut = !trigger;
    // The timer counts below 0 after the blast, then the enemy step runs with m_burntOut set for
    // it.
    --m_timer;
    CAIEnemyLifeTime::Tick();
}

CAIPickUpLifeTime::CAIPickUpLifeTime(const enXml& node) : C_AI(node) {
    m_death.Read(node);
}

void CAIPickUpLifeTime::Tick() {
    if (!entity)
        return;
    for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
        CEntity* other = OtherOf(hit, entity);
        // Only the ship itself, matching its group exactly, collects; its shots pass through.
        if (!other || other->ownHitGroups != HitGroup::Zevezodoz)
            continue;
        entity->Kill();
        m_death.Release(*entity);
        return;
    }
}

CAIExplosivePartLifeTime::CAIExplosivePartLifeTime(const enXml& node) : C_AI(node) {
    m_death.ReadParticlesAndSounds(node);
    int lifeTime = 0;
    if (node.GetIntAttribute("iLifeTime", lifeTime))
        m_lifeTime = lifeTime;
}

void CAIExplosivePartLifeTime::Tick() {
    // With a life time of 3 the part lives three ticks and dies on the fourth.
    if (!entity || ++m_ticks <= m_lifeTime)
        return;
    entity->Kill();
    m_death.Release(*entity);
}

void CAISingleTickLifeTime::Tick() {
    if (entity)
        entity->Kill();
}

void CAINFSLifeTime::Tick() {
    // Only the first tick kills; later ticks do nothing.
    if (!entity || !m_firstTick)
        return;
    m_firstTick = false;
    entity->Kill();
}

CAINukeLifeTime::CAINukeLifeTime(const enXml& node) : CAIDetonatorLifeTime(node) {
    std::string groups;
    if (node.GetStringAttribute("sMakeDamageToGroup", groups))
        m_damageGroups = enHitManager::GetInstance().ParseGroups(groups);
    int damage = 0;
    if (node.GetIntAttribute("iGroupDamage", damage))
        m_groupDamage = damage;
}

void CAINukeLifeTime::Tick() {
    // The detonator step runs first, and group damage follows only once that step has killed the
    // owner.
    CAIDetonatorLifeTime::Tick();
    if (!entity || !entity->IsKilled() || m_damageGroups == 0 || m_groupDamage == 0)
        return;
    enEntityManager& manager = enEntityManager::GetInstance();
    const std::vector<CEntity*>& active = manager.GetActiveEntities();
    // Damage kills at most; the list itself changes only at the end of the manager's tick.
    for (size_t i = 0; i < active.size(); ++i) {
        CEntity* victim = active[i];
        if (victim == entity || (victim->ownHitGroups & m_damageGroups) == 0)
            continue;
        const CEntity* parent = victim->GetParent();
        // Skips a part whose parent has the same groups, so an object of several parts is hurt
        // once, through the part whose parent differs.
        if (parent && parent->ownHitGroups == victim->ownHitGroups)
            continue;
        if (IsEntityInView(*victim))
            manager.ApplyDamage(victim, m_groupDamage, entity->ownHitGroups);
    }
}

void CAILiveInViewLifeTime::Tick() {
    if (entity && !IsEntityInView(*entity))
        entity->Kill();
}

void CAISingleLoopAnimationLifeTime::Tick() {
    if (!entity)
        return;
    // Without a model there is no animation to wait for.
    const CModel* model = entity->GetModel();
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    // No model or no frame hook gives 0 frames, so the owner dies on its first tick.
    const int frames = model && hooks.GetFrameCount ? hooks.GetFrameCount(model) : 0;
    // Dies once the frame counter reaches the model's frame count.
    if (m_frame >= frames)
        entity->Kill();
    ++m_frame;
}

CAISpawnDynamicLight::CAISpawnDynamicLight(const enXml& node) : CAISingleTickLifeTime(node) {
    Vec3 color{1.0f, 1.0f, 1.0f};
    (void)node.GetVector3Attribute("p3Color", color);
    float multiplier = 1.0f;
    (void)node.GetFloatAttribute("fMultiplier", multiplier);
    // The colour is multiplied: (1, 0.5, 0) with a multiplier of 2 gives (2, 1, 0).
    m_color[0] = color.x * multiplier;
    m_color[1] = color.y * multiplier;
    m_color[2] = color.z * multiplier;
    (void)node.GetFloatAttribute("fRange", m_range);
    int value = 0;
    if (node.GetIntAttribute("iFadeInTime", value))
        m_fadeIn = value;
    if (node.GetIntAttribute("iDelay", value))
        m_delay = value;
    if (node.GetIntAttribute("iFadeOutTime", value))
        m_fadeOut = value;
}

void CAISpawnDynamicLight::Tick() {
    if (!entity)
        return;
    // Hands the light to the game hook, if one is set, and then dies in the same tick as a
    // single-tick lifetime, so each entity adds at most one light.
    if (const auto add = GetEntityGameHooks().AddDynamicLight)
        add(entity->GetWorldPosition(), m_color, m_range, m_fadeIn, m_delay, m_fadeOut);
    CAISingleTickLifeTime::Tick();
}
