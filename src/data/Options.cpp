#include "data/Options.h"

#include <string>

#include "data/Paths.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kOptionsName = "Options.xml";

} // namespace

CGlobalOptions::CGlobalOptions() {
    ResetToDefaults();
    CDebugLog::SetLevelSource([] { return CGlobalOptions::GetInstance().iDebugInfoLevel; });
}

CGlobalOptions::~CGlobalOptions() = default;

void CGlobalOptions::ResetToDefaults() {
    bRenderBoundingBoxes = false;
    bRenderEggs = false;
    bRenderShadows = false;
    p3LightVector = Vec3(-1.0f, -1.0f, -0.5f);
    bActivateJoystick = false;
    fMouseSensivity = 1.0f;
    fKeyboardSensivity = 1.0f;
    fJoystickSensivity = 1.0f;
    iMusicVolume = 100;
    iSoundVolume = 100;
    bMute = false;
    iDebugInfoLevel = 1;
    pControls.reset();
    bInactive = false;
}

void CGlobalOptions::Load() {
    ResetToDefaults();
    enXml tree;
    const std::string userFolder = GetUserFolder();
    // Saves killed before their rename leave temporaries that would otherwise pile up.
    if (!userFolder.empty())
        FileSystem::RemoveStaleTemporaries(userFolder + "\\Options.lbm");
    FileSystem::RemoveStaleTemporaries(MakeFullPath("Options.lbm"));
    // Without a per-user folder the first attempt would name the executable's file anyway.
    const bool loaded = (!userFolder.empty() && tree.LoadFromFile(userFolder + "\\" + kOptionsName)) ||
                        tree.LoadFromFile(MakeFullPath(kOptionsName));
    if (!loaded)
        return;
    tree.GetBoolSubParameter("bRenderBoundingBoxes", bRenderBoundingBoxes);
    tree.GetBoolSubParameter("bRenderEggs", bRenderEggs);
    tree.GetBoolSubParameter("bRenderShadows", bRenderShadows);
    tree.GetVector3SubParameter("p3LightVector", p3LightVector);
    tree.GetBoolSubParameter("bActivateJoystick", bActivateJoystick);
    tree.GetFloatSubParameter("fMouseSensivity", fMouseSensivity);
    tree.GetFloatSubParameter("fKeyboardSensivity", fKeyboardSensivity);
    tree.GetFloatSubParameter("fJoystickSensivity", fJoystickSensivity);
    tree.GetIntSubParameter("iMusicVolume", iMusicVolume);
    tree.GetIntSubParameter("iSoundVolume", iSoundVolume);
    tree.GetBoolSubParameter("bMute", bMute);
    tree.GetIntSubParameter("iDebugInfoLevel", iDebugInfoLevel);
    if (const enXml* controls = tree.FindChild("Controls"))
        pControls = controls->Clone();
}

bool CGlobalOptions::Save(std::string* failedPath) const {
    const std::string userFolder = GetUserFolder();
    const std::string path =
        userFolder.empty() ? MakeFullPath(kOptionsName) : userFolder + "\\" + kOptionsName;
    enXml tree("Options");
    tree.SetBoolSubParameter("bRenderBoundingBoxes", bRenderBoundingBoxes);
    tree.SetBoolSubParameter("bRenderEggs", bRenderEggs);
    tree.SetBoolSubParameter("bRenderShadows", bRenderShadows);
    tree.SetVector3SubParameter("p3LightVector", p3LightVector);
    tree.SetBoolSubParameter("bActivateJoystick", bActivateJoystick);
    tree.SetFloatSubParameter("fMouseSensivity", fMouseSensivity);
    tree.SetFloatSubParameter("fKeyboardSensivity", fKeyboardSensivity);
    tree.SetFloatSubParameter("fJoystickSensivity", fJoystickSensivity);
    tree.SetIntSubParameter("iMusicVolume", iMusicVolume);
    tree.SetIntSubParameter("iSoundVolume", iSoundVolume);
    tree.SetBoolSubParameter("bMute", bMute);
    tree.SetIntSubParameter("iDebugInfoLevel", iDebugInfoLevel);
    if (pControls)
        tree.AddChild(pControls->Clone().release());
    if (tree.SaveToFile(path))
        return true;
    CDebugLog::GetInstance().WriteLevel(1, "Warning: could not save the options to %s.", path.c_str());
    if (failedPath)
        *failedPath = path;
    return false;
}
