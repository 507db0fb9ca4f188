// Stencil shadow volumes: the silhouette of a "$ShadowModel" frame's meshes as seen from the
// light, extruded away from it and drawn twice into the stencil buffer (front faces increment,
// back faces decrement), so pixels inside a volume keep a non-zero stencil value.

#include <cstring>
#include <unordered_map>

#include "log/DebugLog.h"
#include "render/D3DFile.h"
#include "render/ShadowBounds.h"

namespace {

constexpr uint32_t kShadowBytesPerFace = 216; // three edges, two triangles each
constexpr float kExtrusion = 1000.0f;

Vec3 ReadPosition(const uint8_t* vertices, uint16_t index) {
    Vec3 p;
    std::memcpy(&p, vertices + size_t{index} * 32, 12);
    return p;
}

} // namespace

bool CD3DMesh::BuildShadowData() {
    if (bShadowBuilt)
        return true;
    // Only the loader's 32-byte layout (position first) is read here.
    if (!deviceMesh || deviceMesh->GetStride() != 32 || !(deviceMesh->GetFvf() & Fvf::Xyz))
        return false;
    const uint8_t* vertices = deviceMesh->GetVertices().data();
    const std::vector<uint16_t>& indices = deviceMesh->GetIndices();
    const size_t faces = indices.size() / 3;
    shadowEdges.clear();
    shadowFaces.assign(faces, tShadowFace{});
    // Open edges by their (first, second) index, for the second pass.
    std::unordered_multimap<uint32_t, size_t> open;
    const auto addEdge = [&](uint16_t a, uint16_t b, size_t f) {
        tShadowEdge edge;
        edge.i0 = a;
        edge.i1 = b;
        edge.p0 = ReadPosition(vertices, a);
        edge.p1 = ReadPosition(vertices, b);
        edge.face0 = static_cast<int32_t>(f);
        open.emplace((uint32_t{a} << 16) | b, shadowEdges.size());
        shadowEdges.push_back(edge);
    };
    for (size_t f = 0; f < faces; ++f) {
        const uint16_t* tri = &indices[f * 3];
        for (int k = 0; k < 3; ++k)
            if (tri[k] < tri[(k + 1) % 3])
                addEdge(tri[k], tri[(k + 1) % 3], f);
    }
    for (size_t f = 0; f < faces; ++f) {
        const uint16_t* tri = &indices[f * 3];
        for (int k = 0; k < 3; ++k) {
            const uint16_t a = tri[k], b = tri[(k + 1) % 3];
            if (a <= b)
                continue;
            // The earliest still unpaired edge (b, a).
            size_t match = SIZE_MAX;
            const auto range = open.equal_range((uint32_t{b} << 16) | a);
            for (auto it = range.first; it != range.second; ++it)
                if (shadowEdges[it->second].face1 == -1 && it->second < match)
                    match = it->second;
            if (match != SIZE_MAX)
                shadowEdges[match].face1 = static_cast<int32_t>(f);
            else
                addEdge(a, b, f);
        }
        const Vec3 v0 = ReadPosition(vertices, tri[0]);
        const Vec3 n = Cross(ReadPosition(vertices, tri[1]) - v0, ReadPosition(vertices, tri[2]) - v0);
        shadowFaces[f].normal = n;
        shadowFaces[f].d = -Dot(n, v0);
    }
    bShadowBuilt = true;
    return true;
}

void CD3DMesh::RenderShadowVolume(RenderDevice& device, const Vec3& light) {
    if (!deviceMesh && !Prepare(device))
        return;
    if (!BuildShadowData() || shadowFaces.empty())
        return;
    for (tShadowFace& face : shadowFaces)
        face.lit = Dot(face.normal, light) < 0.0f;
    const Vec3 e = light * kExtrusion;
    const auto bytes = static_cast<uint32_t>(shadowFaces.size() * kShadowBytesPerFace);
    if (!shadowVertexBuffer &&
        DeviceFailed(device.CreateVertexBuffer(bytes, Usage::Dynamic | Usage::WriteOnly, Fvf::Xyz,
                                               Pool::Default, shadowVertexBuffer)))
        return;
    void* data = nullptr;
    if (DeviceFailed(shadowVertexBuffer->Lock(0, 0, data, LockFlags::Discard))) {
        CDebugLog::GetInstance().WriteLevel(2, "Error! Failed to lock stencil shadow vertex buffer!");
        return;
    }
    auto* out = static_cast<Vec3*>(data);
    uint32_t triangles = 0;
    for (const tShadowEdge& edge : shadowEdges) {
        const bool lit1 = shadowFaces[static_cast<size_t>(edge.face0)].lit;
        const bool silhouette =
            edge.face1 < 0 ? lit1 : shadowFaces[static_cast<size_t>(edge.face1)].lit != lit1;
        if (!silhouette)
            continue;
        const Vec3 s = lit1 ? edge.p0 : edge.p1;
        const Vec3 t = lit1 ? edge.p1 : edge.p0;
        const Vec3 quad[6] = {s, t, s + e, t, t + e, s + e};
        std::memcpy(out + size_t{triangles} * 3, quad, sizeof quad);
        triangles += 2;
    }
    CShadowBounds::GetInstance().AddVolume(device, out, size_t{triangles} * 3);
    shadowVertexBuffer->Unlock();
    // The volume has no texture coordinates or colours: whatever texture and alpha test the last
    // blended model left behind (a glow whose corner texel is transparent) would discard it.
    device.SetTexture(0, nullptr);
    device.SetRenderState(RenderState::AlphaTestEnable, 0u);
    device.SetFvf(Fvf::Xyz);
    device.SetStreamSource(shadowVertexBuffer.get(), 12);
    device.SetRenderState(RenderState::StencilPass, StencilOp::Incr);
    device.SetRenderState(RenderState::CullMode, CullMode::CounterClockwise);
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
    device.SetRenderState(RenderState::CullMode, CullMode::Clockwise);
    device.SetRenderState(RenderState::StencilPass, StencilOp::Decr);
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
}

namespace {

void ShadowSubtree(CD3DFrame& frame, const Matrix4& parent, const Vec3& light, RenderDevice& device) {
    const Matrix4 combined = frame.matrix * parent;
    if (frame.mesh) {
        device.SetTransform(TransformType::World, combined);
        Matrix4 rotation = combined;
        rotation.SetTranslation({0.0f, 0.0f, 0.0f});
        Matrix4 inverse;
        const Vec3 local =
            rotation.Inverse(inverse) ? TransformNormal(light, inverse) : TransformNormal(light, rotation);
        frame.mesh->RenderShadowVolume(device, local);
    }
    for (CD3DFrame* child = frame.child.get(); child; child = child->next.get())
        ShadowSubtree(*child, combined, light, device);
}

} // namespace

void CD3DFile::RenderShadowVolume(const Vec3& light, RenderDevice& renderDevice, const Matrix4& world) {
    if (!shadowFrame)
        return;
    const Matrix4 root = matrix * world;
    renderDevice.SetTransform(TransformType::World, root);
    if (shadowFrame == this) {
        // The root's combined matrix is already its own matrix times the world.
        ShadowSubtree(*this, world, light, renderDevice);
        return;
    }
    ShadowSubtree(*shadowFrame, root, light, renderDevice);
}
