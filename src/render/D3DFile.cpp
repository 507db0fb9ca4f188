/*
 * Builds and uses a frame tree from parsed X-file objects. CD3DFile::Load passes each object to
 * LoadObject, which hangs frames, meshes and transform matrices under the root, and then looks up
 * the "$ShadowModel" frame. Each mesh keeps a system copy made at load and a device copy made by
 * Prepare; ReleaseDeviceMesh drops the device copy and RestoreDeviceObjects makes it again. Render
 * and GetBoundingBox walk the frames with combined matrices and skip the shadow frame's subtree,
 * while the mesh-only passes reach every mesh. A failed load calls Destroy, so the file is left
 * empty.
 */
#include "render/D3DFile.h"

#include <algorithm>
#include <cstring>

#include "core/Hash.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"
#include "render/TextureCache.h"
#include "render/XFile.h"

namespace {

// Identity with the x axis negated. Every frame starts with this matrix, and Destroy puts it back
// on the root.
Matrix4 MirrorX() {
    Matrix4 m;
    m.m[0][0] = -1.0f;
    return m;
}

// Keeps at most 511 characters, and substr copes with shorter names. For example, a 600-character
// name keeps its first 511.
std::string ClampName(std::string_view name) {
    return std::string(name.substr(0, kMaxFrameNameLength));
}

// Visits `first` and its siblings in order, each followed by its subtree, with combined
// matrices (frame matrix x parent's). `visit` returns false to leave a frame's subtree out.
template <class Visit> void WalkFrames(CD3DFrame* first, const Matrix4& parent, Visit& visit) {
    for (CD3DFrame* frame = first; frame; frame = frame->next.get()) {
        // The frame's matrix is on the left, so with row vectors the frame's own transform applies
        // first and then its parents' transforms up to `world`.
        const Matrix4 combined = frame->matrix * parent;
        // Siblings are still visited when this returns false; only the subtree below is skipped.
        if (visit(*frame, combined))
            WalkFrames(frame->child.get(), combined, visit);
    }
}

// Visits every mesh in pre-order: a frame's mesh, then its children, then its siblings. It passes
// no matrices and cannot skip a subtree, so the shadow frame's meshes are visited too.
template <class Visit> void WalkMeshes(CD3DFrame* frame, Visit& visit) {
    for (; frame; frame = frame->next.get()) {
        if (frame->mesh)
            visit(*frame->mesh);
        WalkMeshes(frame->child.get(), visit);
    }
}

// `LoadFrame` of one data object into `parent`.
DeviceResult LoadObject(const tXObject& object, CD3DFrame& parent, std::string_view path,
                        RenderDevice* device) {
    switch (object.type) {
    case eXObjectType::Mesh: {
        // A second Mesh object in the same frame fails the whole load instead of replacing the
        // first.
        if (parent.mesh)
            return kDeviceInvalidData;
        parent.mesh = std::make_unique<CD3DMesh>(object.name);
        // A failure here ends the load, and CD3DFile::Load then destroys the whole tree.
        return parent.mesh->Load(*object.mesh, path, device);
    }
    case eXObjectType::FrameTransformMatrix:
        // Replaces the mirror the frame started with. A second matrix in the same frame overwrites
        // the first.
        parent.matrix = object.matrix;
        return kDeviceOk;
    case eXObjectType::Frame: {
        auto frame = std::make_unique<CD3DFrame>(object.name);
        // Kept so the children can still be loaded into this frame after ownership moves into
        // `parent.child`.
        CD3DFrame& added = *frame;
        // In front of the siblings, so siblings end up in the reverse of their file order.
        frame->next = std::move(parent.child);
        parent.child = std::move(frame);
        // A failing child stops the loop. The frames already added stay in the tree until the
        // caller destroys it.
        for (const tXObject& child : object.children) {
            const DeviceResult result = LoadObject(child, added, path, device);
            if (DeviceFailed(result))
                return result;
        }
        return kDeviceOk;
    }
    }
    // An object of a type not handled above is skipped without error.
    return kDeviceOk;
}

} // namespace

Box3 TransformBox(const Box3& box, const Matrix4& m) {
    Box3 out;
    // Corner i takes the max on x when bit 0 is set, on y for bit 1 and on z for bit 2, so i =
    // 0..7 covers all eight corners. For example, i = 5 is (max.x, min.y, max.z); corner 0 seeds
    // the result.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? box.vMax.x : box.vMin.x, (i & 2) ? box.vMax.y : box.vMin.y,
                          (i & 4) ? box.vMax.z : box.vMin.z};
        const Vec3 p = TransformCoord(corner, m);
        if (i == 0) {
            out = {p, p};
            continue;
        }
        out.vMin = {std::min(out.vMin.x, p.x), std::min(out.vMin.y, p.y), std::min(out.vMin.z, p.z)};
        out.vMax = {std::max(out.vMax.x, p.x), std::max(out.vMax.y, p.y), std::max(out.vMax.z, p.z)};
    }
    return out;
}

CD3DMesh::CD3DMesh(std::string_view meshName) : name(ClampName(meshName)) {}

CD3DMesh::~CD3DMesh() = default;

DeviceResult CD3DMesh::Load(const tXMeshData& data, std::string_view xFilePath, RenderDevice* device) {
    // Vertex bytes are copied raw from the parsed tXVertex array into the Xyz/Normal/Tex1 layout.
    // The memcpy is skipped for an empty array.
    std::vector<uint8_t> bytes(data.vertices.size() * sizeof(tXVertex));
    if (!bytes.empty())
        std::memcpy(bytes.data(), data.vertices.data(), bytes.size());
    systemMesh =
        CMesh::Create(Fvf::Xyz | Fvf::Normal | Fvf::Tex1, std::move(bytes), data.indices, data.attributes);
    // If CMesh::Create rejects the data, systemMesh stays null and the load fails.
    if (!systemMesh)
        return kDeviceInvalidData;
    const DeviceResult optimised = systemMesh->OptimizeInplace();
    if (DeviceFailed(optimised)) {
        // Dropped so a failed optimise leaves no system mesh; Prepare then returns false.
        systemMesh.reset();
        return optimised;
    }
    // One material and one texture slot per subset, since Render draws subset i with material i
    // and texture i.
    materialCount = static_cast<uint32_t>(data.materials.size());
    materials.assign(materialCount, Material{});
    textures.assign(materialCount, nullptr);
    // Without a device no texture is loaded and every slot stays nullptr.
    for (uint32_t i = 0; i < materialCount; ++i) {
        const tXMaterial& source = data.materials[i];
        Material& material = materials[i];
        material.diffuse = source.diffuse;
        material.emissive = source.emissive;
        material.power = source.power;
        // Ambient and specular stay 0: specular returns only through the model's settings.
        if (!source.textureFile.empty() && device)
            textures[i] = CTextureCache::GetInstance().LoadTexture(
                *device, MakeFullPath(source.textureFile, xFilePath));
    }
    return kDeviceOk;
}

void CD3DMesh::ReleaseDeviceMesh() {
    deviceMesh.reset();
    shadowVertexBuffer.reset();
    // The shadow faces and edges are built from the device copy, so they go with it.
    shadowFaces.clear();
    shadowEdges.clear();
    // Lets BuildShadowData build again from the next device copy.
    bShadowBuilt = false;
}

bool CD3DMesh::Prepare(RenderDevice& device) {
    if (!systemMesh)
        return false;
    // Any old device copy is released first, so a second Prepare rebuilds the copy and drops stale
    // shadow data.
    ReleaseDeviceMesh();
    // The device copy keeps the system mesh's vertex format.
    if (DeviceFailed(systemMesh->CloneMeshFvf(systemMesh->GetFvf(), &device, deviceMesh)))
        return false;
    // The box is computed once per mesh, from the first device copy. The flag is set before the
    // lock, so a failed lock leaves meshBox empty from then on.
    if (!bMeshBoxComputed) {
        bMeshBoxComputed = true;
        void* vertices = nullptr;
        if (DeviceSucceeded(deviceMesh->LockVertexBuffer(LockFlags::ReadOnly, vertices))) {
            const Box3 box =
                ComputeBoundingBox(vertices, deviceMesh->GetVertexCount(), deviceMesh->GetStride());
            deviceMesh->UnlockVertexBuffer();
            // A degenerate (point) box stays empty.
            if (LengthSq(box.vMax - box.vMin) >= kBoxEpsilon && !IsBoxEmpty(box))
                meshBox = box;
        }
    }
    return true;
}

void CD3DMesh::Render(RenderDevice& device) const {
    // Nothing is drawn before Prepare, or for a mesh without materials even if it has geometry.
    if (!deviceMesh || materialCount == 0)
        return;
    for (uint32_t i = 0; i < materialCount; ++i) {
        // With bUseMaterials false, the subsets draw with whatever material and texture the device
        // already has.
        if (bUseMaterials) {
            device.SetMaterial(materials[i]);
            device.SetTexture(0, textures[i]);
        }
        deviceMesh->DrawSubset(device, i);
    }
}

CD3DFrame::CD3DFrame(std::string_view frameName) : name(ClampName(frameName)), matrix(MirrorX()) {}

CD3DFrame::~CD3DFrame() {
    // A file with thousands of sibling frames must not recurse once per sibling.
    std::unique_ptr<CD3DFrame> sibling = std::move(next);
    // Each step moves the next sibling out before the current one is destroyed, so each frame's
    // own destructor sees an empty `next`. Children are still destroyed recursively.
    while (sibling)
        sibling = std::move(sibling->next);
}

// The siblings are searched by this loop and the children by recursion, so recursion depth follows
// tree depth and not the number of siblings.
CD3DFrame* CD3DFrame::FindFrame(std::string_view frameName) {
    for (CD3DFrame* frame = this; frame; frame = frame->next.get()) {
        if (EqualsNoCase(frame->name, frameName))
            return frame;
        if (frame->child)
            if (CD3DFrame* found = frame->child->FindFrame(frameName))
                return found;
    }
    return nullptr;
}

CD3DFile::CD3DFile() : CD3DFrame("CD3DFile_Root") {}

CD3DFile::~CD3DFile() = default;

DeviceResult CD3DFile::CreateFromFile(RenderDevice* renderDevice, std::string_view path) {
    std::vector<uint8_t> bytes;
    // Any read failure is reported as kDeviceFileNotFound. `path` is passed on so that texture
    // names resolve against it.
    if (!FileSystem::ReadFile(path, bytes))
        return kDeviceFileNotFound;
    return CreateFromMemory(renderDevice, bytes.data(), bytes.size(), path);
}

DeviceResult CD3DFile::CreateFromMemory(RenderDevice* renderDevice, const void* data, size_t size,
                                        std::string_view path) {
    std::vector<tXObject> objects;
    // A parse failure returns before Load, so the file's previous contents are kept.
    const DeviceResult parsed = ParseXFile(data, size, objects);
    if (DeviceFailed(parsed))
        return parsed;
    return Load(renderDevice, objects, path);
}

DeviceResult CD3DFile::Load(RenderDevice* renderDevice, const std::vector<tXObject>& objects,
                            std::string_view path) {
    // Earlier contents are dropped first, so objects are never appended to an old tree.
    Destroy();
    // Stored even when null; GetBoundingBox then takes boxes from the system copies.
    device = renderDevice;
    for (const tXObject& object : objects) {
        // Any object's failure is reported as kDeviceInvalidData and empties the file.
        if (DeviceFailed(LoadObject(object, *this, path, renderDevice))) {
            Destroy();
            return kDeviceInvalidData;
        }
    }
    // Case is ignored here, while Render, GetBoundingBox and deferral collection skip only the
    // exact name.
    if (EqualsNoCase(name, kShadowFrameName))
        shadowFrame = this;
    else
        shadowFrame = child ? child->FindFrame(kShadowFrameName) : nullptr;
    return kDeviceOk;
}

void CD3DFile::Render(RenderDevice& renderDevice, const Matrix4& world) {
    auto visit = [&renderDevice](CD3DFrame& frame, const Matrix4& combined) {
        // Returning false also skips the subtree, so nothing under the shadow frame is drawn.
        if (frame.name == kShadowFrameName)
            return false;
        if (frame.mesh) {
            // Set before Prepare and Render, so the subsets draw in this frame's combined space.
            renderDevice.SetTransform(TransformType::World, combined);
            // A mesh released by InvalidateDeviceObjects is rebuilt here when first drawn. If
            // Prepare fails, Render draws nothing.
            if (!frame.mesh->IsPrepared())
                frame.mesh->Prepare(renderDevice);
            frame.mesh->Render(renderDevice);
        }
        return true;
    };
    // Starts from the root itself, so the root's mesh is drawn and its matrix is applied to every
    // frame.
    WalkFrames(static_cast<CD3DFrame*>(this), world, visit);
}

Box3 CD3DFile::GetBoundingBox(const Matrix4& world) {
    // The first non-empty mesh box replaces the empty start, and later boxes widen it. For
    // example, x ranges [0, 1] and [3, 4] give [0, 4].
    Box3 result = kEmptyMeshBox;
    bool any = false;
    auto visit = [this, &result, &any](CD3DFrame& frame, const Matrix4& combined) {
        if (frame.name == kShadowFrameName)
            return false;
        CD3DMesh* mesh = frame.mesh.get();
        if (!mesh)
            return true;
        // With a device, the box comes from the device copy that Prepare makes.
        if (!mesh->bMeshBoxComputed && device)
            mesh->Prepare(*device);
        if (!mesh->bMeshBoxComputed && mesh->systemMesh) {
            // No device yet (metrics at start-up): the box comes from the system copy.
            mesh->bMeshBoxComputed = true;
            const CMesh& system = *mesh->systemMesh;
            const Box3 box =
                ComputeBoundingBox(system.GetVertices().data(), system.GetVertexCount(), system.GetStride());
            if (LengthSq(box.vMax - box.vMin) >= kBoxEpsilon && !IsBoxEmpty(box))
                mesh->meshBox = box;
        }
        // A mesh whose box stayed empty (degenerate, or never computed) adds nothing.
        if (IsBoxEmpty(mesh->meshBox))
            return true;
        // The eight corners are transformed, so a rotated mesh gives a larger box than its own.
        const Box3 box = TransformBox(mesh->meshBox, combined);
        if (!any) {
            result = box;
            any = true;
        } else {
            result.vMin = {std::min(result.vMin.x, box.vMin.x), std::min(result.vMin.y, box.vMin.y),
                           std::min(result.vMin.z, box.vMin.z)};
            result.vMax = {std::max(result.vMax.x, box.vMax.x), std::max(result.vMax.y, box.vMax.y),
                           std::max(result.vMax.z, box.vMax.z)};
        }
        return true;
    };
    WalkFrames(static_cast<CD3DFrame*>(this), world, visit);
    return result;
}

void CD3DFile::RestoreDeviceObjects(RenderDevice& renderDevice) {
    device = &renderDevice;
    // Every mesh gets a new device copy at once, the shadow frame's included. A mesh without a
    // system copy stays unprepared.
    auto prepare = [&renderDevice](CD3DMesh& mesh) { mesh.Prepare(renderDevice); };
    WalkMeshes(static_cast<CD3DFrame*>(this), prepare);
}

void CD3DFile::InvalidateDeviceObjects() {
    auto release = [](CD3DMesh& mesh) { mesh.ReleaseDeviceMesh(); };
    WalkMeshes(static_cast<CD3DFrame*>(this), release);
}

void CD3DFile::Destroy() {
    // Only the root's mesh and its children go. The root's next sibling, device pointer and
    // deferral fields are kept.
    mesh.reset();
    child.reset();
    shadowFrame = nullptr;
    // Reset so that a reload without a root transform matrix starts from the same mirror.
    matrix = MirrorX();
}

void CD3DFile::ForEachMesh(void (*fn)(CD3DMesh& mesh, void* context), void* context) {
    // Wraps the plain function pointer so it can be passed to WalkMeshes. `context` goes to every
    // call unchanged.
    auto call = [fn, context](CD3DMesh& mesh) { fn(mesh, context); };
    WalkMeshes(static_cast<CD3DFrame*>(this), call);
}
