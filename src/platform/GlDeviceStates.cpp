// GlDevice: pushing the state cache's changes to GL before a draw.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/GlDevice.h"
#include "platform/GlHeaders.h"
#include "platform/GlResources.h"

namespace {

// Unlisted compare values map to GL_ALWAYS.
GLenum Compare(uint32_t v) {
    switch (static_cast<CompareFunc>(v)) {
    case CompareFunc::Never:
        return GL_NEVER;
    case CompareFunc::Less:
        return GL_LESS;
    case CompareFunc::Equal:
        return GL_EQUAL;
    case CompareFunc::LessEqual:
        return GL_LEQUAL;
    case CompareFunc::Greater:
        return GL_GREATER;
    case CompareFunc::NotEqual:
        return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Unlisted blend factors map to GL_ONE.
GLenum Blend(uint32_t v) {
    switch (static_cast<BlendFactor>(v)) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor:
        return GL_DST_COLOR;
    case BlendFactor::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// The saturating ops map to GL's clamping GL_INCR and GL_DECR, and the wrapping ones to the _WRAP
// forms. Unlisted ops keep the stencil value.
GLenum Stencil(uint32_t v) {
    switch (static_cast<StencilOp>(v)) {
    case StencilOp::Zero:
        return GL_ZERO;
    case StencilOp::Replace:
        return GL_REPLACE;
    case StencilOp::IncrSat:
        return GL_INCR;
    case StencilOp::DecrSat:
        return GL_DECR;
    case StencilOp::Invert:
        return GL_INVERT;
    case StencilOp::Incr:
        return GL_INCR_WRAP;
    case StencilOp::Decr:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// Flips view-space z so GL's eye space looks down -z (see GlDevice.h).
Matrix4 FlipZ() {
    return Matrix4::Scaling(1.0f, 1.0f, -1.0f);
}

// Current, and any source not listed, reads GL_PREVIOUS. On unit 0, GL defines that as the primary
// colour.
GLint Source(uint32_t arg) {
    switch (arg & TextureArg::SourceMask) {
    case TextureArg::Diffuse:
        return GL_PRIMARY_COLOR;
    case TextureArg::Texture:
        return GL_TEXTURE;
    case TextureArg::TFactor:
        return GL_CONSTANT;
    default:
        return GL_PREVIOUS;
    }
}

// The alpha channel always takes an alpha operand. AlphaReplicate makes the colour channel read
// alpha too, and Complement selects the one-minus form.
GLint Operand(uint32_t arg, bool alphaChannel) {
    bool complement = (arg & TextureArg::Complement) != 0;
    if (alphaChannel || (arg & TextureArg::AlphaReplicate))
        return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One channel (colour or alpha) of a stage as a GL_COMBINE environment.
void SetCombine(GlStateShadow& gl, uint32_t unit, bool alpha, uint32_t op, uint32_t arg0, uint32_t arg1,
                uint32_t arg2, bool combine3) {
    static const GLenum kSrc[2][3] = {{GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
                                      {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA}};
    static const GLenum kOperand[2][3] = {{GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB},
                                          {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}};
    // Modulate and any op not listed stay GL_MODULATE. The args array fills GL's src0, src1 and
    // src2, with src2 repeating arg2 so that every source slot holds a valid value.
    GLint mode = GL_MODULATE;
    uint32_t args[3] = {arg1, arg2, arg2};
    switch (static_cast<TextureOp>(op)) {
    case TextureOp::SelectArg1:
        mode = GL_REPLACE;
        break;
    case TextureOp::SelectArg2:
        mode = GL_REPLACE;
        args[0] = arg2;
        break;
    case TextureOp::Add:
        mode = GL_ADD;
        break;
    // Without combine3, MultiplyAdd stays GL_MODULATE of arg1 and arg2, with no arg0 term.
    case TextureOp::MultiplyAdd:
        // arg0 + arg1 * arg2, as GL's src0 * src2 + src1.
        if (combine3) {
            mode = GL_MODULATE_ADD_ATI;
            // src0 × src2 + src1 then reads arg1 × arg2 + arg0.
            args[1] = arg0;
        }
        break;
    // GL_REPLACE with Current passes on the previous stage's alpha unchanged.
    case TextureOp::Disable: // alpha disabled under an enabled colour: pass alpha through
        mode = GL_REPLACE;
        args[0] = TextureArg::Current;
        break;
    default:
        break;
    }
    // a selects the RGB or alpha row of the tables. All three sources and operands are sent on
    // every call; the shadow drops those GL already holds.
    int a = alpha ? 1 : 0;
    gl.TexEnv(unit, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, mode);
    for (int i = 0; i < 3; ++i) {
        gl.TexEnv(unit, kSrc[a][i], Source(args[i]));
        gl.TexEnv(unit, kOperand[a][i], Operand(args[i], alpha));
    }
}

// A mip filter of Point or Linear selects a mipmapped mode, and any other mip value filters
// without mips. Only a min value of exactly Linear gives linear minification.
GLint MinFilter(uint32_t min, uint32_t mip) {
    bool linear = min == static_cast<uint32_t>(TextureFilter::Linear);
    switch (static_cast<TextureFilter>(mip)) {
    case TextureFilter::Point:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case TextureFilter::Linear:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// Wrap and unlisted values repeat.
GLint Address(uint32_t v) {
    switch (static_cast<TextureAddress>(v)) {
    case TextureAddress::Mirror:
        return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp:
        return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Render states that reach GL through one call together.
constexpr std::array<std::array<RenderState, 3>, 4> kSharedCalls = {{
    {RenderState::SrcBlend, RenderState::DestBlend, RenderState::DestBlend},
    {RenderState::AlphaRef, RenderState::AlphaFunc, RenderState::AlphaFunc},
    {RenderState::StencilFunc, RenderState::StencilRef, RenderState::StencilMask},
    {RenderState::StencilFail, RenderState::StencilZFail, RenderState::StencilPass},
}};

// Render states whose effect depends on more than their value (pre-transformed draws, the
// stages): applied whenever dirty; what they send is compared on its own.
constexpr std::array<RenderState, 3> kAlwaysApplied = {RenderState::Lighting, RenderState::ClipPlaneEnable,
                                                       RenderState::TextureFactor};

} // namespace

// Steps run in this order: render states, viewport, matrices, material, then stages. Switching
// between pre-transformed and transformed draws changes what Lighting and ClipPlaneEnable must
// send, and which matrices GL holds. So those states and the world and projection transforms are
// dirtied here.
void GlDevice::FlushState(bool pretransformed) {
    if (pretransformed != m_glPretransformed) {
        // Pre-transformed vertices are never lit nor clipped by user planes.
        m_glPretransformed = pretransformed;
        m_dirty.renderStates.set(static_cast<int>(RenderState::Lighting));
        m_dirty.renderStates.set(static_cast<int>(RenderState::ClipPlaneEnable));
        m_dirty.transforms.set(static_cast<int>(TransformType::World));
        m_dirty.transforms.set(static_cast<int>(TransformType::Projection));
    }
    if (m_dirty.renderStates.any()) {
        for (int i = 0; i < kRenderStateCount; ++i) {
            if (!m_dirty.renderStates.test(i))
                continue;
            // States that GL takes in one call go together, sent once however many of them
            // changed, and only when one differs from what GL holds (a state changed and
            // changed back between two draws is still dirty).
            const auto* group = std::find_if(kSharedCalls.begin(), kSharedCalls.end(), [i](const auto& g) {
                return std::find(g.begin(), g.end(), static_cast<RenderState>(i)) != g.end();
            });
            const bool shared = group != kSharedCalls.end();
            const bool always = std::find(kAlwaysApplied.begin(), kAlwaysApplied.end(),
                                          static_cast<RenderState>(i)) != kAlwaysApplied.end();
            // A state counts as held when the shadow recorded the same value that the device state
            // now has.
            auto held = [&](RenderState s) {
                return m_gl.RenderStateHeld(static_cast<int>(s), m_state.Render(s));
            };
            // Example: AlphaRef changes while AlphaFunc does not. The group is not wholly held, so
            // glAlphaFunc is sent once and both states are recorded. The kAlwaysApplied states
            // skip this test because their GL effect depends on more than their value.
            if (!always && (shared ? std::all_of(group->begin(), group->end(), held)
                                   : held(static_cast<RenderState>(i))))
                continue;
            // Grouped cases read their partners from m_state, so the value passed in only matters
            // for single states.
            ApplyRenderState(static_cast<RenderState>(i), m_state.renderStates[i]);
            if (shared)
                for (RenderState s : *group)
                    m_gl.HoldRenderState(static_cast<int>(s), m_state.Render(s));
            else
                m_gl.HoldRenderState(i, m_state.renderStates[i]);
            // Clearing the group's bits keeps its later members from being visited again in this
            // pass.
            if (shared)
                for (RenderState s : *group)
                    m_dirty.renderStates.reset(static_cast<int>(s));
        }
        // Every dirty bit clears here, both for states sent and for states found already held.
        m_dirty.renderStates.reset();
    }
    // The projection's pixel-centre adjustment depends on the viewport size, so a new viewport
    // makes the projection due.
    if (m_dirty.viewport) {
        ApplyViewport();
        m_dirty.viewport = false;
        m_dirty.transforms.set(static_cast<int>(TransformType::Projection));
    }
    ApplyMatrices(pretransformed);
    // Compared with what GL holds on every draw: vertex colours may feed the material on one
    // draw and not on the next.
    ApplyMaterial();
    // A change to TextureFactor reaches here through the stage bits it sets in ApplyRenderState.
    if (m_dirty.stages.any() || m_dirty.textures ||
        m_dirty.transforms.test(static_cast<int>(TransformType::Texture0)))
        ApplyStages();
}

void GlDevice::ApplyRenderState(RenderState state, uint32_t value) {
    const DeviceState& s = m_state;
    switch (state) {
    case RenderState::ZEnable:
        m_gl.Enable(GL_DEPTH_TEST, value != 0);
        break;
    case RenderState::ZWriteEnable:
        glDepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case RenderState::ZFunc:
        glDepthFunc(Compare(value));
        break;
    case RenderState::AlphaBlendEnable:
        m_gl.Enable(GL_BLEND, value != 0);
        break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        glBlendFunc(Blend(s.Render(RenderState::SrcBlend)), Blend(s.Render(RenderState::DestBlend)));
        break;
    case RenderState::AlphaTestEnable:
        m_gl.Enable(GL_ALPHA_TEST, value != 0);
        break;
    case RenderState::AlphaRef:
    case RenderState::AlphaFunc:
        // Only the low byte of AlphaRef counts. For example, 0x80 becomes 128/255 ≈ 0.502.
        glAlphaFunc(Compare(s.Render(RenderState::AlphaFunc)),
                    float(s.Render(RenderState::AlphaRef) & 0xFF) / 255.0f);
        break;
    case RenderState::CullMode:
        // Front faces are GL_CW (see GlDevice.h): culling clockwise culls GL's back faces.
        if (value == static_cast<uint32_t>(CullMode::Clockwise) ||
            value == static_cast<uint32_t>(CullMode::CounterClockwise)) {
            m_gl.Enable(GL_CULL_FACE, true);
            m_gl.CullFace(value == static_cast<uint32_t>(CullMode::Clockwise) ? GL_BACK : GL_FRONT);
        } else {
            // Any cull value other than the two windings turns culling off.
            m_gl.Enable(GL_CULL_FACE, false);
        }
        break;
    case RenderState::Lighting:
        // Pre-transformed draws stay unlit whatever the state says.
        m_gl.Enable(GL_LIGHTING, value != 0 && !m_glPretransformed);
        break;
    case RenderState::Ambient: {
        ColorValue c = ColorFromArgb(value);
        const float v[4] = {c.r, c.g, c.b, c.a};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
        break;
    }
    case RenderState::StencilEnable:
        m_gl.Enable(GL_STENCIL_TEST, value != 0);
        break;
    case RenderState::StencilFunc:
    case RenderState::StencilRef:
    case RenderState::StencilMask:
        // The reference is passed as GLint and the mask with all 32 bits.
        glStencilFunc(Compare(s.Render(RenderState::StencilFunc)),
                      static_cast<GLint>(s.Render(RenderState::StencilRef)),
                      s.Render(RenderState::StencilMask));
        break;
    case RenderState::StencilWriteMask:
        glStencilMask(value);
        break;
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
        glStencilOp(Stencil(s.Render(RenderState::StencilFail)), Stencil(s.Render(RenderState::StencilZFail)),
                    Stencil(s.Render(RenderState::StencilPass)));
        break;
    case RenderState::ColorWriteEnable:
        // Each ColorWrite bit enables one channel independently.
        glColorMask((value & ColorWrite::Red) != 0, (value & ColorWrite::Green) != 0,
                    (value & ColorWrite::Blue) != 0, (value & ColorWrite::Alpha) != 0);
        break;
    case RenderState::FillMode:
        // Point and wireframe map to GL's polygon modes, and any other value fills.
        glPolygonMode(GL_FRONT_AND_BACK, value == static_cast<uint32_t>(FillMode::Point)       ? GL_POINT
                                         : value == static_cast<uint32_t>(FillMode::Wireframe) ? GL_LINE
                                                                                               : GL_FILL);
        break;
    case RenderState::ShadeMode:
        glShadeModel(value == static_cast<uint32_t>(ShadeMode::Flat) ? GL_FLAT : GL_SMOOTH);
        break;
    case RenderState::DitherEnable:
        m_gl.Enable(GL_DITHER, value != 0);
        break;
    case RenderState::SpecularEnable:
        // Specular is added after texturing, as the fixed-function pipeline of the device does.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, value ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        break;
    case RenderState::ClipPlaneEnable:
        // Bit i enables plane i, but planes at or beyond the device's cap are never enabled.
        for (int i = 0; i < kMaxClipPlanes; ++i)
            m_gl.Enable(GL_CLIP_PLANE0 + i,
                        !m_glPretransformed && (value & (1u << i)) && uint32_t(i) < m_caps.maxUserClipPlanes);
        // Only enabled planes are sent (ApplyLightsAndClipPlanes): newly enabled ones are due.
        m_dirty.clipPlanes = true;
        break;
    case RenderState::TextureFactor:
        // Each enabled stage carries the factor as its environment colour (ApplyStage), so every
        // stage must be re-sent.
        m_dirty.stages.set();
        break;
    case RenderState::NormalizeNormals:
        m_gl.Enable(GL_NORMALIZE, value != 0);
        break;
    case RenderState::LocalViewer:
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, value ? GL_TRUE : GL_FALSE);
        break;
    default:
        break; // material sources: per draw; clipping, fog, vertex blending: never drawn
    }
}

// Lights and planes are sent first because they load their own modelview through the shadow. The
// world × view × Z modelview below is then reloaded, and the shadow skips it when unchanged.
void GlDevice::ApplyMatrices(bool pretransformed) {
    const int world = static_cast<int>(TransformType::World), view = static_cast<int>(TransformType::View);
    const int projection = static_cast<int>(TransformType::Projection);
    if (m_dirty.transforms.test(view) || m_dirty.lights || m_dirty.clipPlanes)
        ApplyLightsAndClipPlanes();
    if (pretransformed) {
        // Vertices arrive in clip space (ConvertPretransformed). The 3D matrices stay dirty for
        // the next transformed draw.
        m_gl.LoadMatrix(GL_MODELVIEW, Matrix4::Identity());
        m_gl.LoadMatrix(GL_PROJECTION, Matrix4::Identity());
        m_dirty.transforms.set(world);
        m_dirty.transforms.set(projection);
        return;
    }
    if (m_dirty.transforms.test(projection)) {
        const Viewport& vp = m_state.viewport;
        // y flipped for the top-down framebuffer; pixel centres moved onto whole coordinates.
        Matrix4 adjust = Matrix4::Scaling(1.0f, -1.0f, 1.0f);
        adjust.m[3][0] = 1.0f / float(vp.width);
        adjust.m[3][1] = 1.0f / float(vp.height);
        m_gl.LoadMatrix(GL_PROJECTION, FlipZ() * m_state.Transform(TransformType::Projection) * adjust);
    }
    // Lights and planes may have left their eye matrix loaded: the shadow tells.
    m_gl.LoadMatrix(GL_MODELVIEW,
                    m_state.Transform(TransformType::World) * m_state.Transform(TransformType::View) * FlipZ());
    // View is cleared only here, after the lights and planes above have used it.
    m_dirty.transforms.reset(world);
    m_dirty.transforms.reset(view);
    m_dirty.transforms.reset(projection);
}

// Lights are walked only up to the device's active-light cap; disabled ones are switched off.
void GlDevice::ApplyLightsAndClipPlanes() {
    // GL keeps lights and planes in eye space, transformed by the modelview of the moment:
    // sent with view x Z loaded, world-space values land where they belong.
    const Matrix4 eye = m_state.Transform(TransformType::View) * FlipZ();
    for (uint32_t i = 0; i < m_caps.maxActiveLights; ++i) {
        GLenum id = GL_LIGHT0 + i;
        if (!m_state.lightEnabled[i]) {
            m_gl.Enable(id, false);
            continue;
        }
        const Light& l = m_state.lights[i];
        m_gl.LightColor(i, GL_AMBIENT, l.ambient);
        m_gl.LightColor(i, GL_DIFFUSE, l.diffuse);
        m_gl.LightColor(i, GL_SPECULAR, l.specular);
        if (l.type == LightType::Directional) {
            // GL wants the direction towards the light.
            m_gl.LightVector(i, GL_POSITION, {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f}, eye);
            m_gl.LightScalar(i, GL_SPOT_CUTOFF, 180.0f);
        } else {
            m_gl.LightVector(i, GL_POSITION, {l.position.x, l.position.y, l.position.z, 1.0f}, eye);
            // Negative factors are clamped to zero. If all three are zero, the constant term
            // becomes 1, so GL's 1/(a0 + a1·d + a2·d²) stays finite and the light is unattenuated.
            float a0 = std::max(l.attenuation0, 0.0f), a1 = std::max(l.attenuation1, 0.0f);
            float a2 = std::max(l.attenuation2, 0.0f);
            if (a0 == 0.0f && a1 == 0.0f && a2 == 0.0f)
                a0 = 1.0f;
            m_gl.LightScalar(i, GL_CONSTANT_ATTENUATION, a0);
            m_gl.LightScalar(i, GL_LINEAR_ATTENUATION, a1);
            m_gl.LightScalar(i, GL_QUADRATIC_ATTENUATION, a2);
            if (l.type == LightType::Spot) {
                m_gl.LightVector(i, GL_SPOT_DIRECTION, {l.direction.x, l.direction.y, l.direction.z, 0.0f}, eye);
                // Phi, the full outer cone in radians, becomes GL's half-angle in degrees.
                // Example: phi = π/2 gives 90°, so the cutoff is 45°. A non-finite phi gives 90°,
                // and the exponent is taken from falloff within 0 to 128.
                float cutoff = std::isfinite(l.phi) ? std::clamp(RadToDeg(l.phi) * 0.5f, 0.0f, 90.0f) : 90.0f;
                m_gl.LightScalar(i, GL_SPOT_CUTOFF, cutoff);
                m_gl.LightScalar(i, GL_SPOT_EXPONENT,
                                 std::isfinite(l.falloff) ? std::clamp(l.falloff, 0.0f, 128.0f) : 0.0f);
            } else {
                m_gl.LightScalar(i, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        m_gl.Enable(id, true);
    }
    // Only enabled planes are sent, and none for pre-transformed draws; this is why
    // ClipPlaneEnable dirties the clip planes.
    const uint32_t planes = m_glPretransformed ? 0u : m_state.Render(RenderState::ClipPlaneEnable);
    for (uint32_t i = 0; i < m_caps.maxUserClipPlanes; ++i) {
        const ClipPlane& p = m_state.clipPlanes[i];
        if (planes & (1u << i))
            m_gl.ClipPlane(i, {p.a, p.b, p.c, p.d}, eye);
    }
    m_dirty.lights = m_dirty.clipPlanes = false;
}

// The vertex colour feeds at most one choice. Ambient and diffuse can go together; otherwise the
// order is diffuse, ambient, emissive, then specular, and specular only with SpecularEnable on.
// Mode stays 0 when no material source is the vertex colour, or the draw is unlit or has no
// diffuse.
void GlDevice::ApplyMaterial() {
    // Vertex colours feed the material as the material-source states say (lit draws only).
    GLenum mode = 0;
    uint32_t fvf = m_state.fvf;
    if (!m_glPretransformed && m_state.Render(RenderState::Lighting) &&
        m_state.Render(RenderState::ColorVertex) && (fvf & Fvf::Diffuse)) {
        auto fromVertex = [&](RenderState s) {
            return m_state.Render(s) == static_cast<uint32_t>(MaterialSource::Color1);
        };
        bool diffuse = fromVertex(RenderState::DiffuseMaterialSource);
        bool ambient = fromVertex(RenderState::AmbientMaterialSource);
        if (diffuse && ambient)
            mode = GL_AMBIENT_AND_DIFFUSE;
        else if (diffuse)
            mode = GL_DIFFUSE;
        else if (ambient)
            mode = GL_AMBIENT;
        else if (fromVertex(RenderState::EmissiveMaterialSource))
            mode = GL_EMISSION;
        else if (fromVertex(RenderState::SpecularMaterialSource) &&
                 m_state.Render(RenderState::SpecularEnable))
            mode = GL_SPECULAR;
    }
    // First, so that the colours below go to what the vertex colours do not feed (and reach
    // GL's material rather than the vertex colour).
    m_gl.ColorMaterial(mode);
    const Material& m = m_state.material;
    m_gl.MaterialColor(GL_AMBIENT, m.ambient);
    m_gl.MaterialColor(GL_DIFFUSE, m.diffuse);
    m_gl.MaterialColor(GL_EMISSION, m.emissive);
    // With SpecularEnable off, the material's specular is sent as a default ColorValue rather than
    // m.specular.
    m_gl.MaterialColor(GL_SPECULAR, m_state.Render(RenderState::SpecularEnable) ? m.specular : ColorValue{});
    // Shininess is kept within 0 to 128, and a non-finite power becomes 0.
    m_gl.Shininess(std::isfinite(m.power) ? std::clamp(m.power, 0.0f, 128.0f) : 0.0f);
    // The flag is cleared although the material is compared on every draw anyway.
    m_dirty.material = false;
}

// Stages form a chain: the first stage past the cap, or with a Disable colour op, turns off every
// later stage. Example: stage 0 modulates and stage 1 is Disable, so stages 1 onward stay off.
void GlDevice::ApplyStages() {
    bool previous = true;
    for (uint32_t stage = 0; stage < static_cast<uint32_t>(kMaxTextureStages); ++stage) {
        bool enabled = previous && stage < m_caps.maxTextureStages &&
                       m_state.Stage(stage, StageState::ColorOp) != static_cast<uint32_t>(TextureOp::Disable);
        ApplyStage(stage, enabled);
        previous = enabled;
    }
    // Texture transform of stage 0. Two-component coordinates are taken as (u, v, 1, 0) with
    // the translation in row 2; GL's are (s, t, 0, 1), so row 2 moves to row 3.
    Matrix4 g;
    if (m_state.Stage(0, StageState::TextureTransformFlags) !=
        static_cast<uint32_t>(TextureTransform::Disable)) {
        const Matrix4& t = m_state.Transform(TransformType::Texture0);
        g = t;
        // Example: row 2 of t holding (0.5, 0.25, …) becomes row 3 = (0.5, 0.25, 0, 1), and row 2
        // becomes (0, 0, 1, 0). GL's (s, t, 0, 1) then gains the offsets 0.5 and 0.25.
        for (int c = 0; c < 4; ++c) {
            g.m[3][c] = t.m[2][c];
            g.m[2][c] = c == 2 ? 1.0f : 0.0f;
        }
        g.m[3][2] = 0.0f;
        g.m[3][3] = 1.0f;
    }
    // Only stage 0's texture matrix is set.
    m_gl.LoadTextureMatrix(g);
    m_dirty.stages.reset();
    m_dirty.textures = false;
    m_dirty.transforms.reset(static_cast<int>(TransformType::Texture0));
}

void GlDevice::ApplyStage(uint32_t stage, bool enabled) {
    // m_stageEnabled tells SetupArrays which stages get coordinate arrays.
    m_stageEnabled[stage] = enabled;
    m_gl.TextureEnabled(stage, enabled);
    if (!enabled)
        return;
    auto* texture = static_cast<GlTexture*>(m_state.textures[stage]);
    // A stage with no texture binds the white texture, so Texture arguments read white. Sampler
    // state is applied only to real textures.
    m_gl.BindTexture(stage, texture ? texture->GetName() : m_whiteTexture);
    if (texture)
        ApplySampler(stage, texture);
    m_gl.TexEnv(stage, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    auto st = [&](StageState s) { return m_state.Stage(stage, s); };
    SetCombine(m_gl, stage, false, st(StageState::ColorOp), st(StageState::ColorArg0), st(StageState::ColorArg1),
               st(StageState::ColorArg2), m_hasCombine3);
    SetCombine(m_gl, stage, true, st(StageState::AlphaOp), st(StageState::AlphaArg0), st(StageState::AlphaArg1),
               st(StageState::AlphaArg2), m_hasCombine3);
    ColorValue factor = ColorFromArgb(m_state.Render(RenderState::TextureFactor));
    // The factor as environment colour is what the GL_CONSTANT source (TFactor) reads.
    m_gl.TexEnvColor(stage, {factor.r, factor.g, factor.b, factor.a});
}

// GL keeps filter and wrap settings inside the texture object. Each texture remembers the five
// values last applied, so parameters are re-sent only when a stage wants different ones. Example:
// one texture used on two stages with different filters is re-parameterised at each switch.
void GlDevice::ApplySampler(uint32_t stage, GlTexture* texture) {
    const std::array<uint32_t, 5> wanted = {
        m_state.Stage(stage, StageState::MinFilter), m_state.Stage(stage, StageState::MagFilter),
        m_state.Stage(stage, StageState::MipFilter), m_state.Stage(stage, StageState::AddressU),
        m_state.Stage(stage, StageState::AddressV)};
    if (texture->appliedSampler == wanted)
        return;
    texture->appliedSampler = wanted;
    m_gl.SelectTexture(stage); // its texture is bound: parameters go to it
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(wanted[0], wanted[2]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    wanted[1] == static_cast<uint32_t>(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Address(wanted[3]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Address(wanted[4]));
}

// Bounds are taken from the first three floats of each vertex, in model space. The box centre is
// moved by the world matrix, and the radius is half the box diagonal scaled by the longest of the
// matrix's first three rows.
void GlDevice::ApplyLightRanges(const uint8_t* vertices, uint32_t count, uint32_t stride) {
    // GL lights have no range. A point or spot light is switched off for a draw whose vertices
    // all lie beyond its range (a bounding sphere of them, in world space); a draw partly
    // within range gets the light on every vertex.
    if (!m_state.Render(RenderState::Lighting))
        return;
    // The bounding work is skipped unless some enabled point or spot light exists.
    bool ranged = false;
    for (uint32_t i = 0; i < m_caps.maxActiveLights; ++i)
        ranged |= m_state.lightEnabled[i] && m_state.lights[i].type != LightType::Directional;
    Vec3 centre;
    float radius = 0.0f;
    if (ranged && count > 0) {
        Vec3 lo, hi;
        for (uint32_t v = 0; v < count; ++v) {
            Vec3 p;
            std::memcpy(&p, vertices + size_t{v} * stride, sizeof p);
            if (v == 0) {
                lo = hi = p;
                continue;
            }
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        const Matrix4& world = m_state.Transform(TransformType::World);
        centre = TransformCoord((lo + hi) * 0.5f, world);
        float scale = std::max({Length(world.GetRow(0)), Length(world.GetRow(1)), Length(world.GetRow(2))});
        // Example: a box from (0,0,0) to (2,2,1) has diagonal 3, so the radius is 1.5; with a
        // world scale of 2 it becomes 3. A light 10 away with range 6 gives 10 − 3 = 7 > 6, so it
        // is switched off.
        radius = Length(hi - lo) * 0.5f * scale;
    }
    for (uint32_t i = 0; i < m_caps.maxActiveLights; ++i) {
        const Light& l = m_state.lights[i];
        bool on = m_state.lightEnabled[i];
        if (on && ranged && l.type != LightType::Directional)
            on = count > 0 && Length(l.position - centre) - radius <= l.range;
        m_gl.Enable(GL_LIGHT0 + i, on);
    }
}
