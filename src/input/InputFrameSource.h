#pragma once

// What drives the input devices in place of the player's hands: a replay of recorded input, or
// the autopilot. A source owns the scripted back end the devices read; at the start of every
// frame step (UpdateAll) it is asked for the frame, which it writes into that back end's records,
// its pointer and the keyboard's typed text. Everything then flows as from real devices: into
// the action state record, the menus, a recording.

#include <memory>

#include "platform/Input.h"

class CInputDeviceManager;

class CInputFrameSource {
public:
    virtual ~CInputFrameSource();
    CInputFrameSource(const CInputFrameSource&) = delete;
    CInputFrameSource& operator=(const CInputFrameSource&) = delete;

    // The back end the frames go through; give it to the device manager's Init. Once.
    [[nodiscard]] std::unique_ptr<IInputBackend> TakeBackend();
    // Starts the frame step from nothing held, no pointer and no typed text, then lets the
    // source fill it.
    void FeedFrame(CInputDeviceManager& manager);
    // The back end the frames are written to, whether taken or not.
    [[nodiscard]] IInputBackend& GetFrameBackend() noexcept { return *m_backend; }

protected:
    CInputFrameSource();
    // Writes this frame step's input into Backend() and the keyboard of `manager`.
    virtual void FillFrame(CInputDeviceManager& manager) = 0;
    // Nothing held, no pointer, no typed text.
    void ClearFrame(CInputDeviceManager& manager);
    [[nodiscard]] CScriptedInputBackend& Backend() noexcept { return *m_backend; }

private:
    std::unique_ptr<CScriptedInputBackend> m_ownedBackend;
    CScriptedInputBackend* m_backend; // owned by the device manager once taken
};
