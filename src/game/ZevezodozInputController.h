#pragma once

// Steering of the player ship and the two cheat keys. In a window the ship sits under the
// game's cursor; in fullscreen the keyboard, mouse and joystick move it. The steering places
// the ship on its trajectory; the autopilots, coming after it, take over while they fly.

#include "core/Math.h"
#include "entities/AI.h"

struct tActionState;

// Whether the game runs in a window. The application tells it whenever the mode may have changed
// (it sits above this layer); until then the game counts as fullscreen.
void SetGameWindowed(bool windowed) noexcept;
[[nodiscard]] bool IsGameWindowed() noexcept;

class CAIInputController final : public C_AI {
public:
    // F12 (CheatLife) sets a new full health of this many hit points.
    static constexpr int kCheatHitPoints = 10000;
    // F11 (CheatMoney) adds this much money.
    static constexpr int kCheatMoney = 100000;

    explicit CAIInputController(const enXml& node);
    void Tick() override;

private:
    void ApplyCheats() const;
    // The translation the ship is placed at this tick.
    [[nodiscard]] Vec3 Placement(bool inputLocked) const;

    tActionState* m_actions;
};
