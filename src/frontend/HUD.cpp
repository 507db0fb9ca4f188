/*
 * Turns broker values into the in-game HUD on each tick. The dialog writes formatted numbers to
 * its static controls. The two monitors compute an alpha in 0..255 and set it on their own entity,
 * optionally scaled by the alpha the entity already has. The health monitor keeps its last hit
 * points, its shown level and its blink phase between ticks.
 */
#include "frontend/HUD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/Broker.h"
#include "data/Localisation.h"
#include "data/Xml.h"
#include "entities/Entity.h"

namespace {

// A missing broker integer reads as 0.
[[nodiscard]] int BrokerInt(const char* path) {
    int value = 0;
    (void)GetBroker().GetIntSubParameter(path, value);
    return value;
}

[[nodiscard]] int ClampAlpha(int alpha) noexcept {
    return std::clamp(alpha, 0, 255);
}

// Truncates toward zero first; values far outside the byte range stay outside until clamped.
[[nodiscard]] int TruncateToAlpha(float value) noexcept {
    // The float is clamped before the cast because converting a float outside int's range is
    // undefined: 300.7 gives 300 and then 255, while -3.9 gives -3 and then 0.
    return ClampAlpha(static_cast<int>(std::clamp(value, -1.0e6f, 1.0e6f)));
}

} // namespace

void CAIHUDDialog::Tick() {
    HandleEscape();
    CBroker& broker = GetBroker();
    char number[32];

    std::snprintf(number, sizeof number, "%i", BrokerInt("Zevezodoz\\Weapons\\iLaserLevel") + 1);
    m_text.assign(number);
    SetControlText("HUD\\LaserLevel", m_text);

    char path[64];
    // The rocket type picks the counter, so type 0 reads Rocket1's "iNumber"; a missing counter
    // leaves the text empty, since it was cleared first.
    std::snprintf(path, sizeof path, "Zevezodoz\\State\\Rockets\\Rocket%i\\iNumber",
                  BrokerInt("Zevezodoz\\Weapons\\iRocketType") + 1);
    m_text.clear();
    (void)broker.GetStringSubParameter(path, m_text);
    SetControlText("HUD\\NumRockets", m_text);

    int score = 0;
    int money = 0;
    if (const enXml* node = broker.FindNode("Zevezodoz\\Score")) {
        (void)node->GetIntSubParameter("iScore", score);
        (void)node->GetIntSubParameter("iMoney", money);
    }
    if (broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bCheater", false)) {
        m_text.assign(CLocalisation::GetInstance().Translate("Cheating"));
    } else {
        std::snprintf(number, sizeof number, "%i", score);
        m_text.assign(number);
    }
    SetControlText("HUD\\Score", m_text);
    std::snprintf(number, sizeof number, "%i", money);
    m_text.assign(number);
    SetControlText("HUD\\Money", m_text);

    const int lives = BrokerInt("Zevezodoz\\State\\iLives");
    // 3 lives give "sss", 7 give "7xs", and a negative count gives an empty text.
    if (lives > 5) {
        std::snprintf(number, sizeof number, "%ixs", lives);
        m_text.assign(number);
    } else {
        m_text.assign(static_cast<size_t>(std::max(lives, 0)), 's');
    }
    SetControlText("HUD\\Lives", m_text);
}

CAIHUDMonitorHealthBlink::CAIHUDMonitorHealthBlink(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sBrokerValue", sBrokerValue);
    node.GetStringAttribute("sBrokerMaxValue", sBrokerMaxValue);
    node.GetBoolAttribute("bInverse", bInverse);
    node.GetStringAttribute("sOverallHealthBrokerValue", sOverallHealthBrokerValue);
    node.GetFloatAttribute("fThreshold", fThreshold);
    node.GetFloatAttribute("fStartAlpha", fStartAlpha);
    node.GetFloatAttribute("fSpeed", fSpeed);
    node.GetFloatAttribute("fMinAlpha", fMinAlpha);
    node.GetFloatAttribute("fMaxAlpha", fMaxAlpha);
    node.GetBoolAttribute("bMultiplyAlpha", bMultiplyAlpha);
}

void CAIHUDMonitorHealthBlink::Tick() {
    if (!entity || sBrokerValue.empty())
        return;
    const CBroker& broker = GetBroker();
    int value = 0;
    int maximum = 0;
    // Without a full hull to compare with there is no overlay to compute: the alpha stays.
    if (!broker.GetIntSubParameter(sBrokerValue, value) || !broker.GetIntSubParameter(sBrokerMaxValue, maximum) ||
        maximum == 0)
        return;
    // With a maximum of 100, each lost point is worth 2.55, so 60 hit points give a target of 102.
    const float scale = 255.0f / static_cast<float>(maximum);
    const float target = static_cast<float>(maximum - value) * scale;
    // A drop makes a flash: losing 5 of 100 adds 5 × 2.55 × 20 = 255, which the clamp below caps,
    // and the easing then brings it back toward the target.
    if (value < m_last)
        m_shown += static_cast<float>(m_last - value) * scale * 20.0f;
    m_last = value;
    // Each tick closes a tenth of the gap (from 255 toward 102 the first step gives 239.7), and
    // the value snaps to the target once within 2 so that it settles exactly.
    if (m_shown != target) {
        if (std::fabs(m_shown - target) < 2.0f)
            m_shown = target;
        else
            m_shown += (target - m_shown) * 0.1f;
    }
    int alpha = TruncateToAlpha(m_shown);
    if (bInverse)
        alpha = 255 - alpha;
    alpha = ApplyBlink(alpha);
    // An entity alpha of 200 and a computed 128 give 100 in integer arithmetic.
    if (bMultiplyAlpha)
        alpha = entity->GetAlpha() * alpha / 255;
    entity->SetAlpha(static_cast<uint8_t>(ClampAlpha(alpha)), false);
}

int CAIHUDMonitorHealthBlink::ApplyBlink(int alpha) {
    float overall = 0.0f;
    // Blinks only with a path, a positive threshold, a readable value and that value below the
    // threshold; otherwise the alpha passes through unchanged.
    if (sOverallHealthBrokerValue.empty() || fThreshold <= 0.0f ||
        !GetBroker().GetFloatSubParameter(sOverallHealthBrokerValue, overall) || overall >= fThreshold)
        return alpha;
    // The phase steps by fSpeed and reverses at the ends of the range: with the defaults it goes
    // 254, 253, and so on, and at -1 it is clamped to 0 and turns upward.
    fStartAlpha += fSpeed;
    if (fStartAlpha < fMinAlpha || fStartAlpha > fMaxAlpha) {
        fStartAlpha = std::clamp(fStartAlpha, fMinAlpha, std::max(fMinAlpha, fMaxAlpha));
        fSpeed = -fSpeed;
    }
    const float factor = fStartAlpha / 255.0f;
    // Inverse scales the distance from 255, so alpha 200 at factor 0.5 gives 255 - 27 = 228;
    // without inverse it gives 100.
    if (bInverse)
        return 255 - static_cast<int>(static_cast<float>(255 - alpha) * factor);
    return static_cast<int>(static_cast<float>(alpha) * factor);
}

CAIHUDMonitorValueRange::CAIHUDMonitorValueRange(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sBrokerValue", sBrokerValue);
    float bound = 0.0f;
    if (node.GetFloatAttribute("fRangeMin", bound))
        m_rangeMin = static_cast<int>(bound);
    if (node.GetFloatAttribute("fRangeMax", bound))
        m_rangeMax = static_cast<int>(bound);
    node.GetBoolAttribute("bMultiplyAlpha", bMultiplyAlpha);
}

void CAIHUDMonitorValueRange::Tick() {
    float value = 0.0f;
    // A bound left at -1 counts as unset and stops the monitor, as do an empty or inverted range
    // and an unreadable value.
    if (!entity || sBrokerValue.empty() || m_rangeMin == -1 || m_rangeMax == -1 || m_rangeMax <= m_rangeMin ||
        !GetBroker().GetFloatSubParameter(sBrokerValue, value))
        return;
    const auto low = static_cast<float>(m_rangeMin);
    const auto high = static_cast<float>(m_rangeMax);
    float alpha = 255.0f;
    // In between the alpha is linear: for a range of 10 to 20, a value of 15 gives 127.5,
    // truncated to 127.
    if (value <= low)
        alpha = 0.0f;
    else if (value < high)
        alpha = (value - low) * 255.0f / (high - low);
    int result = TruncateToAlpha(alpha);
    if (bMultiplyAlpha)
        result = entity->GetAlpha() * result / 255;
    entity->SetAlpha(static_cast<uint8_t>(ClampAlpha(result)), false);
}
