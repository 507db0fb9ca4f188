#pragma once

// The behaviours of the game's own mouse cursor entity. Both publish the cursor in the broker
// node "Mouse" ("fXPosition", "fYPosition" on the 640 x 480 virtual screen, "bVisible"), which
// the hit manager and the frontend controls read, and clear "Mouse\bVisible" when destroyed.

#include <string>

#include "core/Math.h"
#include "entities/AI.h"

// A cursor moved by the relative motion of the mouse and the joystick axes (from the action
// state record, scaled by the sensitivity options), kept inside the virtual screen.
class CAIMouse final : public C_AI {
public:
    // "p3Position": where the cursor starts (default 0, 0, 0).
    explicit CAIMouse(const enXml& node);
    ~CAIMouse() override;

    void Tick() override;

private:
    Vec3 p3Position;
    bool bFirstTick = true;
};

// A cursor that follows the system pointer over the window. Its children are the cursor
// images: each tick the one named by "Mouse\sCursor" (empty: "Arrow") shows and the others
// hide, and the name is cleared, so a control wanting another image writes it every tick.
class CAIMouseAbs final : public C_AI {
public:
    explicit CAIMouseAbs(const enXml& node) : C_AI(node) {}
    ~CAIMouseAbs() override;

    void Tick() override;

private:
    std::string cursorName; // kept so a tick does not allocate
};
