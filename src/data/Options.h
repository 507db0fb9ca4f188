#pragma once

// The user's settings: rendering switches, light direction, input sensitivities, volumes, the
// debug log level and the control bindings. Read from "Options.xml" (on disk "Options.lbm") in
// the per-user folder (else the folder of the executable) once at startup and written back to
// the per-user folder once at exit, as a save file (see SaveFile.h); the parts that use a
// setting read and write these fields directly.

#include <memory>

#include "core/Math.h"
#include "core/Singleton.h"

class enXml;

class CGlobalOptions : public tmSingleton<CGlobalOptions> {
public:
    // Created on first use with the defaults (the log's level filter may be first).
    CGlobalOptions();
    virtual ~CGlobalOptions();
    CGlobalOptions(const CGlobalOptions&) = delete;
    CGlobalOptions& operator=(const CGlobalOptions&) = delete;

    // Defaults, then the file's values; a missing file or value keeps the default.
    void Load();
    // Writes all twelve values and the Controls copy, replacing the file atomically. False (said
    // on standard error and in the log, with the file and the reason) when it could not be written.
    bool Save() const;
    void ResetToDefaults();

    // Stored, in file order.
    bool bRenderBoundingBoxes;
    bool bRenderEggs;
    bool bRenderShadows;
    Vec3 p3LightVector;
    bool bActivateJoystick;
    float fMouseSensivity;
    float fKeyboardSensivity;
    float fJoystickSensivity;
    int iMusicVolume; // percent
    int iSoundVolume; // percent
    bool bMute;
    int iDebugInfoLevel; // highest debug log level written
    // Copy of the "Controls" element (children "Keyboard", "Mouse", "Joystick"), or null.
    std::unique_ptr<enXml> pControls;

    // Run time only: set while the window is not active (sound mutes meanwhile).
    bool bInactive;
};
