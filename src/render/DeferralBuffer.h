#pragma once

// Batches many small models that share their render settings, material and texture (bonuses,
// debris, stars: models marked "bDeferrable") into one pair of large dynamic vertex and index
// buffers. Each model's geometry is transformed on the processor as it is added; each run of
// like models is then drawn with one indexed call. The buffers are appended to without
// overwriting and discarded only when full, so the device never waits for geometry in use.

#include <cstdint>
#include <memory>

#include "core/Math.h"
#include "core/Singleton.h"
#include "platform/RenderDevice.h"
#include "render/RenderKey.h"

class CD3DFile;
class CModel;

// One vertex in the buffer: position, normal, diffuse colour, texture pair.
struct tBatchVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t color = 0;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(tBatchVertex) == 36, "batch vertices are 36 bytes");

inline constexpr uint32_t kBatchFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1;
inline constexpr uint32_t kBatchMaxVertices = 65536;
inline constexpr uint32_t kBatchMaxIndices = 262144;

// Collects `file`'s geometry for batching once (root mesh, then the child frames in pre-order
// with their frame matrices, "$ShadowModel" left out). It must be a single mesh with one
// material in the 32-byte position/normal/texture layout that fits the buffers; otherwise the
// file is marked as never batchable. `device` prepares the device copy when needed.
[[nodiscard]] bool CollectDeferralData(CD3DFile& file, RenderDevice& device);

// The colour a batched vertex carries: the texture factor, or for additive blending its colour
// scaled by its alpha (>> 8) with alpha made opaque.
[[nodiscard]] uint32_t BatchVertexColor(uint32_t textureFactor, bool additive) noexcept;

class CDeferralBuffer : public tmSingleton<CDeferralBuffer> {
public:
    CDeferralBuffer();
    virtual ~CDeferralBuffer();
    CDeferralBuffer(const CDeferralBuffer&) = delete;
    CDeferralBuffer& operator=(const CDeferralBuffer&) = delete;

    // Takes `model` under its final matrix `final` into the batch; false when it cannot be
    // batched (its file cannot, or the buffers cannot be made or locked).
    [[nodiscard]] bool Add(tRenderKey& key, CModel& model, const Matrix4& final);
    // Draws what is pending; with `discard` the buffers then start over.
    void Flush(bool discard);
    // Releases both buffers (device lost or reset); the next Add creates them again.
    void InvalidateDeviceObjects();

    [[nodiscard]] uint32_t GetBaseVertex() const noexcept { return m_baseVertex; }
    [[nodiscard]] uint32_t GetBaseIndex() const noexcept { return m_baseIndex; }
    [[nodiscard]] uint32_t GetPendingVertices() const noexcept { return m_pendingVertices; }
    [[nodiscard]] uint32_t GetPendingIndices() const noexcept { return m_pendingIndices; }
    [[nodiscard]] bool HasBuffers() const noexcept { return m_vertexBuffer != nullptr; }

private:
    [[nodiscard]] bool PrepareKey(tRenderKey& key, CModel& model, RenderDevice& device) const;
    [[nodiscard]] bool CreateBuffers(RenderDevice& device);
    // Locks both buffers from the current bases to their ends.
    [[nodiscard]] bool LockBuffers(uint32_t flags);
    void ReleaseBuffers();
    void WriteModel(const CModel& model, const CD3DFile& file, const Matrix4& final);

    RenderDevice* m_device = nullptr; // the device the buffers belong to; not owned
    std::unique_ptr<VertexBuffer> m_vertexBuffer;
    std::unique_ptr<IndexBuffer> m_indexBuffer;
    uint8_t* m_vertexWrite = nullptr; // start of the locked vertex range
    uint16_t* m_indexWrite = nullptr; // start of the locked index range
    uint32_t m_baseVertex = 0, m_baseIndex = 0;
    uint32_t m_pendingVertices = 0, m_pendingIndices = 0;
    tRenderKeyData m_current;
};

// Points the entities' FlushDeferred hook at this buffer.
void InstallDeferralRenderHooks();
