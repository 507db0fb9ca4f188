// The text X-file reader and the frame tree built from it under hostile input. Whatever parses
// must make consistent meshes: every index inside its mesh, one material per attribute used.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/D3DFile.h"
#include "render/XFile.h"

namespace {

void CheckMeshes(CD3DFrame* frame) {
    for (; frame; frame = frame->next.get()) {
        if (frame->mesh && frame->mesh->systemMesh) {
            const CMesh& mesh = *frame->mesh->systemMesh;
            for (uint16_t index : mesh.GetIndices())
                if (index >= mesh.GetVertexCount())
                    std::abort();
            for (uint32_t attribute : mesh.GetAttributes())
                if (attribute >= frame->mesh->materialCount)
                    std::abort();
        }
        CheckMeshes(frame->child.get());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tXObject> objects;
    if (DeviceFailed(ParseXFile(data, size, objects)))
        return 0;
    CD3DFile file;
    if (DeviceFailed(file.CreateFromMemory(nullptr, data, size, "Z:\\fuzz\\model.x")))
        return 0;
    CheckMeshes(&file);
    (void)file.GetBoundingBox(Matrix4::Identity());
    return 0;
}
