/*
 * Steering shots that share target bookkeeping. The rocket and the beam each keep their target as
 * a pointer plus an id, and they record that id in a per-class static list of taken targets. Each
 * tick a behaviour drops a target that vanished or left its cone, searches for a new one only when
 * it holds none, then steers or draws toward it. Destructors give the target back and prune ids of
 * entities that are gone. The ricochet laser holds no target: it moves, strikes the first eligible
 * hit in the shooting zone and turns a quarter.
 */
#include "entities/behaviours/PhysicsShots.h"

#include <algorithm>
#include <cmath>

#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/BehaviourMath.h"
#include "entities/behaviours/Lifetime.h"
#include "entities/behaviours/PhysicsMath.h"
#include "sound/MusicManager.h"

// Shared by every rocket; an id appears once for each rocket holding it.
std::vector<int32_t> CAIHeatSeekerPhysics::s_taken;
std::vector<int32_t> CAIDischargeLaserPhysics::s_taken;
// Shared by every ricochet laser, so the turn direction for a laser flying straight along y
// alternates across all of them.
float CAIRicochetLaserPhysics::s_turnToggle = 1.0f;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr const char* kWeaponEnergyPath = "Zevezodoz\\Weapons\\iEnergy";

// Lock angles are compared as cosines: a candidate passes when the dot of forward and its unit
// offset is at least this value.
float CosOfDataDegrees(float degrees) {
    return std::cos(DataDegToRad(degrees));
}

bool IsTaken(const std::vector<int32_t>& taken, int32_t id) {
    return std::find(taken.begin(), taken.end(), id) != taken.end();
}

// Removes every entry equal to id, not only one.
void Forget(std::vector<int32_t>& taken, int32_t id) {
    taken.erase(std::remove(taken.begin(), taken.end(), id), taken.end());
}

void PlaySounds(const std::vector<std::string>& names) {
    if (!names.empty())
        GetMusicManager().PlaySoundList(names);
}

} // namespace

CAIHeatSeekerPhysics::CAIHeatSeekerPhysics(const enXml& node) : C_AI(node) {
    float lockAngle = 80.0f;
    node.GetFloatAttribute("fTargetLockAngle", lockAngle);
    m_cosLockAngle = CosOfDataDegrees(lockAngle);
    node.GetFloatAttribute("fAngleRotateSpeed", m_rotateSpeed);
    node.GetFloatAttribute("fMoveSpeed", m_moveSpeed);
    m_targetGroups = ReadGroupsAttribute(node, "sTargetHitGroups");
}

CAIHeatSeekerPhysics::~CAIHeatSeekerPhysics() {
    if (m_target)
        Forget(s_taken, m_targetId);
    // When no manager is available, the lambda drops every remaining id.
    const enEntityManager* manager = enEntityManager::PeekInstance();
    s_taken.erase(std::remove_if(s_taken.begin(), s_taken.end(),
                                 [manager](int32_t id) {
                                     if (!manager)
                                         return true;
                                     const std::vector<CEntity*>& hitList = manager->GetHitEntities();
                                     return std::none_of(hitList.begin(), hitList.end(),
                                                         [id](const CEntity* e) { return e->id == id; });
                                 }),
                  s_taken.end());
}

void CAIHeatSeekerPhysics::Release() {
    Forget(s_taken, m_targetId);
    m_target = nullptr;
    m_targetId = -1;
}

// Tracks two winners in one pass: the nearest candidate in the cone, and the nearest one not yet
// taken. A free candidate at squared distance 25 is preferred over a taken one at 9; the taken one
// is returned only when no free candidate is in the cone.
CEntity* CAIHeatSeekerPhysics::FindTarget(const Vec3& position, const Vec3& forward) const {
    CEntity* nearestFree = nullptr;
    CEntity* nearest = nullptr;
    float nearestFreeSq = 0.0f;
    float nearestSq = 0.0f;
    for (CEntity* candidate : enEntityManager::GetInstance().GetHitEntities()) {
        const enEntityHitPoints* hp = candidate->AsHitPoints();
        // Entities without hit points pass this test; only those whose initial hit points are zero
        // or less are skipped.
        if ((hp && hp->initialHitPoints <= 0) || (candidate->ownHitGroups & m_targetGroups) == 0 ||
            candidate == entity)
            continue;
        const Vec3 offset = candidate->GetWorldPosition() - position;
        if (Dot(forward, Normalize(offset)) < m_cosLockAngle)
            continue;
        const float distanceSq = LengthSq(offset);
        if (!nearest || distanceSq < nearestSq) {
            nearest = candidate;
            nearestSq = distanceSq;
        }
        if (!IsTaken(s_taken, candidate->id) && (!nearestFree || distanceSq < nearestFreeSq)) {
            nearestFree = candidate;
            nearestFreeSq = distanceSq;
        }
    }
    return nearestFree ? nearestFree : nearest;
}

void CAIHeatSeekerPhysics::Tick() {
    if (!entity)
        return;
    enEntityManager& manager = enEntityManager::GetInstance();
    Matrix4& local = entity->localMatrix;
    const Vec3 position = local.GetTranslation();
    const Vec3 forward = Normalize(ForwardOf(local));

    // The id check catches a new entity living at a dead target's address.
    if (m_target && (!manager.IsInHitList(m_target) || m_target->id != m_targetId))
        Release();
    if (m_target) {
        if (m_cosLockAngle > Dot(forward, Normalize(m_target->GetWorldPosition() - position)))
            Release();
    } else if (CEntity* found = FindTarget(position, forward)) {
        m_target = found;
        m_targetId = found->id;
        s_taken.push_back(found->id);
    }

    if (m_target) {
        Vec3 aim = m_target->GetWorldPosition();
        // The rocket's own linear velocity is added to the aim point.
        if (const CVLEntity* self = entity->AsVLEntity())
            aim += self->GetLinearVelocity();
        const Vec3 toAim = aim - position;
        // Reached, straight behind or straight ahead: no turn is defined or needed.
        const Vec3 axis = Cross(forward, Normalize(toAim));
        const float cosine = std::clamp(Dot(forward, Normalize(toAim)), -1.0f, 1.0f);
        if (LengthSq(toAim) > kEpsilon && std::fabs(cosine - 1.0f) > 0.0001f && LengthSq(axis) > kEpsilon) {
            // The turn is capped per tick: a target 30 degrees off with a rotate speed of 5 turns
            // the rocket by 5 degrees.
            const float degrees = std::min(RadToDeg(std::acos(cosine)), m_rotateSpeed);
            ComposeRotationPart(local, Matrix4::RotationAxis(axis, DegToRad(degrees)));
        }
    }
    // Moves along the forward taken after the turn, from the translation read before it.
    local.SetTranslation(position + Normalize(ForwardOf(local)) * m_moveSpeed);
}

CAIRicochetLaserPhysics::CAIRicochetLaserPhysics(const enXml& node) : C_AI(node) {
    node.GetIntAttribute("iDamage", m_damage);
    node.GetFloatAttribute("fMoveSpeed", m_moveSpeed);
    ReadNameListAttribute(node, "sHitParticles", m_hitParticles);
    ReadNameListAttribute(node, "sHitSounds", m_hitSounds);
}

void CAIRicochetLaserPhysics::Tick() {
    if (!entity)
        return;
    Matrix4& local = entity->localMatrix;
    const Vec3 forward = ForwardOf(local);
    // Moves first, using the forward from before any turn this tick; outside the shooting zone
    // nothing is struck.
    local.SetTranslation(local.GetTranslation() + Normalize(forward) * m_moveSpeed);
    if (!IsEntityInShootingZone(*entity))
        return;
    for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
        CEntity* victim = OtherOf(hit, entity);
        if (!victim)
            continue;
        const int32_t victimRootId = RootOf(victim)->id;
        // Skipping the firer's tree and the last victim's tree keeps the laser from striking the
        // same object again just after bouncing off it.
        if (victimRootId == entity->spawnerRootId || victimRootId == m_lastVictimRootId)
            continue;
        enEntityManager::GetInstance().ApplyDamage(victim, m_damage, entity->ownHitGroups);
        entity->SpawnList(m_hitParticles);
        PlaySounds(m_hitSounds);
        m_lastVictimRootId = victimRootId;
        // Heading toward negative x turns by +1, toward positive x by -1; an exact zero uses the
        // shared toggle, flipped first.
        float side = forward.x < 0.0f ? 1.0f : (forward.x > 0.0f ? -1.0f : 0.0f);
        if (side == 0.0f) {
            s_turnToggle = -s_turnToggle;
            side = s_turnToggle;
        }
        ComposeRotationPart(local, Matrix4::RotationZ(side * 1.5707964f));
        // Only the first eligible hit is handled per tick.
        return;
    }
}

CAIDischargeLaserPhysics::CAIDischargeLaserPhysics(const enXml& node) : C_AI(node) {
    node.GetIntAttribute("iDamage", m_damage);
    node.GetIntAttribute("iEnergy", m_energy);
    float lockAngle = 10.0f;
    node.GetFloatAttribute("fTargetLockAngle", lockAngle);
    m_cosLockAngle = CosOfDataDegrees(lockAngle);
    node.GetFloatAttribute("fLockDistance", m_lockDistance);
    m_targetGroups = ReadGroupsAttribute(node, "sTargetHitGroups");
    node.GetVector3Attribute("p3TextureScrollSpeed", m_scrollSpeed);
    ReadNameListAttribute(node, "sHitParticles", m_hitParticles);
    ReadNameListAttribute(node, "sHitSounds", m_hitSounds);
}

CAIDischargeLaserPhysics::~CAIDischargeLaserPhysics() {
    if (m_target)
        Forget(s_taken, m_targetId);
    const enEntityManager* manager = enEntityManager::PeekInstance();
    // Unlike the rocket, pruning asks the manager whether an id still exists, rather than
    // searching the hit list.
    s_taken.erase(
        std::remove_if(s_taken.begin(), s_taken.end(),
                       [manager](int32_t id) { return !manager || !manager->IsEntityIdPresent(id); }),
        s_taken.end());
}

void CAIDischargeLaserPhysics::Release() {
    Forget(s_taken, m_targetId);
    m_target = nullptr;
    m_targetId = -1;
}

CEntity* CAIDischargeLaserPhysics::FindTarget(const Vec3& position, const Vec3& forward) const {
    const enEntityManager& manager = enEntityManager::GetInstance();
    CEntity* nearest = nullptr;
    float nearestSq = 0.0f;
    for (CEntity* part : manager.GetHitEntities()) {
        // Parts are mapped to their whole object, so every part of one object competes as that
        // object.
        CEntity* object = WholeObjectOf(part);
        if (!manager.IsAlive(object) || (object->ownHitGroups & m_targetGroups) == 0 || object == entity ||
            IsTaken(s_taken, object->id))
            continue;
        const Vec3 offset = object->GetWorldPosition() - position;
        const float distanceSq = LengthSq(offset);
        // Squared distances avoid a root: with a lock distance of 20, an object at 21 gives 441 >
        // 400 and is skipped.
        if (distanceSq > m_lockDistance * m_lockDistance || !IsEntityInShootingZone(*object) ||
            Dot(forward, Normalize(offset)) < m_cosLockAngle)
            continue;
        if (!nearest || distanceSq < nearestSq) {
            nearest = object;
            nearestSq = distanceSq;
        }
    }
    return nearest;
}

void CAIDischargeLaserPhysics::Hide() {
    entity->bVisible = false;
    entity->UpdateVisibility();
}

bool CAIDischargeLaserPhysics::PlaceBeam(const Vec3& from, const Vec3& to) {
    const Vec3 beam = to - from;
    const float length = Length(beam);
    if (length <= kEpsilon)
        return false;
    // alongBeam maps the model's y axis onto the beam direction.
    const Matrix4 alongBeam = ShortestArcMatrix({0.0f, 1.0f, 0.0f}, beam);
    // Turn the flat beam about its own axis until its width lies across the line of sight, so it
    // faces the camera. The turn is taken about the beam's axis explicitly (a half turn has no
    // shortest arc), and a beam along the line of sight, which no turn can show better, keeps
    // its width where it is.
    const Vec3 axis = alongBeam.GetRow(1);
    const Vec3 width = alongBeam.GetRow(0);
    const Vec3 facing = Cross(CCameraManager::GetInstance().GetViewDirection(), axis);
    Matrix4 faceCamera;
    if (LengthSq(facing) > 1e-6f) {
        const Vec3 across = Normalize(facing);
        faceCamera =
            Matrix4::RotationAxis(axis, std::atan2(Dot(Cross(width, across), axis), Dot(width, across)));
    }
    // Scales the model's y by the beam length before rotating, so one unit of model length spans
    // the whole beam.
    Matrix4 world = Matrix4::Scaling(1.0f, length, 1.0f) * alongBeam * faceCamera;
    world.SetTranslation(from);
    entity->worldMatrix = world;
    entity->SetLocalFromWorld();
    if (CModel* model = entity->GetModel()) {
        // Scroll offsets accumulate on every placed beam; the V texture scale is set to the beam
        // length.
        m_scrollU += m_scrollSpeed.x;
        m_scrollV += m_scrollSpeed.y;
        const tEntityRenderHooks& hooks = GetEntityRenderHooks();
        if (hooks.SetTextureTranslation)
            hooks.SetTextureTranslation(model, m_scrollU, m_scrollV);
        if (hooks.SetTextureScaleV)
            hooks.SetTextureScaleV(model, length);
    }
    return true;
}

void CAIDischargeLaserPhysics::Tick() {
    if (!entity)
        return;
    // The beam lives only while firing; releasing the control kills it at once.
    if (!IsPlayerFiring()) {
        entity->Kill();
        return;
    }
    enEntityManager& manager = enEntityManager::GetInstance();
    if (m_target && !manager.IsEntityIdPresent(m_targetId))
        Release();
    entity->localMatrix = entity->trajectoryMatrix;
    // The world matrix is refreshed from the trajectory before forward and position are read from
    // it.
    entity->UpdateTransform(false);
    const Vec3 forward = Normalize(ForwardOf(entity->worldMatrix));
    const Vec3 position = entity->worldMatrix.GetTranslation();

    if (m_target) {
        if (m_cosLockAngle > Dot(forward, Normalize(m_target->GetWorldPosition() - position)))
            Release();
    } else if (CEntity* found = FindTarget(position, forward)) {
        m_target = found;
        m_targetId = found->id;
        s_taken.push_back(found->id);
    }

    if (m_target) {
        CBroker& broker = GetBroker();
        int energy = 0;
        broker.GetIntSubParameter(kWeaponEnergyPath, energy);
        // With energy 10 and a cost of 3, the beam fires and 7 is written back; with less energy
        // than the cost, it hides.
        if (energy >= m_energy) {
            entity->bVisible = true;
            entity->UpdateVisibility();
            // A target on the ship itself leaves no beam to draw this tick.
            if (!PlaceBeam(position, m_target->GetWorldPosition())) {
                Hide();
                return;
            }
            // Energy is spent only after a beam was actually placed.
            broker.SetIntSubParameter(kWeaponEnergyPath, energy - m_energy);
            manager.ApplyDamage(m_target, m_damage, entity->ownHitGroups);
            m_target->SpawnList(m_hitParticles);
            PlaySounds(m_hitSounds);
            return;
        }
    }
    Hide();
}
