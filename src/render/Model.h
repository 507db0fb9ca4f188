#pragma once

// What an entity draws: an X file (through the X-file cache) plus the render settings of a small
// XML model file ("Model" root, one sub-parameter per setting). The settings are recorded once
// into a device state block for drawing and one for the stencil shadow pass; both are dropped by
// every device event and colour change and recorded again at the next draw.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "platform/RenderDevice.h"
#include "render/RenderKey.h"

class CD3DFile;

// sAlphaFunction values.
enum : int { kAlphaModulate = 0, kAlphaAdd = 1, kAlphaSaturate = 2 };

class CModel {
public:
    CModel();
    virtual ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // Fills the model from the model file at `path`; false when the file, its root or its X file
    // cannot be had. `device` draws the model from now on (not owned; may be null in tools).
    bool Create(RenderDevice* device, std::string_view path);
    // Draws the model under the entity's world matrix.
    void Render(const Matrix4& world);
    // Draws the shadow pass state for a shadow-casting model (3D, opaque).
    void RenderShadow(const Matrix4& world);
    // The X file's box under (localMatrix, then) `m`, mapped into screen axes for 2D models.
    [[nodiscard]] Box3 GetBoundingBox(const Matrix4& m) const;

    // Clip planes in model space (a x + b y + c z + d >= 0 is kept); AddClipPlane returns the
    // index. A deferrable model stops being deferrable once it has one.
    size_t AddClipPlane(const ClipPlane& plane);
    void SetClipPlane(size_t index, const ClipPlane& plane);

    void SetAlpha(uint8_t alpha);
    [[nodiscard]] uint8_t GetAlpha() const noexcept { return static_cast<uint8_t>(textureFactor >> 24); }
    void SetColor(uint32_t argb);
    // No animation frames in these files: AdvanceFrame changes nothing, GetFrameCount is 0.
    void AdvanceFrame() {}
    [[nodiscard]] int GetFrameCount() const noexcept { return 0; }

    // Device events, forwarded by the entity; each returns 0.
    int InitDeviceObjects(RenderDevice* device);
    int RestoreDeviceObjects();
    int InvalidateDeviceObjects();
    int DeleteDeviceObjects();

    // Camera, draw state block, lights and texture transform: what a draw of this model (or a
    // batch it starts) is drawn with.
    void ApplyRenderSettings();
    [[nodiscard]] RenderDevice* GetDevice() const noexcept { return m_device; }

    // The final matrix the model is drawn with (2D mapping, local transform).
    [[nodiscard]] Matrix4 FinalMatrix(const Matrix4& world) const;
    [[nodiscard]] StateBlockHandle GetDrawStateBlock() const noexcept { return drawStateBlock; }
    [[nodiscard]] StateBlockHandle GetShadowStateBlock() const noexcept { return shadowStateBlock; }
    [[nodiscard]] bool OwnsFile() const noexcept { return m_ownedFile != nullptr; }

    // Settings (read by the entity code, the batches and the tests).
    bool bCachable = true;
    bool hasLocalTransform = false;
    bool bUseAlpha = false;
    bool bZWriteEnable = true;
    bool bZBufferEnable = true;
    bool b2D = false;
    bool bDeferrable = false;
    bool bEnableLighting = false;
    bool bEnableDynamicLighting = false;
    bool bCastShadow = false;
    bool bEnableSpecular = false;
    bool bTextureTransform = false;

    CD3DFile* file = nullptr; // shared through the cache, or m_ownedFile
    Matrix4 localMatrix;
    int alphaFunction = kAlphaModulate;
    int cullMode = 2;
    int mipFilter = 1;
    int minMagFilter = 1;
    std::string name;
    Box3 modelBox;
    float boundingRadius = 0.0f;
    Vec3 specularColor;
    float specularPower = 10.0f;
    uint32_t textureFactor = 0xFFFFFFFFu;
    // Colour (0x00RRGGBB) added to an opaque model's colour while it flashes from a hit; 0 = none.
    uint32_t hitFlash = 0;
    Matrix4 textureMatrix; // stage 0 while bTextureTransform (written by texture-scrolling behaviours)
    std::vector<ClipPlane> clipPlanes;
    tRenderKey renderKey; // filled by the deferral buffer on the first batched draw

private:
    void ReadSettings(const class enXml& root);
    void ReadLocalTransform(const enXml& root);
    void ApplySpecular();
    void ApplyCustomTexture(const enXml& root);
    void DropStateBlocks();
    void RecordDrawStateBlock();
    void RecordShadowStateBlock();
    void SetClipPlanesOnDevice(const Matrix4& final);

    RenderDevice* m_device = nullptr;
    std::unique_ptr<CD3DFile> m_ownedFile;
    StateBlockHandle drawStateBlock = 0;
    StateBlockHandle shadowStateBlock = 0;
};
