/*
 * Holds the player's settings and fills them with defaults. It reads them from the saved options
 * file or, failing that, the shipped one, and writes them back as a save file. Load and Save use
 * the same path, in the user folder when there is one. The controls subtree is kept as a cloned
 * XML element and cloned again on save.
 */
#include "data/Options.h"

#include <string>

#include "data/Paths.h"
#include "data/SaveFile.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kOptionsName = "Options.xml";

} // namespace

CGlobalOptions::CGlobalOptions() {
    ResetToDefaults();
    // The callback reads iDebugInfoLevel when it is called, not now, so it returns whatever a
    // later Load has set.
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
    // Dropping the controls subtree means a load without a Controls element leaves none.
    pControls.reset();
    bInactive = false;
}

void CGlobalOptions::Load() {
    // Defaults are restored first, so every setting the files do not give keeps its default and
    // nothing from an earlier load survives.
    ResetToDefaults();
    const std::string userFolder = GetUserFolder();
    // The file saved to is read as a save file (kept from damage, previous generation); without
    // it, the shipped settings beside the executable or in the group file.
    const std::string savedPath =
        userFolder.empty() ? MakeFullPath(kOptionsName) : userFolder + "\\" + kOptionsName;
    std::unique_ptr<enXml> saved = SaveFile::Load(savedPath, "Options", "Options");
    if (!userFolder.empty())
        FileSystem::RemoveStaleTemporaries(MakeFullPath("Options.lbm"));
    enXml tree;
    if (saved)
        tree.CopyFrom(*saved);
    else if (!tree.LoadFromFile(MakeFullPath(kOptionsName)))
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
    // The Controls element is cloned because `tree` is local and is destroyed on return.
    if (const enXml* controls = tree.FindChild("Controls"))
        pControls = controls->Clone();
}

bool CGlobalOptions::Save() const {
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
    // A fresh clone is attached, so the stored subtree stays owned by the options object.
    if (pControls)
        tree.AddChild(pControls->Clone().release());
    // Written through SaveFile to the same path that Load tries first.
    return SaveFile::Save(tree, path, "options");
}
