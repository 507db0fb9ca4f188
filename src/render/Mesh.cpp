/*
 * Builds and holds indexed triangle meshes with 16-bit indices and one attribute per triangle.
 * Create checks the sizes and indices, then builds the table of consecutive same-attribute runs.
 * OptimizeInplace sorts the triangles by attribute, reorders each run with a greedy cache-scoring
 * pass, renumbers the vertices and rebuilds that table. CloneMeshFvf converts the vertex layout
 * field by field and, given a device, uploads vertices and indices into the managed buffers that
 * DrawSubset requires. Free helpers measure bounds and FIFO cache misses and build box and sphere
 * meshes through FinishShape.
 */
#include "render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// The most vertices whose indices all fit in uint16_t; it also keeps OptimizeInplace's 16-bit
// renumbering counter from wrapping.
constexpr size_t kMaxVertices = 65535;

// Vertex-cache ordering after Tom Forsyth's "linear-speed vertex cache optimisation": each
// vertex scores by its place in a simulated LRU cache and by how few triangles still need it;
// the next triangle is the best-scoring one touching the cache.
constexpr int kScoreCacheSize = 32;

// Example: a vertex at cache position 0 to 2 with 4 triangles left scores 0.75 + 2/2 = 1.75. At
// position 3 it gets 1.0 plus the same bonus, and at position 31 it gets (1 - 28/29)^1.5, close to
// 0. Outside the cache only the bonus counts, and with nothing left it scores -1.
float VertexScore(int cachePosition, uint32_t remaining) {
    if (remaining == 0)
        return -1.0f;
    float score = 0.0f;
    if (cachePosition >= 0) {
        if (cachePosition < 3) {
            score = 0.75f;
        } else {
            const float scaler = 1.0f / (kScoreCacheSize - 3);
            score = std::pow(1.0f - static_cast<float>(cachePosition - 3) * scaler, 1.5f);
        }
    }
    return score + 2.0f / std::sqrt(static_cast<float>(remaining));
}

// Reorders the triangles of `indices` (a run of one attribute) in place.
void OrderForCache(uint16_t* indices, size_t triangleCount, size_t vertexCount) {
    // Zero or one triangle has nothing to reorder.
    if (triangleCount < 2)
        return;
    // Counts are only for this run's triangles; vertexCount covers the whole mesh, so vertices
    // outside the run keep 0.
    std::vector<uint32_t> remaining(vertexCount, 0);
    for (size_t i = 0; i < triangleCount * 3; ++i)
        ++remaining[indices[i]];
    // Prefix sums place vertex v's triangles at vertexTriangles[offsets[v], offsets[v+1]); for
    // example, counts 2, 0, 3 give offsets 0, 2, 2, 5.
    std::vector<uint32_t> offsets(vertexCount + 1, 0);
    for (size_t v = 0; v < vertexCount; ++v)
        offsets[v + 1] = offsets[v] + remaining[v];
    std::vector<uint32_t> vertexTriangles(offsets.back());
    // fill tracks each vertex's next free place while the lists are written.
    std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (size_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            vertexTriangles[fill[indices[t * 3 + k]]++] = static_cast<uint32_t>(t);

    // -1 marks a vertex outside the simulated cache.
    std::vector<int> cachePosition(vertexCount, -1);
    std::vector<float> vertexScore(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
        vertexScore[v] = VertexScore(-1, remaining[v]);
    std::vector<float> triangleScore(triangleCount);
    std::vector<char> added(triangleCount, 0);
    for (size_t t = 0; t < triangleCount; ++t)
        triangleScore[t] =
            vertexScore[indices[t * 3]] + vertexScore[indices[t * 3 + 1]] + vertexScore[indices[t * 3 + 2]];

    std::vector<uint16_t> output;
    output.reserve(triangleCount * 3);
    std::vector<uint32_t> cache;
    cache.reserve(kScoreCacheSize + 3);
    // Triangles are only ever marked added, never cleared, so the fallback search resumes where it
    // last stopped.
    size_t scanFrom = 0;
    for (size_t emitted = 0; emitted < triangleCount; ++emitted) {
        // Best triangle touching the cache, else the best not yet added.
        long best = -1;
        float bestScore = -1e30f;
        for (uint32_t v : cache) {
            for (uint32_t i = offsets[v]; i < offsets[v + 1]; ++i) {
                const uint32_t t = vertexTriangles[i];
                if (!added[t] && triangleScore[t] > bestScore) {
                    bestScore = triangleScore[t];
                    best = static_cast<long>(t);
                }
            }
        }
        // When no cached vertex has a pending triangle, as on the first pass, this takes the
        // lowest-numbered triangle not yet added rather than the best-scoring one.
        if (best < 0) {
            while (added[scanFrom])
                ++scanFrom;
            best = static_cast<long>(scanFrom);
        }
        added[static_cast<size_t>(best)] = 1;
        const uint16_t* tri = indices + static_cast<size_t>(best) * 3;
        output.insert(output.end(), tri, tri + 3);
        // Move the triangle's vertices to the front of the cache.
        for (int k = 2; k >= 0; --k) {
            const uint32_t v = tri[k];
            --remaining[v];
            const auto at = std::find(cache.begin(), cache.end(), v);
            if (at != cache.end())
                cache.erase(at);
            cache.insert(cache.begin(), v);
        }
        // Vertices pushed past 32 entries leave the cache and fall back to the outside score.
        while (cache.size() > kScoreCacheSize) {
            cachePosition[cache.back()] = -1;
            vertexScore[cache.back()] = VertexScore(-1, remaining[cache.back()]);
            cache.pop_back();
        }
        // Every cached vertex behind the inserted ones changes position, so all cached scores are
        // recomputed.
        for (size_t p = 0; p < cache.size(); ++p) {
            cachePosition[cache[p]] = static_cast<int>(p);
            vertexScore[cache[p]] = VertexScore(static_cast<int>(p), remaining[cache[p]]);
        }
        // Only triangles touching a cached vertex are rescored, and the next pick comes from
        // these.
        for (uint32_t v : cache) {
            for (uint32_t i = offsets[v]; i < offsets[v + 1]; ++i) {
                const uint32_t t = vertexTriangles[i];
                triangleScore[t] = vertexScore[indices[t * 3]] + vertexScore[indices[t * 3 + 1]] +
                                   vertexScore[indices[t * 3 + 2]];
            }
        }
    }
    // output holds exactly triangleCount * 3 indices, which overwrite the run in place.
    std::copy(output.begin(), output.end(), indices);
}

// The first 12 bytes are copied as the position in both layouts. Any other field present in both
// layouts is copied using each layout's own offset, and fields found only in the source are
// dropped.
void CopyVertex(const uint8_t* from, uint32_t fromFvf, uint8_t* to, uint32_t toFvf) {
    std::memcpy(to, from, 12);
    if (toFvf & Fvf::Normal) {
        float* normal = reinterpret_cast<float*>(to + FvfNormalOffset(toFvf));
        if (fromFvf & Fvf::Normal)
            std::memcpy(normal, from + FvfNormalOffset(fromFvf), 12);
        else
            normal[0] = normal[1] = normal[2] = 0.0f;
    }
    if (toFvf & Fvf::Diffuse) {
        uint32_t color = 0xFFFFFFFFu;
        if (fromFvf & Fvf::Diffuse)
            std::memcpy(&color, from + FvfDiffuseOffset(fromFvf), 4);
        std::memcpy(to + FvfDiffuseOffset(toFvf), &color, 4);
    }
    if (toFvf & Fvf::Tex1) {
        float uv[2] = {0.0f, 0.0f};
        if (fromFvf & Fvf::Tex1)
            std::memcpy(uv, from + FvfTexOffset(fromFvf), 8);
        std::memcpy(to + FvfTexOffset(toFvf), uv, 8);
    }
}

} // namespace

CMesh::~CMesh() = default;

std::unique_ptr<CMesh> CMesh::Create(uint32_t fvf, std::vector<uint8_t> vertices,
                                     std::vector<uint16_t> indices, std::vector<uint32_t> attributes) {
    const uint32_t stride = FvfStride(fvf);
    // Only a plain XYZ position passes; for example, with stride 24, 50 bytes fail and 48 bytes
    // give 2 vertices.
    if (stride == 0 || (fvf & Fvf::PositionMask) != Fvf::Xyz || vertices.size() % stride != 0)
        return nullptr;
    const size_t vertexCount = vertices.size() / stride;
    // attributes holds one entry per triangle, so indices must be exactly three times as long.
    if (vertexCount > kMaxVertices || indices.size() != attributes.size() * 3)
        return nullptr;
    for (uint16_t index : indices)
        if (index >= vertexCount)
            return nullptr;
    // The constructor is private, which make_unique cannot reach.
    std::unique_ptr<CMesh> mesh(new CMesh);
    mesh->m_fvf = fvf;
    mesh->m_stride = stride;
    mesh->m_vertices = std::move(vertices);
    mesh->m_indices = std::move(indices);
    mesh->m_attributes = std::move(attributes);
    mesh->BuildAttributeTable();
    return mesh;
}

// A range is a run of consecutive equal attributes, so an unsorted mesh can list one attribId in
// several ranges, and DrawSubset draws only the first.
void CMesh::BuildAttributeTable() {
    m_table.clear();
    for (uint32_t f = 0; f < m_attributes.size(); ++f) {
        if (m_table.empty() || m_table.back().attribId != m_attributes[f]) {
            tAttributeRange range;
            range.attribId = m_attributes[f];
            range.faceStart = f;
            m_table.push_back(range);
        }
        ++m_table.back().faceCount;
    }
    for (tAttributeRange& range : m_table) {
        uint32_t low = 0xFFFFFFFFu, high = 0;
        // Each range has at least one face, so low and high are always set; for example, indices
        // 4, 7, 5 give vertexStart 4 and vertexCount 4.
        for (uint32_t i = range.faceStart * 3; i < (range.faceStart + range.faceCount) * 3; ++i) {
            low = std::min<uint32_t>(low, m_indices[i]);
            high = std::max<uint32_t>(high, m_indices[i]);
        }
        range.vertexStart = low;
        range.vertexCount = high - low + 1;
    }
}

DeviceResult CMesh::OptimizeInplace() {
    // Device buffers are not rewritten here, so a device mesh is refused.
    if (IsDeviceMesh())
        return kDeviceInvalidCall;
    const size_t faces = m_attributes.size();
    std::vector<uint32_t> order(faces);
    std::iota(order.begin(), order.end(), 0u);
    // stable_sort keeps each attribute's triangles in their old order before the cache pass.
    std::stable_sort(order.begin(), order.end(),
                     [this](uint32_t a, uint32_t b) { return m_attributes[a] < m_attributes[b]; });
    std::vector<uint16_t> indices(m_indices.size());
    std::vector<uint32_t> attributes(faces);
    for (size_t f = 0; f < faces; ++f) {
        // 6 bytes are one triangle's three 16-bit indices.
        std::memcpy(&indices[f * 3], &m_indices[size_t{order[f]} * 3], 6);
        attributes[f] = m_attributes[order[f]];
    }
    const size_t vertexCount = GetVertexCount();
    for (size_t start = 0; start < faces;) {
        size_t end = start;
        while (end < faces && attributes[end] == attributes[start])
            ++end;
        // Each attribute run is reordered on its own, so runs stay contiguous for the table.
        OrderForCache(&indices[start * 3], end - start, vertexCount);
        start = end;
    }
    // Renumber vertices in order of first use so the fetches run forward; unused ones go last.
    std::vector<int32_t> remap(vertexCount, -1);
    uint16_t next = 0;
    // Example: indices 5, 2, 5, 9 become 0, 1, 0, 2.
    for (uint16_t& index : indices) {
        if (remap[index] < 0)
            remap[index] = next++;
        index = static_cast<uint16_t>(remap[index]);
    }
    // Vertices that no triangle uses take the numbers after the used ones, so remap stays a
    // permutation and no vertex is lost.
    for (int32_t& slot : remap)
        if (slot < 0)
            slot = next++;
    std::vector<uint8_t> vertices(m_vertices.size());
    for (size_t v = 0; v < vertexCount; ++v)
        std::memcpy(&vertices[size_t(remap[v]) * m_stride], &m_vertices[v * m_stride], m_stride);
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    m_attributes = std::move(attributes);
    BuildAttributeTable();
    return kDeviceOk;
}

DeviceResult CMesh::CloneMeshFvf(uint32_t fvf, RenderDevice* device, std::unique_ptr<CMesh>& out) const {
    // out is emptied first, so every failing return leaves it null.
    out.reset();
    const uint32_t stride = FvfStride(fvf);
    if (stride == 0 || (fvf & Fvf::PositionMask) != Fvf::Xyz)
        return kDeviceInvalidCall;
    std::unique_ptr<CMesh> copy(new CMesh);
    copy->m_fvf = fvf;
    copy->m_stride = stride;
    const size_t count = GetVertexCount();
    copy->m_vertices.resize(count * stride);
    for (size_t v = 0; v < count; ++v)
        CopyVertex(&m_vertices[v * m_stride], m_fvf, &copy->m_vertices[v * stride], fvf);
    // Indices, attributes and table carry over unchanged; only the vertex layout differs.
    copy->m_indices = m_indices;
    copy->m_attributes = m_attributes;
    copy->m_table = m_table;
    // With a device both arrays must be non-empty, and an empty mesh is an invalid call; without a
    // device the system copy is returned.
    if (device && !copy->m_vertices.empty() && !copy->m_indices.empty()) {
        const auto vbBytes = static_cast<uint32_t>(copy->m_vertices.size());
        // Two bytes per 16-bit index.
        const auto ibBytes = static_cast<uint32_t>(copy->m_indices.size() * 2);
        DeviceResult result =
            device->CreateVertexBuffer(vbBytes, 0, fvf, Pool::Managed, copy->m_vertexBuffer);
        if (DeviceFailed(result))
            return result;
        result = device->CreateIndexBuffer(ibBytes, 0, Pool::Managed, copy->m_indexBuffer);
        if (DeviceFailed(result))
            return result;
        void* data = nullptr;
        if (DeviceFailed(result = copy->m_vertexBuffer->Lock(0, 0, data, 0)))
            return result;
        std::memcpy(data, copy->m_vertices.data(), vbBytes);
        copy->m_vertexBuffer->Unlock();
        if (DeviceFailed(result = copy->m_indexBuffer->Lock(0, 0, data, 0)))
            return result;
        std::memcpy(data, copy->m_indices.data(), ibBytes);
        copy->m_indexBuffer->Unlock();
    } else if (device) {
        return kDeviceInvalidCall;
    }
    out = std::move(copy);
    return kDeviceOk;
}

DeviceResult CMesh::LockVertexBuffer(uint32_t lockFlags, void*& data) {
    if (m_vertexBuffer)
        return m_vertexBuffer->Lock(0, 0, data, lockFlags);
    // A system mesh hands out its own vector storage, so writes change the mesh directly, and the
    // attribute table is not rebuilt.
    data = m_vertices.data();
    return kDeviceOk;
}

DeviceResult CMesh::UnlockVertexBuffer() {
    return m_vertexBuffer ? m_vertexBuffer->Unlock() : kDeviceOk;
}

DeviceResult CMesh::LockIndexBuffer(uint32_t lockFlags, void*& data) {
    if (m_indexBuffer)
        return m_indexBuffer->Lock(0, 0, data, lockFlags);
    data = m_indices.data();
    return kDeviceOk;
}

DeviceResult CMesh::UnlockIndexBuffer() {
    return m_indexBuffer ? m_indexBuffer->Unlock() : kDeviceOk;
}

DeviceResult CMesh::DrawSubset(RenderDevice& device, uint32_t attribId) const {
    if (!m_vertexBuffer)
        return kDeviceInvalidCall;
    for (const tAttributeRange& range : m_table) {
        // The first matching range is drawn and its result returned; an id with no range returns
        // kDeviceOk.
        if (range.attribId != attribId || range.faceCount == 0)
            continue;
        device.SetFvf(m_fvf);
        device.SetStreamSource(m_vertexBuffer.get(), m_stride);
        device.SetIndices(m_indexBuffer.get(), 0);
        // The vertex span comes from the table, the first index is faceStart * 3, and faceCount
        // triangles are drawn.
        return device.DrawIndexedPrimitive(PrimitiveType::TriangleList, range.vertexStart, range.vertexCount,
                                           range.faceStart * 3, range.faceCount);
    }
    return kDeviceOk;
}

Box3 ComputeBoundingBox(const void* vertices, uint32_t count, uint32_t stride) {
    Box3 box{{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}};
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    for (uint32_t v = 0; v < count; ++v) {
        Vec3 p;
        // memcpy reads the position without relying on the stride keeping floats aligned.
        std::memcpy(&p, bytes + size_t{v} * stride, 12);
        // The first vertex seeds the box, so the inverted start survives only with no vertices.
        if (v == 0) {
            box = {p, p};
            continue;
        }
        box.vMin = {std::min(box.vMin.x, p.x), std::min(box.vMin.y, p.y), std::min(box.vMin.z, p.z)};
        box.vMax = {std::max(box.vMax.x, p.x), std::max(box.vMax.y, p.y), std::max(box.vMax.z, p.z)};
    }
    return box;
}

float AverageCacheMissRatio(const std::vector<uint16_t>& indices, uint32_t cacheSize) {
    if (indices.size() < 3 || cacheSize == 0)
        return 0.0f;
    std::vector<uint16_t> fifo;
    size_t misses = 0;
    // A hit leaves the FIFO order untouched, while a miss appends and evicts the oldest. Example
    // with size 3: indices 0, 1, 2, 0, 2, 3 give 4 misses over 2 triangles, a ratio of 2.0.
    for (uint16_t index : indices) {
        if (std::find(fifo.begin(), fifo.end(), index) != fifo.end())
            continue;
        ++misses;
        fifo.push_back(index);
        if (fifo.size() > cacheSize)
            fifo.erase(fifo.begin());
    }
    // The guard above makes the triangle count at least 1.
    return static_cast<float>(misses) / static_cast<float>(indices.size() / 3);
}

namespace {

struct tNormalVertex {
    Vec3 position, normal;
};

DeviceResult FinishShape(RenderDevice* device, std::vector<tNormalVertex>& vertices,
                         std::vector<uint16_t>& indices, std::unique_ptr<CMesh>& out) {
    // The vertex structs are copied byte for byte as the XYZ|Normal layout, position then normal.
    std::vector<uint8_t> bytes(vertices.size() * sizeof(tNormalVertex));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    // All triangles get attribute 0.
    std::vector<uint32_t> attributes(indices.size() / 3, 0);
    std::unique_ptr<CMesh> mesh =
        CMesh::Create(Fvf::Xyz | Fvf::Normal, std::move(bytes), std::move(indices), std::move(attributes));
    if (!mesh)
        return kDeviceInvalidCall;
    if (!device) {
        out = std::move(mesh);
        return kDeviceOk;
    }
    // Cloning in the same layout is how the device buffers get made; the system mesh is then
    // discarded.
    return mesh->CloneMeshFvf(mesh->GetFvf(), device, out);
}

} // namespace

DeviceResult CreateBoxMesh(RenderDevice* device, float width, float height, float depth,
                           std::unique_ptr<CMesh>& out) {
    out.reset();
    const Vec3 half{width * 0.5f, height * 0.5f, depth * 0.5f};
    // Per face: outward normal and two edge axes chosen so the corners run clockwise as seen
    // from outside (the device's front faces).
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    std::vector<tNormalVertex> vertices;
    std::vector<uint16_t> indices;
    // Each face has its own 4 vertices so that every corner carries that face's normal, giving 24
    // vertices and 36 indices.
    for (const auto& face : faces) {
        const Vec3 n = face[0], s = face[1], t = face[2];
        const auto base = static_cast<uint16_t>(vertices.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            // Corners of the cube from -1 to 1 are scaled by half. Example on the +x face at
            // corner (-1, -1): (1,0,0) - (0,0,1) - (0,1,0) = (1,-1,-1), which becomes (w/2, -h/2,
            // -d/2).
            const Vec3 p = n + s * c[0] + t * c[1];
            vertices.push_back({{p.x * half.x, p.y * half.y, p.z * half.z}, n});
        }
        // Two triangles share the diagonal from corner 0 to corner 2.
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (uint16_t q : quad)
            indices.push_back(static_cast<uint16_t>(base + q));
    }
    return FinishShape(device, vertices, indices, out);
}

DeviceResult CreateSphereMesh(RenderDevice* device, float radius, uint32_t slices, uint32_t stacks,
                              std::unique_ptr<CMesh>& out) {
    out.reset();
    // The limit counts the duplicated seam column and pole rows; for example, slices 16 and stacks
    // 8 give 17 * 9 = 153 vertices.
    if (slices < 3 || stacks < 2 || size_t{slices + 1} * (stacks + 1) > kMaxVertices)
        return kDeviceInvalidCall;
    std::vector<tNormalVertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i <= stacks; ++i) {
        // phi runs from 0 at the +y pole to pi at the -y pole; n is a unit vector, so the position
        // is the normal times the radius.
        const float phi = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        for (uint32_t j = 0; j <= slices; ++j) {
            const float theta = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            vertices.push_back({n * radius, n});
        }
    }
    for (uint32_t i = 0; i < stacks; ++i) {
        for (uint32_t j = 0; j < slices; ++j) {
            // a is row i, column j, and b is the same column one row down. At the poles a whole
            // row sits on one point, so one triangle of each pair has zero area.
            const auto a = static_cast<uint16_t>(i * (slices + 1) + j);
            const auto b = static_cast<uint16_t>(a + slices + 1);
            // Clockwise from outside: theta grows towards +z when seen from above.
            const uint16_t tris[6] = {a,
                                      static_cast<uint16_t>(a + 1),
                                      b,
                                      static_cast<uint16_t>(a + 1),
                                      static_cast<uint16_t>(b + 1),
                                      b};
            indices.insert(indices.end(), tris, tris + 6);
        }
    }
    return FinishShape(device, vertices, indices, out);
}
