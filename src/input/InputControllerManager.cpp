/*
 * Builds one controller per device kind over the device manager's devices, all writing into one
 * shared action record, and moves their bindings between the controllers and the options' Controls
 * element. Init must run after the device manager started, since each controller is built over
 * GetDevice(kind). Defaults are applied before loading, so a device node missing from the options
 * leaves that controller on its defaults. The destructor saves before clearing, so the bindings
 * reach the options while the controllers still hold them.
 */
#include "input/InputControllerManager.h"

#include "data/Options.h"
#include "data/Xml.h"
#include "input/InputDeviceManager.h"

namespace {

// Indexed by controller kind; the order must match m_controllers and GetController (0 keyboard, 1
// mouse, 2 joystick).
const char* const kDeviceNodeNames[3] = {"Keyboard", "Mouse", "Joystick"};

} // namespace

CInputControllerManager::~CInputControllerManager() {
    SaveControls();
    for (auto& controller : m_controllers)
        if (controller)
            controller->Clear();
}

bool CInputControllerManager::Init(tActionState& record) {
    m_record = &record;
    CInputDeviceManager& devices = CInputDeviceManager::GetInstance();
    m_controllers[0] = std::make_unique<CInputControllerKeyboard>(devices.GetDevice(0), record);
    m_controllers[0]->SetDefaults();
    m_controllers[1] = std::make_unique<CInputControllerMouse>(devices.GetDevice(1), record);
    m_controllers[1]->SetDefaults();
    m_controllers[2] = std::make_unique<CInputControllerJoystick>(devices.GetDevice(2), record);
    m_controllers[2]->SetDefaults();
    LoadControls();
    return true;
}

void CInputControllerManager::LoadControls() {
    const enXml* controls = CGlobalOptions::GetInstance().pControls.get();
    if (!controls)
        return;
    for (int kind = 0; kind < 3; ++kind) {
        if (!m_controllers[kind])
            continue;
        if (const enXml* node = controls->FindChild(kDeviceNodeNames[kind]))
            m_controllers[kind]->Load(*node);
    }
}

void CInputControllerManager::SaveControls() {
    std::unique_ptr<enXml>& controls = CGlobalOptions::GetInstance().pControls;
    if (!controls)
        controls = std::make_unique<enXml>("Controls");
    for (int kind = 0; kind < 3; ++kind) {
        if (!m_controllers[kind])
            continue;
        enXml* node = controls->FindChild(kDeviceNodeNames[kind]);
        if (!node)
            node = controls->AddChild(std::string_view(kDeviceNodeNames[kind]));
        m_controllers[kind]->Save(*node);
    }
}

void CInputControllerManager::UpdateControllers() {
    const CInputDeviceManager& devices = CInputDeviceManager::GetInstance();
    // Any one of the three conditions skips every controller, so no controller writes to the
    // record in this frame step.
    if (devices.IsLeftAltDown() || (m_record && m_record->bSuppressInput) || devices.IsInputBlocked())
        return;
    for (auto& controller : m_controllers)
        if (controller)
            controller->Update();
}

CInputController* CInputControllerManager::GetController(int kind) const noexcept {
    return (kind >= 0 && kind < 3) ? m_controllers[kind].get() : nullptr;
}
