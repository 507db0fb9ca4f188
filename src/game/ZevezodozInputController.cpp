#include "game/ZevezodozInputController.h"

#include "core/Tick.h"
#include "data/Broker.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "input/ActionState.h"
#include "input/InputControllerManager.h"

namespace {

bool g_gameWindowed = false;

// Steering works in tenths of the ship's position.
constexpr float kToTenths = 0.1f;
constexpr float kFromTenths = 10.0f;

} // namespace

void SetGameWindowed(bool windowed) noexcept {
    g_gameWindowed = windowed;
}

bool IsGameWindowed() noexcept {
    return g_gameWindowed;
}

CAIInputController::CAIInputController(const enXml& node) : C_AI(node) {
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    m_actions = controllers ? controllers->GetActionState() : nullptr;
}

void CAIInputController::Tick() {
    if (!entity)
        return;
    if (m_actions)
        ApplyCheats();
    const bool inputLocked = GetBroker().GetBoolSubParameterDefault("Zevezodoz\\State\\bLockInput", false);
    entity->trajectoryMatrix = entity->trajectoryMatrix * Matrix4::Translation(Placement(inputLocked));
}

void CAIInputController::ApplyCheats() const {
    CBroker& broker = GetBroker();
    if (m_actions->CheatLife.bPressed) {
        broker.SetIntSubParameter("Zevezodoz\\HitPoints\\iInitialHPs", kCheatHitPoints);
        broker.SetBoolSubParameter("Zevezodoz\\State\\bCheater", true);
    }
    if (m_actions->CheatMoney.bPressed) {
        int money = 0;
        broker.GetIntSubParameter("Zevezodoz\\Score\\iMoney", money);
        broker.SetIntSubParameter("Zevezodoz\\Score\\iMoney", money + kCheatMoney);
        broker.SetBoolSubParameter("Zevezodoz\\State\\bCheater", true);
    }
}

bool CAIInputController::CursorMoved(float& x, float& y) {
    const enXml* mouse = GetBroker().FindNode("Mouse");
    if (!mouse || !mouse->GetFloatSubParameter("fXPosition", x) || !mouse->GetFloatSubParameter("fYPosition", y))
        return false;
    const bool moved = m_cursorSeen && (x != m_lastCursorX || y != m_lastCursorY);
    m_lastCursorX = x;
    m_lastCursorY = y;
    m_cursorSeen = true;
    return moved;
}

Vec3 CAIInputController::Placement(bool inputLocked) {
    const Vec3 local = entity->localMatrix.GetTranslation();
    float u = local.x * kToTenths;
    float v = local.y * kToTenths;
    const Vec3 holdStill{kFromTenths * u, kFromTenths * v, 0.0f};
    // The cursor is followed even while the ship is held, so the end of a fly-in does not count
    // the moves made during it as a fresh one.
    const bool windowed = IsGameWindowed();
    float x = 0.0f, y = 0.0f;
    const bool cursorMoved = windowed && CursorMoved(x, y);
    if (inputLocked)
        return holdStill;

    if (cursorMoved) {
        // Under the cursor, the usable width narrowing towards the near edge.
        v = (y - 400.0f) * 0.05f - (y - 400.0f) * (y - 400.0f) * 0.00007f;
        u = (1.0f - 0.02f * v) * (x - 320.0f) * 0.05f;
        return {u, v, 0.0f};
    }

    if (m_actions) {
        const CGlobalOptions& options = CGlobalOptions::GetInstance();
        const tActionState& a = *m_actions;
        const float dt = g_fTickLength;
        // The scene camera shows +x on the right, and Left gives a positive axis: x moves
        // against the keyboard axis and with the mouse and stick, so the ship goes where the
        // player pushes. In a window the mouse steers through the cursor alone.
        if (a.fKeyboardX != 0.0f)
            u -= a.fKeyboardX * options.fKeyboardSensivity * dt;
        if (a.fKeyboardY != 0.0f)
            v -= a.fKeyboardY * options.fKeyboardSensivity * dt;
        if (!windowed && a.fMouseX != 0.0f)
            u += a.fMouseX * options.fMouseSensivity * dt;
        if (!windowed && a.fMouseY != 0.0f)
            v += a.fMouseY * options.fMouseSensivity * dt;
        if (a.fJoystickX != 0.0f)
            u += a.fJoystickX * options.fJoystickSensivity * dt;
        if (a.fJoystickY != 0.0f)
            v += a.fJoystickY * options.fJoystickSensivity * dt;
    }
    return {kFromTenths * u, kFromTenths * v, 0.0f};
}
