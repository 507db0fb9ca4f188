#pragma once

// Triangle mesh with 16-bit indices and a material (attribute) index per triangle, drawn subset
// by subset. A system mesh keeps its vertices and indices in memory; a device mesh (made by
// CloneMeshFvf with a device) keeps them in managed vertex and index buffers as well, and only
// it can be drawn. OptimizeInplace sorts the triangles by attribute and orders them for the
// vertex cache, which also builds the attribute table that DrawSubset uses.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Box3.h"
#include "platform/RenderDevice.h"

struct tAttributeRange {
    uint32_t attribId = 0;
    uint32_t faceStart = 0, faceCount = 0;
    uint32_t vertexStart = 0, vertexCount = 0;
};

class CMesh {
public:
    ~CMesh();
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    // A system mesh of the layout `fvf` (XYZ positions required). Null when the sizes disagree:
    // vertices not a whole number of vertices, indices not three per attribute, an index out of
    // range, or more than 65535 vertices.
    [[nodiscard]] static std::unique_ptr<CMesh> Create(uint32_t fvf, std::vector<uint8_t> vertices,
                                                       std::vector<uint16_t> indices,
                                                       std::vector<uint32_t> attributes);

    // Sorts triangles by attribute, reorders each run for a small post-transform vertex cache,
    // renumbers the vertices in order of first use and rebuilds the attribute table. System
    // meshes only.
    [[nodiscard]] DeviceResult OptimizeInplace();
    // A copy in the layout `fvf`: parts both layouts have are copied, a new normal is zero, a new
    // diffuse colour white, new coordinates zero. With a device the copy is a device mesh.
    [[nodiscard]] DeviceResult CloneMeshFvf(uint32_t fvf, RenderDevice* device,
                                            std::unique_ptr<CMesh>& out) const;

    // Vertex memory: the device buffer of a device mesh, else the system copy. One lock at a time.
    [[nodiscard]] DeviceResult LockVertexBuffer(uint32_t lockFlags, void*& data);
    DeviceResult UnlockVertexBuffer();
    [[nodiscard]] DeviceResult LockIndexBuffer(uint32_t lockFlags, void*& data);
    DeviceResult UnlockIndexBuffer();

    // Draws the triangles of attribute `attribId` (device meshes only; none is not a failure).
    DeviceResult DrawSubset(RenderDevice& device, uint32_t attribId) const;

    [[nodiscard]] uint32_t GetFvf() const noexcept { return m_fvf; }
    [[nodiscard]] uint32_t GetStride() const noexcept { return m_stride; }
    [[nodiscard]] uint32_t GetVertexCount() const noexcept {
        return static_cast<uint32_t>(m_vertices.size() / m_stride);
    }
    [[nodiscard]] uint32_t GetFaceCount() const noexcept {
        return static_cast<uint32_t>(m_attributes.size());
    }
    [[nodiscard]] bool IsDeviceMesh() const noexcept { return m_vertexBuffer != nullptr; }
    [[nodiscard]] const std::vector<tAttributeRange>& GetAttributeTable() const noexcept { return m_table; }
    // The system copy (kept for device meshes too).
    [[nodiscard]] const std::vector<uint8_t>& GetVertices() const noexcept { return m_vertices; }
    [[nodiscard]] const std::vector<uint16_t>& GetIndices() const noexcept { return m_indices; }
    [[nodiscard]] const std::vector<uint32_t>& GetAttributes() const noexcept { return m_attributes; }

private:
    CMesh() = default;
    void BuildAttributeTable();

    uint32_t m_fvf = 0, m_stride = 0;
    std::vector<uint8_t> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<uint32_t> m_attributes;
    std::vector<tAttributeRange> m_table;
    std::unique_ptr<VertexBuffer> m_vertexBuffer;
    std::unique_ptr<IndexBuffer> m_indexBuffer;
};

// Box of `count` positions `stride` bytes apart (position first). Empty input gives the
// inverted box (min above max).
[[nodiscard]] Box3 ComputeBoundingBox(const void* vertices, uint32_t count, uint32_t stride);

// Post-transform cache misses per triangle of an index list drawn through a FIFO cache of
// `cacheSize` vertices (the measure OptimizeInplace improves).
[[nodiscard]] float AverageCacheMissRatio(const std::vector<uint16_t>& indices, uint32_t cacheSize);

// Axis-aligned box centred on the origin and a UV sphere, both with normals (XYZ | NORMAL),
// one attribute, as device meshes when `device` is given.
[[nodiscard]] DeviceResult CreateBoxMesh(RenderDevice* device, float width, float height, float depth,
                                         std::unique_ptr<CMesh>& out);
[[nodiscard]] DeviceResult CreateSphereMesh(RenderDevice* device, float radius, uint32_t slices,
                                            uint32_t stacks, std::unique_ptr<CMesh>& out);
