#pragma once

// Behaviours that set or limit the trajectory instead of composing a movement onto it: the
// identity that starts every tick, the engine's placement matrix, the camera-facing turn,
// fixed positions, following the parent, the playing-field clamp and the fall back to the
// ground plane.

#include "core/Math.h"
#include "entities/AI.h"

class CEntity;
class enXml;

// Sets the trajectory to the identity. Every entity makes one itself; data may name it too.
class CAIIdentityMatrix : public C_AI {
public:
    explicit CAIIdentityMatrix(CEntity* owner) : C_AI(owner) {}
    explicit CAIIdentityMatrix(const enXml& node) : C_AI(node) {}
    void Tick() override;
};

// The engine's placement of a spawned or attached entity: composes M with its fourth column
// forced to (0, 0, 0, 1). Never created from data.
class CAIMatrix : public C_AI {
public:
    CAIMatrix(CEntity* owner, const Matrix4& matrix);
    void Tick() override;

    [[nodiscard]] const Matrix4& GetMatrix() const noexcept { return m_matrix; }
    // Moves the placement (a control moving one of its parts, a list its cursor).
    void SetTranslation(const Vec3& position) noexcept { m_matrix.SetTranslation(position); }

private:
    Matrix4 m_matrix;
};

// Turns the entity's Y axis onto the camera's viewing direction. Made by the engine for
// entities with "bViewOriented"; data may name it too.
class CAIBillBoard : public C_AI {
public:
    explicit CAIBillBoard(CEntity* owner) : C_AI(owner) {}
    explicit CAIBillBoard(const enXml& node) : C_AI(node) {}
    void Tick() override;
};

// Replaces the trajectory's translation by a fixed position.
class CAIPosition : public C_AI {
public:
    explicit CAIPosition(const enXml& node);
    void Tick() override;

private:
    Vec3 m_position;
};

// Keeps the entity at an offset from its parent's position (trajectory or world), leaving its
// rotation alone.
class CAIMoveWithParent : public C_AI {
public:
    explicit CAIMoveWithParent(const enXml& node);
    void Tick() override;

private:
    Vec3 m_offset;
    bool m_bApplyToTrajectory = true;
};

// Clamps the trajectory's x and y to the trapezoid of the playing field: fNearLimit wide
// fNearLimitWidth, fFarLimit wide fFarLimitWidth.
class CAILimitMovementField : public C_AI {
public:
    explicit CAILimitMovementField(const enXml& node);
    void Tick() override;

private:
    float m_nearLimit = 2.0f;
    float m_nearLimitWidth = 25.0f;
    float m_farLimit = -35.0f;
    float m_farLimitWidth = 48.0f;
};

// Brings the trajectory's z back to 0 at a fixed speed and holds it there once reached.
class CAIReturnToGround : public C_AI {
public:
    explicit CAIReturnToGround(const enXml& node);
    void Tick() override;

private:
    float m_speed = 0.2f;
    float m_offset = 0.0f;
};
