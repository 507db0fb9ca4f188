/*
 * Plays a clip through a CVideoPlayer owned by the behaviour, advancing it by the tick length on
 * each Tick. A file-scope pointer exposes the one clip whose picture the application draws.
 * Construction raises the application's video-playing flag through an installable handler and
 * opens the clip. Finish and the destructor both go through StopAndRelease, which drops the
 * player, the texture and the showing pointer, and lowers the flag only if this behaviour still
 * holds it. DrawPicture copies the newest frame into a lazily created texture, draws it as a
 * screen-space quad and restores every device state it touched.
 */
#include "frontend/AIPlayVideoFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/Tick.h"
#include "data/MessageQueue.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"
#include "platform/RenderDevice.h"
#include "platform/VideoPlayer.h"

namespace {

// A function-local static exists before its first use, whatever order the files' statics are
// initialised in.
std::function<void(bool)>& VideoPlayingHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

// An empty std::function converts to false, so with no installed handler the call is skipped.
void SetVideoPlaying(bool playing) {
    if (const std::function<void(bool)>& handler = VideoPlayingHandler())
        handler(playing);
}

// Set only after a successful open and cleared only by that same behaviour. A newer clip therefore
// replaces an older one, and the older one ending leaves the newer one showing.
CAIPlayVideoFile* g_showing = nullptr;

struct tPictureVertex {
    float x, y, z, rhw;
    float u, v;
};
// Pre-transformed screen positions (x, y, z, rhw) plus one texture coordinate pair, matching the
// layout of tPictureVertex.
constexpr uint32_t kPictureFvf = Fvf::XyzRhw | Fvf::Tex1;

// The states the picture is drawn with, put back afterwards for the game's next frame.
constexpr RenderState kPictureRenderStates[] = {RenderState::ZEnable,         RenderState::AlphaBlendEnable,
                                                RenderState::AlphaTestEnable, RenderState::CullMode,
                                                RenderState::StencilEnable,   RenderState::Lighting};
constexpr StageState kPictureStageStates[] = {StageState::ColorOp,   StageState::ColorArg1,
                                              StageState::AlphaOp,   StageState::AlphaArg1,
                                              StageState::MinFilter, StageState::MagFilter,
                                              StageState::MipFilter, StageState::AddressU,
                                              StageState::AddressV,  StageState::TextureTransformFlags};

} // namespace

CAIPlayVideoFile::CAIPlayVideoFile(const enXml& node) : C_AI(node) {
    // The flag is raised before anything can fail; bHoldsFlag records that this behaviour still
    // owes the matching lowering.
    SetVideoPlaying(true);
    bHoldsFlag = true;
    node.GetBoolAttribute("bSkippable", bSkippable);
    node.GetStringAttribute("sSceneToStart", sSceneToStart);
    std::string fileName;
    node.GetStringAttribute("sFileName", fileName);
    // No name holds the game's frame black until the entity goes: there is no clip to end it.
    if (fileName.empty())
        return;
    const enXml* root = node.GetRoot();
    // A relative name resolves against the source path of the document root; a node without a root
    // passes an empty base.
    sFilePath = MakeFullPath(fileName, root ? root->GetSourcePath() : std::string());
    StartPlayback();
}

CAIPlayVideoFile::~CAIPlayVideoFile() {
    StopAndRelease();
}

void CAIPlayVideoFile::SetVideoPlayingHandler(std::function<void(bool)> handler) {
    VideoPlayingHandler() = std::move(handler);
}

CAIPlayVideoFile* CAIPlayVideoFile::GetShowing() noexcept {
    return g_showing;
}

bool CAIPlayVideoFile::IsPlaying() const noexcept {
    return m_player != nullptr;
}

void CAIPlayVideoFile::StartPlayback() {
    m_player = std::make_unique<CVideoPlayer>();
    // On a failed open the cause is logged and Finish runs at once, so the flag clears and
    // sSceneToStart is still loaded.
    if (!m_player->Open(sFilePath)) {
        CDebugLog::GetInstance().WriteLevel(1, "FAILED(hr=0x%x) in %s",
                                            static_cast<unsigned>(m_player->GetFailureCode()),
                                            m_player->GetFailedStep());
        Finish();
        return;
    }
    // An audio-only clip keeps ticking and playing, but DrawPicture leaves the screen black.
    bAudioOnly = !m_player->HasVideo();
    g_showing = this;
}

void CAIPlayVideoFile::Tick() {
    if (!m_player)
        return;
    // The input manager may not exist; without it skipping is impossible, but playback continues.
    const CInputDeviceManager* input = CInputDeviceManager::PeekInstance();
    if (bSkippable && input && input->AnyInput()) {
        Finish();
        return;
    }
    // The player advances by the fixed tick length, so the clip keeps pace with game ticks.
    m_player->Advance(static_cast<double>(g_fTickLength));
    if (m_player->IsFinished())
        Finish();
}

void CAIPlayVideoFile::Finish() {
    StopAndRelease();
    // Only Finish posts the scene load. The destructor calls StopAndRelease directly, so an entity
    // removed mid-clip loads nothing.
    if (!sSceneToStart.empty()) {
        tMessage load;
        load.type = eMessageType::LoadScene;
        load.arguments = sSceneToStart;
        CMessagesBroker::GetInstance().PostMessage(load);
    }
}

void CAIPlayVideoFile::StopAndRelease() {
    m_texture.reset();
    m_textureDevice = nullptr;
    // -1 never equals a frame count, which forces the next upload.
    m_uploadedFrames = -1;
    m_player.reset(); // stops the sound and releases the decoders
    if (g_showing == this)
        g_showing = nullptr;
    sFilePath.clear();
    // Only the clip that set the flag clears it, once: a clip that ended long ago must not
    // clear the flag of one playing now.
    if (bHoldsFlag) {
        bHoldsFlag = false;
        SetVideoPlaying(false);
    }
}

void CAIPlayVideoFile::UploadPicture(RenderDevice& device) {
    const int width = m_player->GetWidth();
    const int height = m_player->GetHeight();
    // The texture is rebuilt, at the clip's size, when none exists or the device has changed. A
    // failed creation leaves m_texture empty, so nothing is drawn this frame and the next call
    // tries again.
    if (!m_texture || m_textureDevice != &device) {
        m_texture.reset();
        m_uploadedFrames = -1;
        if (DeviceFailed(device.CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                              0, PixelFormat::X8R8G8B8, Pool::Managed, m_texture)))
            return;
        m_textureDevice = &device;
    }
    // The copy runs only when the player has shown a new frame since the last upload.
    if (m_uploadedFrames == m_player->GetFramesShown())
        return;
    LockedRect locked{};
    if (DeviceFailed(m_texture->LockRect(0, locked, 0)))
        return;
    const uint8_t* source = m_player->GetPicture().data();
    // Source rows are tightly packed 4-byte pixels, while target rows lie locked.pitch apart,
    // which may be wider. Each row is therefore copied on its own; a 640-pixel row is 2560 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    auto* target = static_cast<uint8_t*>(locked.bits);
    for (int y = 0; y < height; ++y)
        std::memcpy(target + static_cast<size_t>(y) * locked.pitch, source + y * rowBytes, rowBytes);
    m_texture->UnlockRect(0);
    m_uploadedFrames = m_player->GetFramesShown();
}

void CAIPlayVideoFile::DrawPicture(RenderDevice& device) {
    // The clear runs on every call, so the game's frame never shows through, even when no picture
    // is drawn.
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0x00000000u, 1.0f, 0);
    if (!m_player || bAudioOnly)
        return;
    UploadPicture(device);
    if (!m_texture)
        return;

    const SurfaceDesc screen = device.GetBackBufferDesc();
    const float screenWidth = static_cast<float>(screen.width);
    const float screenHeight = static_cast<float>(screen.height);
    // One uniform scale fits the clip inside the back buffer. For 640x480 on 1920x1080 it is
    // min(3, 2.25) = 2.25, giving a 1440x1080 picture at left 240, top 0.
    const float scale = std::min(screenWidth / static_cast<float>(m_player->GetWidth()),
                                 screenHeight / static_cast<float>(m_player->GetHeight()));
    const float width = scale * static_cast<float>(m_player->GetWidth());
    const float height = scale * static_cast<float>(m_player->GetHeight());
    const float left = (screenWidth - width) * 0.5f;
    const float top = (screenHeight - height) * 0.5f;
    // Strip order is bottom-left, top-left, bottom-right, top-right, making two triangles, with v
    // = 1 along the bottom edge.
    const tPictureVertex quad[4] = {{left, top + height, 0.0f, 1.0f, 0.0f, 1.0f},
                                    {left, top, 0.0f, 1.0f, 0.0f, 0.0f},
                                    {left + width, top + height, 0.0f, 1.0f, 1.0f, 1.0f},
                                    {left + width, top, 0.0f, 1.0f, 1.0f, 0.0f}};

    // Every state changed below is read here and written back after the draw, including stage 1's
    // colour op, texture 0 and the vertex format.
    uint32_t renderStates[std::size(kPictureRenderStates)];
    for (size_t i = 0; i < std::size(kPictureRenderStates); ++i)
        renderStates[i] = device.GetRenderState(kPictureRenderStates[i]);
    uint32_t stageStates[std::size(kPictureStageStates)];
    for (size_t i = 0; i < std::size(kPictureStageStates); ++i)
        stageStates[i] = device.GetTextureStageState(0, kPictureStageStates[i]);
    const uint32_t stage1ColorOp = device.GetTextureStageState(1, StageState::ColorOp);
    Texture* const oldTexture = device.GetTexture(0);
    const uint32_t oldFvf = device.GetFvf();

    device.SetRenderState(RenderState::ZEnable, 0u);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    device.SetRenderState(RenderState::AlphaTestEnable, 0u);
    device.SetRenderState(RenderState::CullMode, CullMode::None);
    device.SetRenderState(RenderState::StencilEnable, 0u);
    device.SetRenderState(RenderState::Lighting, 0u);
    device.SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, StageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, StageState::AlphaArg1, TextureArg::Texture);
    device.SetTextureStageState(0, StageState::MinFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MipFilter, TextureFilter::None);
    device.SetTextureStageState(0, StageState::AddressU, TextureAddress::Clamp);
    device.SetTextureStageState(0, StageState::AddressV, TextureAddress::Clamp);
    device.SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Disable);
    // Disabling stage 1 keeps any later stage from altering the picture's colour.
    device.SetTextureStageState(1, StageState::ColorOp, TextureOp::Disable);
    device.SetTexture(0, m_texture.get());
    device.SetFvf(kPictureFvf);
    device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(tPictureVertex));

    for (size_t i = 0; i < std::size(kPictureRenderStates); ++i)
        device.SetRenderState(kPictureRenderStates[i], renderStates[i]);
    for (size_t i = 0; i < std::size(kPictureStageStates); ++i)
        device.SetTextureStageState(0, kPictureStageStates[i], stageStates[i]);
    device.SetTextureStageState(1, StageState::ColorOp, stage1ColorOp);
    device.SetTexture(0, oldTexture);
    device.SetFvf(oldFvf);
}
