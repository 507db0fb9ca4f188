#pragma once

// The heads-up display of a running game. It only reads the broker, which the ship's behaviours
// keep up to date: the dialog writes lives, money, score, laser level and rockets into its
// statics, and the monitors drive their own entity's alpha from hit points or a value.

#include <string>

#include "entities/AI.h"
#include "frontend/FrontendElement.h"

// The numbers of the HUD: "HUD\LaserLevel", "HUD\NumRockets", "HUD\Score" (the localised
// "Cheating" for a cheater), "HUD\Money" and "HUD\Lives" (one "s", a ship in the HUD font, per
// life up to five, "<n>xs" above).
class CAIHUDDialog final : public CAIDialog {
public:
    explicit CAIHUDDialog(const enXml& node) : CAIDialog(node) {}

    // Escape handling, then the texts from the broker (missing values read as 0 or empty).
    void Tick() override;

private:
    // Kept between ticks so that writing the same texts again allocates nothing.
    std::string m_text;
};

// Darkens (or with "bInverse" lightens) its entity as the hull loses hit points, flashes on each
// hit and settles by a tenth of the gap a tick; below "fThreshold" of the overall health it also
// blinks.
class CAIHUDMonitorHealthBlink final : public C_AI {
public:
    explicit CAIHUDMonitorHealthBlink(const enXml& node);
    void Tick() override;

    [[nodiscard]] float GetShown() const noexcept { return m_shown; }

private:
    [[nodiscard]] int ApplyBlink(int alpha);

    std::string sBrokerValue;
    std::string sBrokerMaxValue;
    bool bInverse = false;
    std::string sOverallHealthBrokerValue;
    float fThreshold = 0.0f;
    float fStartAlpha = 255.0f;
    float fSpeed = -1.0f;
    float fMinAlpha = 0.0f;
    float fMaxAlpha = 255.0f;
    bool bMultiplyAlpha = false;
    int m_last = 0;
    float m_shown = 0.0f;
};

// Fades its entity in as a broker float goes from "fRangeMin" (transparent) to "fRangeMax"
// (opaque).
class CAIHUDMonitorValueRange final : public C_AI {
public:
    explicit CAIHUDMonitorValueRange(const enXml& node);
    void Tick() override;

private:
    std::string sBrokerValue;
    int m_rangeMin = -1;
    int m_rangeMax = -1;
    bool bMultiplyAlpha = false;
};
