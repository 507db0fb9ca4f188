#pragma once

// The batching key of a model: models whose keys hold the same bytes are drawn by the deferral
// buffer in one call. The key holds every setting the batch draws with (depth, lighting, cull,
// filters, blending), the material and the texture of the model's only subset; the geometry
// comes from the X file and is not part of the comparison.

#include <cstdint>
#include <cstring>

#include "platform/RenderDevice.h"

class CD3DFile;

struct tRenderKeyData {
    // bZWriteEnable, bZBufferEnable, b2D, bEnableLighting, bEnableDynamicLighting,
    // bEnableSpecular, then two zero bytes.
    uint8_t flags[8] = {};
    int32_t cullMode = 1;
    int32_t mipFilter = 1;
    int32_t minMagFilter = 2;
    int32_t bUseAlpha = 0;
    int32_t alphaFunction = 0;
    Material material;
    Texture* texture = nullptr;

    // Byte for byte: the layout has no padding, so equal settings give equal bytes.
    [[nodiscard]] bool operator==(const tRenderKeyData& o) const {
        return std::memcmp(this, &o, sizeof *this) == 0;
    }
    [[nodiscard]] bool operator!=(const tRenderKeyData& o) const { return !(*this == o); }
};
static_assert(sizeof(Material) == 68, "the batch material is compared as 68 bytes");
static_assert(sizeof(tRenderKeyData) == 96 + sizeof(Texture*), "the render key has no padding");

struct tRenderKey {
    bool bPrepared = false;
    tRenderKeyData key;
    // Holds the deferral geometry (CD3DFile::deferralVertices / deferralIndices); not owned.
    CD3DFile* source = nullptr;
};
