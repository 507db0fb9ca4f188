#pragma once

// The player ship's game behaviours that follow the game's rules: the start of a game (the
// ship's broker state from the difficulty's data), the bonuses it picks up and the refill of
// its energy.

#include "entities/AI.h"

struct tMessage;

// Carried by a one-tick entity of the game scene: at its creation, the children of
// "<difficulty>\ZevezodozBroker" ("Easy", "Normal" or "High") replace the broker's "Zevezodoz".
class CAIStartGame final : public C_AI {
public:
    explicit CAIStartGame(const enXml& node);
    // Kills its entity: the carrier exists for one tick.
    void Tick() override;
};

// Applies the Bonus* messages of the tick: health, energy, immortality, lives, money, rockets
// and laser upgrades, each worth score.
class CAIProcessZevezodozMessages final : public C_AI {
public:
    static constexpr int kBonusScore = 100;
    static constexpr int kBonusImmortalTicks = 900;
    static constexpr int kMaxLaserLevel = 5;

    explicit CAIProcessZevezodozMessages(const enXml& node) noexcept : C_AI(node) {}
    void Tick() override;

private:
    static void Apply(const tMessage& message);
};

// Refills the weapons' energy: max x rate a tick (at least 1), the rate chosen by difficulty
// from "fSpeedEasy", "fSpeedNormal", "fSpeedHigh" (1.0: empty to full in 100 seconds).
class CAIRestoreZevezodozEnergy final : public C_AI {
public:
    explicit CAIRestoreZevezodozEnergy(const enXml& node);
    void Tick() override;

    [[nodiscard]] float GetRate() const noexcept { return m_rate; }

private:
    float m_rate = 1.0f / 3000.0f;
};
