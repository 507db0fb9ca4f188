#pragma once

// Rotation, scale and banking behaviours. Angles in data are degrees; an angle is kept in radians
// and wrapped by 2 pi only upwards, so a negative speed lets it decrease without bound.

#include "core/Math.h"
#include "entities/AI.h"

class CEntity;
class enXml;

// Rotation about one fixed axis of the trajectory frame; the axis picks the matrix.
class CAIRotateAxisBase : public C_AI {
public:
    void Tick() override;
    void Reset() override { m_angle = 0.0f; }

protected:
    CAIRotateAxisBase(const enXml& node, float defaultSpeed);
    [[nodiscard]] virtual Matrix4 Rotation(float radians) const = 0;

    float m_angle = 0.0f;
    float m_speed;
};

class CAIRotateX : public CAIRotateAxisBase {
public:
    explicit CAIRotateX(const enXml& node) : CAIRotateAxisBase(node, 0.0f) {}

private:
    [[nodiscard]] Matrix4 Rotation(float radians) const override { return Matrix4::RotationX(radians); }
};

class CAIRotateY : public CAIRotateAxisBase {
public:
    explicit CAIRotateY(const enXml& node) : CAIRotateAxisBase(node, 0.05235988f) {}

private:
    [[nodiscard]] Matrix4 Rotation(float radians) const override { return Matrix4::RotationY(radians); }
};

class CAIRotateZ : public CAIRotateAxisBase {
public:
    explicit CAIRotateZ(const enXml& node) : CAIRotateAxisBase(node, 0.05235988f) {}

private:
    [[nodiscard]] Matrix4 Rotation(float radians) const override { return Matrix4::RotationZ(radians); }
};

// Rotation about an arbitrary axis. A zero axis is a data error: logged once, no rotation.
class CAIRotateAroundAxis : public CAIRotateAxisBase {
public:
    explicit CAIRotateAroundAxis(const enXml& node);

private:
    [[nodiscard]] Matrix4 Rotation(float radians) const override;

    Vec3 m_axis;
};

// Composes S(s), then grows s = (s + add) x mul per component.
class CAIScale : public C_AI {
public:
    explicit CAIScale(const enXml& node);
    void Tick() override;

private:
    Vec3 m_scale{1.0f, 1.0f, 1.0f};
    Vec3 m_add;
    Vec3 m_mul{1.0f, 1.0f, 1.0f};
};

// Banks a ship by its sideways trajectory velocity. Works only on a CVLEntity.
class CAITilt : public C_AI {
public:
    explicit CAITilt(const enXml& node);
    void Tick() override;
    void Reset() override { m_tilt = 0.0f; }

    [[nodiscard]] float GetTilt() const noexcept { return m_tilt; }

private:
    float m_maxTilt = 20.0f;
    float m_tilt = 0.0f; // degrees
};
