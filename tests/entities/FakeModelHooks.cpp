/*
 * Stands in for the entity render hooks with heap FakeModel objects passed around as CModel
 * pointers. LoadModel allocates one holding the requested path and a flat flag, and each hook that
 * reads a model casts it back. DestroyModel deletes it. InstallFakeModelHooks clears the
 * texture-translation record and points the shared hook table at these functions;
 * RemoveFakeModelHooks resets the table to its defaults and clears the record.
 */
#include "FakeModelHooks.h"

#include <string_view>

#include "entities/RenderSeam.h"

namespace {

struct FakeModel {
    std::string path;
    bool is2D;
};

// A function-local static, so the record exists before any hook runs and is shared by the hooks,
// InstallFakeModelHooks, RemoveFakeModelHooks and TextureTranslations.
std::vector<tTextureTranslation>& Record() {
    static std::vector<tTextureTranslation> record;
    return record;
}

// Precondition: the pointer must have come from LoadModel below, since it is simply reinterpreted
// as a FakeModel.
FakeModel* Fake(CModel* model) {
    return reinterpret_cast<FakeModel*>(model);
}

// A model is flat (2D) exactly when its path contains "Flat" anywhere, case-sensitively:
// "FlatBack.xml" is 2D, "Solid.xml" is not.
CModel* LoadModel(std::string_view path, bool /*linearFilters*/) {
    return reinterpret_cast<CModel*>(
        new FakeModel{std::string(path), path.find("Flat") != std::string_view::npos});
}

void DestroyModel(CModel* model) {
    delete Fake(model);
}

// Every fake model reports the same box, -1 to 1 on each axis, whatever its file.
Box3 GetModelBox(const CModel* /*model*/) {
    return {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
}

bool Is2D(const CModel* model) {
    return reinterpret_cast<const FakeModel*>(model)->is2D;
}

// The rest of the model hooks: entities call them for every model they hold.
void AdvanceFrame(CModel* /*model*/) {}
bool UsesAlpha(const CModel* /*model*/) {
    return false;
}
uint8_t GetAlpha(const CModel* /*model*/) {
    return 255;
}
void SetAlpha(CModel* /*model*/, uint8_t /*alpha*/) {}
void SetColor(CModel* /*model*/, uint32_t /*argb*/) {}
void Draw(CModel* /*model*/, const Matrix4& /*world*/) {}
bool DeviceEvent(CModel* /*model*/, eDeviceEvent /*event*/, RenderDevice* /*device*/) {
    return true;
}

// Stores the path exactly as it was given to LoadModel, so a test can tell which model's texture
// moved and in what order.
void SetTextureTranslation(CModel* model, float u, float v) {
    Record().push_back({Fake(model)->path, u, v});
}

} // namespace

void InstallFakeModelHooks() {
    Record().clear();
    tEntityRenderHooks& hooks = GetEntityRenderHooks();
    hooks.LoadModel = &LoadModel;
    hooks.DestroyModel = &DestroyModel;
    hooks.GetModelBox = &GetModelBox;
    hooks.Is2D = &Is2D;
    hooks.SetTextureTranslation = &SetTextureTranslation;
    hooks.AdvanceFrame = &AdvanceFrame;
    hooks.UsesAlpha = &UsesAlpha;
    hooks.GetAlpha = &GetAlpha;
    hooks.SetAlpha = &SetAlpha;
    hooks.SetColor = &SetColor;
    // Model and shadow drawing share the same no-op.
    hooks.RenderModel = &Draw;
    hooks.RenderShadow = &Draw;
    hooks.ModelDeviceEvent = &DeviceEvent;
}

void RemoveFakeModelHooks() {
    GetEntityRenderHooks() = {};
    Record().clear();
}

const std::vector<tTextureTranslation>& TextureTranslations() {
    return Record();
}
