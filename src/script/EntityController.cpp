/*
 * Lets scripts act on one entity through a controller that stores its pointer and id. Every
 * operation first asks the entity manager whether the id is still present, and does nothing, or
 * returns zero or false, once it is not. Movements change the translation of the local matrix and
 * then refresh the world transform; world-space turns change the world matrix and derive the local
 * one from it. An entity's forward is the negated second row of its matrix, the player's position
 * is read from the broker, and steering and turning go through ControllerMath.
 */
#include "script/EntityController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/Broker.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/BehaviourMath.h"
#include "game/LevelManager.h"
#include "log/DebugLog.h"

namespace {

[[nodiscard]] Vec3 LocalPosition(const CEntity& entity) {
    return entity.localMatrix.GetTranslation();
}

// The world transform after the local matrix changed.
void LocalChanged(CEntity& entity) {
    entity.UpdateTransform(true);
}

// The local matrix from a changed world matrix, then the world transform of the subtree.
void WorldChanged(CEntity& entity) {
    entity.SetLocalFromWorld();
    entity.UpdateTransform(true);
}

// Identity axes give a forward of (0, -1, 0).
[[nodiscard]] Vec3 Forward(const Matrix4& m) {
    return -m.GetRow(1);
}

[[nodiscard]] Vec3 BoxCentre(const Box3& box) {
    return (box.vMin + box.vMax) * 0.5f;
}

// Clamped because the dot product of two unit vectors can stray just past ±1 by rounding, where
// acos is undefined; both arguments are expected to be unit vectors.
[[nodiscard]] float AngleDegrees(const Vec3& a, const Vec3& b) {
    return RadToDeg(std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f)));
}

} // namespace

// When the node or its p3Position is missing, the default-constructed vector is returned.
Vec3 GetPlayerPositionFromBroker() {
    Vec3 position;
    if (const enXml* placement = GetBroker().FindNode("Zevezodoz\\Placement"))
        placement->GetVector3SubParameter("p3Position", position);
    return position;
}

// A null entity gets id -1 and is never valid.
CEntityController::CEntityController(CEntity* entity) : m_entity(entity), m_id(entity ? entity->id : -1) {}

// The pointer is handed out only while the manager still holds the stored id.
CEntity* CEntityController::GetEntity() const {
    return IsValid() ? m_entity : nullptr;
}

CEntityController CEntityController::GetChild(const std::string& name) const {
    CEntity* entity = GetEntity();
    return CEntityController(entity ? entity->FindChild(name) : nullptr);
}

bool CEntityController::IsValid() const {
    return m_entity && enEntityManager::GetInstance().IsEntityIdPresent(m_id);
}

// The verb in the log line is chosen by the first letter of `operation`: "Deccelerate()" logs
// "deccelerate", and every other name logs "accelerate". An entity without the velocity type gets
// a zero velocity and false.
bool CEntityController::ReadVelocity(CEntity& entity, const char* operation, Vec3& velocity) const {
    if (const auto* monitor = dynamic_cast<const enEntityLinearVelocity*>(&entity)) {
        velocity = monitor->GetLinearVelocity();
        return true;
    }
    CDebugLog::GetInstance().WriteLevel(1, "Error! CEntityController::%s Trying to %s entity w/o enEntityLinearVelocity. (%s)",
                                        operation,
                                        operation[0] == 'D' ? "deccelerate" : "accelerate", entity.Name.c_str());
    velocity = Vec3{};
    return false;
}

// The steered velocity is used as this call's displacement and added to the local translation.
void CEntityController::Steer(CEntity& entity, const Vec3& velocity, const Vec3& direction, float speed,
                              float accel, float minLateralSq) const {
    const Vec3 next = ControllerMath::SteerVelocity(velocity, direction, speed, accel, minLateralSq);
    entity.localMatrix.SetTranslation(LocalPosition(entity) + next);
    LocalChanged(entity);
}

// Sets the length of each axis row to its scale and keeps its direction: a row (2, 0, 0) with sx =
// 3 becomes (3, 0, 0). A negative scale flips the row.
void CEntityController::SetEntityScale(float sx, float sy, float sz) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    const float scale[3] = {sx, sy, sz};
    for (int row = 0; row < 3; ++row) {
        const Vec3 axis = entity->localMatrix.GetRow(row);
        // A zero row has no direction to keep.
        if (LengthSq(axis) <= 0.0f)
            continue;
        const Vec3 scaled = Normalize(axis) * scale[row];
        entity->localMatrix.m[row][0] = scaled.x;
        entity->localMatrix.m[row][1] = scaled.y;
        entity->localMatrix.m[row][2] = scaled.z;
    }
    LocalChanged(*entity);
}

// Multiplies instead of setting: the row (2, 0, 0) with sx = 3 becomes (6, 0, 0).
void CEntityController::ScaleEntity(float sx, float sy, float sz) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    const float scale[3] = {sx, sy, sz};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            entity->localMatrix.m[row][column] *= scale[row];
    LocalChanged(*entity);
}

// With accel zero the velocity is not read and the entity moves exactly `speed` along its unit
// forward; otherwise the current velocity is steered towards forward. A zero forward moves
// nothing.
void CEntityController::MoveForward(float speed, float accel) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Vec3 velocity;
    if (accel != 0.0f)
        (void)ReadVelocity(*entity, "MoveForward()", velocity);
    const Vec3 forward = Normalize(Forward(entity->localMatrix));
    if (forward == Vec3{})
        return;
    if (accel == 0.0f) {
        entity->localMatrix.SetTranslation(LocalPosition(*entity) + forward * speed);
        LocalChanged(*entity);
        return;
    }
    Steer(*entity, velocity, forward, speed, accel, 0.0f);
}

// As MoveForward, but along the given direction; a zero direction moves nothing.
void CEntityController::MoveByVector(float speed, float accel, float x, float y, float z) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Vec3 velocity;
    if (accel != 0.0f)
        (void)ReadVelocity(*entity, "MoveByVector()", velocity);
    const Vec3 direction = Normalize({x, y, z});
    if (direction == Vec3{})
        return;
    if (accel == 0.0f) {
        entity->localMatrix.SetTranslation(LocalPosition(*entity) + direction * speed);
        LocalChanged(*entity);
        return;
    }
    Steer(*entity, velocity, direction, speed, accel, 0.0f);
}

// Measured from the world position; 0 once the entity is gone.
float CEntityController::GetDistanceToPlayer() const {
    const CEntity* entity = GetEntity();
    return entity ? Length(GetPlayerPositionFromBroker() - entity->GetWorldPosition()) : 0.0f;
}

void CEntityController::GetPlayerPosition(float& x, float& y, float& z) const {
    const Vec3 player = GetPlayerPositionFromBroker();
    x = player.x;
    y = player.y;
    z = player.z;
}

// The velocity is read whatever accel is. With accel zero, the step is the velocity plus `speed`
// towards the player. Otherwise the velocity is steered along the current forward with a minimum
// lateral of 0.1, or kept unchanged when forward is zero. The step and the matrix are then both
// turned towards the player by at most maxTurn.
void CEntityController::MoveTowardsThePlayer(float speed, float accel, float maxTurn) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Vec3 velocity;
    (void)ReadVelocity(*entity, "MoveTowardsThePlayer()", velocity);
    // At the player there is no direction to go.
    const Vec3 target = Normalize(GetPlayerPositionFromBroker() - LocalPosition(*entity));
    if (target == Vec3{})
        return;
    Vec3 next;
    if (accel == 0.0f) {
        next = velocity + target * speed;
    } else {
        const Vec3 forward = Normalize(Forward(entity->localMatrix));
        next = forward == Vec3{} ? velocity
                                 : ControllerMath::SteerVelocity(velocity, forward, speed, accel, 0.1f);
    }
    next = ControllerMath::TurnVectorTowards(next, target, maxTurn);
    ControllerMath::TurnMatrixTowards(entity->localMatrix, target, maxTurn);
    entity->localMatrix.SetTranslation(LocalPosition(*entity) + next);
    LocalChanged(*entity);
}

// The direction away from the player is flattened to the XY plane before it is normalised, so the
// entity flees horizontally; directly above or below the player it does not move. With accel zero
// the step is the flat direction times speed, without the current velocity.
void CEntityController::AvoidPlayer(float speed, float accel, float maxTurn) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Vec3 velocity;
    (void)ReadVelocity(*entity, "AvoidPlayer()", velocity);
    Vec3 away = LocalPosition(*entity) - GetPlayerPositionFromBroker();
    away.z = 0.0f;
    away = Normalize(away);
    if (away == Vec3{})
        return;
    Vec3 next;
    if (accel == 0.0f) {
        next = away * speed;
    } else {
        const Vec3 forward = Normalize(Forward(entity->localMatrix));
        next = forward == Vec3{} ? velocity
                                 : ControllerMath::SteerVelocity(velocity, forward, speed, accel, 0.0f);
    }
    next = ControllerMath::TurnVectorTowards(next, away, maxTurn);
    ControllerMath::TurnMatrixTowards(entity->localMatrix, away, maxTurn);
    entity->localMatrix.SetTranslation(LocalPosition(*entity) + next);
    LocalChanged(*entity);
}

// Shortens the velocity by |amount| and moves by the result: speed 5 with amount 2 moves by
// velocity × 3/5, a step of length 3. When the speed does not exceed the drop, including a zero
// speed, the entity does not move at all.
void CEntityController::Deccelerate(float amount) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Vec3 velocity;
    (void)ReadVelocity(*entity, "Deccelerate()", velocity);
    const float speed = Length(velocity);
    const float drop = std::fabs(amount);
    if (!(speed > drop))
        return;
    entity->localMatrix.SetTranslation(LocalPosition(*entity) + velocity * ((speed - drop) / speed));
    LocalChanged(*entity);
}

// Uses the world forward and world position; the comparison is strict, so a player exactly `angle`
// degrees off is outside.
bool CEntityController::PlayerWithinAttackSector(float angle) const {
    const CEntity* entity = GetEntity();
    if (!entity)
        return false;
    const Vec3 forward = Normalize(Forward(entity->worldMatrix));
    const Vec3 toPlayer = Normalize(GetPlayerPositionFromBroker() - entity->GetWorldPosition());
    if (forward == Vec3{} || toPlayer == Vec3{})
        return false;
    return AngleDegrees(forward, toPlayer) < angle;
}

// Only other entities without a parent that share a hit group are considered, measured between
// world box centres. A list that parses to no groups gives false. A centre exactly `distance` away
// still counts; one at the same centre does not.
bool CEntityController::IsAnyEntityWithinAttackSector(const std::string& hitGroups, float distance,
                                                      float angle) const {
    const CEntity* entity = GetEntity();
    if (!entity)
        return false;
    const uint32_t groups = enHitManager::GetInstance().ParseGroups(hitGroups);
    if (groups == 0)
        return false;
    const Vec3 forward = Normalize(Forward(entity->worldMatrix));
    const Vec3 centre = BoxCentre(entity->worldBox);
    for (const CEntity* other : enEntityManager::GetInstance().GetActiveEntities()) {
        if (other == entity || other->GetParent() || (other->ownHitGroups & groups) == 0)
            continue;
        const Vec3 offset = BoxCentre(other->worldBox) - centre;
        const float length = Length(offset);
        if (length > distance || length <= 0.0f || forward == Vec3{})
            continue;
        if (AngleDegrees(forward, offset / length) < angle)
            return true;
    }
    return false;
}

// Angles are degrees, multiplied as X, then Y, then Z, with the translation set afterwards.
Matrix4 CEntityController::Placement(float x, float y, float z, float rx, float ry, float rz) {
    Matrix4 placement =
        Matrix4::RotationX(DegToRad(rx)) * Matrix4::RotationY(DegToRad(ry)) * Matrix4::RotationZ(DegToRad(rz));
    placement.SetTranslation({x, y, z});
    return placement;
}

void CEntityController::MakeShot(const std::string& name, float x, float y, float z, float rx, float ry, float rz) {
    if (CEntity* entity = GetEntity())
        entity->SpawnAtSelf(name, Placement(x, y, z, rx, ry, rz), true);
}

void CEntityController::MakeShotTowardsThePlayer(const std::string& name, float x, float y, float z) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    // The spawn happens in the entity's frame with unit axes, so the player is taken there too.
    Matrix4 unitWorld = entity->worldMatrix;
    for (int row = 0; row < 3; ++row) {
        const Vec3 axis = Normalize(unitWorld.GetRow(row));
        unitWorld.m[row][0] = axis.x;
        unitWorld.m[row][1] = axis.y;
        unitWorld.m[row][2] = axis.z;
    }
    Matrix4 inverse;
    // A world matrix with no inverse spawns nothing.
    if (!unitWorld.Inverse(inverse))
        return;
    const Vec3 muzzle{x, y, z};
    const Vec3 aim = Normalize(TransformCoord(GetPlayerPositionFromBroker(), inverse) - muzzle);
    // The rotation turns the local forward (0, -1, 0) onto the direction from the muzzle to the
    // player, both in the unit-axis frame.
    Matrix4 placement = ControllerMath::RotationBetween({0.0f, -1.0f, 0.0f}, aim);
    placement.SetTranslation(muzzle);
    entity->SpawnAtSelf(name, placement, false);
}

// Adds one push per current hit between this entity and another in the given groups. Each push
// points away from the other's box centre and is weighted by strength times the overlap box's
// volume, capped at 1. Only x and y are pushed. When maxStep is non-zero the total is cut to
// |maxStep|: two hits of weight 1 along +x give (2, 0), and maxStep 0.5 makes it (0.5, 0).
void CEntityController::RepulseFromEntities(const std::string& hitGroups, float strength, float maxStep) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    const uint32_t groups = enHitManager::GetInstance().ParseGroups(hitGroups);
    Vec3 push;
    for (const HitRecord& hit : enHitManager::GetInstance().GetHits()) {
        const CEntity* other = hit.first == entity ? hit.second : hit.second == entity ? hit.first : nullptr;
        if (!other || (other->ownHitGroups & groups) == 0)
            continue;
        const Vec3 away = Normalize(BoxCentre(entity->worldBox) - BoxCentre(other->worldBox));
        const Vec3 size = hit.box.vMax - hit.box.vMin;
        const float weight = strength * std::min(1.0f, std::fabs(size.x * size.y * size.z));
        push.x += away.x * weight;
        push.y += away.y * weight;
    }
    const float length = Length(push);
    if (maxStep != 0.0f && length > std::fabs(maxStep))
        push = push * (std::fabs(maxStep) / length);
    entity->localMatrix.SetTranslation(LocalPosition(*entity) + push);
    LocalChanged(*entity);
}

void CEntityController::MoveToGroundPlane(float step) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    Vec3 position = LocalPosition(*entity);
    if (std::fabs(position.z) < 0.1f)
        return;
    if (std::fabs(position.z) < step)
        position.z = 0.0f;
    else
        position.z -= position.z > 0.0f ? step : -step;
    entity->localMatrix.SetTranslation(position);
    LocalChanged(*entity);
}

bool CEntityController::IsEntityInsideLevelZone() const {
    const CEntity* entity = GetEntity();
    return entity && CLevelManager::IsEntityInsideLevelZone(*entity);
}

bool CEntityController::IsEntityInsideShootingZone() const {
    const CEntity* entity = GetEntity();
    return entity && CLevelManager::IsEntityInsideShootingZone(*entity);
}

void CEntityController::KillEntity() {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    // A script ends an enemy when it has flown its course: it escaped, unless its hit points are
    // gone and its lifetime is about to count it as destroyed.
    int32_t current = 0;
    int32_t initial = 0;
    ::GetHitPoints(entity, current, initial, false);
    // An entity already killed, or not a whole enemy, reports nothing; the kill itself happens in
    // every case.
    if (!entity->IsKilled() && IsWholeEnemy(*entity) && (initial <= 0 || current > 0))
        ReportFightEvent(eFightEvent::EnemyEscaped);
    entity->Kill();
}

// The rotation of `angle` degrees about (x, y, z) goes into the world matrix and the local matrix
// is derived from it; RotateLocal does the same on the local matrix.
void CEntityController::Rotate(float x, float y, float z, float angle) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    ComposeRotationPart(entity->worldMatrix, Matrix4::RotationAxis({x, y, z}, DegToRad(angle)));
    WorldChanged(*entity);
}

void CEntityController::RotateLocal(float x, float y, float z, float angle) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    ComposeRotationPart(entity->localMatrix, Matrix4::RotationAxis({x, y, z}, DegToRad(angle)));
    LocalChanged(*entity);
}

// The world matrix is turned towards (x, y, z) by at most maxTurn, and the local matrix is derived
// from it.
void CEntityController::TurnTowardsDirection(float x, float y, float z, float maxTurn) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    ControllerMath::TurnMatrixTowards(entity->worldMatrix, {x, y, z}, maxTurn);
    WorldChanged(*entity);
}

void CEntityController::SpawnEntity(const std::string& name, float x, float y, float z, float rx, float ry,
                                    float rz) {
    if (CEntity* entity = GetEntity())
        entity->SpawnAtSelf(name, Placement(x, y, z, rx, ry, rz), false);
}

void CEntityController::SpawnChildEntity(const std::string& name, float x, float y, float z, float rx, float ry,
                                         float rz) {
    if (CEntity* entity = GetEntity())
        entity->AttachChildByName(name, Placement(x, y, z, rx, ry, rz));
}

// Splits on ',' and ';' and drops empty pieces without trimming spaces: "a,,b;" gives {"a", "b"},
// while "a, b" gives {"a", " b"}. Running until start passes the size lets the last piece end at
// the string's end. An empty string gives an empty list, which is still passed to SpawnList.
void CEntityController::SpawnEntities(const std::string& names) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find_first_of(",;", start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start)
            list.emplace_back(names, start, end - start);
        start = end + 1;
    }
    entity->SpawnList(list);
}

void CEntityController::ShiftByVector(float x, float y, float z) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->localMatrix.SetTranslation(LocalPosition(*entity) + Vec3{x, y, z});
    LocalChanged(*entity);
}

void CEntityController::GetPosition(float& x, float& y, float& z) const {
    const CEntity* entity = GetEntity();
    const Vec3 position = entity ? LocalPosition(*entity) : Vec3{};
    x = position.x;
    y = position.y;
    z = position.z;
}

void CEntityController::SetPosition(float x, float y, float z) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->localMatrix.SetTranslation({x, y, z});
    LocalChanged(*entity);
}

// The forward is not normalised, so a scaled matrix gives a longer vector.
void CEntityController::GetDirection(float& x, float& y, float& z) const {
    const CEntity* entity = GetEntity();
    const Vec3 forward = entity ? Forward(entity->localMatrix) : Vec3{};
    x = forward.x;
    y = forward.y;
    z = forward.z;
}

// Applies the rotation RotationBetween builds from the current unit forward to the unit target; a
// zero forward or target changes nothing.
void CEntityController::SetDirection(float x, float y, float z) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    const Vec3 from = Normalize(Forward(entity->localMatrix));
    const Vec3 to = Normalize({x, y, z});
    if (from == Vec3{} || to == Vec3{})
        return;
    ComposeRotationPart(entity->localMatrix, ControllerMath::RotationBetween(from, to));
    LocalChanged(*entity);
}

void CEntityController::SetVisible(bool visible) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->bVisible = visible;
    entity->UpdateVisibility();
}

// Out-of-range alphas are clamped before narrowing: 300 becomes 255 and -5 becomes 0.
void CEntityController::SetAlphaFactor(int alpha, bool recursive) {
    if (CEntity* entity = GetEntity())
        entity->SetAlpha(static_cast<uint8_t>(std::clamp(alpha, 0, 255)), recursive);
}

// Both values stay zero when the entity is gone or has no hit points; the latter case is logged.
void CEntityController::GetHitPoints(int& hitPoints, int& initialHitPoints) const {
    hitPoints = 0;
    initialHitPoints = 0;
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    if (!entity->AsHitPoints()) {
        CDebugLog::GetInstance().WriteLevel(
            1, "Error! CEntityController::GetHitPoints() works only with enEntityHitPoints. (%s)", entity->Name.c_str());
        return;
    }
    int32_t current = 0, initial = 0;
    ::GetHitPoints(entity, current, initial, false);
    hitPoints = current;
    initialHitPoints = initial;
}

void CEntityController::MakeDamage(int amount) {
    if (CEntity* entity = GetEntity())
        enEntityManager::GetInstance().ApplyDamage(entity, amount, 0);
}

// False whenever hit points are unavailable, since both values are then zero.
bool CEntityController::IsEntityDamaged() const {
    int hitPoints = 0, initial = 0;
    GetHitPoints(hitPoints, initial);
    return hitPoints < initial;
}

void CEntityController::SetTextLabel(const std::string& text) {
    if (CEntity* entity = GetEntity())
        entity->SetText(text);
}

// The direction is taken in the entity's own axes. Each axis row is normalised to drop the scale
// and weighted by the matching component, and the entity moves `amount` along the sum. So (1, 0,
// 0) moves along the first row's direction whatever that row's length.
void CEntityController::ApplyAccelerationLocal(float x, float y, float z, float amount) {
    CEntity* entity = GetEntity();
    if (!entity)
        return;
    const Vec3 local = Normalize({x, y, z});
    if (local == Vec3{})
        return;
    Vec3 world;
    for (int row = 0; row < 3; ++row) {
        const float part = row == 0 ? local.x : row == 1 ? local.y : local.z;
        world += Normalize(entity->localMatrix.GetRow(row)) * part;
    }
    entity->localMatrix.SetTranslation(LocalPosition(*entity) + world * amount);
    LocalChanged(*entity);
}
