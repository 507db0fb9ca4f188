/*
 * Connects entity render hooks to CModel through plain functions and lambdas without captures,
 * each of which forwards one hook to a model. LoadModel builds a model on the entity manager's
 * device and hands out a raw pointer that only DestroyModel deletes. ModelDeviceEvent maps each
 * device event to one CModel method and reports success when that method returns 0. The texture
 * hooks write into textureMatrix and turn on bTextureTransform, which ApplyRenderSettings later
 * sends to texture stage 0.
 */
#include "render/ModelHooks.h"

#include "entities/EntityManager.h"
#include "entities/RenderSeam.h"
#include "render/D3DFile.h"
#include "render/Model.h"
#include "render/XModelManager.h"

namespace {

CModel* LoadModel(std::string_view path, bool linearFilters) {
    auto model = std::make_unique<CModel>();
    // The linear filter values are stored before Create reads the model file.
    if (linearFilters)
        model->mipFilter = model->minMagFilter = 2;
    // On failure the unique_ptr frees the half-built model, so the caller gets nullptr and owns
    // nothing.
    if (!model->Create(enEntityManager::GetInstance().GetDevice(), path))
        return nullptr;
    return model.release();
}

bool ModelDeviceEvent(CModel* model, eDeviceEvent event, RenderDevice* device) {
    switch (event) {
    case eDeviceEvent::Init:
        return model->InitDeviceObjects(device) == 0;
    case eDeviceEvent::Restore:
        return model->RestoreDeviceObjects() == 0;
    case eDeviceEvent::Invalidate:
        return model->InvalidateDeviceObjects() == 0;
    case eDeviceEvent::Delete:
        return model->DeleteDeviceObjects() == 0;
    }
    // An event outside the four handled cases counts as a failure.
    return false;
}

bool GetGeometryBox(std::string_view path, Box3& box) {
    // The box is overwritten even on failure. An empty metrics box means the path gave no
    // geometry, so the lookup reports false.
    box = CXModelManager::GetInstance().GetModelMetrics(path);
    return !IsBoxEmpty(box);
}

} // namespace

void InstallModelRenderHooks() {
    tEntityRenderHooks& hooks = GetEntityRenderHooks();
    hooks.LoadModel = LoadModel;
    // The hooks own what LoadModel handed out.
    hooks.DestroyModel = [](CModel* model) { delete model; };
    hooks.AdvanceFrame = [](CModel* model) { model->AdvanceFrame(); };
    hooks.GetFrameCount = [](const CModel* model) { return model->GetFrameCount(); };
    // A flat model's box in screen axes, so that its entity's box covers it on the screen.
    hooks.GetModelBox = [](const CModel* model) {
        // Only a 2D model is passed through GetBoundingBox, which maps it into screen axes. A 3D
        // model returns its stored modelBox unchanged.
        return model->b2D ? model->GetBoundingBox(Matrix4::Identity()) : model->modelBox;
    };
    hooks.Is2D = [](const CModel* model) { return model->b2D; };
    hooks.UsesAlpha = [](const CModel* model) { return model->bUseAlpha; };
    hooks.GetAlpha = [](const CModel* model) { return model->GetAlpha(); };
    hooks.SetAlpha = [](CModel* model, uint8_t alpha) { model->SetAlpha(alpha); };
    hooks.SetColor = [](CModel* model, uint32_t argb) { model->SetColor(argb); };
    // Only the RGB bits are kept, and ApplyRenderSettings ORs in an opaque alpha. For example,
    // 0x80FF0000 is stored as 0x00FF0000.
    hooks.SetHitFlash = [](CModel* model, uint32_t rgb) { model->hitFlash = rgb & 0x00FFFFFFu; };
    hooks.SetTextureTranslation = [](CModel* model, float u, float v) {
        // Row 2 holds the translation because stage 0 runs with a Count2 texture transform, so u
        // and v shift every texture coordinate.
        model->textureMatrix.m[2][0] = u;
        model->textureMatrix.m[2][1] = v;
        model->bTextureTransform = true;
    };
    hooks.SetTextureScaleV = [](CModel* model, float scale) {
        model->textureMatrix.m[1][1] = scale;
        model->bTextureTransform = true;
    };
    hooks.RenderModel = [](CModel* model, const Matrix4& world) { model->Render(world); };
    hooks.RenderShadow = [](CModel* model, const Matrix4& world) { model->RenderShadow(world); };
    hooks.ModelDeviceEvent = ModelDeviceEvent;
    hooks.GetGeometryBox = GetGeometryBox;
}
