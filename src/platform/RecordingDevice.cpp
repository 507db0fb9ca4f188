/*
 * Implements the recording back end: each overridden device call first bumps its per-call counter,
 * then passes to StateCacheDevice, which keeps the state. Present, BeginScene, EndScene, Clear and
 * the three draws are answered here, and m_inScene tracks the scene bracket. Draws that pass the
 * base class's validation and arrive while drawing is enabled copy their parameters, the whole
 * bound state and the vertex and index bytes they read into a slot taken from NextDraw's ring.
 * GetDraw reads that ring oldest first. ClearLog and SetDrawLimit empty it, and ClearLog also
 * zeroes the counters.
 */
#include "platform/RecordingDevice.h"

#include <algorithm>

// Back buffer of the requested size in X8R8G8B8; the remaining PresentParameters fields are fixed
// here.
RecordingDevice::RecordingDevice(uint32_t width, uint32_t height)
    : StateCacheDevice(PresentParameters{width, height, PixelFormat::X8R8G8B8, true, 0, false}) {}

std::unique_ptr<RenderDevice> CreateRecordingDevice(int width, int height) {
    // Refuses non-positive sizes and either side above kMaxBackBufferSide before the unsigned
    // casts, so a negative int can never wrap into a huge uint32_t.
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxBackBufferSide ||
        static_cast<uint32_t>(height) > kMaxBackBufferSide)
        return nullptr;
    return std::make_unique<RecordingDevice>(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

DeviceResult RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    Count(DeviceCall::SetRenderState);
    return StateCacheDevice::SetRenderState(state, value);
}

DeviceResult RecordingDevice::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    Count(DeviceCall::SetTextureStageState);
    return StateCacheDevice::SetTextureStageState(stage, state, value);
}

DeviceResult RecordingDevice::SetTransform(TransformType type, const Matrix4& matrix) {
    Count(DeviceCall::SetTransform);
    return StateCacheDevice::SetTransform(type, matrix);
}

DeviceResult RecordingDevice::SetMaterial(const Material& material) {
    Count(DeviceCall::SetMaterial);
    return StateCacheDevice::SetMaterial(material);
}

DeviceResult RecordingDevice::SetLight(uint32_t index, const Light& light) {
    Count(DeviceCall::SetLight);
    return StateCacheDevice::SetLight(index, light);
}

DeviceResult RecordingDevice::LightEnable(uint32_t index, bool enable) {
    Count(DeviceCall::LightEnable);
    return StateCacheDevice::LightEnable(index, enable);
}

DeviceResult RecordingDevice::SetClipPlane(uint32_t index, const ClipPlane& plane) {
    Count(DeviceCall::SetClipPlane);
    return StateCacheDevice::SetClipPlane(index, plane);
}

DeviceResult RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
    Count(DeviceCall::SetTexture);
    return StateCacheDevice::SetTexture(stage, texture);
}

DeviceResult RecordingDevice::SetFvf(uint32_t fvf) {
    Count(DeviceCall::SetFvf);
    return StateCacheDevice::SetFvf(fvf);
}

DeviceResult RecordingDevice::SetStreamSource(VertexBuffer* buffer, uint32_t stride) {
    Count(DeviceCall::SetStreamSource);
    return StateCacheDevice::SetStreamSource(buffer, stride);
}

DeviceResult RecordingDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    Count(DeviceCall::SetIndices);
    return StateCacheDevice::SetIndices(buffer, baseVertexIndex);
}

DeviceResult RecordingDevice::SetViewport(const Viewport& viewport) {
    Count(DeviceCall::SetViewport);
    return StateCacheDevice::SetViewport(viewport);
}

DeviceResult RecordingDevice::BeginStateBlock() {
    Count(DeviceCall::BeginStateBlock);
    return StateCacheDevice::BeginStateBlock();
}

DeviceResult RecordingDevice::EndStateBlock(StateBlockHandle& out) {
    Count(DeviceCall::EndStateBlock);
    return StateCacheDevice::EndStateBlock(out);
}

DeviceResult RecordingDevice::ApplyStateBlock(StateBlockHandle handle) {
    Count(DeviceCall::ApplyStateBlock);
    return StateCacheDevice::ApplyStateBlock(handle);
}

DeviceResult RecordingDevice::CaptureStateBlock(StateBlockHandle handle) {
    Count(DeviceCall::CaptureStateBlock);
    return StateCacheDevice::CaptureStateBlock(handle);
}

DeviceResult RecordingDevice::DeleteStateBlock(StateBlockHandle handle) {
    Count(DeviceCall::DeleteStateBlock);
    return StateCacheDevice::DeleteStateBlock(handle);
}

// Counted here, then handed to ResetState rather than to the base Reset override.
DeviceResult RecordingDevice::Reset(const PresentParameters& params) {
    Count(DeviceCall::Reset);
    return ResetState(params);
}

DeviceResult RecordingDevice::Present() {
    Count(DeviceCall::Present);
    // Loss is reported before the scene check, so a lost device answers kDeviceLost even
    // mid-scene; presenting inside an open scene is refused.
    if (IsLost())
        return kDeviceLost;
    return m_inScene ? kDeviceInvalidCall : kDeviceOk;
}

// BeginScene and EndScene must alternate; a second Begin or an unmatched End is refused and leaves
// m_inScene as it was.
DeviceResult RecordingDevice::BeginScene() {
    Count(DeviceCall::BeginScene);
    if (m_inScene)
        return kDeviceInvalidCall;
    m_inScene = true;
    return kDeviceOk;
}

DeviceResult RecordingDevice::EndScene() {
    Count(DeviceCall::EndScene);
    if (!m_inScene)
        return kDeviceInvalidCall;
    m_inScene = false;
    return kDeviceOk;
}

DeviceResult RecordingDevice::Clear(uint32_t clearFlags, uint32_t argb, float z, uint32_t stencil) {
    Count(DeviceCall::Clear);
    // Checks run before the drawing-enabled test, so a caller gets the same answer whether or not
    // anything is recorded.
    const uint32_t known = ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil;
    // Rejects no flags, any unknown bit, and z outside [0,1]; the negated form also rejects NaN,
    // because both comparisons are false for it.
    if (clearFlags == 0 || (clearFlags & ~known) != 0 || !(z >= 0.0f && z <= 1.0f))
        return kDeviceInvalidCall;
    if (!m_bDrawingEnabled)
        return kDeviceOk;
    // The viewport is captured with the clear because the clear applies to the viewport rectangle
    // bound at the time.
    m_lastClear = RecordedClear{clearFlags, argb, stencil, z, m_state.viewport};
    return kDeviceOk;
}

SurfaceDesc RecordingDevice::GetBackBufferDesc() const {
    return SurfaceDesc{m_params.backBufferFormat, Pool::Default, 0, m_params.backBufferWidth,
                       m_params.backBufferHeight};
}

bool RecordingDevice::ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height) const {
    // The recorder has no pixels, so the outputs are emptied and the read always fails.
    rgba.clear();
    width = height = 0;
    return false;
}

// Ring bookkeeping, e.g. with limit 3: the first three draws fill slots 0, 1, 2 (count becomes 3).
// The fourth reuses slot 0, the oldest, and moves head to 1, so GetDraw(0) then reads slot (1+0)%3
// = 1, the second draw.
RecordedDraw& RecordingDevice::NextDraw() {
    // Counts every draw, including the ones the ring will later overwrite.
    ++m_totalDraws;
    size_t index;
    if (m_drawCount < m_drawLimit) {
        index = (m_drawHead + m_drawCount) % m_drawLimit;
        ++m_drawCount;
    } else {
        index = m_drawHead;
        m_drawHead = (m_drawHead + 1) % m_drawLimit;
    }
    // The vector grows one slot at a time up to the limit. After that, slots are reused rather
    // than appended.
    if (index >= m_draws.size())
        m_draws.resize(index + 1);
    return m_draws[index];
}

const RecordedDraw& RecordingDevice::GetDraw(size_t i) const {
    // Index i is relative to the oldest kept draw; callers keep i below GetDrawCount().
    return m_draws[(m_drawHead + i) % m_drawLimit];
}

// Keeps the slot storage and the device state; only the bookkeeping, the call counters (Present
// included) and the last clear are reset.
void RecordingDevice::ClearLog() {
    m_drawCount = m_drawHead = 0;
    m_totalDraws = 0;
    m_calls.fill(0);
    m_lastClear = RecordedClear{};
}

void RecordingDevice::SetDrawLimit(size_t limit) {
    // A limit of 0 becomes 1, so the modulo in NextDraw and GetDraw never divides by zero.
    m_drawLimit = std::max<size_t>(limit, 1);
    // Old slots are dropped because their positions have no meaning under a new modulus; the total
    // draw count is kept.
    m_draws.clear();
    m_drawCount = m_drawHead = 0;
}

DeviceResult RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                            uint32_t primitiveCount) {
    Count(DeviceCall::DrawPrimitive);
    DeviceResult result = ValidateDraw(type, startVertex, primitiveCount);
    // A refused draw returns its error; an accepted draw with drawing off returns success but
    // leaves no record.
    if (DeviceFailed(result) || !m_bDrawingEnabled)
        return result;
    RecordedDraw& draw = NextDraw();
    draw.kind = DrawKind::Primitive;
    draw.type = type;
    draw.startVertex = startVertex;
    // Slots are reused, so every field of the record is overwritten, including the ones this kind
    // of draw does not use.
    draw.minIndex = draw.numVertices = draw.startIndex = 0;
    draw.primitiveCount = primitiveCount;
    draw.stride = m_state.streamStride;
    draw.state = m_state;
    // The cast holds for buffers made by MakeVertexBuffer below; the bytes come from the buffer's
    // own memory, not from the state cache.
    const uint8_t* data = static_cast<const VertexBufferBase*>(m_state.stream)->Memory().Data();
    // E.g. startVertex 10 with stride 24 begins the copy at byte 240; its length is
    // PrimitiveVertexCount(type, primitiveCount) vertices of that stride.
    size_t begin = size_t{startVertex} * draw.stride;
    draw.vertices.assign(data + begin,
                         data + begin + size_t{PrimitiveVertexCount(type, primitiveCount)} * draw.stride);
    draw.indices.clear();
    return kDeviceOk;
}

DeviceResult RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex,
                                                   uint32_t numVertices, uint32_t startIndex,
                                                   uint32_t primitiveCount) {
    Count(DeviceCall::DrawIndexedPrimitive);
    DeviceResult result = ValidateIndexedDraw(type, minIndex, numVertices, startIndex, primitiveCount);
    if (DeviceFailed(result) || !m_bDrawingEnabled)
        return result;
    RecordedDraw& draw = NextDraw();
    draw.kind = DrawKind::Indexed;
    draw.type = type;
    draw.startVertex = 0;
    draw.minIndex = minIndex;
    draw.numVertices = numVertices;
    draw.startIndex = startIndex;
    draw.primitiveCount = primitiveCount;
    draw.stride = m_state.streamStride;
    draw.state = m_state;
    const uint8_t* data = static_cast<const VertexBufferBase*>(m_state.stream)->Memory().Data();
    // Copying starts at the first vertex the indices may reach. E.g. base 100, minIndex 4, stride
    // 32 starts at byte 104*32 = 3328. A recorded index i therefore refers to vertices[(i -
    // minIndex) * stride].
    size_t begin = (size_t{m_state.baseVertexIndex} + minIndex) * draw.stride;
    draw.vertices.assign(data + begin, data + begin + size_t{numVertices} * draw.stride);
    const uint16_t* indices = static_cast<const IndexBufferBase*>(m_state.indices)->Indices() + startIndex;
    // Indices are copied as stored, without the base vertex index added.
    draw.indices.assign(indices, indices + PrimitiveVertexCount(type, primitiveCount));
    return kDeviceOk;
}

DeviceResult RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                              const void* vertices, uint32_t stride) {
    Count(DeviceCall::DrawPrimitiveUP);
    DeviceResult result = ValidateUserDraw(type, primitiveCount, vertices, stride);
    if (DeviceFailed(result))
        return result;
    // The stream is cleared before the drawing-enabled test, so a user-pointer draw unbinds stream
    // 0 even when nothing is recorded.
    ClearStreamSource();
    if (!m_bDrawingEnabled)
        return kDeviceOk;
    RecordedDraw& draw = NextDraw();
    draw.kind = DrawKind::UserPointer;
    draw.type = type;
    draw.startVertex = draw.minIndex = draw.numVertices = draw.startIndex = 0;
    draw.primitiveCount = primitiveCount;
    // The stride comes from the argument; the stream stride in the state is not used here.
    draw.stride = stride;
    // The state is captured after ClearStreamSource, so the record shows no stream bound.
    draw.state = m_state;
    auto* bytes = static_cast<const uint8_t*>(vertices);
    draw.vertices.assign(bytes, bytes + size_t{PrimitiveVertexCount(type, primitiveCount)} * stride);
    draw.indices.clear();
    return kDeviceOk;
}

std::unique_ptr<VertexBuffer> RecordingDevice::MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                                Pool pool) {
    // Each resource is given this device, the same one that later casts it back to its Base type
    // when drawing from it.
    return std::make_unique<VertexBufferBase>(this, length, usage, fvf, pool);
}

std::unique_ptr<IndexBuffer> RecordingDevice::MakeIndexBuffer(uint32_t length, uint32_t usage, Pool pool) {
    return std::make_unique<IndexBufferBase>(this, length, usage, pool);
}

std::unique_ptr<Texture> RecordingDevice::MakeTexture(const TextureSpec& spec,
                                                      std::vector<std::vector<uint8_t>> supplied) {
    return std::make_unique<TextureBase>(this, spec, std::move(supplied));
}
