#pragma once

// What scripts may do to an entity: a small value that refers to one entity (or none) and
// offers the movement, turning, aiming, shooting, spawning and query operations for it. Angles
// are degrees. The forward axis is the negated Y row of a matrix: the local matrix for the
// movement operations, the world matrix for turning and sectors. An operation on a controller
// whose entity is gone does nothing (queries answer zero or false).

#include <cstdint>
#include <string>

#include "core/Math.h"

class CEntity;

class CEntityController {
public:
    CEntityController() = default;
    explicit CEntityController(CEntity* entity);
    virtual ~CEntityController() = default;
    CEntityController(const CEntityController&) = default;
    CEntityController& operator=(const CEntityController&) = default;

    // Controller of the first direct child with that name; refers to none when there is none.
    [[nodiscard]] CEntityController GetChild(const std::string& name) const;
    [[nodiscard]] bool IsNull() const { return m_entity == nullptr; }
    // The entity is still held by the entity manager (checked by id: an address may be reused).
    [[nodiscard]] bool IsValid() const;

    void SetEntityScale(float sx, float sy, float sz);
    void ScaleEntity(float sx, float sy, float sz);
    void MoveForward(float speed, float accel);
    void MoveByVector(float speed, float accel, float x, float y, float z);
    [[nodiscard]] float GetDistanceToPlayer() const;
    void GetPlayerPosition(float& x, float& y, float& z) const;
    void MoveTowardsThePlayer(float speed, float accel, float maxTurn);
    void TurnTowardsThePlayer(float maxTurn);
    void TurnChildTowardsThePlayer(float maxTurn, float maxAngle);
    void TurnChildTowardsThePlayerLimited(float maxTurn, float minYaw, float maxYaw, float minPitch, float maxPitch);
    void LimitChildAngle(float a, float b, float c, float d);
    void Deccelerate(float amount);
    [[nodiscard]] bool PlayerWithinAttackSector(float angle) const;
    [[nodiscard]] bool IsAnyEntityWithinAttackSector(const std::string& hitGroups, float distance, float angle) const;
    void MakeShot(const std::string& name, float x, float y, float z, float rx, float ry, float rz);
    void MakeShotTowardsThePlayer(const std::string& name, float x, float y, float z);
    void AvoidPlayer(float speed, float accel, float maxTurn);
    void RepulseFromEntities(const std::string& hitGroups, float strength, float maxStep);
    void MoveToGroundPlane(float step);
    [[nodiscard]] bool IsEntityInsideLevelZone() const;
    [[nodiscard]] bool IsEntityInsideShootingZone() const;
    void KillEntity();
    void Rotate(float x, float y, float z, float angle);
    void RotateLocal(float x, float y, float z, float angle);
    void TurnTowardsDirection(float x, float y, float z, float maxTurn);
    void TiltEntity(float maxTilt, float step, float returnStep);
    void SpawnEntity(const std::string& name, float x, float y, float z, float rx, float ry, float rz);
    void SpawnChildEntity(const std::string& name, float x, float y, float z, float rx, float ry, float rz);
    void SpawnEntities(const std::string& names);
    void ShiftByVector(float x, float y, float z);
    void GetPosition(float& x, float& y, float& z) const;
    void SetPosition(float x, float y, float z);
    void GetDirection(float& x, float& y, float& z) const;
    void SetDirection(float x, float y, float z);
    void SetVisible(bool visible);
    void SetAlphaFactor(int alpha, bool recursive);
    void GetHitPoints(int& hitPoints, int& initialHitPoints) const;
    void MakeDamage(int amount);
    [[nodiscard]] bool IsEntityDamaged() const;
    void SetTextLabel(const std::string& text);
    void ApplyAccelerationLocal(float x, float y, float z, float amount);

    // The entity when it still exists, else nullptr.
    [[nodiscard]] CEntity* GetEntity() const;

private:
    // The linear velocity of the entity; false (with `operation`'s line logged) without one.
    [[nodiscard]] bool ReadVelocity(CEntity& entity, const char* operation, Vec3& velocity) const;
    // Moves by the steering step towards `direction` at `speed`, changing at most `accel`.
    void Steer(CEntity& entity, const Vec3& velocity, const Vec3& direction, float speed, float accel,
               float minLateralSq) const;
    // Turns the world matrix towards the player; `flat` drops the z of the direction.
    void TurnWorldTowardsPlayer(CEntity& entity, float maxTurn, bool flat) const;
    // The spawn placement of the shooting and spawning operations.
    [[nodiscard]] static Matrix4 Placement(float x, float y, float z, float rx, float ry, float rz);

    CEntity* m_entity = nullptr;
    int32_t m_id = -1;
};

// The player position published in the broker ("Zevezodoz\Placement", p3Position); zero when
// missing.
[[nodiscard]] Vec3 GetPlayerPositionFromBroker();

// Geometry shared by the controller's operations (degrees in, nothing written for zero vectors).
namespace ControllerMath {

// `v` turned towards the unit `direction` by at most `maxTurn` degrees.
[[nodiscard]] Vec3 TurnVectorTowards(const Vec3& v, const Vec3& direction, float maxTurn);
// The rotation part of `m` turned so that its forward axis (-Y row) approaches `direction`.
void TurnMatrixTowards(Matrix4& m, const Vec3& direction, float maxTurn);
// The steering step: new velocity from `velocity` towards `direction` (unit) at `speed`.
[[nodiscard]] Vec3 SteerVelocity(const Vec3& velocity, const Vec3& direction, float speed, float accel,
                                 float minLateralSq);
// The rotation turning unit `from` onto unit `to` (identity when they coincide or are zero).
[[nodiscard]] Matrix4 RotationBetween(const Vec3& from, const Vec3& to);

} // namespace ControllerMath
