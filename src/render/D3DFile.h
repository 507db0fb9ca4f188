#pragma once

// An X file held as a tree of frames with meshes, materials and textures. The root frame is the
// file itself; frames own their first child and their next sibling. Every frame starts with an
// x mirror (diag(-1, 1, 1, 1)) that a transform matrix in the file replaces.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "platform/RenderDevice.h"
#include "render/Mesh.h"

struct tXMeshData;
struct tXObject;

// The empty box: min (0, 0, 0), max just below zero on each axis.
inline constexpr float kBoxEpsilon = 1.1920929e-7f;
inline constexpr Box3 kEmptyMeshBox{{0.0f, 0.0f, 0.0f}, {-kBoxEpsilon, -kBoxEpsilon, -kBoxEpsilon}};
[[nodiscard]] constexpr bool IsBoxEmpty(const Box3& b) {
    return b.vMin.x > b.vMax.x || b.vMin.y > b.vMax.y || b.vMin.z > b.vMax.z;
}
// The axis-aligned box of `box`'s eight corners under `m`.
[[nodiscard]] Box3 TransformBox(const Box3& box, const Matrix4& m);

// One vertex of an X file's deferral geometry: position, normal and texture pair, in the root
// frame's space.
struct tDeferralVertex {
    Vec3 position;
    Vec3 normal;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(tDeferralVertex) == 32, "deferral geometry is read as 32-byte vertices");

inline constexpr size_t kMaxFrameNameLength = 511;
inline constexpr const char* kShadowFrameName = "$ShadowModel";

class CD3DMesh {
public:
    explicit CD3DMesh(std::string_view meshName);
    virtual ~CD3DMesh();
    CD3DMesh(const CD3DMesh&) = delete;
    CD3DMesh& operator=(const CD3DMesh&) = delete;

    // Builds the system mesh from parsed data, optimises it for the vertex cache and loads the
    // materials' textures (resolved against `xFilePath`) through the texture cache when a device
    // is given. 0 on success.
    [[nodiscard]] DeviceResult Load(const tXMeshData& data, std::string_view xFilePath, RenderDevice* device);
    // Makes the device copy (and the mesh box the first time). False when it cannot be made.
    bool Prepare(RenderDevice& device);
    // Releases the device copy and the shadow data built from it.
    void ReleaseDeviceMesh();
    // Draws every subset with its material and texture.
    void Render(RenderDevice& device) const;
    [[nodiscard]] bool IsPrepared() const noexcept { return deviceMesh != nullptr; }

    // Shadow volume: built once from the device copy (16-bit indices, 32-byte vertices only).
    [[nodiscard]] bool BuildShadowData();
    // Draws the extruded silhouette into the stencil buffer, `light` in the mesh's space.
    void RenderShadowVolume(RenderDevice& device, const Vec3& light);

    struct tShadowFace {
        Vec3 normal; // (v1 - v0) x (v2 - v0), not normalised
        float d = 0.0f;
        bool lit = false;
    };
    struct tShadowEdge {
        uint16_t i0 = 0, i1 = 0;
        Vec3 p0, p1;
        int32_t face0 = 0, face1 = -1;
    };

    std::string name;
    std::unique_ptr<CMesh> systemMesh;
    std::unique_ptr<CMesh> deviceMesh;
    uint32_t materialCount = 0;
    std::vector<Material> materials;
    std::vector<Texture*> textures; // from the texture cache; nullptr where there is none
    bool bUseMaterials = true;
    Box3 meshBox = kEmptyMeshBox;
    bool bMeshBoxComputed = false;
    std::vector<tShadowFace> shadowFaces;
    std::vector<tShadowEdge> shadowEdges;
    bool bShadowBuilt = false;
    std::unique_ptr<VertexBuffer> shadowVertexBuffer;
};

class CD3DFrame {
public:
    explicit CD3DFrame(std::string_view frameName);
    // Deletes the sibling chain without recursing through it.
    virtual ~CD3DFrame();
    CD3DFrame(const CD3DFrame&) = delete;
    CD3DFrame& operator=(const CD3DFrame&) = delete;

    // First frame in pre-order (this frame, its child subtree, then its next siblings) whose name
    // equals `frameName` without regard to case, or nullptr.
    [[nodiscard]] CD3DFrame* FindFrame(std::string_view frameName);

    std::string name;
    Matrix4 matrix;
    std::unique_ptr<CD3DMesh> mesh;
    std::unique_ptr<CD3DFrame> next;
    std::unique_ptr<CD3DFrame> child;
};

class CD3DFile : public CD3DFrame {
public:
    CD3DFile();
    ~CD3DFile() override;

    // Loads the X file (the device, when given, loads textures and makes device meshes later).
    // 0 on success; a failure leaves the file empty.
    [[nodiscard]] DeviceResult CreateFromFile(RenderDevice* device, std::string_view path);
    [[nodiscard]] DeviceResult CreateFromMemory(RenderDevice* device, const void* data, size_t size,
                                                std::string_view path);

    // Draws every frame but "$ShadowModel" (exact name) and its subtree under `world`.
    void Render(RenderDevice& device, const Matrix4& world);
    // Draws the volumes of the "$ShadowModel" frame's meshes for the light direction `light`
    // (world space) into the stencil buffer; nothing without such a frame.
    void RenderShadowVolume(const Vec3& light, RenderDevice& device, const Matrix4& world);
    // Box of the meshes under `world`, the shadow frames left out; kEmptyMeshBox when none.
    [[nodiscard]] Box3 GetBoundingBox(const Matrix4& world);
    void RestoreDeviceObjects(RenderDevice& device);
    void InvalidateDeviceObjects();
    // Drops all geometry; the file is then empty.
    void Destroy();
    // Calls `fn` with every mesh in pre-order.
    void ForEachMesh(void (*fn)(CD3DMesh& mesh, void* context), void* context);

    CD3DFrame* shadowFrame = nullptr;
    // Geometry for the deferral buffer, collected once (DeferralBuffer.cpp); a file that cannot
    // be batched clears bDeferralPossible for good.
    bool bDeferralPossible = true;
    bool bDeferralCollected = false;
    Material deferralMaterial;
    Texture* deferralTexture = nullptr;
    std::vector<tDeferralVertex> deferralVertices;
    std::vector<uint16_t> deferralIndices;
    // The device the file was loaded with (textures, device meshes); not owned.
    RenderDevice* device = nullptr;

private:
    [[nodiscard]] DeviceResult Load(RenderDevice* device, const std::vector<tXObject>& objects,
                                    std::string_view path);
};
