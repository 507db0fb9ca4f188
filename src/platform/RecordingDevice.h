#pragma once

// A rendering device that draws nothing and remembers everything: every state (through the
// shared state cache), every state block, and every draw call together with the state bound
// when it was made, plus counters of each kind of call. Tests assert against it what a caller
// sent to the device; --headless runs on machines without GL use it as their device.
//
// Draw records live in a ring of the most recent GetDrawLimit() draws (oldest first), so a long
// headless run stays within bounded memory and, once the ring is full, allocates nothing.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/DeviceResources.h"
#include "platform/StateCacheDevice.h"

enum class DeviceCall : uint8_t {
    Clear,
    BeginScene,
    EndScene,
    Present,
    Reset,
    SetRenderState,
    SetTextureStageState,
    SetTransform,
    SetMaterial,
    SetLight,
    LightEnable,
    SetClipPlane,
    SetTexture,
    SetFvf,
    SetStreamSource,
    SetIndices,
    SetViewport,
    BeginStateBlock,
    EndStateBlock,
    ApplyStateBlock,
    CaptureStateBlock,
    DeleteStateBlock,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUP,
    Count
};

enum class DrawKind : uint8_t { Primitive, Indexed, UserPointer };

struct RecordedDraw {
    DrawKind kind = DrawKind::Primitive;
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t startVertex = 0;                               // Primitive
    uint32_t minIndex = 0, numVertices = 0, startIndex = 0; // Indexed
    uint32_t primitiveCount = 0;
    uint32_t stride = 0; // bytes between the vertices in `vertices`
    DeviceState state;   // everything bound at the moment of the draw
    // Copies of the data drawn: the vertices read (Indexed: from base vertex + minIndex on;
    // Primitive: from startVertex on; UserPointer: all) and, for Indexed, the indices used.
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

struct RecordedClear {
    uint32_t flags = 0, argb = 0, stencil = 0;
    float z = 0.0f;
    Viewport viewport;
};

class RecordingDevice final : public StateCacheDevice {
public:
    static constexpr size_t kDefaultDrawLimit = 4096;

    RecordingDevice(uint32_t width, uint32_t height);

    DeviceResult SetRenderState(RenderState state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    using StateCacheDevice::SetRenderState;
    using StateCacheDevice::SetTextureStageState;
    DeviceResult SetTransform(TransformType type, const Matrix4& matrix) override;
    DeviceResult SetMaterial(const Material& material) override;
    DeviceResult SetLight(uint32_t index, const Light& light) override;
    DeviceResult LightEnable(uint32_t index, bool enable) override;
    DeviceResult SetClipPlane(uint32_t index, const ClipPlane& plane) override;
    DeviceResult SetTexture(uint32_t stage, Texture* texture) override;
    DeviceResult SetFvf(uint32_t fvf) override;
    DeviceResult SetStreamSource(VertexBuffer* buffer, uint32_t stride) override;
    DeviceResult SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
    DeviceResult SetViewport(const Viewport& viewport) override;
    DeviceResult BeginStateBlock() override;
    [[nodiscard]] DeviceResult EndStateBlock(StateBlockHandle& out) override;
    DeviceResult ApplyStateBlock(StateBlockHandle handle) override;
    DeviceResult CaptureStateBlock(StateBlockHandle handle) override;
    DeviceResult DeleteStateBlock(StateBlockHandle handle) override;

    [[nodiscard]] DeviceResult Reset(const PresentParameters& params) override;
    DeviceResult Present() override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Clear(uint32_t clearFlags, uint32_t argb, float z, uint32_t stencil) override;
    [[nodiscard]] DeviceCaps GetDeviceCaps() const override { return m_caps; }
    [[nodiscard]] SurfaceDesc GetBackBufferDesc() const override;
    [[nodiscard]] bool ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width,
                                      uint32_t& height) const override;

    DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    DeviceResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;

    // --- Inspection --------------------------------------------------------------------------
    [[nodiscard]] size_t GetDrawCount() const noexcept { return m_drawCount; }
    // i-th kept draw, 0 = oldest kept.
    [[nodiscard]] const RecordedDraw& GetDraw(size_t i) const;
    [[nodiscard]] const RecordedDraw& GetLastDraw() const { return GetDraw(m_drawCount - 1); }
    // Draws made since creation or the last ClearLog, including those the ring dropped.
    [[nodiscard]] uint64_t GetTotalDrawCount() const noexcept { return m_totalDraws; }
    [[nodiscard]] uint32_t GetCallCount(DeviceCall call) const noexcept {
        return m_calls[static_cast<size_t>(call)];
    }
    [[nodiscard]] const RecordedClear& GetLastClear() const noexcept { return m_lastClear; }
    [[nodiscard]] uint32_t GetPresentCount() const noexcept { return GetCallCount(DeviceCall::Present); }
    [[nodiscard]] bool IsInScene() const noexcept { return m_inScene; }
    // Forgets the draws and zeroes the counters; the device state stays.
    void ClearLog();

    // --- Configuration for tests -------------------------------------------------------------
    void SetMaxActiveLights(uint32_t count) { m_caps.maxActiveLights = count; }
    // Keeps at most `limit` draws (at least 1); dropping the log.
    void SetDrawLimit(size_t limit);
    [[nodiscard]] size_t GetDrawLimit() const noexcept { return m_drawLimit; }

protected:
    [[nodiscard]] std::unique_ptr<VertexBuffer> MakeVertexBuffer(uint32_t length, uint32_t usage,
                                                                 uint32_t fvf, Pool pool) override;
    [[nodiscard]] std::unique_ptr<IndexBuffer> MakeIndexBuffer(uint32_t length, uint32_t usage,
                                                               Pool pool) override;
    [[nodiscard]] std::unique_ptr<Texture> MakeTexture(const TextureSpec& spec,
                                                       std::vector<std::vector<uint8_t>> supplied) override;

private:
    void Count(DeviceCall call) { ++m_calls[static_cast<size_t>(call)]; }
    // The slot the next draw is written to (reused once the ring is full).
    [[nodiscard]] RecordedDraw& NextDraw();

    DeviceCaps m_caps;
    std::array<uint32_t, static_cast<size_t>(DeviceCall::Count)> m_calls{};
    std::vector<RecordedDraw> m_draws;
    size_t m_drawLimit = kDefaultDrawLimit;
    size_t m_drawCount = 0; // kept draws
    size_t m_drawHead = 0;  // index of the oldest kept draw in m_draws
    uint64_t m_totalDraws = 0;
    RecordedClear m_lastClear;
};
