/*
 * Implements data-driven effect behaviours: a particle spawner, an alpha blinker, visibility
 * switches driven by broker values, and a sound player. Each is built from one XML node, where
 * absent attributes keep their defaults. Each acts in its Tick on the entity it is attached to and
 * does nothing while that entity is null. Timing is counted in ticks; the blinker converts
 * per-second values assuming 30 ticks per second. The spawner creates entities through the entity
 * manager and places them with matrix behaviours, and the sound player goes through the music
 * manager.
 */
#include "entities/behaviours/Effects.h"

#include <algorithm>
#include <memory>

#include "core/Random.h"
#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/behaviours/PhysicsMath.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "log/DebugLog.h"
#include "sound/MusicManager.h"

namespace {

// pi / 32767: a random number of 0..32767 as an angle of 0..pi.
constexpr float kRandomAngle = 0.00009587673f;

// n x r / 32767 for a random r of 0..32767, kept below n.
size_t RandomIndex(size_t count) {
    // For example, with count 4, r = 16384 gives 65536 / 32767 = 2, and r = 32767 gives 4, which
    // is clamped to 3.
    const size_t index = count * static_cast<size_t>(RandomInt()) / static_cast<size_t>(kRandomMax);
    return std::min(index, count - 1);
}

void ApplyVisibility(CEntity& owner, bool visible) {
    owner.bVisible = visible;
    // Setting bVisible alone is not enough; UpdateVisibility recomputes the derived visibility
    // from it.
    owner.UpdateVisibility();
}

} // namespace

CAIParticleGenerator::CAIParticleGenerator(const enXml& node) : C_AI(node) {
    node.GetVector3Attribute("p3Source", m_source);
    node.GetVector3Attribute("p3Direction", m_direction);
    node.GetBoolAttribute("bRandomDirection", m_randomDirection);
    node.GetBoolAttribute("bInheritSpawnerMatrix", m_inheritSpawnerMatrix);
    node.GetIntAttribute("iDelay", m_delay);
    // A delay below 1 would divide by zero in the modulo; at 1 a particle spawns every tick.
    m_delay = std::max(m_delay, 1);
    node.GetBoolAttribute("bRandomSpawn", m_randomSpawn);
    ReadNameListAttribute(node, "sParticlesNames", m_names);
    std::string single;
    // The single name goes after the list, so with both attributes present it is the last
    // candidate.
    if (node.GetStringAttribute("sParticleName", single) && !single.empty())
        m_names.push_back(single);
}

void CAIParticleGenerator::Reset() {
    m_counter = 0;
    m_nameIndex = 0;
}

const std::string& CAIParticleGenerator::NextName() {
    // A single name skips both the random draw and the cursor.
    if (m_names.size() == 1)
        return m_names.front();
    if (m_randomSpawn)
        return m_names[RandomIndex(m_names.size())];
    // The index moves before use, so the first particle takes the second name.
    m_nameIndex = (m_nameIndex + 1) % m_names.size();
    return m_names[m_nameIndex];
}

void CAIParticleGenerator::Tick() {
    if (!entity)
        return;
    // A particle spawns at counter 0 and whenever counter - 1 is a multiple of the delay. With
    // delay 3, counters 0, 1, 4 and 7 spawn, so the second spawn follows the first at once.
    const bool due = m_counter == 0 || (m_counter - 1) % m_delay == 0;
    if (due) {
        // Without a particle to make the rhythm waits: the next tick tries again.
        if (m_names.empty())
            return;
        CEntity* particle = enEntityManager::GetInstance().CreateEntityByName(NextName());
        // A failed creation also leaves the counter unchanged.
        if (!particle)
            return;
        Matrix4 placement;
        if (m_randomDirection) {
            // Each angle is random in 0..pi.
            const float z = static_cast<float>(RandomInt()) * kRandomAngle;
            const float y = static_cast<float>(RandomInt()) * kRandomAngle;
            const float x = static_cast<float>(RandomInt()) * kRandomAngle;
            // The turn goes first in the particle's prefix list, turning its own trajectory.
            particle->AddPrefixAI(std::make_unique<CAIMatrix>(
                particle, Matrix4::RotationX(x) * Matrix4::RotationY(y) * Matrix4::RotationZ(z)));
            // With a random direction, only the source offset places the particle; the turn lives
            // in its prefix behaviour.
            placement = Matrix4::Translation(m_source);
        } else {
            // With a fixed direction, the particle is turned by the direction angles about its own
            // origin and then offset by the source.
            placement = Matrix4::RotationX(m_direction.x) * Matrix4::RotationY(m_direction.y) *
                        Matrix4::RotationZ(m_direction.z) * Matrix4::Translation(m_source);
        }
        // The spawner's transform is refreshed first, so placement uses this tick's world matrix.
        entity->UpdateTransform(false);
        // Inheriting follows the spawner's rotation as well; otherwise only its position is
        // followed.
        if (m_inheritSpawnerMatrix)
            placement = placement * entity->worldMatrix;
        else
            placement = placement * Matrix4::Translation(entity->worldMatrix.GetTranslation());
        // The same placement goes into a suffix behaviour and the local matrix, and the transform
        // is updated now, so the particle starts in place.
        particle->AddSuffixAI(std::make_unique<CAIMatrix>(particle, placement));
        particle->localMatrix = placement;
        particle->UpdateTransform(true);
    }
    ++m_counter;
}

CAIBlinkAlpha::CAIBlinkAlpha(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sBrokerValue", m_brokerPath);
    node.GetFloatAttribute("fStartAlpha", m_alpha);
    // fSpeed is per second; for example, 90 becomes 3 alpha per tick.
    if (node.GetFloatAttribute("fSpeed", m_speed))
        m_speed /= 30.0f;
    node.GetFloatAttribute("fMinAlpha", m_minAlpha);
    node.GetFloatAttribute("fMaxAlpha", m_maxAlpha);
    // The swap keeps min <= max, which std::clamp below requires.
    if (m_minAlpha > m_maxAlpha)
        std::swap(m_minAlpha, m_maxAlpha);
    float waitSeconds = 0.0f;
    if (node.GetFloatAttribute("fInitialWaitTime", waitSeconds))
        m_wait = static_cast<int32_t>(waitSeconds * 30.0f);
    node.GetBoolAttribute("bApplyToSubentities", m_applyToSubentities);
    node.GetBoolAttribute("bLooped", m_looped);
    node.GetBoolAttribute("bPingPong", m_pingPong);
    node.GetBoolAttribute("bMultiplyAlpha", m_multiplyAlpha);
    node.GetBoolAttribute("bKillOnFinish", m_killOnFinish);
}

void CAIBlinkAlpha::Tick() {
    if (!entity)
        return;
    // While the flag is off or missing, the entity is forced fully opaque and the blink does not
    // advance.
    if (!m_brokerPath.empty() && !GetBroker().GetBoolSubParameterDefault(m_brokerPath, false)) {
        entity->SetAlpha(255, m_applyToSubentities);
        return;
    }
    if (!m_finished) {
        // The wait counts down to 0 and stays there; from then on the blink steps every tick.
        if (m_wait > 0) {
            --m_wait;
        } else {
            m_alpha += m_speed;
            if (m_alpha < m_minAlpha || m_alpha > m_maxAlpha) {
                if (m_looped) {
                    // Without ping-pong the overshoot is mirrored back into the range. With min 0
                    // and max 255, alpha 260 clamps to 255, then becomes 0 + 255 - 255 = 0,
                    // restarting from the bottom.
                    m_alpha = std::clamp(m_alpha, m_minAlpha, m_maxAlpha);
                    if (m_pingPong)
                        m_speed = -m_speed;
                    else
                        m_alpha = m_minAlpha + m_maxAlpha - m_alpha;
                } else {
                    // A finished blink stops stepping but keeps applying its last, out-of-range
                    // value, clamped below.
                    m_finished = true;
                    if (m_killOnFinish)
                        entity->Kill();
                }
            }
        }
    }
    float alpha = std::clamp(m_alpha, 0.0f, 255.0f);
    if (m_multiplyAlpha)
        alpha = static_cast<float>(entity->GetAlpha()) * alpha * 0.003921569f;
    // The cast truncates, so 99.9 becomes 99.
    entity->SetAlpha(static_cast<uint8_t>(static_cast<int>(alpha)), m_applyToSubentities);
}

CAIShowOnBool::CAIShowOnBool(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sBrokerValue", m_brokerPath);
    node.GetBoolAttribute("bValue", m_value);
}

void CAIShowOnBool::Tick() {
    bool value = false;
    // A missing value leaves visibility unchanged; the entity is shown only when the value equals
    // bValue.
    if (entity && !m_brokerPath.empty() && GetBroker().GetBoolSubParameter(m_brokerPath, value))
        ApplyVisibility(*entity, value == m_value);
}

CAIShowOnIntEquals::CAIShowOnIntEquals(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sBrokerValue", m_brokerPath);
    node.GetIntAttribute("iValue", m_value);
}

void CAIShowOnIntEquals::Tick() {
    int value = 0;
    if (entity && !m_brokerPath.empty() && GetBroker().GetIntSubParameter(m_brokerPath, value))
        ApplyVisibility(*entity, value == m_value);
}

CAIPlaySound::CAIPlaySound(const enXml& node) : C_AI(node) {
    ReadNameListAttribute(node, "sSoundsNames", m_names);
    node.GetIntAttribute("iDelay", m_delay);
    node.GetBoolAttribute("bRandomChoice", m_randomChoice);
    node.GetBoolAttribute("bWaitForPrevFinish", m_waitForPrevFinish);
    node.GetBoolAttribute("bLoop", m_loop);
    node.GetBoolAttribute("bDieOnFinish", m_dieOnFinish);
    if (m_loop && m_delay == 0 && !m_waitForPrevFinish && !m_names.empty()) {
        // Looping with nothing to pace it would start every sound again in every tick.
        CDebugLog::GetInstance().WriteLevel(2,
                                            "Warning: CAIPlaySound \"%s\" loops with no iDelay and no "
                                            "bWaitForPrevFinish; its sounds play once.",
                                            m_names.front().c_str());
        m_loop = false;
    }
}

void CAIPlaySound::PlayNext() {
    const size_t count = m_names.size();
    // A loop cycles through the list rather than falling back to the first name for good.
    const size_t index = m_randomChoice ? RandomIndex(count) : static_cast<size_t>(m_played) % count;
    if (CSoundSample* sample = GetMusicManager().GetSoundByName(m_names[index]))
        m_channel = sample->Play();
    ++m_played;
}

void CAIPlaySound::Tick() {
    if (!entity)
        return;
    const int32_t count = static_cast<int32_t>(m_names.size());
    // Without looping, the player stops once it has made as many plays as there are names, killing
    // its entity when asked.
    if (!m_loop && m_played >= count) {
        if (m_dieOnFinish)
            entity->Kill();
        return;
    }
    // A looping player with no names has nothing to play, ever.
    if (count == 0)
        return;
    if (m_delay == 0 && !m_waitForPrevFinish) {
        // With no pacing, the whole list starts at once and counts as played in one go.
        GetMusicManager().PlaySoundList(m_names);
        m_played += count;
    } else if (m_firstTick) {
        PlayNext();
    } else if (m_waitForPrevFinish) {
        // A finished channel is dropped and the count restarts, so iDelay measures the gap after a
        // sound ends.
        if (m_channel.IsValid() && !m_channel.IsPlaying()) {
            m_counter = 0;
            m_channel = CSoundChannel();
        }
        if (!m_channel.IsValid() && m_counter >= m_delay)
            PlayNext();
    } else if (m_counter >= m_delay) {
        PlayNext();
        // With iDelay 5, sounds start every 5 ticks, because the counter is reset here and
        // incremented below.
        m_counter = 0;
    }
    m_firstTick = false;
    // The counter counts ticks since the last reset, including this one.
    ++m_counter;
}
