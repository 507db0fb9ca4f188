// Drawing a model: the two recorded state blocks, the final matrix, clip planes and the texture
// transform.

#include "data/Options.h"
#include "entities/CameraManager.h"
#include "render/D3DFile.h"
#include "render/DeferralBuffer.h"
#include "render/LightManager.h"
#include "render/Model.h"

namespace {

void SetStage(RenderDevice& device, uint32_t stage, StageState state, uint32_t value) {
    device.SetTextureStageState(stage, state, value);
}

// Each colour channel scaled by the alpha (integer division), alpha made opaque: the constant
// an additive, unlit model adds.
uint32_t PremultiplyFactor(uint32_t argb) {
    // Example: 0x80FF4000 has a = 128, so r = 255*128/255 = 128 (0x80), g = 64*128/255 = 32 (0x20)
    // and b = 0, giving 0xFF802000.
    const uint32_t a = argb >> 24;
    const uint32_t r = ((argb >> 16) & 0xFFu) * a / 255u;
    const uint32_t g = ((argb >> 8) & 0xFFu) * a / 255u;
    const uint32_t b = (argb & 0xFFu) * a / 255u;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

} // namespace

// Every state set between BeginStateBlock and EndStateBlock is captured in drawStateBlock,
// including textureFactor and the blend mode. A change to these fields therefore shows only after
// the block is dropped and recorded again.
void CModel::RecordDrawStateBlock() {
    RenderDevice& d = *m_device;
    d.BeginStateBlock();
    d.SetRenderState(RenderState::ZEnable, bZBufferEnable ? 1u : 0u);
    d.SetRenderState(RenderState::ZWriteEnable, bZWriteEnable ? 1u : 0u);
    d.SetRenderState(RenderState::SpecularMaterialSource, MaterialSource::Material);
    d.SetRenderState(RenderState::SpecularEnable, bEnableSpecular ? 1u : 0u);
    d.SetRenderState(RenderState::CullMode, static_cast<uint32_t>(cullMode));
    for (uint32_t stage = 0; stage < 2; ++stage) {
        SetStage(d, stage, StageState::MagFilter, static_cast<uint32_t>(minMagFilter));
        SetStage(d, stage, StageState::MinFilter, static_cast<uint32_t>(minMagFilter));
        SetStage(d, stage, StageState::MipFilter, static_cast<uint32_t>(mipFilter));
    }
    SetStage(d, 0, StageState::AddressU, static_cast<uint32_t>(TextureAddress::Wrap));
    SetStage(d, 0, StageState::AddressV, static_cast<uint32_t>(TextureAddress::Wrap));
    d.SetRenderState(RenderState::AlphaBlendEnable, bUseAlpha ? 1u : 0u);
    // This is the default factor. The unlit additive branch below sets the factor again inside the
    // same block, and the later value wins.
    d.SetRenderState(RenderState::TextureFactor, textureFactor);
    SetStage(d, 1, StageState::ColorOp, static_cast<uint32_t>(TextureOp::Disable));
    SetStage(d, 0, StageState::TexCoordIndex, 0);
    SetStage(d, 1, StageState::TexCoordIndex, 0);
    SetStage(d, 0, StageState::TextureTransformFlags, static_cast<uint32_t>(TextureTransform::Disable));
    const auto modulate = static_cast<uint32_t>(TextureOp::Modulate);
    if (bUseAlpha) {
        SetStage(d, 0, StageState::ColorOp, modulate);
        SetStage(d, 0, StageState::ColorArg1, TextureArg::Texture);
        SetStage(d, 0, StageState::ColorArg2, TextureArg::TFactor);
        SetStage(d, 0, StageState::AlphaOp, modulate);
        SetStage(d, 0, StageState::AlphaArg1, TextureArg::Texture);
        SetStage(d, 0, StageState::AlphaArg2, TextureArg::TFactor);
        const bool lit = bEnableLighting || bEnableDynamicLighting;
        // Additive mode: One/One blending ignores source alpha. If the model is lit, stage 0
        // multiplies the texture by the factor's alpha copied into every colour channel, and stage
        // 1 MultiplyAdd gives Current + Current × Diffuse.
        if (alphaFunction == kAlphaAdd) {
            d.SetRenderState(RenderState::SrcBlend, BlendFactor::One);
            d.SetRenderState(RenderState::DestBlend, BlendFactor::One);
            if (lit) {
                SetStage(d, 0, StageState::ColorOp, modulate);
                SetStage(d, 0, StageState::ColorArg1, TextureArg::Texture);
                SetStage(d, 0, StageState::ColorArg2, TextureArg::TFactor | TextureArg::AlphaReplicate);
                SetStage(d, 1, StageState::ColorOp, static_cast<uint32_t>(TextureOp::MultiplyAdd));
                SetStage(d, 1, StageState::ColorArg0, TextureArg::Current);
                SetStage(d, 1, StageState::ColorArg1, TextureArg::Current);
                SetStage(d, 1, StageState::ColorArg2, TextureArg::Diffuse);
            } else {
                // Without lighting, the factor's alpha is folded into its colour instead, because
                // One/One blending would otherwise ignore it.
                d.SetRenderState(RenderState::TextureFactor, PremultiplyFactor(textureFactor));
            }
        } else if (alphaFunction == kAlphaSaturate) {
            // DestColor/One gives source × destination + destination, which brightens what is
            // already drawn.
            d.SetRenderState(RenderState::SrcBlend, BlendFactor::DestColor);
            d.SetRenderState(RenderState::DestBlend, BlendFactor::One);
        } else {
            // Default modulate mode: a lit model multiplies the stage 0 result by the lit diffuse
            // colour in stage 1, then blends by source alpha.
            if (lit) {
                SetStage(d, 1, StageState::ColorOp, modulate);
                SetStage(d, 1, StageState::ColorArg0, TextureArg::Current);
                SetStage(d, 1, StageState::ColorArg1, TextureArg::Current);
                SetStage(d, 1, StageState::ColorArg2, TextureArg::Diffuse);
            }
            d.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
            d.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
        }
        // Texels whose final alpha is 0 are discarded, so they write no depth.
        d.SetRenderState(RenderState::AlphaTestEnable, 1u);
        d.SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
        d.SetRenderState(RenderState::AlphaRef, 0u);
    } else {
        d.SetRenderState(RenderState::AlphaTestEnable, 0u);
        // With only dynamic lighting, the diffuse colour is added to the texture instead of
        // multiplied. Every other opaque case modulates.
        if (bEnableDynamicLighting && !bEnableLighting) {
            SetStage(d, 0, StageState::ColorOp, static_cast<uint32_t>(TextureOp::Add));
            SetStage(d, 0, StageState::ColorArg1, TextureArg::Texture);
            SetStage(d, 0, StageState::ColorArg2, TextureArg::Diffuse);
        } else {
            SetStage(d, 0, StageState::ColorArg1, TextureArg::Texture);
            SetStage(d, 0, StageState::ColorArg2, TextureArg::Diffuse);
            SetStage(d, 0, StageState::ColorOp, modulate);
        }
        SetStage(d, 0, StageState::AlphaArg1, TextureArg::Texture);
        SetStage(d, 0, StageState::AlphaArg2, TextureArg::Diffuse);
        SetStage(d, 0, StageState::AlphaOp, modulate);
    }
    d.SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
    (void)d.EndStateBlock(drawStateBlock);
}

// Depth test stays on with depth and colour writes off, and Zero/One blending leaves the target
// unchanged, so only the stencil changes. StencilPass is not recorded here because the mesh sets
// Incr and then Decr around its two draws.
void CModel::RecordShadowStateBlock() {
    RenderDevice& d = *m_device;
    d.BeginStateBlock();
    d.SetRenderState(RenderState::ZWriteEnable, 0u);
    d.SetRenderState(RenderState::ZEnable, 1u);
    d.SetRenderState(RenderState::StencilEnable, 1u);
    d.SetRenderState(RenderState::StencilFunc, CompareFunc::Always);
    d.SetRenderState(RenderState::StencilZFail, StencilOp::Keep);
    d.SetRenderState(RenderState::StencilFail, StencilOp::Keep);
    d.SetRenderState(RenderState::StencilRef, 1u);
    d.SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
    d.SetRenderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d.SetRenderState(RenderState::SrcBlend, BlendFactor::Zero);
    d.SetRenderState(RenderState::DestBlend, BlendFactor::One);
    d.SetRenderState(RenderState::ColorWriteEnable, 0u);
    (void)d.EndStateBlock(shadowStateBlock);
}

void CModel::SetClipPlanesOnDevice(const Matrix4& final) {
    RenderDevice& d = *m_device;
    const auto count = static_cast<uint32_t>(clipPlanes.size());
    // One enable bit per plane: 3 planes give 0b111. At 32 or more, every bit is set directly,
    // because 1u << 32 is not defined.
    d.SetRenderState(RenderState::ClipPlaneEnable, (count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u));
    // The planes are given in model space, so they are carried through the file's own matrix and
    // the final matrix. If that product cannot be inverted, the plane computation is skipped.
    const Matrix4 c = file->matrix * final;
    Matrix4 inverse;
    const bool invertible = c.Inverse(inverse);
    for (uint32_t i = 0; i < count; ++i) {
        const ClipPlane& p = clipPlanes[i];
        ClipPlane world;
        if (invertible) {
            // The plane as a row vector times the transpose of the inverse.
            const float v[4] = {p.a, p.b, p.c, p.d};
            float out[4];
            for (int j = 0; j < 4; ++j)
                out[j] = v[0] * inverse.m[j][0] + v[1] * inverse.m[j][1] + v[2] * inverse.m[j][2] +
                         v[3] * inverse.m[j][3];
            world = {out[0], out[1], out[2], out[3]};
        }
        // Plane i matches enable bit i set above.
        d.SetClipPlane(i, world);
    }
}

// Order matters. The camera comes first, then the recorded block, then the states the block does
// not hold: lighting from the light manager, the hit flash, and the texture transform.
void CModel::ApplyRenderSettings() {
    RenderDevice& d = *m_device;
    CCameraManager& cameras = CCameraManager::GetInstance();
    if (b2D)
        cameras.Apply2D(d);
    else
        cameras.Apply3D(d);
    // A handle of 0 means the block was dropped by a device event or a colour change, so it is
    // recorded again here, lazily.
    if (!drawStateBlock)
        RecordDrawStateBlock();
    d.ApplyStateBlock(drawStateBlock);
    if (bEnableLighting || bEnableDynamicLighting) {
        d.SetRenderState(RenderState::Lighting, 1u);
        CLightManager::GetInstance().Apply(d, bEnableLighting, bEnableDynamicLighting);
    } else {
        d.SetRenderState(RenderState::Lighting, 0u);
    }
    // A struck hull flashes: the flash is added in the second stage, which the state block of an
    // opaque model leaves off. Models drawn with alpha keep the factor for their alpha.
    if (hitFlash != 0 && !bUseAlpha) {
        // For example, hitFlash 0x00FF0000 becomes factor 0xFFFF0000, and stage 1 adds full red to
        // every texel. Alpha models are excluded because their block uses the factor as an
        // argument of stage 0.
        d.SetRenderState(RenderState::TextureFactor, 0xFF000000u | hitFlash);
        SetStage(d, 1, StageState::ColorOp, static_cast<uint32_t>(TextureOp::Add));
        SetStage(d, 1, StageState::ColorArg1, TextureArg::Current);
        SetStage(d, 1, StageState::ColorArg2, TextureArg::TFactor);
    }
    if (bTextureTransform) {
        // The flags are set on every draw because the recorded block always sets them to Disable.
        d.SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Count2);
        d.SetTransform(TransformType::Texture0, textureMatrix);
    } else {
        d.SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Disable);
    }
}

// The model first tries to queue itself into a batch. Failing that, it flushes earlier batches,
// applies its settings, draws with any clip planes, and then undoes the per-draw states it
// changed.
void CModel::Render(const Matrix4& world) {
    if (!file || !m_device)
        return;
    CDeferralBuffer& batches = CDeferralBuffer::GetInstance();
    // A clipped model can never be batched; a refused one is drawn directly from now on. A
    // flashing one is drawn on its own while it flashes, as a batch shares one state.
    if (bDeferrable && hitFlash == 0) {
        // A refused Add or any clip plane clears bDeferrable for good. A flashing model skips this
        // block but keeps its flag.
        if (clipPlanes.empty() && batches.Add(renderKey, *this, FinalMatrix(world)))
            return;
        bDeferrable = false;
    }
    // Batched geometry queued earlier goes first.
    batches.Flush(false);
    ApplyRenderSettings();
    RenderDevice& d = *m_device;
    const Matrix4 final = FinalMatrix(world);
    if (!clipPlanes.empty())
        SetClipPlanesOnDevice(final);
    file->Render(d, final);
    // Clip planes are switched off again so that the next draw is not clipped.
    if (!clipPlanes.empty())
        d.SetRenderState(RenderState::ClipPlaneEnable, 0u);
    // What is drawn next without a state block of its own must not flash too.
    if (hitFlash != 0 && !bUseAlpha) {
        SetStage(d, 1, StageState::ColorOp, static_cast<uint32_t>(TextureOp::Disable));
        // Restores the factor the state block recorded, so the next opaque draw adds no flash.
        d.SetRenderState(RenderState::TextureFactor, textureFactor);
    }
}

// Only 3D, opaque shadow casters that have a file and a device draw a volume. The matrix uses the
// local transform without the 2D mapping of FinalMatrix.
void CModel::RenderShadow(const Matrix4& world) {
    if (!bCastShadow || bUseAlpha || b2D || !file || !m_device)
        return;
    RenderDevice& d = *m_device;
    CCameraManager::GetInstance().Apply3D(d);
    if (!shadowStateBlock)
        RecordShadowStateBlock();
    d.ApplyStateBlock(shadowStateBlock);
    const Matrix4 m = hasLocalTransform ? localMatrix * world : world;
    file->RenderShadowVolume(CGlobalOptions::GetInstance().p3LightVector, d, m);
    // Undoes what the shadow block and the mesh draws changed: depth writes come back on, stencil
    // and blending go off, and culling is set to Clockwise.
    d.SetRenderState(RenderState::ShadeMode, ShadeMode::Gouraud);
    d.SetRenderState(RenderState::CullMode, CullMode::Clockwise);
    d.SetRenderState(RenderState::ZWriteEnable, 1u);
    d.SetRenderState(RenderState::StencilEnable, 0u);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
}
