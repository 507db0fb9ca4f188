#pragma once

// Publishes the player ship's position as "Zevezodoz\Placement\p3Position" for the scripts and
// the enemies that aim at it.

#include "entities/AI.h"

class CAIUpdateZevezodozBrokerInfo final : public C_AI {
public:
    explicit CAIUpdateZevezodozBrokerInfo(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;
};
