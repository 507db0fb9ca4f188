#pragma once

// Health bars over damaged enemies and meteorites: a catalogue entity "Health Bar" whose physics
// sizes it to the damaged object, places it at the object's lower front edge and shrinks its
// fill, the child "Bar", with the object's hit points. One bar per object; each new damage
// shows it for another "iTimeToShow" ticks.

#include <cstdint>
#include <vector>

#include "entities/AI.h"

class CEntity;
class enXml;

class CAIHealthBarPhysics final : public C_AI {
public:
    struct tRegistration {
        int32_t targetId;
        int32_t barId;
        CEntity* bar;
    };

    explicit CAIHealthBarPhysics(const enXml& node);
    // Drops this bar's registration and any whose object or bar is gone.
    ~CAIHealthBarPhysics() override;
    void Tick() override;

    void SetTarget(CEntity* target) noexcept;
    // Shows the bar for another full period.
    void RestartDisplay() noexcept { m_counter = 0; }

    [[nodiscard]] int32_t GetTargetId() const noexcept { return m_targetId; }
    // Which object shows which bar, for every living bar.
    [[nodiscard]] static const std::vector<tRegistration>& GetRegister() noexcept { return s_register; }

private:
    int32_t m_timeToShow = 300;
    CEntity* m_target = nullptr;
    int32_t m_targetId = -1;
    int32_t m_counter = 0;

    friend void ShowHealthBar(CEntity& damaged);
    static std::vector<tRegistration> s_register;
};

// Shows or refreshes the health bar of the object `damaged` belongs to; called when an enemy or
// a meteorite takes damage.
void ShowHealthBar(CEntity& damaged);
