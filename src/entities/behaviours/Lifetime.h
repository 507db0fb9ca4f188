#pragma once

// Lifetime behaviours: they decide when their entity dies and what its death leaves behind
// (entities spawned at its place, sounds, messages to the game, score). They run last in the
// entity's tick and read the hits found at the end of the previous manager tick.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/MessageQueue.h"
#include "entities/AI.h"
#include "entities/behaviours/HitFeedback.h"

class CEntity;
struct HitRecord;
class enXml;

// Appends the parts of `text` cut at every ',' and ';'; empty parts are dropped, blanks kept.
void AppendNameList(std::string_view text, std::vector<std::string>& names);
// The other entity of a hit that names `owner`, or nullptr.
[[nodiscard]] CEntity* OtherOf(const HitRecord& hit, const CEntity* owner) noexcept;

// What a death leaves behind: catalogue entities spawned at the owner's place, named sounds and
// messages, each in the order the data gives.
struct tDeathEffects {
    // "sDeathParticles", "sDeathSounds" and every "sDeathMessage" child (name case ignored).
    void Read(const enXml& node);
    // The two lists only, for deaths that tell the game nothing.
    void ReadParticlesAndSounds(const enXml& node);
    // Spawns the particles, plays the sounds, posts the messages.
    void Release(CEntity& owner) const;

    std::vector<std::string> particles;
    std::vector<std::string> sounds;
    tMessageList messages;
};

// Does nothing: the entity lives until something else kills it.
class CAIDefaultEnemyLifeTime : public C_AI {
public:
    explicit CAIDefaultEnemyLifeTime(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override {}
};

// Dies when the hit points of the entity and its living parts together reach zero; the score
// goes to the player when the last damage came from the player's ship or its shots. Hits, kills
// and the score they earn show as tHitFeedback says.
class CAIEnemyLifeTime : public C_AI {
public:
    explicit CAIEnemyLifeTime(const enXml& node);
    void Tick() override;

    // Bonus entities the enemy leaves behind, spawned after its death particles.
    void AddBonus(std::string_view text);

    [[nodiscard]] const tDeathEffects& GetDeathEffects() const noexcept { return m_death; }
    [[nodiscard]] int32_t GetScore() const noexcept { return m_score; }

protected:
    // The death to come is a burn-out, not a kill (a mine whose timer ran out untouched).
    bool m_burntOut = false;
    tHitFeedback m_feedback;

private:
    tDeathEffects m_death;
    int32_t m_score = 0;
};

// A mine: detonates when something of the detonating groups touches it or when its timer
// (ticks, -1 = none) runs out, hurting itself and the trigger by its own hit points (or the
// trigger's, when fewer), then dies as an enemy does.
class CAIDetonatorLifeTime : public CAIEnemyLifeTime {
public:
    explicit CAIDetonatorLifeTime(const enXml& node);
    void Tick() override;

    [[nodiscard]] int32_t GetTimer() const noexcept { return m_timer; }

private:
    // The first living toucher of the detonating groups, or nullptr.
    [[nodiscard]] CEntity* FindTrigger() const;

    uint32_t m_detonateGroups = 0;
    int32_t m_timer = -1;
};

// A mine that, when it dies, also hurts every entity in view of the named groups by "iGroupDamage"
// (one hit per object, not per part).
class CAINukeLifeTime : public CAIDetonatorLifeTime {
public:
    explicit CAINukeLifeTime(const enXml& node);
    void Tick() override;

private:
    uint32_t m_damageGroups = 0;
    int32_t m_groupDamage = 0;
};

// Dies once it has left the visible field.
class CAILiveInViewLifeTime : public C_AI {
public:
    explicit CAILiveInViewLifeTime(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;
};

// Dies when its model's animation has played once; a model without frames (or no model at all)
// ends in the first tick.
class CAISingleLoopAnimationLifeTime : public C_AI {
public:
    explicit CAISingleLoopAnimationLifeTime(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;

private:
    int32_t m_frame = 0;
};

// A bonus the player's ship collects by touching it: only a toucher whose own groups are the
// ship's group alone picks it up.
class CAIPickUpLifeTime : public C_AI {
public:
    explicit CAIPickUpLifeTime(const enXml& node);
    void Tick() override;

    [[nodiscard]] const tDeathEffects& GetDeathEffects() const noexcept { return m_death; }

private:
    tDeathEffects m_death;
};

// A part blown off a wreck: dies after "iLifeTime" ticks (100) with its particles and sounds.
class CAIExplosivePartLifeTime : public C_AI {
public:
    explicit CAIExplosivePartLifeTime(const enXml& node);
    void Tick() override;

private:
    tDeathEffects m_death;
    int32_t m_lifeTime = 100;
    int32_t m_ticks = 0;
};

// Lives for one tick (flashes, one-off spawners).
class CAISingleTickLifeTime : public C_AI {
public:
    explicit CAISingleTickLifeTime(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;
};

// Lives for one tick and leaves a short point light at its place (explosions, muzzle flashes).
class CAISpawnDynamicLight : public CAISingleTickLifeTime {
public:
    explicit CAISpawnDynamicLight(const enXml& node);
    void Tick() override;

private:
    float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_range = 30.0f;
    int32_t m_fadeIn = 2;
    int32_t m_delay = 2;
    int32_t m_fadeOut = 2;
};

// Lives for one tick; the flag set at creation is cleared by that tick.
class CAINFSLifeTime : public C_AI {
public:
    explicit CAINFSLifeTime(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;

private:
    bool m_firstTick = true;
};
