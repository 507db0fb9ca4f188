// The game's device objects and its frame: what is made on a new device, set after every reset,
// dropped before one, and drawn in a frame.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "log/DebugLog.h"
#include "app/MyD3DApplication.h"
#include "data/Options.h"
#include "entities/CameraManager.h"
#include "entities/EntityManager.h"
#include "frontend/AIPlayVideoFile.h"
#include "data/Localisation.h"
#include "game/LevelManager.h"
#include "game/Replays.h"
#include "game/SceneManager.h"
#include "input/InputDeviceManager.h"
#include "platform/FileSystem.h"
#include "platform/RenderDevice.h"
#include "render/DeferralBuffer.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/LightManager.h"
#include "render/ModelHooks.h"
#include "render/ShadowBounds.h"
#include "render/TextureCache.h"
#include "render/XModelManager.h"

namespace {

// Pre-transformed position and colour: x, y, z, rhw, ARGB.
struct tShadowVertex {
    // x and y are back-buffer pixels; RestoreDeviceObjects sets z to 0 and rhw to 1 on every
    // vertex.
    float x, y, z, rhw;
    uint32_t color;
};
// The stride given to SetStreamSource and the layout named by kShadowFvf both assume four floats
// then one 32-bit colour (16 + 4 = 20 bytes), with no padding between them.
static_assert(sizeof(tShadowVertex) == 20, "the shadow quad's vertices are 20 bytes");

// Used both when the quad's buffer is created and when it is drawn, so the two agree.
constexpr uint32_t kShadowFvf = Fvf::XyzRhw | Fvf::Diffuse;
// Four vertices of 20 bytes, 80 bytes, one triangle strip of two triangles.
constexpr uint32_t kShadowQuadBytes = 4 * sizeof(tShadowVertex);
// With SrcAlpha / InvSrcAlpha blending, each covered pixel keeps 128/255 of its colour, about
// half, and gains no colour from the black quad.
constexpr uint32_t kShadowColor = 0x7F000000u; // black, alpha 127

} // namespace

// Hooks are installed before each manager gets the device. The entity manager's result is ignored,
// so the only failure this returns is the shadow quad's creation. The quad is created empty and
// filled in RestoreDeviceObjects, because its corners depend on the back buffer size.
HResult CMyD3DApplication::InitDeviceObjects() {
    InstallModelRenderHooks();
    InstallDeferralRenderHooks();
    CXModelManager::GetInstance().SetDevice(m_device.get());
    InstallFontRenderHooks();
    CFontManager::GetInstance().SetDevice(m_device.get());
    (void)enEntityManager::GetInstance().InitDeviceObjects(m_device.get());
    // The buffer is only written through Lock in RestoreDeviceObjects, never read back.
    if (Failed(m_device->CreateVertexBuffer(kShadowQuadBytes, Usage::WriteOnly, kShadowFvf, Pool::Managed,
                                            m_pShadowQuad)))
        return kGenericFailure;
    // 1 (not a failure) when the intro could not be loaded.
    return CSceneManager::GetInstance().LoadScene("Intro.xml") ? kOk : kOkNothingDone;
}

// Runs after InitDeviceObjects and after every device reset, so every fixed state, the camera, the
// static light and the quad's corners are set up again here.
HResult CMyD3DApplication::RestoreDeviceObjects() {
    RenderDevice& device = *m_device;
    Material material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    device.SetMaterial(material);

    // Stage 0 gives texture times vertex diffuse for both colour and alpha; RenderShadowQuad sets
    // the same ops again before it draws.
    device.SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, StageState::AlphaOp, TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::AlphaArg1, TextureArg::Texture);
    device.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, StageState::MinFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MipFilter, TextureFilter::Linear);

    device.SetRenderState(RenderState::DitherEnable, 0u);
    device.SetRenderState(RenderState::SpecularEnable, 0u);
    device.SetRenderState(RenderState::SpecularMaterialSource, MaterialSource::Material);
    device.SetRenderState(RenderState::Ambient, 0x00FFFFFFu);
    device.SetTransform(TransformType::World, Matrix4::Identity());

    CCameraManager::GetInstance().Restore(device);
    CCameraManager::GetInstance().Apply3D(device);
    CLightManager& lights = CLightManager::GetInstance();
    // The light list is emptied and the light rebuilt from a fresh Light, so repeated restores
    // neither add it twice nor keep stale fields; the direction is read from the options each
    // time.
    lights.Clear();
    m_staticLight = Light{};
    m_staticLight.type = LightType::Directional;
    m_staticLight.direction = CGlobalOptions::GetInstance().p3LightVector;
    m_staticLight.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_staticLight.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    m_staticLight.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_staticLight.attenuation0 = 1.0f;
    lights.AddStaticLight(m_staticLight);
    device.SetRenderState(RenderState::LocalViewer, 1u);
    (void)enEntityManager::GetInstance().RestoreDeviceObjects();
    CXModelManager::GetInstance().RestoreDeviceObjects(device);
    (void)CFontManager::GetInstance().RestoreDeviceObjects();

    // The one back-buffer size drives both the pointer mapping and the shadow quad's corners.
    const SurfaceDesc backBuffer = device.GetBackBufferDesc();
    // The system pointer maps onto the picture through the letterbox of the new back buffer.
    CInputDeviceManager::GetInstance().SetPictureSize(static_cast<int>(backBuffer.width),
                                                      static_cast<int>(backBuffer.height));

    void* data = nullptr;
    // Offset and size 0 lock the whole buffer; a quad that was never created fails the restore.
    if (!m_pShadowQuad || Failed(m_pShadowQuad->Lock(0, 0, data, 0)))
        return kGenericFailure;
    const auto w = static_cast<float>(backBuffer.width);
    const auto h = static_cast<float>(backBuffer.height);
    // The strip makes triangles (0,1,2) and (1,2,3); on a 640 x 480 buffer the corners are
    // (0,480), (0,0), (640,480) and (640,0), covering the whole picture.
    const tShadowVertex quad[4] = {
        {0.0f, h, 0.0f, 1.0f, kShadowColor},
        {0.0f, 0.0f, 0.0f, 1.0f, kShadowColor},
        {w, h, 0.0f, 1.0f, kShadowColor},
        {w, 0.0f, 0.0f, 1.0f, kShadowColor},
    };
    std::memcpy(data, quad, sizeof quad);
    m_pShadowQuad->Unlock();
    return kOk;
}

// The shadow quad is not released here; RestoreDeviceObjects locks and refills the same buffer
// after the reset.
HResult CMyD3DApplication::InvalidateDeviceObjects() {
    (void)enEntityManager::GetInstance().InvalidateDeviceObjects();
    CXModelManager::GetInstance().InvalidateDeviceObjects();
    (void)CFontManager::GetInstance().InvalidateDeviceObjects();
    CDeferralBuffer::GetInstance().InvalidateDeviceObjects();
    return kOk;
}

// The quad goes first; entities are deleted before the texture cache releases, then the level,
// model and font singletons are destroyed.
HResult CMyD3DApplication::DeleteDeviceObjects() {
    m_pShadowQuad.reset();
    enEntityManager& entities = enEntityManager::GetInstance();
    entities.DumpEntities(nullptr, 1);
    (void)entities.DeleteDeviceObjects();
    entities.DeleteAllEntities();
    CTextureCache::GetInstance().ReleaseAll();
    CLevelManager::DestroyInstance();
    // Writes the metrics files and drops every cached X file with its device meshes.
    CXModelManager::DestroyInstance();
    CFontManager::DestroyInstance();
    return kOk;
}

HResult CMyD3DApplication::RenderFrame() {
    RenderDevice& device = *m_device;
    // Stencil cleared to 0 each frame, so only pixels the shadow volumes raise to 1 or more pass
    // the quad's LessEqual test against 1.
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0x00000000u, 1.0f, 0);
    // A frame whose scene cannot begin is skipped quietly, and no screenshot is taken of it.
    if (Failed(device.BeginScene()))
        return kOk;
    device.SetTransform(TransformType::World, Matrix4::Identity());
    device.SetRenderState(RenderState::CullMode, CullMode::Clockwise);
    enEntityManager& entities = enEntityManager::GetInstance();
    entities.RenderWorld();
    const CGlobalOptions& options = CGlobalOptions::GetInstance();
    // Volumes are drawn after the world so they are stencilled against its depth; the quad then
    // darkens the marked pixels.
    if (options.bRenderShadows) {
        entities.RenderAllShadows();
        RenderShadowQuad();
    }
    // The screen (menus, the trader's panel, the HUD) over the shadows, which darken only the
    // world.
    entities.RenderScreen();
    if (options.bRenderEggs)
        CLevelManager::GetInstance().RenderEggs(device);
    if (m_bShowFrameTime)
        RenderFrameTimeOverlay();
    RenderReplayOverlay();
    device.EndScene();
    // After EndScene, so the saved back buffer holds the finished frame with every overlay.
    SaveScreenshotIfDue();
    return kOk;
}

HResult CMyD3DApplication::SkipFrame() {
    enEntityManager::GetInstance().SortForRendering();
    return kOk;
}

bool CMyD3DApplication::RenderVideoFrame() {
    RenderDevice& device = *m_device;
    if (DeviceFailed(device.BeginScene()))
        return false;
    // With no clip showing, the picture is cleared to black.
    if (CAIPlayVideoFile* clip = CAIPlayVideoFile::GetShowing())
        clip->DrawPicture(device);
    else
        device.Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0x00000000u, 1.0f, 0);
    device.EndScene();
    SaveScreenshotIfDue();
    return true;
}

// With every 30, ticks 0, 30, 60 qualify; m_lastScreenshotTick starts at -1 so tick 0 can be shot,
// and it stops a second shot when several frames are drawn in one tick.
bool CMyD3DApplication::IsScreenshotDue() const {
    const int every = m_runOptions.screenshotEvery;
    return every > 0 && !m_runOptions.screenshotFolder.empty() && m_tickCount % every == 0 &&
           m_tickCount != m_lastScreenshotTick;
}

bool CMyD3DApplication::IsFrameWatched() const {
    return CD3DApplication::IsFrameWatched() || IsScreenshotDue();
}

void CMyD3DApplication::SaveScreenshotIfDue() {
    if (IsScreenshotDue()) {
        // Marked before saving, so a failed save is not retried on the next frame of the same
        // tick.
        m_lastScreenshotTick = m_tickCount;
        SaveScreenshot();
    }
}

void CMyD3DApplication::SaveScreenshot() {
    // The folder comes from the command line in the host's form.
    const std::string& folder = m_runOptions.screenshotFolder;
    std::string engineFolder;
    // front() is only reached when IsScreenshotDue found the folder non-empty. A path starting
    // with '/' goes through FromHostPath; a relative one such as "shots/run1" becomes the current
    // folder + "\shots\run1".
    if (folder.front() == '/') {
        engineFolder = FileSystem::FromHostPath(folder);
    } else {
        engineFolder = FileSystem::GetCurrentFolder() + "\\" + folder;
        std::replace(engineFolder.begin(), engineFolder.end(), '/', '\\');
    }
    FileSystem::CreateFolders(engineFolder);
    char name[32];
    // Tick 90 gives "\Shot000090.png"; six zero-padded digits keep the files in tick order.
    std::snprintf(name, sizeof name, "\\Shot%06d.png", m_tickCount);
    if (!SaveScreenshotPng(*m_device, engineFolder + name) && !m_bScreenshotFailureLogged) {
        m_bScreenshotFailureLogged = true;
        // Once per run: a device without pixels (the recording device) fails every time.
        CDebugLog::GetInstance().WriteLevel(1, "Warning: Could not write the screenshot %s%s.",
                                            engineFolder.c_str(), name);
    }
}

void CMyD3DApplication::RenderShadowQuad() {
    RenderDevice& device = *m_device;
    // Only the pixels the volumes touched can be stencilled: the quad is clipped to them, and
    // not drawn at all when no volume was.
    const Viewport full = device.GetViewport();
    Viewport touched;
    // Take returns false when no shadow volume touched the frame, so nothing is drawn.
    if (!CShadowBounds::GetInstance().Take(full, touched) || !m_pShadowQuad)
        return;
    device.SetViewport(touched);
    // Depth is off so the world cannot hide the quad; only the stencil decides which pixels
    // darken.
    device.SetRenderState(RenderState::ZEnable, 0u);
    device.SetRenderState(RenderState::StencilEnable, 1u);
    device.SetRenderState(RenderState::StencilRef, 1u);
    device.SetRenderState(RenderState::StencilFunc, CompareFunc::LessEqual);
    // Keep leaves the stencil as the volumes marked it.
    device.SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    device.SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
    device.SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, StageState::AlphaOp, TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::AlphaArg1, TextureArg::Texture);
    device.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::Diffuse);
    device.SetTexture(0, nullptr);
    // The quad is drawn with counter-clockwise culling; clockwise is put back below for what
    // follows.
    device.SetRenderState(RenderState::CullMode, CullMode::CounterClockwise);
    device.SetFvf(kShadowFvf);
    device.SetStreamSource(m_pShadowQuad.get(), sizeof(tShadowVertex));
    device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    // The full viewport returns before anything else is drawn, so the screen pass is not clipped
    // to the shadowed area.
    device.SetViewport(full);

    // Back to the world's states: clockwise culling, depth on, stencil and blending off.
    device.SetRenderState(RenderState::CullMode, CullMode::Clockwise);
    device.SetRenderState(RenderState::ZEnable, 1u);
    device.SetRenderState(RenderState::StencilEnable, 0u);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0u);
}

// Draws nothing when the "Small" font is missing.
void CMyD3DApplication::RenderFrameTimeOverlay() {
    CFont* font = CFontManager::GetInstance().GetFont("Small");
    if (!font)
        return;
    // Batched geometry still waiting goes first, so the text lands over it.
    CDeferralBuffer::GetInstance().Flush(false);
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%.0f fps  %.1f ms", m_frameTimes.GetRecentRate(),
                                     m_frameTimes.GetRecentMeanMs());
    if (length <= 0)
        return;
    // The font's own scale keeps its designed size on the 640 x 480 screen, under the HUD's top
    // bar.
    (void)font->DrawText(632.0f, 36.0f, 0.0f, font->GetScaleX(), font->GetScaleY(),
                         std::string_view(text, static_cast<size_t>(length)), 0xFFFFFF80u,
                         D3DFONT_ALIGN_RIGHT | D3DFONT_ALIGN_TOP | D3DFONT_FILTERED);
}

void CMyD3DApplication::RenderReplayOverlay() {
    // Draws nothing when there is no replay object, no replay being watched, or no "Small" font.
    const CReplays* replays = CReplays::PeekInstance();
    CFont* font = CFontManager::GetInstance().GetFont("Small");
    if (!replays || !replays->IsWatching() || !font)
        return;
    // Translated once per speed, not once per frame.
    if (m_replayBannerSpeed != replays->GetSpeed()) {
        m_replayBannerSpeed = replays->GetSpeed();
        m_replayBanner = CLocalisation::GetInstance().TranslateNumber("Replay %dx - Escape ends it", m_replayBannerSpeed);
    }
    // Pending batched geometry is drawn first so the banner lands over it.
    CDeferralBuffer::GetInstance().Flush(false);
    (void)font->DrawText(8.0f, 36.0f, 0.0f, font->GetScaleX(), font->GetScaleY(), m_replayBanner, 0xFFFFF0C0u,
                         D3DFONT_ALIGN_TOP | D3DFONT_FILTERED);
}
