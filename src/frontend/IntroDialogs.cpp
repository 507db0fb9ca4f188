/*
 * Plays the start-up picture sequences. Tick counts ticks for each picture and takes its
 * brightness and input skips from tPictureTiming. It calls the subclass hooks in a fixed order:
 * IsOver, DropPicture, LoadNext and ApplyBrightness, then PostEnd once nothing more loads. The
 * external intro puts each INI-listed image on every mesh of its own model and tints it gray. The
 * intro creates one entity per file and fades its alpha. Both end by posting LoadScene for
 * sSceneToStart.
 */
#include "frontend/IntroDialogs.h"

#include <algorithm>

#include "data/MessageQueue.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "frontend/FrontendAppHooks.h"
#include "input/InputDeviceManager.h"
#include "platform/IniFile.h"
#include "render/D3DFile.h"
#include "render/Model.h"
#include "render/TextureCache.h"

namespace {

bool AnyInput() {
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    return devices && devices->AnyInput();
}

bool VideoPlaying() {
    const tFrontendAppHooks& hooks = GetFrontendAppHooks();
    return hooks.IsVideoPlaying && hooks.IsVideoPlaying();
}

void PostLoadScene(const std::string& scene) {
    tMessage load;
    load.type = eMessageType::LoadScene;
    load.arguments = scene;
    CMessagesBroker::GetInstance().PostMessage(load);
}

} // namespace

// With blank 0, fade 10 and hold 30 (End 50), tick 5 gives 5*255/10 = 127. Ticks 10 to 39 give
// 255, tick 45 gives 127 again, and tick 50 on is clamped to 0.
int tPictureTiming::Brightness(int t) const {
    if (t < blank)
        return 0;
    // A fade of no ticks shows the picture at once and cuts it off at the end.
    if (fade <= 0)
        return t < blank + hold ? 255 : 0;
    if (t < blank + fade)
        return (t - blank) * 255 / fade;
    if (t < blank + fade + hold)
        return 255;
    return std::clamp((End() - t) * 255 / fade, 0, 255);
}

// With blank 0, fade 10 and hold 30, input at tick 3 of the fade-in (brightness 76) moves to 30 +
// 20 - 3 = 47. The fade-out also gives 76 there, so the picture turns back without a jump. Input
// during the hold moves to 40.
int tPictureTiming::Skip(int t, bool videoPlaying) const {
    if (t < blank || videoPlaying)
        return End();
    if (t < blank + fade)
        return hold + 2 * (blank + fade) - t;
    if (t < blank + fade + hold)
        return blank + fade + hold;
    return t;
}

CAIPictureSequenceDialog::CAIPictureSequenceDialog(const enXml& node) : CAIDialog(node) {
    node.GetIntAttribute("iScreenDelay", timing.hold);
    node.GetIntAttribute("iBlankDelay", timing.blank);
    node.GetIntAttribute("iFadeTime", timing.fade);
    node.GetStringAttribute("sSceneToStart", sSceneToStart);
}

// bFinished is set first so that every later Tick returns at once.
void CAIPictureSequenceDialog::Finish() {
    bFinished = true;
    DropPicture();
    PostEnd();
    if (entity)
        entity->Kill();
}

void CAIPictureSequenceDialog::Tick() {
    HandleEscape();
    if (bFinished)
        return;
    if (!CanShow()) {
        Finish();
        return;
    }
    ++tickCounter;
    // bNeedLoad starts true, so the first tick loads the first picture at tick 0 without asking
    // IsOver.
    if (!bNeedLoad && IsOver(tickCounter)) {
        DropPicture();
        ++index;
        bNeedLoad = true;
    }
    if (bNeedLoad) {
        if (!LoadNext()) {
            Finish();
            return;
        }
        bNeedLoad = false;
        tickCounter = 0;
    }
    brightness = timing.Brightness(tickCounter);
    ApplyBrightness(brightness);
    // The new counter takes effect on the next tick. Held input moves a fade-in to its mirror
    // point and then stays put, because Skip leaves a fade-out alone.
    if (AnyInput())
        tickCounter = timing.Skip(tickCounter, VideoPlaying());
}

CAIExternalIntroDialog::CAIExternalIntroDialog(const enXml& node) : CAIPictureSequenceDialog(node) {
    std::string iniPath;
    // Without a usable sIniPath the list stays empty, and CanShow ends the sequence on the first
    // tick.
    if (!node.GetStringAttribute("sIniPath", iniPath) || iniPath.empty())
        return;
    iniPath = MakeFullPath(iniPath, node.GetSourcePath());
    if (!FileExists(iniPath))
        return;
    // Reads Image0, Image1 and onward until a key is missing or empty, so a gap ends the list.
    // Each image path is resolved against the INI file's own path.
    for (int i = 0;; ++i) {
        std::string image;
        if (!IniFile::ReadString(iniPath, "Images", "Image" + std::to_string(i), image) || image.empty())
            break;
        images.push_back(MakeFullPath(image, iniPath));
    }
}

bool CAIExternalIntroDialog::CanShow() const {
    const CModel* model = entity ? entity->GetModel() : nullptr;
    return model && model->file && model->GetDevice() && !images.empty();
}

// Images whose texture fails to load are skipped. The one that loads fills every texture slot of
// every mesh, and it reaches the callback through the context pointer.
bool CAIExternalIntroDialog::LoadNext() {
    CModel* model = entity->GetModel();
    for (; index < images.size(); ++index) {
        Texture* texture = CTextureCache::GetInstance().LoadTexture(*model->GetDevice(), images[index]);
        if (!texture)
            continue;
        entity->bVisible = true;
        entity->UpdateVisibility();
        model->file->ForEachMesh(
            [](CD3DMesh& mesh, void* context) {
                std::fill(mesh.textures.begin(), mesh.textures.end(), static_cast<Texture*>(context));
            },
            texture);
        return true;
    }
    return false;
}

// An opaque gray with equal channels; brightness 127 gives 0xFF7F7F7F.
void CAIExternalIntroDialog::ApplyBrightness(int value) {
    const auto a = static_cast<uint32_t>(value);
    entity->SetColor(0xFF000000u | (a << 16) | (a << 8) | a, true);
}

void CAIExternalIntroDialog::PostEnd() {
    tMessage reset;
    reset.type = eMessageType::ResetScene;
    CMessagesBroker::GetInstance().PostMessage(reset);
    PostLoadScene(sSceneToStart);
}

CAIIntroDialog::CAIIntroDialog(const enXml& node) : CAIPictureSequenceDialog(node) {
    for (const enXml* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
        std::string value;
        if (child->NameIs("sScreen") && child->GetStringAttribute("Value", value))
            screens.push_back(MakeFullPath(value, node.GetSourcePath()));
    }
}

bool CAIIntroDialog::LoadNext() {
    for (; index < screens.size(); ++index) {
        screen = enEntityManager::GetInstance().CreateEntityFromFile(screens[index]);
        if (!screen)
            continue;
        screen->bVisible = true;
        screen->UpdateVisibility();
        return true;
    }
    return false;
}

// The screen may already have left the entity manager, so it is killed only if still present. The
// pointer is cleared either way.
void CAIIntroDialog::DropPicture() {
    if (screen && enEntityManager::GetInstance().IsEntityPresent(screen))
        screen->Kill();
    screen = nullptr;
}

void CAIIntroDialog::ApplyBrightness(int value) {
    if (screen && enEntityManager::GetInstance().IsEntityPresent(screen))
        screen->SetAlpha(static_cast<uint8_t>(value), true);
}

// Unlike the external intro, this posts no ResetScene first.
void CAIIntroDialog::PostEnd() {
    PostLoadScene(sSceneToStart);
}
