#pragma once

// Controllers turn one device's buttons and axes into the action state record. Each holds one
// device code per action (-1: unbound), with defaults, and loads and saves the configurable
// ones as dword attributes of its node under the options' "Controls" element.

#include <cstddef>
#include <string>
#include <vector>

#include "input/ActionState.h"

class CInputDevice;
class enXml;

enum class eInputActionKind { Button, Axis, Wheel };

// One row of a controller's action table.
struct tInputAction {
    eInputActionKind kind;
    int defaultCode;
    // Button: the state it feeds. Wheel: the state fed by motion toward the player (negative).
    tButtonState tActionState::*button;
    // Wheel: the state fed by motion away from the player (positive).
    tButtonState tActionState::*wheelAway;
    // Axis: the float it adds to.
    float tActionState::*axis;
    // The configuration attribute ("dwShoot"), or null for actions the player cannot rebind.
    const char* configName;
};

// Axes are divided by 7, as this single-precision factor.
inline constexpr float kInputAxisFactor = 0.14285715f;

class CInputController {
public:
    // `device` may be null (no such device): Update then does nothing.
    CInputController(CInputDevice* device, tActionState& record, const tInputAction* actions,
                     size_t actionCount);
    virtual ~CInputController() = default;
    CInputController(const CInputController&) = delete;
    CInputController& operator=(const CInputController&) = delete;

    // Every action's default code, in action order; true.
    virtual bool SetDefaults();
    // No codes at all; true.
    virtual bool Clear();
    // ORs every bound action's device state into the record.
    virtual void Update();
    // Reads each configurable action's dword attribute; a missing one keeps the current code.
    virtual void Load(const enXml& node);
    // Writes each configurable action's code as a dword attribute, in action order.
    virtual void Save(enXml& node) const;
    // The code of the action with this configuration name (exact, case-sensitive); -1 when the
    // name is empty, there are no codes, or no action has the name.
    [[nodiscard]] virtual int GetCode(const std::string& name) const;
    // Sets it; false under the same conditions.
    virtual bool SetCode(const std::string& name, int code);

    [[nodiscard]] CInputDevice* GetDevice() const noexcept { return m_device; }
    [[nodiscard]] const std::vector<int>& GetCodes() const noexcept { return m_codes; }

private:
    // Index of the configurable action named `name`, or -1.
    [[nodiscard]] int FindAction(const std::string& name) const;

    CInputDevice* m_device;
    tActionState& m_record;
    const tInputAction* m_actions;
    size_t m_actionCount;
    std::vector<int> m_codes;
};

class CInputControllerKeyboard final : public CInputController {
public:
    CInputControllerKeyboard(CInputDevice* device, tActionState& record);
};

class CInputControllerMouse final : public CInputController {
public:
    CInputControllerMouse(CInputDevice* device, tActionState& record);
};

class CInputControllerJoystick final : public CInputController {
public:
    CInputControllerJoystick(CInputDevice* device, tActionState& record);
    // Only while the option bActivateJoystick is on (the device itself is read regardless).
    void Update() override;
};
