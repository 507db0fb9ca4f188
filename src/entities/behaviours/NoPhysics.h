#pragma once

// The physics for an entity whose local matrix is written by other code (a behaviour that
// places it directly, such as the mouse cursor, or a parent that sizes it): the trajectory has
// no effect and the local matrix keeps what was put there.

#include "entities/AI.h"

class enXml;

class CAINoPhysics final : public C_AI {
public:
    explicit CAINoPhysics(const enXml& node) noexcept : C_AI(node) {}

    void Tick() override {}
};
