#pragma once

// The part of a rendering device that both back ends share: the current state, state blocks
// recorded and replayed in this layer, resource bookkeeping (unbinding destroyed resources,
// counting default-pool ones for Reset) and the draw-call argument checks. A back end adds
// pixels (GlDevice) or a log (RecordingDevice) and reads `m_dirty` to know what changed.

#include <array>
#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/RenderDevice.h"

// Largest back-buffer side a device accepts.
inline constexpr uint32_t kMaxBackBufferSide = 8192;

struct DeviceState {
    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxTextureStages> stageStates{};
    std::array<Matrix4, kTransformCount> transforms{};
    Material material;
    std::array<Light, kMaxLights> lights{};
    std::array<bool, kMaxLights> lightEnabled{};
    std::array<ClipPlane, kMaxClipPlanes> clipPlanes{};
    std::array<Texture*, kMaxTextureStages> textures{};
    uint32_t fvf = 0;
    VertexBuffer* stream = nullptr;
    uint32_t streamStride = 0;
    IndexBuffer* indices = nullptr;
    uint32_t baseVertexIndex = 0;
    Viewport viewport;

    // The state of a new or reset device with a `width` x `height` back buffer.
    [[nodiscard]] static DeviceState Defaults(uint32_t width, uint32_t height);

    [[nodiscard]] uint32_t Render(RenderState s) const { return renderStates[static_cast<int>(s)]; }
    [[nodiscard]] uint32_t Stage(uint32_t stage, StageState s) const {
        return stageStates[stage][static_cast<int>(s)];
    }
    [[nodiscard]] const Matrix4& Transform(TransformType t) const { return transforms[static_cast<int>(t)]; }
};

// Which items a state block holds.
struct StateMask {
    std::bitset<kRenderStateCount> renderStates;
    std::array<std::bitset<kStageStateCount>, kMaxTextureStages> stageStates;
    std::bitset<kTransformCount> transforms;
    std::bitset<kMaxLights> lights, lightEnables;
    std::bitset<kMaxClipPlanes> clipPlanes;
    std::bitset<kMaxTextureStages> textures;
    bool material = false, fvf = false, stream = false, indices = false, viewport = false;

    [[nodiscard]] bool Empty() const;
};

struct StateBlock {
    DeviceState values;
    StateMask mask;
    // The render and stage states the block holds, listed when recording ends, so that applying
    // and capturing it visit only those instead of testing every bit of the mask.
    std::vector<uint16_t> renderStateList;
    std::array<std::vector<uint16_t>, kMaxTextureStages> stageStateList;
};

// What changed since the back end last looked (GlDevice pushes these to GL before a draw).
struct DirtyState {
    std::bitset<kRenderStateCount> renderStates;
    std::bitset<kMaxTextureStages> stages;
    std::bitset<kTransformCount> transforms;
    bool material = false, lights = false, clipPlanes = false, textures = false, viewport = false;

    void MarkAll();
};

// Everything a texture is made from.
struct TextureSpec {
    uint32_t width = 0, height = 0;
    uint32_t levels = 1; // resolved: at least 1, at most the full chain
    uint32_t usage = 0;
    PixelFormat format = PixelFormat::Unknown;
    Pool pool = Pool::Managed;
};

class StateCacheDevice;
class VertexBufferBase;
class IndexBufferBase;
class TextureBase;

// Ties a resource to its device: destroying the resource unbinds it; destroying the device
// first detaches the resource (which then only frees its memory).
class DeviceResourceLink {
public:
    DeviceResourceLink(StateCacheDevice* owner, const void* resource, Pool pool);
    ~DeviceResourceLink();
    DeviceResourceLink(const DeviceResourceLink&) = delete;
    DeviceResourceLink& operator=(const DeviceResourceLink&) = delete;

    [[nodiscard]] StateCacheDevice* GetOwner() const noexcept { return m_owner; }

private:
    friend class StateCacheDevice;
    StateCacheDevice* m_owner;
    const void* m_resource;
    Pool m_pool;
};

class StateCacheDevice : public RenderDevice {
public:
    using RenderDevice::SetRenderState;
    using RenderDevice::SetTextureStageState;

    ~StateCacheDevice() override;

    DeviceResult SetRenderState(RenderState state, uint32_t value) override;
    [[nodiscard]] uint32_t GetRenderState(RenderState state) const override;
    DeviceResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    [[nodiscard]] uint32_t GetTextureStageState(uint32_t stage, StageState state) const override;
    DeviceResult SetTransform(TransformType type, const Matrix4& matrix) override;
    [[nodiscard]] const Matrix4& GetTransform(TransformType type) const override;
    DeviceResult SetMaterial(const Material& material) override;
    [[nodiscard]] const Material& GetMaterial() const override;
    DeviceResult SetLight(uint32_t index, const Light& light) override;
    [[nodiscard]] DeviceResult GetLight(uint32_t index, Light& out) const override;
    DeviceResult LightEnable(uint32_t index, bool enable) override;
    [[nodiscard]] bool GetLightEnable(uint32_t index) const override;
    DeviceResult SetClipPlane(uint32_t index, const ClipPlane& plane) override;
    [[nodiscard]] ClipPlane GetClipPlane(uint32_t index) const override;
    DeviceResult SetTexture(uint32_t stage, Texture* texture) override;
    [[nodiscard]] Texture* GetTexture(uint32_t stage) const override;
    DeviceResult SetFvf(uint32_t fvf) override;
    [[nodiscard]] uint32_t GetFvf() const override;
    DeviceResult SetStreamSource(VertexBuffer* buffer, uint32_t stride) override;
    DeviceResult SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
    DeviceResult SetViewport(const Viewport& viewport) override;
    [[nodiscard]] Viewport GetViewport() const override;

    DeviceResult BeginStateBlock() override;
    [[nodiscard]] DeviceResult EndStateBlock(StateBlockHandle& out) override;
    DeviceResult ApplyStateBlock(StateBlockHandle handle) override;
    DeviceResult CaptureStateBlock(StateBlockHandle handle) override;
    DeviceResult DeleteStateBlock(StateBlockHandle handle) override;

    // Argument checks and image decoding shared by both back ends; the Make* hooks below
    // build the back end's own objects.
    [[nodiscard]] DeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                                  std::unique_ptr<VertexBuffer>& out) override;
    [[nodiscard]] DeviceResult CreateIndexBuffer(uint32_t length, uint32_t usage, Pool pool,
                                                 std::unique_ptr<IndexBuffer>& out) override;
    [[nodiscard]] DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                             PixelFormat format, Pool pool,
                                             std::unique_ptr<Texture>& out) override;
    [[nodiscard]] DeviceResult CreateTextureFromFile(std::string_view path, const TextureLoadParams& params,
                                                     std::unique_ptr<Texture>& out,
                                                     ImageInfo* info = nullptr) override;
    [[nodiscard]] DeviceResult CreateTextureFromMemory(const void* data, size_t size,
                                                       const TextureLoadParams& params,
                                                       std::unique_ptr<Texture>& out,
                                                       ImageInfo* info = nullptr) override;

    [[nodiscard]] DeviceResult TestCooperativeLevel() override;
    void SimulateDeviceLoss(uint32_t lostChecks) override;
    [[nodiscard]] PresentParameters GetPresentParameters() const override { return m_params; }
    void SetDrawingEnabled(bool enabled) override { m_bDrawingEnabled = enabled; }
    [[nodiscard]] bool IsDrawingEnabled() const override { return m_bDrawingEnabled; }

    // Inspection (tests, the GL back end).
    [[nodiscard]] const DeviceState& GetState() const noexcept { return m_state; }
    [[nodiscard]] const StateBlock* FindStateBlock(StateBlockHandle handle) const;
    [[nodiscard]] bool IsRecordingStateBlock() const noexcept { return m_recording != nullptr; }
    [[nodiscard]] size_t GetStateBlockCount() const noexcept { return m_blocks.size(); }
    [[nodiscard]] int GetDefaultPoolResourceCount() const noexcept { return m_defaultPoolCount; }
    [[nodiscard]] bool IsLost() const noexcept { return m_lost; }

protected:
    explicit StateCacheDevice(const PresentParameters& params);

    // For Reset: every state back to its default for the new parameters, lost flag cleared.
    // Fails (changing nothing) while default-pool resources exist.
    [[nodiscard]] DeviceResult ResetState(const PresentParameters& params);
    // Checks of draw arguments against the bound stream and indices (bounds, locked buffers,
    // index values); kDeviceOk when the draw may proceed.
    [[nodiscard]] DeviceResult ValidateDraw(PrimitiveType type, uint32_t startVertex,
                                            uint32_t primitiveCount) const;
    [[nodiscard]] DeviceResult ValidateIndexedDraw(PrimitiveType type, uint32_t minIndex,
                                                   uint32_t numVertices, uint32_t startIndex,
                                                   uint32_t primitiveCount) const;
    [[nodiscard]] DeviceResult ValidateUserDraw(PrimitiveType type, uint32_t primitiveCount,
                                                const void* vertices, uint32_t stride) const;
    // Clears stream 0 (a user-pointer draw replaces it).
    void ClearStreamSource();
    // Resources of this device only; nullptr for a foreign one.
    [[nodiscard]] const VertexBufferBase* OwnVertexBuffer(const VertexBuffer* buffer) const;
    [[nodiscard]] const IndexBufferBase* OwnIndexBuffer(const IndexBuffer* buffer) const;
    [[nodiscard]] const TextureBase* OwnTexture(const Texture* texture) const;

    // Arguments are already checked when these run.
    [[nodiscard]] virtual std::unique_ptr<VertexBuffer> MakeVertexBuffer(uint32_t length, uint32_t usage,
                                                                         uint32_t fvf, Pool pool) = 0;
    [[nodiscard]] virtual std::unique_ptr<IndexBuffer> MakeIndexBuffer(uint32_t length, uint32_t usage,
                                                                       Pool pool) = 0;
    [[nodiscard]] virtual std::unique_ptr<Texture>
    MakeTexture(const TextureSpec& spec, std::vector<std::vector<uint8_t>> supplied) = 0;

    DeviceState m_state;
    DirtyState m_dirty;
    PresentParameters m_params;
    bool m_inScene = false;
    bool m_bDrawingEnabled = true;

private:
    friend class DeviceResourceLink;
    void AttachLink(DeviceResourceLink* link);
    void DetachLink(DeviceResourceLink* link);

    // Setters write here: the recording block while recording, else the current state.
    [[nodiscard]] DeviceState& Target() { return m_recording ? m_recording->values : m_state; }
    void Unbind(DeviceState& state, const void* resource);

    std::unordered_map<StateBlockHandle, StateBlock> m_blocks;
    std::unique_ptr<StateBlock> m_recording;
    StateBlockHandle m_nextHandle = 1;
    std::vector<DeviceResourceLink*> m_links;
    int m_defaultPoolCount = 0;
    bool m_lost = false;
    uint32_t m_lostChecksLeft = 0;
};
