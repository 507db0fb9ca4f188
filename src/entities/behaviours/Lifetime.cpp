#include "entities/behaviours/Lifetime.h"

#include "app/DebugLog.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "sound/MusicManager.h"

namespace {

void ReadNameList(const enXml& node, std::string_view attribute, std::vector<std::string>& names) {
    std::string text;
    if (node.GetStringAttribute(attribute, text))
        AppendNameList(text, names);
}

} // namespace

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
    CMessagesBroker::ReadMessageList(node, "sDeathMessage", messages);
}

void tDeathEffects::ReadParticlesAndSounds(const enXml& node) {
    ReadNameList(node, "sDeathParticles", particles);
    ReadNameList(node, "sDeathSounds", sounds);
}

void tDeathEffects::Release(CEntity& owner) const {
    owner.SpawnList(particles);
    if (!sounds.empty())
        GetMusicManager().PlaySoundList(sounds);
    if (!messages.empty())
        CMessagesBroker::GetInstance().PostMessages(messages);
}

CAIEnemyLifeTime::CAIEnemyLifeTime(const enXml& node) : C_AI(node) {
    m_death.Read(node);
    int score = 0;
    if (node.GetIntAttribute("iScore", score))
        m_score = score;
}

void CAIEnemyLifeTime::AddBonus(std::string_view text) {
    AppendNameList(text, m_death.particles);
}

void CAIEnemyLifeTime::Tick() {
    if (!entity)
        return;
    CVLEntity* owner = entity->AsVLEntity();
    if (!owner) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! CAIEnemyLifeTime works only with CVLEntity. (%s)",
                                            entity->Name.c_str());
        return;
    }
    int32_t current = 0;
    int32_t initial = 0;
    GetHitPoints(owner, current, initial, false);
    if (initial <= 0 || current > 0)
        return;
    owner->Kill();
    m_death.Release(*owner);
    // Score award, once the game manager exists: when m_score is not 0 and lastDamageGroups
    // holds Zevezodoz, Zevezodoz Laser or Zevezodoz Rocket (the player's damage), the game
    // manager awards m_score here.
}

CAIPickUpLifeTime::CAIPickUpLifeTime(const enXml& node) : C_AI(node) {
    m_death.Read(node);
}

void CAIPickUpLifeTime::Tick() {
    if (!entity)
        return;
    for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
        CEntity* other = hit.first == entity ? hit.second : hit.second == entity ? hit.first : nullptr;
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
    if (!entity || !m_firstTick)
        return;
    m_firstTick = false;
    entity->Kill();
}
