/*
 * Builds a drawable model from an XML description. Create reads render settings, gets the geometry
 * file through the model manager, records the bounds and radius, and patches the file's materials
 * and textures. FinalMatrix and GetBoundingBox apply the optional local transform and the 2D axis
 * swap. The draw and shadow state-block handles are dropped on each texture-factor change and
 * device event, with 0 meaning none.
 */
#include "render/Model.h"

#include <algorithm>
#include <cmath>

#include "log/DebugLog.h"
#include "core/Hash.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "render/D3DFile.h"
#include "render/TextureCache.h"
#include "render/XModelManager.h"

namespace {

// A missing key leaves filter unchanged; for example, "linear" in any case gives 2, while an
// unknown name logs and gives 1.
void ReadFilter(const enXml& root, std::string_view key, int& filter) {
    std::string text;
    if (!root.GetStringSubParameter(key, text))
        return;
    if (EqualsNoCase(text, "NONE")) {
        filter = 0;
    } else if (EqualsNoCase(text, "POINT")) {
        filter = 1;
    } else if (EqualsNoCase(text, "LINEAR")) {
        filter = 2;
    } else {
        CDebugLog::GetInstance().WriteLevel(1, "Unknown texture filter type met: %s. Setting POINT.",
                                            text.c_str());
        filter = 1;
    }
}

// A missing key keeps the current value.
void ReadBool(const enXml& root, std::string_view key, bool& value) {
    (void)root.GetBoolSubParameter(key, value);
}

} // namespace

CModel::CModel() : modelBox(kEmptyMeshBox) {}

CModel::~CModel() {
    DropStateBlocks();
}

// Resetting first means a reused model keeps nothing of an earlier Create, and a failed call ends
// with the same cleared flags.
bool CModel::Create(RenderDevice* device, std::string_view path) {
    m_device = device;
    file = nullptr;
    m_ownedFile.reset();
    name.clear();
    bUseAlpha = false;
    bZWriteEnable = bZBufferEnable = true;

    const enXml* root = XmlCache::GetInstance().Get(path);
    if (!root)
        return false;
    if (root->GetName() != "Model") {
        const std::string given(path);
        CDebugLog::GetInstance().WriteLevel(
            1, "Failed to create Model by XML: %s -- tag name must be \"Model\".", given.c_str());
        return false;
    }
    root->GetStringAttribute("Name", name);
    std::string fileName;
    root->GetStringSubParameter("FileName", fileName);
    ReadSettings(*root);

    // FileName is resolved relative to the XML's own path.
    const std::string xPath = MakeFullPath(fileName, root->GetSourcePath());
    CXModelManager& manager = CXModelManager::GetInstance();
    if (device)
        manager.SetDevice(device);
    file = manager.GetModelByFileName(xPath, bCachable, &m_ownedFile);
    if (!file) {
        // Flags are put back to defaults, but values such as cullMode and the filters keep what
        // was read.
        bUseAlpha = false;
        bZWriteEnable = bZBufferEnable = true;
        name.clear();
        return false;
    }
    ReadLocalTransform(*root);
    // Bounds come from the untransformed file, so the local transform affects neither modelBox nor
    // the radius.
    modelBox = file->GetBoundingBox(Matrix4::Identity());
    const float bx = std::max(std::fabs(modelBox.vMin.x), std::fabs(modelBox.vMax.x));
    const float by = std::max(std::fabs(modelBox.vMin.y), std::fabs(modelBox.vMax.y));
    const float bz = std::max(std::fabs(modelBox.vMin.z), std::fabs(modelBox.vMax.z));
    // Uses the farthest extent on each axis; for example, min (-1,-2,0) and max (3,1,2) give 3, 2,
    // 2 and a radius of sqrt(17), about 4.12.
    boundingRadius = std::sqrt(bx * bx + by * by + bz * bz);
    if (bEnableSpecular)
        ApplySpecular();
    ApplyCustomTexture(*root);
    return true;
}

void CModel::ReadSettings(const enXml& root) {
    // bUseAlpha is read first because it sets the depth-write default below.
    ReadBool(root, "bUseAlpha", bUseAlpha);
    std::string text;
    if (root.GetStringSubParameter("sAlphaFunction", text)) {
        // An unknown name means modulate, and an absent key keeps the current value.
        if (EqualsNoCase(text, "Add"))
            alphaFunction = kAlphaAdd;
        else if (EqualsNoCase(text, "Saturate"))
            alphaFunction = kAlphaSaturate;
        else
            alphaFunction = kAlphaModulate;
    }
    if (root.GetStringSubParameter("sCullMode", text)) {
        // Unknown cull names leave cullMode unchanged.
        if (EqualsNoCase(text, "CCW"))
            cullMode = 3;
        else if (EqualsNoCase(text, "CW"))
            cullMode = 2;
        else if (EqualsNoCase(text, "NONE"))
            cullMode = 1;
    }
    ReadFilter(root, "sMIPFilter", mipFilter);
    ReadFilter(root, "sMINMAGFilter", minMagFilter);
    // A blended model writes depth only when its file asks for it.
    if (bUseAlpha)
        bZWriteEnable = false;
    ReadBool(root, "bZBufferEnable", bZBufferEnable);
    // Read after the alpha default, so an explicit bZWriteEnable wins.
    ReadBool(root, "bZWriteEnable", bZWriteEnable);
    ReadBool(root, "bEnableLighting", bEnableLighting);
    ReadBool(root, "bEnableDynamicLighting", bEnableDynamicLighting);
    ReadBool(root, "bCastShadow", bCastShadow);
    ReadBool(root, "bEnableSpecular", bEnableSpecular);
    root.GetVector3SubParameter("p3SpecularColor", specularColor);
    root.GetFloatSubParameter("fSpecularPower", specularPower);
    root.GetHexSubParameter("dwTextureFactor", textureFactor);
    ReadBool(root, "b2D", b2D);
    ReadBool(root, "bCachable", bCachable);
    ReadBool(root, "bDeferrable", bDeferrable);
}

void CModel::ReadLocalTransform(const enXml& root) {
    Vec3 position, rotation, scale{1.0f, 1.0f, 1.0f};
    root.GetVector3SubParameter("p3Position", position);
    root.GetVector3SubParameter("p3Rotation", rotation);
    root.GetVector3SubParameter("p3Scale", scale);
    // A near-identity transform skips the matrix and leaves hasLocalTransform as it was.
    if (LengthSq(position) <= kBoxEpsilon && LengthSq(rotation) <= kBoxEpsilon &&
        LengthSq(scale - Vec3{1.0f, 1.0f, 1.0f}) <= kBoxEpsilon)
        return;
    const auto radians = [](float degrees) {
        // Converts degrees to radians through 1/180 times pi.
        return static_cast<float>(degrees * 0.0055555557f * 3.141592653589793);
    };
    const float ax = radians(rotation.x), ay = radians(rotation.y), az = radians(rotation.z);
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    Matrix4 m;
    // Each row is renormalised and then scaled by its own axis; for example, scale (2,1,1) doubles
    // only the first row.
    const float rows[3][3] = {
        {cy * cz, cy * sz, -sy},
        {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
        {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy},
    };
    const float scales[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r) {
        const float length =
            std::sqrt(rows[r][0] * rows[r][0] + rows[r][1] * rows[r][1] + rows[r][2] * rows[r][2]);
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c] / length * scales[r];
        m.m[r][3] = 0.0f;
    }
    m.SetTranslation(position);
    localMatrix = m;
    hasLocalTransform = true;
}

void CModel::ApplySpecular() {
    struct tSpecular {
        ColorValue color;
        float power;
    } specular{{specularColor.x, specularColor.y, specularColor.z, 1.0f}, specularPower};
    // The lambda captures nothing, so the values travel through the void pointer; every material
    // of every mesh is overwritten in place.
    file->ForEachMesh(
        [](CD3DMesh& mesh, void* context) {
            const auto& s = *static_cast<const tSpecular*>(context);
            for (Material& material : mesh.materials) {
                material.specular = s.color;
                material.power = s.power;
            }
        },
        &specular);
}

void CModel::ApplyCustomTexture(const enXml& root) {
    std::string custom;
    if (!root.GetStringSubParameter("sCustomTexture", custom) || !m_device)
        return;
    Texture* texture =
        CTextureCache::GetInstance().LoadTexture(*m_device, MakeFullPath(custom, root.GetSourcePath()));
    if (!texture)
        return;
    file->ForEachMesh(
        [](CD3DMesh& mesh, void* context) {
            // Every texture slot of every mesh gets the one custom texture.
            std::fill(mesh.textures.begin(), mesh.textures.end(), static_cast<Texture*>(context));
        },
        texture);
    if (bCachable)
        CDebugLog::GetInstance().WriteLevel(
            2, "CModel::Create(): Warning! Applying custom texture to cacheable mesh (%s).",
            root.GetSourcePath().c_str());
}

Matrix4 CModel::FinalMatrix(const Matrix4& world) const {
    Matrix4 w = world;
    // Flat elements are placed in screen units (x right, y down); the screen camera shows x
    // mirrored, so x is turned here to draw them where their boxes, and the mouse hits, are.
    if (b2D)
        w.SetTranslation({-world.m[3][0], world.m[3][2], -world.m[3][1]});
    // The local matrix is multiplied on the left of the world matrix.
    return hasLocalTransform ? localMatrix * w : w;
}

Box3 CModel::GetBoundingBox(const Matrix4& m) const {
    if (!file)
        return kEmptyMeshBox;
    Box3 box = file->GetBoundingBox(hasLocalTransform ? localMatrix * m : m);
    if (!b2D || IsBoxEmpty(box))
        return box;
    // Undoes FinalMatrix's swap on the box by mapping (x,y,z) to (-x,-z,y); negation swaps the
    // ends, so min and max are re-sorted.
    const Vec3 a{-box.vMin.x, -box.vMin.z, box.vMin.y};
    const Vec3 b{-box.vMax.x, -box.vMax.z, box.vMax.y};
    return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

// The returned index is what SetClipPlane takes.
size_t CModel::AddClipPlane(const ClipPlane& plane) {
    clipPlanes.push_back(plane);
    return clipPlanes.size() - 1;
}

void CModel::SetClipPlane(size_t index, const ClipPlane& plane) {
    // An out-of-range index is ignored.
    if (index < clipPlanes.size())
        clipPlanes[index] = plane;
}

void CModel::SetAlpha(uint8_t alpha) {
    // The RGB bytes are kept and the top byte replaced; for example, 0x80FF0000 with alpha 0x40
    // gives 0x40FF0000.
    textureFactor = (textureFactor & 0x00FFFFFFu) | (uint32_t{alpha} << 24);
    DropStateBlocks();
}

void CModel::SetColor(uint32_t argb) {
    textureFactor = argb;
    DropStateBlocks();
}

void CModel::DropStateBlocks() {
    // Without a device the handles are only forgotten, not deleted.
    if (m_device) {
        if (drawStateBlock)
            m_device->DeleteStateBlock(drawStateBlock);
        if (shadowStateBlock)
            m_device->DeleteStateBlock(shadowStateBlock);
    }
    drawStateBlock = shadowStateBlock = 0;
}

int CModel::InitDeviceObjects(RenderDevice* device) {
    DropStateBlocks();
    // A null device keeps the one set by Create.
    if (device)
        m_device = device;
    return 0;
}

int CModel::RestoreDeviceObjects() {
    DropStateBlocks();
    // Only an owned file is restored; a file not held in m_ownedFile is left alone.
    if (m_ownedFile && m_device)
        m_ownedFile->RestoreDeviceObjects(*m_device);
    return 0;
}

int CModel::InvalidateDeviceObjects() {
    DropStateBlocks();
    if (m_ownedFile)
        m_ownedFile->InvalidateDeviceObjects();
    return 0;
}

int CModel::DeleteDeviceObjects() {
    DropStateBlocks();
    if (m_ownedFile)
        m_ownedFile->Destroy();
    // The device may go after this; the next InitDeviceObjects hands one in again.
    m_device = nullptr;
    return 0;
}
