/*
 * Keeps the device's current state, records and replays state blocks, and tracks resources so that
 * destroying one unbinds it. Setters check their arguments and write through Target(). While
 * BeginStateBlock is open, a write goes into the recording block and sets its mask bit. Otherwise
 * it goes into m_state, and most setters raise the matching m_dirty flag for the back end; render,
 * stage and texture setters do so only when the value really changes. EndStateBlock files the
 * recording under a new handle, and ApplyStateBlock and CaptureStateBlock copy only the masked
 * items. DeviceResourceLink registers with AttachLink and DetachLink, which also count
 * default-pool resources so that ResetState can refuse while any remain.
 */
#include "platform/StateCacheDevice.h"

#include <algorithm>

#include "platform/DeviceResources.h"

namespace {

// Stages are unsigned, so this one comparison also refuses a negative int passed by a caller,
// since it arrives as a huge value.
constexpr bool ValidStage(uint32_t stage) {
    return stage < static_cast<uint32_t>(kMaxTextureStages);
}

// Writes the value and calls markDirty only when the two differ. Setting a value that is already
// current leaves the dirty bits alone, so the back end does not push it again.
template <typename T, typename Set> void SetIfChanged(T& slot, const T& value, Set&& markDirty) {
    if (slot != value) {
        slot = value;
        markDirty();
    }
}

} // namespace

// Starts from a DeviceState whose render and stage arrays are zero-filled, so any state not named
// below stays 0. The viewport covers the whole back buffer with a depth range of 0 to 1.
DeviceState DeviceState::Defaults(uint32_t width, uint32_t height) {
    DeviceState s;
    auto rs = [&s](RenderState state, uint32_t value) { s.renderStates[static_cast<int>(state)] = value; };
    auto cmp = [](CompareFunc f) { return static_cast<uint32_t>(f); };
    auto op = [](StencilOp o) { return static_cast<uint32_t>(o); };
    rs(RenderState::ZEnable, 1);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::ZFunc, cmp(CompareFunc::LessEqual));
    rs(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::One));
    rs(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::Zero));
    rs(RenderState::AlphaFunc, cmp(CompareFunc::Always));
    rs(RenderState::CullMode, static_cast<uint32_t>(CullMode::CounterClockwise));
    rs(RenderState::Lighting, 1);
    rs(RenderState::StencilFunc, cmp(CompareFunc::Always));
    rs(RenderState::StencilMask, 0xFFFFFFFFu);
    rs(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    rs(RenderState::StencilFail, op(StencilOp::Keep));
    rs(RenderState::StencilZFail, op(StencilOp::Keep));
    rs(RenderState::StencilPass, op(StencilOp::Keep));
    rs(RenderState::ColorWriteEnable, ColorWrite::All);
    rs(RenderState::FillMode, static_cast<uint32_t>(FillMode::Solid));
    rs(RenderState::ShadeMode, static_cast<uint32_t>(ShadeMode::Gouraud));
    rs(RenderState::ColorVertex, 1);
    rs(RenderState::DiffuseMaterialSource, static_cast<uint32_t>(MaterialSource::Color1));
    rs(RenderState::SpecularMaterialSource, static_cast<uint32_t>(MaterialSource::Color2));
    rs(RenderState::AmbientMaterialSource, static_cast<uint32_t>(MaterialSource::Material));
    rs(RenderState::EmissiveMaterialSource, static_cast<uint32_t>(MaterialSource::Material));
    rs(RenderState::Clipping, 1);
    rs(RenderState::TextureFactor, 0xFFFFFFFFu);
    rs(RenderState::LocalViewer, 1);

    // Only stage 0 is active: it modulates colour and selects texture alpha, and every later stage
    // starts disabled. Each stage reads the texture coordinate set with its own index; for
    // example, stage 2 uses set 2.
    for (uint32_t stage = 0; stage < static_cast<uint32_t>(kMaxTextureStages); ++stage) {
        auto& st = s.stageStates[stage];
        auto set = [&st](StageState state, uint32_t value) { st[static_cast<int>(state)] = value; };
        bool first = stage == 0;
        set(StageState::ColorOp, static_cast<uint32_t>(first ? TextureOp::Modulate : TextureOp::Disable));
        set(StageState::AlphaOp, static_cast<uint32_t>(first ? TextureOp::SelectArg1 : TextureOp::Disable));
        set(StageState::ColorArg0, TextureArg::Current);
        set(StageState::ColorArg1, TextureArg::Texture);
        set(StageState::ColorArg2, TextureArg::Current);
        set(StageState::AlphaArg0, TextureArg::Current);
        set(StageState::AlphaArg1, TextureArg::Texture);
        set(StageState::AlphaArg2, TextureArg::Current);
        set(StageState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
        set(StageState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
        set(StageState::MipFilter, static_cast<uint32_t>(TextureFilter::None));
        set(StageState::AddressU, static_cast<uint32_t>(TextureAddress::Wrap));
        set(StageState::AddressV, static_cast<uint32_t>(TextureAddress::Wrap));
        set(StageState::TexCoordIndex, stage);
        set(StageState::TextureTransformFlags, static_cast<uint32_t>(TextureTransform::Disable));
    }
    s.viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    return s;
}

bool StateMask::Empty() const {
    return renderStates.none() && stageStates[0].none() && stageStates[1].none() && transforms.none() &&
           lights.none() && lightEnables.none() && clipPlanes.none() && textures.none() && !material &&
           !fvf && !stream && !indices && !viewport;
}

// Used by the constructor and by ResetState so that the next draw pushes the whole state again.
void DirtyState::MarkAll() {
    renderStates.set();
    stages.set();
    transforms.set();
    material = lights = clipPlanes = textures = viewport = true;
}

// With a null owner the link is inert: it never registers, and its destructor does nothing.
DeviceResourceLink::DeviceResourceLink(StateCacheDevice* owner, const void* resource, Pool pool)
    : m_owner(owner), m_resource(resource), m_pool(pool) {
    if (m_owner)
        m_owner->AttachLink(this);
}

// Skipped when the device died first, because the device's destructor cleared m_owner.
DeviceResourceLink::~DeviceResourceLink() {
    if (m_owner)
        m_owner->DetachLink(this);
}

StateCacheDevice::StateCacheDevice(const PresentParameters& params)
    : m_state(DeviceState::Defaults(params.backBufferWidth, params.backBufferHeight)), m_params(params) {
    m_dirty.MarkAll();
}

// Resources that outlive the device then skip DetachLink instead of calling into a destroyed
// object.
StateCacheDevice::~StateCacheDevice() {
    for (DeviceResourceLink* link : m_links)
        link->m_owner = nullptr;
}

// m_defaultPoolCount is the number of live default-pool links, and ResetState refuses while it is
// above zero.
void StateCacheDevice::AttachLink(DeviceResourceLink* link) {
    m_links.push_back(link);
    if (link->m_pool == Pool::Default)
        ++m_defaultPoolCount;
}

void StateCacheDevice::DetachLink(DeviceResourceLink* link) {
    // A link that is not in the list is ignored. Removal swaps the last entry into the gap and
    // pops it, so m_links keeps no order.
    auto it = std::find(m_links.begin(), m_links.end(), link);
    if (it == m_links.end())
        return;
    *it = m_links.back();
    m_links.pop_back();
    if (link->m_pool == Pool::Default)
        --m_defaultPoolCount;
    // The pointer is cleared in m_state, in every stored block and in the block being recorded.
    // Otherwise a later ApplyStateBlock could bind the freed resource again.
    const void* resource = link->m_resource;
    Unbind(m_state, resource);
    for (auto& entry : m_blocks)
        Unbind(entry.second.values, resource);
    if (m_recording)
        Unbind(m_recording->values, resource);
}

// Compares the address against every texture slot, the stream and the indices. Clearing a texture
// raises m_dirty.textures, even when the state is a block's values. Clearing the stream also
// zeroes its stride.
void StateCacheDevice::Unbind(DeviceState& state, const void* resource) {
    for (size_t stage = 0; stage < state.textures.size(); ++stage) {
        if (state.textures[stage] == resource) {
            state.textures[stage] = nullptr;
            m_dirty.textures = true;
        }
    }
    if (state.stream == resource) {
        state.stream = nullptr;
        state.streamStride = 0;
    }
    if (state.indices == resource)
        state.indices = nullptr;
}

DeviceResult StateCacheDevice::SetRenderState(RenderState state, uint32_t value) {
    // An out-of-range enum value is refused rather than indexing past the array.
    int i = static_cast<int>(state);
    if (i < 0 || i >= kRenderStateCount)
        return kDeviceInvalidCall;
    // While recording, only the block changes and m_state is left alone. The mask bit is what
    // later tells ApplyStateBlock and CaptureStateBlock that this state belongs to the block.
    if (m_recording) {
        m_recording->values.renderStates[i] = value;
        m_recording->mask.renderStates.set(i);
        return kDeviceOk;
    }
    SetIfChanged(m_state.renderStates[i], value, [&] { m_dirty.renderStates.set(i); });
    return kDeviceOk;
}

uint32_t StateCacheDevice::GetRenderState(RenderState state) const {
    int i = static_cast<int>(state);
    // Out-of-range states read as 0, because the getter has no way to report an error.
    return (i >= 0 && i < kRenderStateCount) ? m_state.renderStates[i] : 0;
}

DeviceResult StateCacheDevice::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    int i = static_cast<int>(state);
    if (!ValidStage(stage) || i < 0 || i >= kStageStateCount)
        return kDeviceInvalidCall;
    if (m_recording) {
        m_recording->values.stageStates[stage][i] = value;
        m_recording->mask.stageStates[stage].set(i);
        return kDeviceOk;
    }
    // Dirtiness is tracked per stage, not per state. Changing any one state of stage 1 marks the
    // whole of stage 1 dirty.
    SetIfChanged(m_state.stageStates[stage][i], value, [&] { m_dirty.stages.set(stage); });
    return kDeviceOk;
}

uint32_t StateCacheDevice::GetTextureStageState(uint32_t stage, StageState state) const {
    int i = static_cast<int>(state);
    return (ValidStage(stage) && i >= 0 && i < kStageStateCount) ? m_state.stageStates[stage][i] : 0;
}

DeviceResult StateCacheDevice::SetTransform(TransformType type, const Matrix4& matrix) {
    int i = static_cast<int>(type);
    if (i < 0 || i >= kTransformCount)
        return kDeviceInvalidCall;
    // Unlike render states, a transform is marked dirty even when the new matrix equals the old
    // one.
    Target().transforms[i] = matrix;
    if (m_recording)
        m_recording->mask.transforms.set(i);
    else
        m_dirty.transforms.set(i);
    return kDeviceOk;
}

const Matrix4& StateCacheDevice::GetTransform(TransformType type) const {
    int i = static_cast<int>(type);
    // An out-of-range type reads transform 0, so a valid reference can still be returned.
    return m_state.transforms[(i >= 0 && i < kTransformCount) ? i : 0];
}

DeviceResult StateCacheDevice::SetMaterial(const Material& material) {
    Target().material = material;
    if (m_recording)
        m_recording->mask.material = true;
    else
        m_dirty.material = true;
    return kDeviceOk;
}

const Material& StateCacheDevice::GetMaterial() const {
    return m_state.material;
}

DeviceResult StateCacheDevice::SetLight(uint32_t index, const Light& light) {
    if (index >= static_cast<uint32_t>(kMaxLights))
        return kDeviceInvalidCall;
    // All lights share one dirty flag, while the recording mask keeps a bit for each light.
    Target().lights[index] = light;
    if (m_recording)
        m_recording->mask.lights.set(index);
    else
        m_dirty.lights = true;
    return kDeviceOk;
}

DeviceResult StateCacheDevice::GetLight(uint32_t index, Light& out) const {
    if (index >= static_cast<uint32_t>(kMaxLights))
        return kDeviceInvalidCall;
    out = m_state.lights[index];
    return kDeviceOk;
}

DeviceResult StateCacheDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= static_cast<uint32_t>(kMaxLights))
        return kDeviceInvalidCall;
    DeviceState& target = Target();
    // Enabling a light and setting its parameters use separate mask bits. A block can therefore
    // hold a light's enable without its parameters, or the reverse.
    target.lightEnabled[index] = enable;
    if (m_recording)
        m_recording->mask.lightEnables.set(index);
    else
        m_dirty.lights = true;
    return kDeviceOk;
}

bool StateCacheDevice::GetLightEnable(uint32_t index) const {
    return index < static_cast<uint32_t>(kMaxLights) && m_state.lightEnabled[index];
}

DeviceResult StateCacheDevice::SetClipPlane(uint32_t index, const ClipPlane& plane) {
    if (index >= static_cast<uint32_t>(kMaxClipPlanes))
        return kDeviceInvalidCall;
    Target().clipPlanes[index] = plane;
    if (m_recording)
        m_recording->mask.clipPlanes.set(index);
    else
        m_dirty.clipPlanes = true;
    return kDeviceOk;
}

ClipPlane StateCacheDevice::GetClipPlane(uint32_t index) const {
    return index < static_cast<uint32_t>(kMaxClipPlanes) ? m_state.clipPlanes[index] : ClipPlane{};
}

DeviceResult StateCacheDevice::SetTexture(uint32_t stage, Texture* texture) {
    // Null is accepted and unbinds the stage. A texture that OwnTexture does not recognise as this
    // device's is refused.
    if (!ValidStage(stage) || (texture && !OwnTexture(texture)))
        return kDeviceInvalidCall;
    if (m_recording) {
        m_recording->values.textures[stage] = texture;
        m_recording->mask.textures.set(stage);
        return kDeviceOk;
    }
    SetIfChanged(m_state.textures[stage], texture, [&] { m_dirty.textures = true; });
    return kDeviceOk;
}

Texture* StateCacheDevice::GetTexture(uint32_t stage) const {
    return ValidStage(stage) ? m_state.textures[stage] : nullptr;
}

DeviceResult StateCacheDevice::SetFvf(uint32_t fvf) {
    // Outside recording only m_state changes here; no dirty flag is raised.
    Target().fvf = fvf;
    if (m_recording)
        m_recording->mask.fvf = true;
    return kDeviceOk;
}

uint32_t StateCacheDevice::GetFvf() const {
    return m_state.fvf;
}

DeviceResult StateCacheDevice::SetStreamSource(VertexBuffer* buffer, uint32_t stride) {
    if (buffer && !OwnVertexBuffer(buffer))
        return kDeviceInvalidCall;
    DeviceState& target = Target();
    target.stream = buffer;
    // A null buffer unbinds the stream and forces the stride to 0, whatever stride was passed.
    target.streamStride = buffer ? stride : 0;
    if (m_recording)
        m_recording->mask.stream = true;
    return kDeviceOk;
}

DeviceResult StateCacheDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    if (buffer && !OwnIndexBuffer(buffer))
        return kDeviceInvalidCall;
    DeviceState& target = Target();
    target.indices = buffer;
    // Stored even for a null buffer. ValidateIndexedDraw adds it to minIndex when bounding the
    // vertex range.
    target.baseVertexIndex = baseVertexIndex;
    if (m_recording)
        m_recording->mask.indices = true;
    return kDeviceOk;
}

DeviceResult StateCacheDevice::SetViewport(const Viewport& viewport) {
    // The sums are taken in 64 bits, so x + width cannot wrap. For example, x = 0xFFFFFFF0 with
    // width 0x20 gives 0x100000010, which is refused, instead of 0x10.
    uint64_t right = uint64_t{viewport.x} + viewport.width;
    uint64_t bottom = uint64_t{viewport.y} + viewport.height;
    // The depth test is written as a negated AND, so a NaN minZ or maxZ fails it too.
    if (viewport.width == 0 || viewport.height == 0 || right > m_params.backBufferWidth ||
        bottom > m_params.backBufferHeight || !(viewport.minZ >= 0.0f && viewport.maxZ <= 1.0f))
        return kDeviceInvalidCall;
    Target().viewport = viewport;
    if (m_recording)
        m_recording->mask.viewport = true;
    else
        m_dirty.viewport = true;
    return kDeviceOk;
}

Viewport StateCacheDevice::GetViewport() const {
    return m_state.viewport;
}

void StateCacheDevice::ClearStreamSource() {
    // Writes m_state directly rather than through Target(), so it takes effect even while a block
    // is recording.
    m_state.stream = nullptr;
    m_state.streamStride = 0;
}

DeviceResult StateCacheDevice::BeginStateBlock() {
    // Nested recording is refused. The block starts as a copy of the current state, but only the
    // items in its mask are ever applied or captured.
    if (m_recording)
        return kDeviceInvalidCall;
    m_recording = std::make_unique<StateBlock>();
    m_recording->values = m_state;
    return kDeviceOk;
}

DeviceResult StateCacheDevice::EndStateBlock(StateBlockHandle& out) {
    // On failure the caller receives 0, which the loop below never hands out.
    out = 0;
    if (!m_recording)
        return kDeviceInvalidCall;
    // Skips 0 and any handle still held by a block, so a new block never replaces a live one.
    while (m_nextHandle == 0 || m_blocks.count(m_nextHandle))
        ++m_nextHandle;
    out = m_nextHandle++;
    StateBlock& block = *m_recording;
    // Turns mask bits into index lists once. For example, a block that set render states 3 and 7
    // gets the list {3, 7}.
    for (int i = 0; i < kRenderStateCount; ++i)
        if (block.mask.renderStates.test(i))
            block.renderStateList.push_back(static_cast<uint16_t>(i));
    for (int stage = 0; stage < kMaxTextureStages; ++stage)
        for (int i = 0; i < kStageStateCount; ++i)
            if (block.mask.stageStates[stage].test(i))
                block.stageStateList[stage].push_back(static_cast<uint16_t>(i));
    // The block is moved into the map first, so resetting m_recording frees only the emptied
    // shell.
    m_blocks.emplace(out, std::move(block));
    m_recording.reset();
    return kDeviceOk;
}

DeviceResult StateCacheDevice::ApplyStateBlock(StateBlockHandle handle) {
    auto it = m_blocks.find(handle);
    // Refused while recording, and for a handle that is unknown or already deleted.
    if (it == m_blocks.end() || m_recording)
        return kDeviceInvalidCall;
    const StateBlock& block = it->second;
    const StateMask& mask = block.mask;
    const DeviceState& v = block.values;
    // Masked items go through SetIfChanged, so only real changes raise dirty flags. Fvf, stream
    // and indices are copied directly and raise none.
    for (uint16_t i : block.renderStateList)
        SetIfChanged(m_state.renderStates[i], v.renderStates[i], [&] { m_dirty.renderStates.set(i); });
    for (int stage = 0; stage < kMaxTextureStages; ++stage)
        for (uint16_t i : block.stageStateList[stage])
            SetIfChanged(m_state.stageStates[stage][i], v.stageStates[stage][i],
                         [&] { m_dirty.stages.set(stage); });
    // The any() test skips the per-index loop for blocks that hold no transforms.
    if (mask.transforms.any())
        for (int i = 0; i < kTransformCount; ++i)
            if (mask.transforms.test(i))
                SetIfChanged(m_state.transforms[i], v.transforms[i], [&] { m_dirty.transforms.set(i); });
    if (mask.material)
        SetIfChanged(m_state.material, v.material, [&] { m_dirty.material = true; });
    if (mask.lights.any() || mask.lightEnables.any())
        for (int i = 0; i < kMaxLights; ++i) {
            if (mask.lights.test(i))
                SetIfChanged(m_state.lights[i], v.lights[i], [&] { m_dirty.lights = true; });
            if (mask.lightEnables.test(i))
                SetIfChanged(m_state.lightEnabled[i], v.lightEnabled[i], [&] { m_dirty.lights = true; });
        }
    if (mask.clipPlanes.any())
        for (int i = 0; i < kMaxClipPlanes; ++i)
            if (mask.clipPlanes.test(i))
                SetIfChanged(m_state.clipPlanes[i], v.clipPlanes[i], [&] { m_dirty.clipPlanes = true; });
    for (int stage = 0; stage < kMaxTextureStages; ++stage)
        if (mask.textures.test(stage))
            SetIfChanged(m_state.textures[stage], v.textures[stage], [&] { m_dirty.textures = true; });
    if (mask.fvf)
        m_state.fvf = v.fvf;
    if (mask.stream) {
        m_state.stream = v.stream;
        m_state.streamStride = v.streamStride;
    }
    if (mask.indices) {
        m_state.indices = v.indices;
        m_state.baseVertexIndex = v.baseVertexIndex;
    }
    if (mask.viewport)
        SetIfChanged(m_state.viewport, v.viewport, [&] { m_dirty.viewport = true; });
    return kDeviceOk;
}

// The reverse of Apply: refreshes the block's stored values from m_state for exactly the items in
// its mask. The mask and the index lists stay as recorded, so capturing never widens a block.
DeviceResult StateCacheDevice::CaptureStateBlock(StateBlockHandle handle) {
    auto it = m_blocks.find(handle);
    if (it == m_blocks.end() || m_recording)
        return kDeviceInvalidCall;
    StateBlock& block = it->second;
    const StateMask& mask = block.mask;
    DeviceState& v = block.values;
    for (uint16_t i : block.renderStateList)
        v.renderStates[i] = m_state.renderStates[i];
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
        for (uint16_t i : block.stageStateList[stage])
            v.stageStates[stage][i] = m_state.stageStates[stage][i];
        if (mask.textures.test(stage))
            v.textures[stage] = m_state.textures[stage];
    }
    for (int i = 0; i < kTransformCount; ++i)
        if (mask.transforms.test(i))
            v.transforms[i] = m_state.transforms[i];
    if (mask.material)
        v.material = m_state.material;
    for (int i = 0; i < kMaxLights; ++i) {
        if (mask.lights.test(i))
            v.lights[i] = m_state.lights[i];
        if (mask.lightEnables.test(i))
            v.lightEnabled[i] = m_state.lightEnabled[i];
    }
    for (int i = 0; i < kMaxClipPlanes; ++i)
        if (mask.clipPlanes.test(i))
            v.clipPlanes[i] = m_state.clipPlanes[i];
    if (mask.fvf)
        v.fvf = m_state.fvf;
    if (mask.stream) {
        v.stream = m_state.stream;
        v.streamStride = m_state.streamStride;
    }
    if (mask.indices) {
        v.indices = m_state.indices;
        v.baseVertexIndex = m_state.baseVertexIndex;
    }
    if (mask.viewport)
        v.viewport = m_state.viewport;
    return kDeviceOk;
}

DeviceResult StateCacheDevice::DeleteStateBlock(StateBlockHandle handle) {
    // erase returns how many entries it removed, so an unknown handle yields kDeviceInvalidCall.
    return m_blocks.erase(handle) ? kDeviceOk : kDeviceInvalidCall;
}

const StateBlock* StateCacheDevice::FindStateBlock(StateBlockHandle handle) const {
    auto it = m_blocks.find(handle);
    return it == m_blocks.end() ? nullptr : &it->second;
}

// After SimulateDeviceLoss(n), the first n calls report kDeviceLost and later calls report
// kDeviceNotReset until ResetState clears m_lost. For example, n = 2 gives Lost, Lost, NotReset,
// NotReset.
DeviceResult StateCacheDevice::TestCooperativeLevel() {
    if (!m_lost)
        return kDeviceOk;
    if (m_lostChecksLeft > 0) {
        --m_lostChecksLeft;
        return kDeviceLost;
    }
    return kDeviceNotReset;
}

void StateCacheDevice::SimulateDeviceLoss(uint32_t lostChecks) {
    m_lost = true;
    m_lostChecksLeft = lostChecks;
}

DeviceResult StateCacheDevice::ResetState(const PresentParameters& params) {
    // All checks run before anything is modified, so a refused reset leaves the device unchanged.
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferWidth > kMaxBackBufferSide || params.backBufferHeight > kMaxBackBufferSide ||
        m_defaultPoolCount > 0)
        return kDeviceInvalidCall;
    // Any recording in progress is discarded. Stored blocks are kept, but m_state, including its
    // bindings, returns to the defaults.
    m_recording.reset();
    m_params = params;
    m_state = DeviceState::Defaults(params.backBufferWidth, params.backBufferHeight);
    m_dirty.MarkAll();
    m_lost = false;
    m_lostChecksLeft = 0;
    m_inScene = false;
    return kDeviceOk;
}

const VertexBufferBase* StateCacheDevice::OwnVertexBuffer(const VertexBuffer* buffer) const {
    // dynamic_cast refuses objects of other resource classes, and the owner comparison refuses
    // resources made by a different device.
    auto* own = dynamic_cast<const VertexBufferBase*>(buffer);
    return own && own->GetOwnerDevice() == this ? own : nullptr;
}

const IndexBufferBase* StateCacheDevice::OwnIndexBuffer(const IndexBuffer* buffer) const {
    auto* own = dynamic_cast<const IndexBufferBase*>(buffer);
    return own && own->GetOwnerDevice() == this ? own : nullptr;
}

const TextureBase* StateCacheDevice::OwnTexture(const Texture* texture) const {
    auto* own = dynamic_cast<const TextureBase*>(texture);
    return own && own->GetOwnerDevice() == this ? own : nullptr;
}

namespace {

// Counts above the limit are refused, so vertex counts never wrap around 32 bits.
bool ValidPrimitive(PrimitiveType type, uint32_t primitiveCount) {
    // The type must fall between PointList and TriangleFan in the enum. The count limit comes from
    // a default-constructed DeviceCaps.
    auto t = static_cast<uint32_t>(type);
    return t >= static_cast<uint32_t>(PrimitiveType::PointList) &&
           t <= static_cast<uint32_t>(PrimitiveType::TriangleFan) &&
           primitiveCount <= DeviceCaps{}.maxPrimitiveCount;
}

} // namespace

DeviceResult StateCacheDevice::ValidateDraw(PrimitiveType type, uint32_t startVertex,
                                            uint32_t primitiveCount) const {
    // Every draw needs an open scene and a vertex format with a nonzero stride.
    if (!m_inScene || !ValidPrimitive(type, primitiveCount) || FvfStride(m_state.fvf) == 0)
        return kDeviceInvalidCall;
    // Bound resources belong to this device (checked when bound) and are still alive (unbound
    // on destruction), so the casts below are safe.
    auto* vb = static_cast<const VertexBufferBase*>(m_state.stream);
    // The stream must be bound and unlocked, and its stride must hold at least one vertex of the
    // format.
    if (!vb || vb->Memory().IsLocked() || m_state.streamStride < FvfStride(m_state.fvf))
        return kDeviceInvalidCall;
    // The end is computed in 64 bits. For example, startVertex 10, a vertex count of 12 and stride
    // 32 give (10 + 12) * 32 = 704 bytes, which must not exceed the buffer length.
    uint64_t end =
        (uint64_t{startVertex} + PrimitiveVertexCount(type, primitiveCount)) * m_state.streamStride;
    return end <= vb->Memory().Length() ? kDeviceOk : kDeviceInvalidCall;
}

DeviceResult StateCacheDevice::ValidateUserDraw(PrimitiveType type, uint32_t primitiveCount,
                                                const void* vertices, uint32_t stride) const {
    // A user-pointer draw has no buffer to bound, so only the scene, the primitive, the pointer
    // and the caller's stride are checked.
    uint32_t fvfStride = FvfStride(m_state.fvf);
    if (!m_inScene || !ValidPrimitive(type, primitiveCount) || !vertices || fvfStride == 0 ||
        stride < fvfStride)
        return kDeviceInvalidCall;
    return kDeviceOk;
}

DeviceResult StateCacheDevice::ValidateIndexedDraw(PrimitiveType type, uint32_t minIndex,
                                                   uint32_t numVertices, uint32_t startIndex,
                                                   uint32_t primitiveCount) const {
    if (!m_inScene || !ValidPrimitive(type, primitiveCount) || FvfStride(m_state.fvf) == 0)
        return kDeviceInvalidCall;
    // Both the stream and the indices must be bound and unlocked.
    auto* vb = static_cast<const VertexBufferBase*>(m_state.stream);
    auto* ib = static_cast<const IndexBufferBase*>(m_state.indices);
    if (!vb || !ib || vb->Memory().IsLocked() || ib->Memory().IsLocked() ||
        m_state.streamStride < FvfStride(m_state.fvf))
        return kDeviceInvalidCall;
    uint64_t indexCount = PrimitiveVertexCount(type, primitiveCount);
    // The index range starting at startIndex must fit inside the index buffer's count.
    if (uint64_t{startIndex} + indexCount > ib->IndexCount())
        return kDeviceInvalidCall;
    // For example, base 100, minIndex 4, numVertices 20 and stride 24 give 124 * 24 = 2976 bytes,
    // which the vertex buffer must hold.
    uint64_t vertexEnd = (uint64_t{m_state.baseVertexIndex} + minIndex + numVertices) * m_state.streamStride;
    if (vertexEnd > vb->Memory().Length())
        return kDeviceInvalidCall;
    // Finally the buffer checks the index values it stores against minIndex and minIndex +
    // numVertices. That upper bound is passed in 64 bits so it cannot wrap.
    return ib->IndicesWithin(startIndex, static_cast<uint32_t>(indexCount), minIndex,
                             uint64_t{minIndex} + numVertices)
               ? kDeviceOk
               : kDeviceInvalidCall;
}
