/*
 * Copies each batchable file's single mesh once into its CD3DFile, then appends transformed copies
 * of it for each model into shared dynamic vertex and index buffers. Add prepares the model's
 * render key, flushes when the key changes or the buffers would overflow, applies the model's
 * render settings when a run starts, and passes the geometry to WriteModel. Flush unlocks, draws
 * the pending range with one indexed call, moves the bases past it and locks again. It uses
 * Discard when starting over at zero and NoOverwrite otherwise. The buffers stay locked between
 * calls: m_baseVertex and m_baseIndex count data already drawn, and the pending counters count
 * data written since.
 */
#include "render/DeferralBuffer.h"

#include <cmath>
#include <cstring>

#include "log/DebugLog.h"
#include "data/Options.h"
#include "entities/RenderSeam.h"
#include "render/D3DFile.h"
#include "render/Model.h"
#include "render/TextureCache.h"

namespace {

constexpr uint32_t kVertexBytes = kBatchMaxVertices * sizeof(tBatchVertex); // 0x240000
constexpr uint32_t kIndexBytes = kBatchMaxIndices * sizeof(uint16_t);       // 0x80000
// The only layout CollectMesh accepts; it matches what CD3DMesh::Load builds.
constexpr uint32_t kMeshFvf = Fvf::Xyz | Fvf::Normal | Fvf::Tex1;

// The same x mirror every frame starts with. Flush draws under it and WriteModel multiplies by it.
Matrix4 MirrorX() {
    Matrix4 m;
    m.m[0][0] = -1.0f;
    return m;
}

// Row vector times the matrix, with translation (no divide: the matrices are affine).
Vec3 TransformPoint(const Vec3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
// TransformPoint without the translation row, for normals.
Vec3 TransformDirection(const Vec3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

// The matrix normals are transformed with: the inverse transpose of `m`'s 3 x 3 part, as the
// device does for the normals of a direct draw (so a scaled model is lit alike either way); the
// part itself when it is singular. Only the 3 x 3 part of the result is used.
Matrix4 NormalMatrix(const Matrix4& m) {
    const float(*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    // Determinant expanded along the first row with cofactors c00..c02. For example, diag(2, 2, 2)
    // gives 8 and a normal matrix of diag(0.5, 0.5, 0.5); normals are not renormalised afterwards.
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A zero, infinite or NaN determinant falls back to `m` instead of dividing by it.
    if (det == 0.0f || !std::isfinite(det))
        return m;
    const float k = 1.0f / det;
    Matrix4 n;
    // Cofactors over the determinant: the inverse transpose.
    n.m[0][0] = c00 * k;
    n.m[0][1] = c01 * k;
    n.m[0][2] = c02 * k;
    n.m[1][0] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    n.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    n.m[1][2] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    n.m[2][0] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    n.m[2][1] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    n.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    return n;
}

bool CollectMesh(CD3DFile& file, CD3DMesh& mesh, const Matrix4& m, RenderDevice& device) {
    // One mesh per file, one material, and the layout the vertices are read in.
    if (!file.deferralVertices.empty() || mesh.materialCount != 1 || mesh.materials.empty())
        return false;
    // A mesh not yet on the device is prepared here, since its vertices are read from the device
    // copy.
    if (!mesh.IsPrepared() && !mesh.Prepare(device))
        return false;
    const CMesh& source = *mesh.deviceMesh;
    // The stride must equal the 32-byte tDeferralVertex so each vertex can be copied whole.
    if (source.GetFvf() != kMeshFvf || source.GetStride() != sizeof(tDeferralVertex))
        return false;
    // Geometry larger than the buffers could never be written into them.
    const uint32_t vertexCount = source.GetVertexCount();
    const std::vector<uint16_t>& indices = source.GetIndices();
    // An empty mesh also fails, which marks the file unbatchable.
    if (vertexCount == 0 || vertexCount > kBatchMaxVertices || indices.size() > kBatchMaxIndices)
        return false;
    file.deferralMaterial = mesh.materials[0];
    file.deferralTexture = mesh.textures.empty() ? nullptr : mesh.textures[0];
    file.deferralVertices.resize(vertexCount);
    const uint8_t* bytes = source.GetVertices().data();
    // The inverse transpose keeps normals perpendicular to their surfaces under a non-uniform
    // scale.
    const Matrix4 normals = NormalMatrix(m);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        tDeferralVertex vertex;
        // memcpy, not a cast, reads each vertex out of the byte array.
        std::memcpy(&vertex, bytes + size_t{i} * sizeof vertex, sizeof vertex);
        // Vertices are baked with the frame's combined matrix; the model's own matrix is applied
        // later in WriteModel.
        vertex.position = TransformPoint(vertex.position, m);
        vertex.normal = TransformDirection(vertex.normal, normals);
        file.deferralVertices[i] = vertex;
    }
    // Indices are copied unchanged; WriteModel offsets them for each model.
    file.deferralIndices = indices;
    return true;
}

// Pre-order walk in the same order as rendering, skipping the shadow frame and its subtree by
// exact name. The first mesh that cannot be collected stops the walk, and that includes any second
// mesh in the tree.
bool CollectFrames(CD3DFile& file, CD3DFrame* first, const Matrix4& parent, RenderDevice& device) {
    for (CD3DFrame* frame = first; frame; frame = frame->next.get()) {
        if (frame->name == kShadowFrameName)
            continue;
        const Matrix4 combined = frame->matrix * parent;
        if (frame->mesh && !CollectMesh(file, *frame->mesh, combined, device))
            return false;
        if (!CollectFrames(file, frame->child.get(), combined, device))
            return false;
    }
    return true;
}

} // namespace

bool CollectDeferralData(CD3DFile& file, RenderDevice& device) {
    // A collected file returns at once, and a file already found unbatchable is not tried again.
    if (file.bDeferralCollected)
        return true;
    if (!file.bDeferralPossible)
        return false;
    // The root's own matrix is left out: it is applied with the model's matrix when adding.
    const Matrix4 identity;
    // A file with no root mesh passes this step, and its children decide.
    bool ok = !file.mesh || CollectMesh(file, *file.mesh, identity, device);
    ok = ok && CollectFrames(file, file.child.get(), identity, device);
    if (!ok) {
        file.bDeferralPossible = false;
        // Partly collected geometry is dropped. PrepareKey never reads the material or texture of
        // a file marked unbatchable.
        file.deferralVertices = {};
        file.deferralIndices = {};
        return false;
    }
    file.bDeferralCollected = true;
    return true;
}

uint32_t BatchVertexColor(uint32_t textureFactor, bool additive) noexcept {
    // Non-additive blending passes the factor through unchanged.
    if (!additive)
        return textureFactor;
    // For example, 0x80FF4020 gives a = 0x80, r = (0xFF x 0x80) >> 8 = 0x7F, g = 0x20 and b =
    // 0x10, so the result is 0xFF7F2010.
    const uint32_t a = textureFactor >> 24;
    const uint32_t r = (((textureFactor >> 16) & 0xFFu) * a) >> 8;
    const uint32_t g = (((textureFactor >> 8) & 0xFFu) * a) >> 8;
    const uint32_t b = ((textureFactor & 0xFFu) * a) >> 8;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

CDeferralBuffer::CDeferralBuffer() {
    // m_current starts black. The first Add replaces it before any draw, because Flush returns
    // while nothing has been written.
    const ColorValue black{0.0f, 0.0f, 0.0f, 1.0f};
    m_current.material.diffuse = m_current.material.ambient = black;
    m_current.material.specular = m_current.material.emissive = black;
}

CDeferralBuffer::~CDeferralBuffer() = default;

bool CDeferralBuffer::PrepareKey(tRenderKey& key, CModel& model, RenderDevice& device) const {
    if (!model.file || !CollectDeferralData(*model.file, device))
        return false;
    tRenderKeyData& k = key.key;
    // Reset first so that fields not set below compare equal between keys; Add ends a run whenever
    // any field differs.
    k = tRenderKeyData{};
    k.flags[0] = model.bZWriteEnable ? 1 : 0;
    k.flags[1] = model.bZBufferEnable ? 1 : 0;
    k.flags[2] = model.b2D ? 1 : 0;
    k.flags[3] = model.bEnableLighting ? 1 : 0;
    k.flags[4] = model.bEnableDynamicLighting ? 1 : 0;
    k.flags[5] = model.bEnableSpecular ? 1 : 0;
    k.cullMode = model.cullMode;
    k.mipFilter = model.mipFilter;
    k.minMagFilter = model.minMagFilter;
    k.bUseAlpha = model.bUseAlpha ? 1 : 0;
    k.alphaFunction = model.alphaFunction;
    k.material = model.file->deferralMaterial;
    k.texture = model.file->deferralTexture;
    key.source = model.file;
    // Later Adds with this key skip preparation, so the key keeps the settings the model had at
    // that time.
    key.bPrepared = true;
    return true;
}

bool CDeferralBuffer::CreateBuffers(RenderDevice& device) {
    // New buffers start at offset zero, so the first lock covers the whole of each one.
    m_baseVertex = m_baseIndex = m_pendingVertices = m_pendingIndices = 0;
    const uint32_t usage = Usage::Dynamic | Usage::WriteOnly;
    // Any failure, including the first lock, releases both buffers.
    if (DeviceFailed(device.CreateVertexBuffer(kVertexBytes, usage, kBatchFvf, Pool::Default, m_vertexBuffer)) ||
        DeviceFailed(device.CreateIndexBuffer(kIndexBytes, usage, Pool::Default, m_indexBuffer)) ||
        !LockBuffers(LockFlags::Discard)) {
        ReleaseBuffers();
        return false;
    }
    // Set only on success, so a failed creation leaves m_device null.
    m_device = &device;
    return true;
}

bool CDeferralBuffer::LockBuffers(uint32_t flags) {
    void* vertices = nullptr;
    void* indices = nullptr;
    // The byte offset is base times stride; for example, a base of 100 vertices locks from byte
    // 3600.
    if (DeviceFailed(m_vertexBuffer->Lock(m_baseVertex * sizeof(tBatchVertex), 0, vertices, flags)))
        return false;
    if (DeviceFailed(m_indexBuffer->Lock(m_baseIndex * sizeof(uint16_t), 0, indices, flags))) {
        // The vertex lock is undone when the index lock fails, so neither buffer stays locked
        // alone.
        m_vertexBuffer->Unlock();
        return false;
    }
    // These point at the bases, so WriteModel writes m_pendingVertices past them.
    m_vertexWrite = static_cast<uint8_t*>(vertices);
    m_indexWrite = static_cast<uint16_t*>(indices);
    return true;
}

void CDeferralBuffer::ReleaseBuffers() {
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    m_vertexWrite = nullptr;
    m_indexWrite = nullptr;
    m_device = nullptr;
    m_baseVertex = m_baseIndex = m_pendingVertices = m_pendingIndices = 0;
}

void CDeferralBuffer::InvalidateDeviceObjects() {
    ReleaseBuffers();
}

bool CDeferralBuffer::Add(tRenderKey& key, CModel& model, const Matrix4& final) {
    RenderDevice* device = model.GetDevice();
    if (!device)
        return false;
    // A key is prepared at most once. A model whose file cannot batch returns false here on every
    // call.
    if (!key.bPrepared && !PrepareKey(key, model, *device))
        return false;
    // Buffers of another device cannot take this model's geometry; start over on its device.
    if (m_vertexBuffer && m_device != device)
        ReleaseBuffers();
    if (!m_vertexBuffer && !CreateBuffers(*device))
        return false;
    // A different key ends the current run. The run is drawn first without discarding, so later
    // runs append after it.
    if (m_pendingVertices > 0 && key.key != m_current) {
        Flush(false);
        // Flush drops the buffers when relocking fails.
        if (!m_vertexBuffer)
            return false;
    }
    // Only the first model of a run applies its settings. Later models in the run share its key,
    // so that device state holds for them.
    if (m_pendingVertices == 0) {
        m_current = key.key;
        model.ApplyRenderSettings();
        // The texture transform is applied per vertex below; the device must not apply it again.
        device->SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Disable);
    }
    const CD3DFile& file = *key.source;
    const auto vertexCount = static_cast<uint32_t>(file.deferralVertices.size());
    const auto indexCount = static_cast<uint32_t>(file.deferralIndices.size());
    // The check counts from the buffer start. For example, base 60000, pending 5000 and a
    // 1000-vertex model give 66000 > 65536, so the run is drawn and the buffers restart at zero.
    // m_current and the applied settings stay, and the run continues.
    if (m_baseVertex + m_pendingVertices + vertexCount > kBatchMaxVertices ||
        m_baseIndex + m_pendingIndices + indexCount > kBatchMaxIndices) {
        Flush(true);
        if (!m_vertexBuffer)
            return false;
    }
    WriteModel(model, file, final);
    return true;
}

void CDeferralBuffer::WriteModel(const CModel& model, const CD3DFile& file, const Matrix4& final) {
    // Drawn under the world transform diag(-1, 1, 1, 1), so the vertices carry the root's
    // matrix, the final matrix and that mirror's inverse (itself): the batch lands exactly where
    // a direct draw of the model would.
    const Matrix4 m = file.matrix * final * MirrorX();
    const Matrix4 normals = NormalMatrix(m);
    // Only additive blending gets the alpha-scaled colour.
    const uint32_t color = BatchVertexColor(model.textureFactor, model.bUseAlpha && model.alphaFunction == kAlphaAdd);
    const Matrix4& t = model.textureMatrix;
    const bool textureTransform = model.bTextureTransform;
    // Writes after the run's pending vertices, inside the range locked from the base.
    uint8_t* out = m_vertexWrite + size_t{m_pendingVertices} * sizeof(tBatchVertex);
    for (const tDeferralVertex& in : file.deferralVertices) {
        tBatchVertex v;
        v.position = TransformPoint(in.position, m);
        v.normal = TransformDirection(in.normal, normals);
        v.color = color;
        // The texture matrix acts as a 2D affine map: rows 0 and 1 scale and rotate (u, v), and
        // row 2 translates.
        if (textureTransform) {
            v.u = t.m[0][0] * in.u + t.m[1][0] * in.v + t.m[2][0];
            v.v = t.m[0][1] * in.u + t.m[1][1] * in.v + t.m[2][1];
        } else {
            v.u = in.u;
            v.v = in.v;
        }
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
    }
    uint16_t* indices = m_indexWrite + m_pendingIndices;
    // Indices are relative to the run's first vertex because Flush passes m_baseVertex as the base
    // vertex. For example, the second 24-vertex model in a run gets +24.
    const auto offset = static_cast<uint16_t>(m_pendingVertices);
    for (const uint16_t index : file.deferralIndices)
        *indices++ = static_cast<uint16_t>(index + offset);
    m_pendingVertices += static_cast<uint32_t>(file.deferralVertices.size());
    m_pendingIndices += static_cast<uint32_t>(file.deferralIndices.size());
}

void CDeferralBuffer::Flush(bool discard) {
    // Returns without buffers, or when nothing was written since the last restart. A plain flush
    // also returns with nothing pending; a discarding one goes on to restart at zero.
    if (!m_vertexBuffer || m_baseVertex + m_pendingVertices == 0 || (!discard && m_pendingVertices == 0))
        return;
    RenderDevice& d = *m_device;
    d.SetMaterial(m_current.material);
    d.SetTexture(0, m_current.texture);
    d.SetTransform(TransformType::World, MirrorX());
    d.SetFvf(kBatchFvf);
    // Unlocked before drawing; both buffers are locked again at the end.
    m_vertexBuffer->Unlock();
    m_indexBuffer->Unlock();
    CDebugLog& log = CDebugLog::GetInstance();
    if (CGlobalOptions::GetInstance().iDebugInfoLevel >= 3)
        log.WriteLevel(3, "Rendering deferral buffer with %i vertices and %i indices. Texture \"%s\".",
                       static_cast<int>(m_pendingVertices), static_cast<int>(m_pendingIndices),
                       CTextureCache::GetInstance().GetTextureName(m_current.texture));
    if (m_pendingVertices > 0) {
        d.SetStreamSource(m_vertexBuffer.get(), sizeof(tBatchVertex));
        // m_baseVertex is the base vertex for the run's relative indices. Drawing starts at index
        // m_baseIndex with pending / 3 triangles.
        d.SetIndices(m_indexBuffer.get(), m_baseVertex);
        d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, m_pendingVertices, m_baseIndex,
                               m_pendingIndices / 3);
    }
    // The drawn data joins the base, so later runs append after it.
    m_baseVertex += m_pendingVertices;
    m_baseIndex += m_pendingIndices;
    m_pendingVertices = m_pendingIndices = 0;
    // With discard the offsets return to zero, and the lock below uses Discard to get fresh memory
    // without waiting for the pending draw.
    if (discard) {
        log.WriteLevel(3, "Discarding deferral buffer with %i vertices and %i indices.",
                       static_cast<int>(m_baseVertex), static_cast<int>(m_baseIndex));
        m_baseVertex = m_baseIndex = 0;
    }
    // A buffer that cannot be locked again is dropped; the next Add makes new ones.
    if (!LockBuffers(discard ? LockFlags::Discard : LockFlags::NoOverwrite))
        ReleaseBuffers();
}

void InstallDeferralRenderHooks() {
    // The hook flushes without discarding, so the next Add keeps appending after the drawn data.
    GetEntityRenderHooks().FlushDeferred = [] { CDeferralBuffer::GetInstance().Flush(false); };
}
