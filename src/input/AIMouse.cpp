/*
 * Two cursor behaviours. Each tick, each positions its entity on the virtual screen and writes the
 * position and visibility under the broker's "Mouse" node. When destroyed, each sets
 * "Mouse\bVisible" to false. The relative cursor moves by scaled mouse and joystick motion and is
 * clamped to the screen. The absolute one copies the system pointer and also picks which child
 * image shows.
 */
#include "input/AIMouse.h"

#include <algorithm>
#include <string>

#include "data/Broker.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"

namespace {

// Motion in the action record is per frame step and divided by 7; this makes it screen units.
constexpr float kMotionScale = 10.0f;

void HideCursorInBroker() {
    // Checks for both a broker and a "Mouse" node first, and does nothing when either is absent.
    CBroker* broker = CBroker::PeekInstance();
    if (enXml* mouse = broker ? broker->FindNode("Mouse") : nullptr)
        mouse->SetBoolSubParameter("bVisible", false);
}

void PublishPosition(enXml& broker, float x, float y) {
    broker.SetFloatSubParameter("Mouse\\fXPosition", x);
    broker.SetFloatSubParameter("Mouse\\fYPosition", y);
}

} // namespace

CAIMouse::CAIMouse(const enXml& node) : C_AI(node) {
    node.GetVector3SubParameter("p3Position", p3Position);
}

CAIMouse::~CAIMouse() {
    HideCursorInBroker();
}

void CAIMouse::Tick() {
    if (!entity)
        return;
    // The configured start position is applied on the first tick that has an entity, overriding
    // the translation the entity had.
    if (bFirstTick) {
        bFirstTick = false;
        entity->localMatrix.SetTranslation(p3Position);
    }
    // While hidden, the cursor neither moves nor publishes, so the broker keeps the last position
    // and visibility it was given.
    if (!entity->effectiveVisible)
        return;
    Vec3 position = entity->localMatrix.GetTranslation();
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    if (const tActionState* actions = controllers ? controllers->GetActionState() : nullptr) {
        const CGlobalOptions& options = CGlobalOptions::GetInstance();
        // Mouse and joystick motion add together. Example: sensitivity 1 and fMouseX 0.7 move the
        // cursor 7 units right.
        position.x += options.fMouseSensivity * actions->fMouseX * kMotionScale;
        position.y += options.fMouseSensivity * actions->fMouseY * kMotionScale;
        position.x += options.fJoystickSensivity * actions->fJoystickX * kMotionScale;
        position.y += options.fJoystickSensivity * actions->fJoystickY * kMotionScale;
    }
    // Clamped inclusively to 0..kVirtualScreenWidth and 0..kVirtualScreenHeight after all motion
    // is summed.
    position.x = std::clamp(position.x, 0.0f, kVirtualScreenWidth);
    position.y = std::clamp(position.y, 0.0f, kVirtualScreenHeight);
    entity->localMatrix.SetTranslation(position);

    CBroker& broker = GetBroker();
    PublishPosition(broker, position.x, position.y);
    broker.SetBoolSubParameter("Mouse\\bVisible", true);
}

CAIMouseAbs::~CAIMouseAbs() {
    HideCursorInBroker();
}

void CAIMouseAbs::Tick() {
    if (!entity)
        return;
    Vec3 position = entity->localMatrix.GetTranslation();
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    float x = 0.0f, y = 0.0f;
    // Without a pointer over the window (in the background) the cursor stays where it was.
    if (devices && devices->GetPointerOnScreen(x, y)) {
        position.x = x;
        position.y = y;
        entity->localMatrix.SetTranslation(position);
    }

    CBroker& broker = GetBroker();
    // Unlike CAIMouse, this publishes on every tick, including hidden ones, and reports the
    // entity's actual visibility.
    broker.SetBoolSubParameter("Mouse\\bVisible", entity->effectiveVisible);
    PublishPosition(broker, position.x, position.y);

    if (!broker.GetStringSubParameter("Mouse\\sCursor", cursorName) || cursorName.empty())
        cursorName = "Arrow";
    for (CEntity* child = entity->GetFirstChild(); child; child = child->GetNextSibling()) {
        // Names match case-insensitively. If no child matches, every image hides.
        child->bVisible = EqualsNoCase(child->Name, cursorName);
        child->UpdateVisibility();
    }
    broker.SetStringSubParameter("Mouse\\sCursor", "");
}
