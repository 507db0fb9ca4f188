#pragma once

// The rendering device every drawing subsystem talks to: a Direct3D-8-shaped, fixed-function
// interface (render states, two texture stages, transforms, material, lights by slot, user clip
// planes, state blocks, buffers, textures, draws) with two back ends:
//   - GlDevice (GlDevice.h): OpenGL compatibility profile on an SDL window; the real one.
//   - RecordingDevice (RecordingDevice.h): draws no pixels, keeps every state and draw call so
//     tests can assert what a caller sent; also the fallback for --headless without GL.
//
// Conventions: matrices are row-vector, left-handed (Matrix4); depth runs 0..1; culling is
// judged on screen (Clockwise culls triangles whose vertices run clockwise as seen); lights,
// and user clip planes are given in world space; XyzRhw vertices are back-buffer pixels with
// the origin at the top-left corner and pixel centres on whole coordinates.
//
// Lifetime: the device owns nothing the caller holds. Resources come back as unique_ptrs that
// the caller owns; destroying one unbinds it everywhere (current state and state blocks).
// Default-pool resources must be destroyed before Reset (Reset fails while any is alive);
// managed ones survive it. A resource that outlives its device is detached and only frees its
// memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/RenderTypes.h"

// A 2D texture with a chain of mip levels.
class Texture {
public:
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    [[nodiscard]] virtual uint32_t GetLevelCount() const noexcept = 0;
    [[nodiscard]] virtual DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& out) const = 0;
    // Maps a level's pixels in the texture's format (rows top to bottom). ReadOnly reads the
    // level as it was loaded; without it the level is uploaded again on unlock. Levels the
    // image did not supply (generated mips) cannot be locked.
    [[nodiscard]] virtual DeviceResult LockRect(uint32_t level, LockedRect& out, uint32_t lockFlags) = 0;
    virtual DeviceResult UnlockRect(uint32_t level) = 0;

protected:
    Texture() = default;
};

struct VertexBufferDesc {
    uint32_t length = 0, usage = 0, fvf = 0;
    Pool pool = Pool::Managed;
};
struct IndexBufferDesc {
    uint32_t length = 0, usage = 0; // 16-bit indices only
    Pool pool = Pool::Managed;
};

class VertexBuffer {
public:
    virtual ~VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    [[nodiscard]] virtual VertexBufferDesc GetDesc() const noexcept = 0;
    // Maps `size` bytes from `offset` (size 0: to the end). Discard and NoOverwrite need a
    // dynamic buffer. One lock at a time; a locked buffer cannot be drawn from.
    [[nodiscard]] virtual DeviceResult Lock(uint32_t offset, uint32_t size, void*& data,
                                            uint32_t lockFlags) = 0;
    virtual DeviceResult Unlock() = 0;

protected:
    VertexBuffer() = default;
};

class IndexBuffer {
public:
    virtual ~IndexBuffer() = default;
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    [[nodiscard]] virtual IndexBufferDesc GetDesc() const noexcept = 0;
    [[nodiscard]] virtual DeviceResult Lock(uint32_t offset, uint32_t size, void*& data,
                                            uint32_t lockFlags) = 0;
    virtual DeviceResult Unlock() = 0;

protected:
    IndexBuffer() = default;
};

// Handle of a recorded state block; 0 is "none".
using StateBlockHandle = uint32_t;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // --- Device status and frame -------------------------------------------------------------
    // kDeviceOk when usable; kDeviceLost while lost and not yet resettable; kDeviceNotReset when
    // Reset may be called. Ask before each frame.
    [[nodiscard]] virtual DeviceResult TestCooperativeLevel() = 0;
    // New back-buffer size / windowed flag. Resets every state to its default and the viewport
    // to the whole back buffer; keeps managed resources and state blocks. Fails with
    // kDeviceInvalidCall while default-pool resources exist.
    [[nodiscard]] virtual DeviceResult Reset(const PresentParameters& params) = 0;
    // Shows the back buffer (letterboxed into the window by GlDevice). kDeviceLost when lost.
    virtual DeviceResult Present() = 0;
    virtual DeviceResult BeginScene() = 0;
    virtual DeviceResult EndScene() = 0;
    // Clears the viewport rectangle; unaffected by colour/depth/stencil write masks.
    virtual DeviceResult Clear(uint32_t clearFlags, uint32_t argb, float z, uint32_t stencil) = 0;
    // Test hook: the device behaves as lost (TestCooperativeLevel and Present report
    // kDeviceLost for `lostChecks` calls of TestCooperativeLevel, then kDeviceNotReset) until
    // Reset.
    virtual void SimulateDeviceLoss(uint32_t lostChecks) = 0;

    [[nodiscard]] virtual DeviceCaps GetDeviceCaps() const = 0;
    [[nodiscard]] virtual SurfaceDesc GetBackBufferDesc() const = 0;
    [[nodiscard]] virtual PresentParameters GetPresentParameters() const = 0;
    virtual DeviceResult SetViewport(const Viewport& viewport) = 0;
    [[nodiscard]] virtual Viewport GetViewport() const = 0;
    // Copies the back buffer as RGBA bytes, rows top to bottom. False when the device has no
    // pixels (RecordingDevice) or the read fails.
    [[nodiscard]] virtual bool ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width,
                                              uint32_t& height) const = 0;
    // Off: Clear, the draws and Present are still checked and answered as usual but reach no
    // pixels and leave no record, while states and resources work as ever. A headless run
    // keeps it off on frames nobody will look at. On when the device is made.
    virtual void SetDrawingEnabled(bool enabled) = 0;
    [[nodiscard]] virtual bool IsDrawingEnabled() const = 0;

    // --- State -------------------------------------------------------------------------------
    virtual DeviceResult SetRenderState(RenderState state, uint32_t value) = 0;
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
    DeviceResult SetRenderState(RenderState state, E value) {
        return SetRenderState(state, static_cast<uint32_t>(value));
    }
    [[nodiscard]] virtual uint32_t GetRenderState(RenderState state) const = 0;

    virtual DeviceResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
    DeviceResult SetTextureStageState(uint32_t stage, StageState state, E value) {
        return SetTextureStageState(stage, state, static_cast<uint32_t>(value));
    }
    [[nodiscard]] virtual uint32_t GetTextureStageState(uint32_t stage, StageState state) const = 0;

    virtual DeviceResult SetTransform(TransformType type, const Matrix4& matrix) = 0;
    [[nodiscard]] virtual const Matrix4& GetTransform(TransformType type) const = 0;
    virtual DeviceResult SetMaterial(const Material& material) = 0;
    [[nodiscard]] virtual const Material& GetMaterial() const = 0;

    // Slots 0..kMaxLights-1. Enabling a slot never set gives a white directional light along +z.
    virtual DeviceResult SetLight(uint32_t index, const Light& light) = 0;
    [[nodiscard]] virtual DeviceResult GetLight(uint32_t index, Light& out) const = 0;
    virtual DeviceResult LightEnable(uint32_t index, bool enable) = 0;
    [[nodiscard]] virtual bool GetLightEnable(uint32_t index) const = 0;

    // Slots 0..kMaxClipPlanes-1, switched on by the bits of RenderState::ClipPlaneEnable.
    virtual DeviceResult SetClipPlane(uint32_t index, const ClipPlane& plane) = 0;
    [[nodiscard]] virtual ClipPlane GetClipPlane(uint32_t index) const = 0;

    // nullptr unbinds: the stage then reads opaque white. The device never owns the texture.
    virtual DeviceResult SetTexture(uint32_t stage, Texture* texture) = 0;
    [[nodiscard]] virtual Texture* GetTexture(uint32_t stage) const = 0;

    // Vertex layout of the following draws (Fvf flags).
    virtual DeviceResult SetFvf(uint32_t fvf) = 0;
    [[nodiscard]] virtual uint32_t GetFvf() const = 0;
    // Stream 0 only. `stride` is the byte distance between vertices.
    virtual DeviceResult SetStreamSource(VertexBuffer* buffer, uint32_t stride) = 0;
    // `baseVertexIndex` is added to every index of the following indexed draws.
    virtual DeviceResult SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;

    // --- State blocks ------------------------------------------------------------------------
    // Between Begin and End the Set* calls are recorded into the new block and NOT applied;
    // End hands out the handle. Apply replays exactly what was recorded (textures included);
    // Capture refreshes the recorded items with the current values; Delete frees the handle.
    virtual DeviceResult BeginStateBlock() = 0;
    [[nodiscard]] virtual DeviceResult EndStateBlock(StateBlockHandle& out) = 0;
    virtual DeviceResult ApplyStateBlock(StateBlockHandle handle) = 0;
    virtual DeviceResult CaptureStateBlock(StateBlockHandle handle) = 0;
    virtual DeviceResult DeleteStateBlock(StateBlockHandle handle) = 0;

    // --- Resources ---------------------------------------------------------------------------
    [[nodiscard]] virtual DeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                          Pool pool, std::unique_ptr<VertexBuffer>& out) = 0;
    [[nodiscard]] virtual DeviceResult CreateIndexBuffer(uint32_t length, uint32_t usage, Pool pool,
                                                         std::unique_ptr<IndexBuffer>& out) = 0;
    // Empty texture (zeroed), every level lockable; levels 0 = full chain.
    [[nodiscard]] virtual DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                                     uint32_t usage, PixelFormat format, Pool pool,
                                                     std::unique_ptr<Texture>& out) = 0;
    // Decodes DDS (uncompressed 32/24/16-bit, DXT1/3/5), TGA, PNG or BMP, chosen by content.
    // `path` is an engine path (FileSystem). `info`, when given, receives the source image's
    // description. Bad or truncated data gives kDeviceInvalidData, a missing file
    // kDeviceFileNotFound; never a crash.
    [[nodiscard]] virtual DeviceResult CreateTextureFromFile(std::string_view path,
                                                             const TextureLoadParams& params,
                                                             std::unique_ptr<Texture>& out,
                                                             ImageInfo* info = nullptr) = 0;
    [[nodiscard]] virtual DeviceResult CreateTextureFromMemory(const void* data, size_t size,
                                                               const TextureLoadParams& params,
                                                               std::unique_ptr<Texture>& out,
                                                               ImageInfo* info = nullptr) = 0;

    // --- Drawing -----------------------------------------------------------------------------
    // Only between BeginScene and EndScene; elsewhere a draw is refused (kDeviceInvalidCall).
    // A draw of 0 primitives succeeds and draws nothing.
    // From stream 0: `primitiveCount` primitives starting at vertex `startVertex`.
    virtual DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // From the index buffer: indices from `startIndex`; every index (plus the base vertex
    // index) must fall in [minIndex, minIndex + numVertices). Out-of-range data is refused
    // with kDeviceInvalidCall, not drawn.
    virtual DeviceResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                              uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Vertices straight from caller memory (`stride` bytes apart); clears stream 0.
    virtual DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                         uint32_t stride) = 0;

protected:
    RenderDevice() = default;
};

// --- Entry points -------------------------------------------------------------------------
// The application creates its device with one of these, then per frame: TestCooperativeLevel,
// Clear / BeginScene / draws / EndScene, Present; Reset on a new back-buffer size or after loss.

// OpenGL device on an SDL window the caller created with SDL_WINDOW_OPENGL (`sdlWindow` is its
// SDL_Window*, which must outlive the device). The device makes and owns the GL context and
// draws into a `params` back buffer that Present letterboxes into the window (aspect kept,
// HiDPI drawable sizes, vsync per `params`). nullptr when no suitable GL context can be made;
// fall back to CreateRecordingDevice then. Only one GL device may exist at a time.
[[nodiscard]] std::unique_ptr<RenderDevice> CreateGlDevice(void* sdlWindow, const PresentParameters& params);

// A device that records instead of drawing; `width` x `height` is its back buffer. nullptr for
// a size of 0 or above 8192.
[[nodiscard]] std::unique_ptr<RenderDevice> CreateRecordingDevice(int width, int height);

// Writes the back buffer as a PNG file (`path` in engine form, see FileSystem). False when the
// device has no pixels (RecordingDevice) or the file cannot be written.
[[nodiscard]] bool SaveScreenshotPng(const RenderDevice& device, std::string_view path);
