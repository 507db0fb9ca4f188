/*
 * Ties the device manager and the controller manager into start, per-frame update and shutdown
 * calls over one action record. The update reads the devices, clears the record and lets the
 * controllers refill it, then derives axes and toggles from the record's buttons.
 */
#include "input/InputSystem.h"

#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "input/InputRecording.h"

bool StartInput(tActionState& record, const std::string& recordFile, const std::string& replayFile,
                std::unique_ptr<CInputFrameSource> driver) {
    if (StartInputDevices(recordFile, replayFile, std::move(driver)) != 0)
        return false;
    return CInputControllerManager::GetInstance().Init(record);
}

void UpdateInputFrame(tActionState& record) {
    if (CInputDeviceManager* devices = CInputDeviceManager::PeekInstance())
        devices->UpdateAll();
    record.ClearFrame();
    if (CInputControllerManager* controllers = CInputControllerManager::PeekInstance())
        controllers->UpdateControllers();

    // Each held button adds to the axis value the controllers left: Left alone gives fKeyboardX
    // +1, Right alone -1, and both together 0.
    auto push = [](float& axis, const tButtonState& increase, const tButtonState& decrease) {
        if (increase.bDown)
            axis += 1.0f;
        if (decrease.bDown)
            axis -= 1.0f;
    };
    push(record.fKeyboardX, record.Left, record.Right);
    push(record.fKeyboardY, record.Up, record.Down);
    for (int i = 0; i < kDeveloperAxisCount; ++i)
        push(record.fDeveloperAxis[i], record.DeveloperNudgeIncrease[i], record.DeveloperNudgeDecrease[i]);
    // Toggles on the button's press flag, not on its held flag.
    if (record.DeveloperFastForward.bPressed)
        record.bFastForward = !record.bFastForward;
    record.bSuppressInput = false;
}

void ShutdownInput() {
    CInputDeviceManager::DestroyInstance();
    CInputControllerManager::DestroyInstance();
}
