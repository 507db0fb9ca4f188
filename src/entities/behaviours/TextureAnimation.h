#pragma once

// Behaviours that animate the owner's model texture coordinates through the model's texture
// transform: a steady scroll, and a sprite-sheet animation. Without a model they do nothing.

#include "core/Math.h"
#include "entities/AI.h"

class enXml;

// Scrolls the texture: offset += unit vector x speed each tick.
class CAITextureMove : public C_AI {
public:
    explicit CAITextureMove(const enXml& node);
    void Tick() override;

private:
    Vec3 m_direction{0.0f, 1.0f, 0.0f};
    float m_speed = 0.03f;
    Vec3 m_offset;
};

// Plays a sheet of iNumStepsU columns by iNumStepsV rows, one cell every iDelay + 1 ticks.
// A sheet with no cells never plays.
class CAIAnimateTextureCoordinates : public C_AI {
public:
    explicit CAIAnimateTextureCoordinates(const enXml& node);
    void Tick() override;

    [[nodiscard]] int GetColumn() const noexcept { return m_column; }
    [[nodiscard]] int GetRow() const noexcept { return m_row; }
    [[nodiscard]] bool IsFinished() const noexcept { return m_bFinished; }

private:
    int m_numStepsU = 0;
    int m_numStepsV = 0;
    float m_stepU = 0.0f;
    float m_stepV = 0.0f;
    float m_originU = 0.0f;
    float m_originV = 0.0f;
    int m_delay = 0;
    bool m_bLooped = false;
    bool m_bDieOnFinish = false;
    int m_column = 0;
    int m_row = 0;
    int m_tickCounter = 0;
    bool m_bFinished = false;
};
