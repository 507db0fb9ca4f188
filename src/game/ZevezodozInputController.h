#pragma once

// Steering of the player ship and the two cheat keys. The keyboard and joystick move it in a
// window and in fullscreen; the mouse moves it too in fullscreen, while in a window the ship goes
// under the game's cursor whenever the cursor moves. The steering places the ship on its
// trajectory; the autopilots, coming after it, take over while they fly.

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
    [[nodiscard]] Vec3 Placement(bool inputLocked);
    // Whether the published cursor moved since the last tick; (x, y) is where it is now.
    [[nodiscard]] bool CursorMoved(float& x, float& y);

    tActionState* m_actions;
    // The cursor as seen last tick, so a cursor left alone leaves the ship to the other controls.
    float m_lastCursorX = 0.0f;
    float m_lastCursorY = 0.0f;
    bool m_cursorSeen = false;
};
