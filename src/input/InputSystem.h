#pragma once

// What the application frame calls to run input, in its order:
//   InitApplication:          StartInput(m_actions, recordFile, replayFile[, driver])
//   UpdateFrame, first:       UpdateInputFrame(m_actions)   (steps 1-5 of the frame's input)
//   key-down / system key:    CInputDeviceManager::GetInstance().OnKeyDownMessage()
//   character message:        CInputDeviceManager::GetInstance().OnCharacterMessage(byte)
//   GameTick, after ticking:  CInputDeviceManager::GetInstance().ClearTypedText()
//   ShutdownApplication:      ShutdownInput(), before the options are saved
//   device created or reset:  CInputDeviceManager::GetInstance().SetPictureSize(backBufferWidth,
//                             backBufferHeight), so the system pointer maps through the letterbox
// Command line: "--record FILE" and "--replay FILE" give StartInput its two file names.
// Readers of the actions that cannot reach the application (behaviours) use
// CInputControllerManager::GetInstance().GetActionState().

#include <memory>
#include <string>

#include "input/ActionState.h"
#include "input/InputFrameSource.h"

// Starts the device manager (SDL devices; or the frames of `driver`, or else of `replayFile`
// when not empty, instead of the devices; recorded to `recordFile` when not empty) and, only if
// it started, the controllers writing into `record`, which must outlive them. False when no
// input could be started.
bool StartInput(tActionState& record, const std::string& recordFile, const std::string& replayFile,
                std::unique_ptr<CInputFrameSource> driver = nullptr);

// The input part of UpdateFrame, once per frame step before the tick: the devices are read,
// the record cleared and refilled by the controllers, the keyboard and developer axes derived
// from their buttons, fast-forward toggled on a press of its button, and the suppression flag
// cleared (so a reader that sets it during the ticks empties exactly the next frame step).
// With input never started the record is just cleared.
void UpdateInputFrame(tActionState& record);

// Destroys the device manager, then the controllers (which store their bindings in the
// options' "Controls" element; save the options afterwards).
void ShutdownInput();
