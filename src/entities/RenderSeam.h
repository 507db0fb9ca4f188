#pragma once

// What the entity code asks of models and fonts. The rendering resources install these hooks
// when they start; until then every hook is empty, so no entity gets a model or a font and
// entities draw nothing. Tests install their own to watch what entities ask for.
// The model hooks are installed together and only called for a model that the installed
// `LoadModel` produced; the font and batch hooks may come separately.

#include <cstdint>
#include <string_view>

#include "core/Box3.h"
#include "core/Math.h"

class CModel;
class CFont;
class RenderDevice;

enum class eDeviceEvent { Init, Restore, Invalidate, Delete };

struct tEntityRenderHooks {
    // A loaded model for the model file at `path`, or nullptr. `linearFilters` sets the MIP and
    // min/mag filters to linear before loading (game entities).
    CModel* (*LoadModel)(std::string_view path, bool linearFilters) = nullptr;
    void (*DestroyModel)(CModel* model) = nullptr;
    void (*AdvanceFrame)(CModel* model) = nullptr;
    // Number of animation frames of the model.
    int (*GetFrameCount)(const CModel* model) = nullptr;
    // The model's box in model space.
    Box3 (*GetModelBox)(const CModel* model) = nullptr;
    bool (*Is2D)(const CModel* model) = nullptr;
    bool (*UsesAlpha)(const CModel* model) = nullptr;
    uint8_t (*GetAlpha)(const CModel* model) = nullptr;
    void (*SetAlpha)(CModel* model, uint8_t alpha) = nullptr;
    // Sets the colour and re-applies it.
    void (*SetColor)(CModel* model, uint32_t argb) = nullptr;
    // Colour (0x00RRGGBB) added to the lit colour of an opaque model from its next draw; 0 ends it.
    void (*SetHitFlash)(CModel* model, uint32_t rgb) = nullptr;
    // Sets the model's texture translation (u, v) and switches its texture transform on.
    void (*SetTextureTranslation)(CModel* model, float u, float v) = nullptr;
    // Sets the v scale of the model's texture transform and switches it on (stretched beams).
    void (*SetTextureScaleV)(CModel* model, float scale) = nullptr;
    void (*RenderModel)(CModel* model, const Matrix4& world) = nullptr;
    void (*RenderShadow)(CModel* model, const Matrix4& world) = nullptr;
    // Forwards a device event (`device` given for Init); false on failure.
    bool (*ModelDeviceEvent)(CModel* model, eDeviceEvent event, RenderDevice* device) = nullptr;

    // The bounding box of the geometry file at `path` from the X-file cache; false when it cannot
    // be read.
    bool (*GetGeometryBox)(std::string_view path, Box3& box) = nullptr;

    // The font of that name from the font cache, or nullptr.
    CFont* (*FindFont)(std::string_view name) = nullptr;
    // Text at `position` (world translation), scaled by (scaleX, scaleY), in `argb` with `flags`.
    void (*DrawText)(CFont* font, const Vec3& position, float scaleX, float scaleY, uint32_t argb,
                     uint32_t flags, std::string_view text) = nullptr;
    // Draws the pending deferred (batched) models.
    void (*FlushDeferred)() = nullptr;
};

// The process-wide hooks; assign fields to install, assign {} to remove.
[[nodiscard]] tEntityRenderHooks& GetEntityRenderHooks() noexcept;
