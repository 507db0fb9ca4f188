#pragma once

// Owner of the keyboard, mouse and joystick controllers, and the input part of the
// application's frame step. The application starts it once after the device manager started,
// and destroys it at shutdown, which stores the bindings in the options' "Controls" element
// (the options are saved to disk after that).

#include <memory>

#include "core/Singleton.h"
#include "input/ActionState.h"
#include "input/InputController.h"

class CInputControllerManager : public tmSingleton<CInputControllerManager> {
public:
    CInputControllerManager() = default;
    // SaveControls, then each controller cleared and destroyed.
    ~CInputControllerManager();
    CInputControllerManager(const CInputControllerManager&) = delete;
    CInputControllerManager& operator=(const CInputControllerManager&) = delete;

    // Creates the keyboard, mouse and joystick controllers over the device manager's devices,
    // writing into `record` (the application's; it outlives this manager), sets each to its
    // defaults, then loads the bindings from the options. True.
    bool Init(tActionState& record);
    // For each controller, its node ("Keyboard", "Mouse", "Joystick") of the options' "Controls"
    // element, when both exist.
    void LoadControls();
    // Creates "Controls" and the device nodes when missing, then writes every controller.
    void SaveControls();
    // Feeds the record from every controller, unless left Alt is held, the record's
    // suppression flag is set or the device manager blocks input.
    void UpdateControllers();

    // 0 keyboard, 1 mouse, 2 joystick; null for other values and before Init.
    [[nodiscard]] CInputController* GetController(int kind) const noexcept;
    // The record given to Init (readers outside the application reach it here); null before.
    [[nodiscard]] tActionState* GetActionState() const noexcept { return m_record; }

private:
    tActionState* m_record = nullptr;
    std::unique_ptr<CInputController> m_controllers[3];
};
