/*
 * Keeps a cache of fixed-function GL state and makes the GL call only when a setter's value
 * differs from the cached one or the cache does not know it. Each setter asks a Known slot to
 * Change and skips GL when it reports no change. Per-unit setters select the unit through the
 * cached ActiveTexture or ClientActiveTexture, so the active unit can change as a side effect.
 * Light vectors and clip planes load their eye matrix as modelview first, because GL transforms
 * them by the current modelview. ForgetBindings drops cached object names and array pointers so
 * that the next call re-sends them.
 */
#include "platform/GlStateShadow.h"

namespace {

// Slot of a capability in the shadow; -1 for one it does not keep (always sent).
int CapSlot(GLenum cap) {
    // Layout: slots 0 to 9 hold fixed capabilities, then clip planes, then lights. GL_LIGHT2
    // therefore lands at 10 + kMaxClipPlanes + 2.
    switch (cap) {
    case GL_DEPTH_TEST:
        return 0;
    case GL_BLEND:
        return 1;
    case GL_ALPHA_TEST:
        return 2;
    case GL_CULL_FACE:
        return 3;
    case GL_LIGHTING:
        return 4;
    case GL_STENCIL_TEST:
        return 5;
    case GL_DITHER:
        return 6;
    case GL_NORMALIZE:
        return 7;
    case GL_COLOR_MATERIAL:
        return 8;
    case GL_SCISSOR_TEST:
        return 9;
    default:
        break;
    }
    if (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + kMaxClipPlanes)
        return 10 + static_cast<int>(cap - GL_CLIP_PLANE0);
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + kMaxLights)
        return 10 + kMaxClipPlanes + static_cast<int>(cap - GL_LIGHT0);
    return -1;
}

// A name with no slot returns -1, and TexEnv then sends it on every call.
int EnvSlot(GLenum name) {
    switch (name) {
    case GL_TEXTURE_ENV_MODE:
        return 0;
    case GL_COMBINE_RGB:
        return 1;
    case GL_COMBINE_ALPHA:
        return 2;
    case GL_SRC0_RGB:
        return 3;
    case GL_SRC1_RGB:
        return 4;
    case GL_SRC2_RGB:
        return 5;
    case GL_SRC0_ALPHA:
        return 6;
    case GL_SRC1_ALPHA:
        return 7;
    case GL_SRC2_ALPHA:
        return 8;
    case GL_OPERAND0_RGB:
        return 9;
    case GL_OPERAND1_RGB:
        return 10;
    case GL_OPERAND2_RGB:
        return 11;
    case GL_OPERAND0_ALPHA:
        return 12;
    case GL_OPERAND1_ALPHA:
        return 13;
    case GL_OPERAND2_ALPHA:
        return 14;
    default:
        return -1;
    }
}

// Any name other than the first three maps to the emission slot, so callers may pass only these
// four.
int MaterialSlot(GLenum name) {
    switch (name) {
    case GL_AMBIENT:
        return 0;
    case GL_DIFFUSE:
        return 1;
    case GL_SPECULAR:
        return 2;
    default:
        return 3; // GL_EMISSION
    }
}

// As with MaterialSlot, any unlisted name lands in the spot exponent slot.
int LightScalarSlot(GLenum name) {
    switch (name) {
    case GL_CONSTANT_ATTENUATION:
        return 0;
    case GL_LINEAR_ATTENUATION:
        return 1;
    case GL_QUADRATIC_ATTENUATION:
        return 2;
    case GL_SPOT_CUTOFF:
        return 3;
    default:
        return 4; // GL_SPOT_EXPONENT
    }
}

std::array<float, 4> Floats(const ColorValue& c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace

// This drops only bindings and pointers. Enabled capabilities, matrices and material state stay
// cached.
void GlStateShadow::ForgetBindings() {
    m_activeTexture.Forget();
    for (Unit& unit : m_units) {
        unit.texture.Forget();
        unit.coords.Forget();
    }
    m_arrayBuffer.Forget();
    m_elementBuffer.Forget();
    m_vertices.Forget();
    m_normals.Forget();
    m_colors.Forget();
}

void GlStateShadow::Enable(GLenum cap, bool on) {
    const int slot = CapSlot(cap);
    // Capabilities without a slot skip the check and are always sent.
    if (slot >= 0 && !m_caps[static_cast<size_t>(slot)].Change(on))
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void GlStateShadow::CullFace(GLenum face) {
    if (m_cullFace.Change(face))
        glCullFace(face);
}

void GlStateShadow::ClearValues(const std::array<float, 4>& color, double depth, GLint stencil) {
    if (m_clearColor.Change(color))
        glClearColor(color[0], color[1], color[2], color[3]);
    if (m_clearDepth.Change(depth))
        glClearDepth(depth);
    if (m_clearStencil.Change(stencil))
        glClearStencil(stencil);
}

void GlStateShadow::Scissor(const std::array<GLint, 4>& rect) {
    if (m_scissor.Change(rect))
        glScissor(rect[0], rect[1], rect[2], rect[3]);
}

void GlStateShadow::Viewport(const std::array<GLint, 4>& rect, const std::array<float, 2>& depthRange) {
    if (m_viewport.Change(rect))
        glViewport(rect[0], rect[1], rect[2], rect[3]);
    if (m_depthRange.Change(depthRange))
        glDepthRange(depthRange[0], depthRange[1]);
}

void GlStateShadow::ActiveTexture(uint32_t unit) {
    if (m_activeTexture.Change(unit))
        glActiveTexture(GL_TEXTURE0 + unit);
}

void GlStateShadow::ClientActiveTexture(uint32_t unit) {
    if (m_clientActiveTexture.Change(unit))
        glClientActiveTexture(GL_TEXTURE0 + unit);
}

// The unit is selected only when GL_TEXTURE_2D actually changes on it.
void GlStateShadow::TextureEnabled(uint32_t unit, bool on) {
    if (!m_units[unit].enabled.Change(on))
        return;
    ActiveTexture(unit);
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void GlStateShadow::BindTexture(uint32_t unit, GLuint name) {
    if (!m_units[unit].texture.Change(name))
        return;
    ActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, name);
}

void GlStateShadow::TexEnv(uint32_t unit, GLenum name, GLint value) {
    const int slot = EnvSlot(name);
    if (slot >= 0 && !m_units[unit].env[static_cast<size_t>(slot)].Change(value))
        return;
    ActiveTexture(unit);
    glTexEnvi(GL_TEXTURE_ENV, name, value);
}

void GlStateShadow::TexEnvColor(uint32_t unit, const std::array<float, 4>& color) {
    if (!m_units[unit].envColor.Change(color))
        return;
    ActiveTexture(unit);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color.data());
}

void GlStateShadow::MatrixMode(GLenum mode) {
    if (m_matrixMode.Change(mode))
        glMatrixMode(mode);
}

void GlStateShadow::LoadMatrix(GLenum mode, const Matrix4& m) {
    // Any mode other than GL_PROJECTION shares the modelview cache. The texture matrix has its own
    // setter.
    if (!(mode == GL_PROJECTION ? m_projection : m_modelview).Change(m))
        return;
    MatrixMode(mode);
    glLoadMatrixf(&m.m[0][0]);
}

void GlStateShadow::LoadTextureMatrix(const Matrix4& m) {
    if (!m_textureMatrix.Change(m))
        return;
    // Only unit 0's texture matrix is cached and loaded.
    ActiveTexture(0);
    MatrixMode(GL_TEXTURE);
    glLoadMatrixf(&m.m[0][0]);
}

void GlStateShadow::LightColor(uint32_t light, GLenum name, const ColorValue& c) {
    const std::array<float, 4> v = Floats(c);
    // The cache compares the ColorValue itself, while GL receives it as four floats.
    if (m_lights[light].colors[static_cast<size_t>(MaterialSlot(name))].Change(c))
        glLightfv(GL_LIGHT0 + light, name, v.data());
}

void GlStateShadow::LightScalar(uint32_t light, GLenum name, float value) {
    if (m_lights[light].scalars[static_cast<size_t>(LightScalarSlot(name))].Change(value))
        glLightf(GL_LIGHT0 + light, name, value);
}

void GlStateShadow::LightVector(uint32_t light, GLenum name, const std::array<float, 4>& v, const Matrix4& eye) {
    // Any name other than GL_POSITION is cached as the direction.
    auto& slot = name == GL_POSITION ? m_lights[light].position : m_lights[light].direction;
    // The vector is cached together with the eye matrix, because GL stores it in eye space at call
    // time. The same vector under a new view must be sent again.
    if (!slot.Change(InEye<std::array<float, 4>>{v, eye}))
        return;
    LoadMatrix(GL_MODELVIEW, eye);
    glLightfv(GL_LIGHT0 + light, name, v.data());
}

void GlStateShadow::ClipPlane(uint32_t plane, const std::array<double, 4>& eq, const Matrix4& eye) {
    if (!m_planes[plane].Change(InEye<std::array<double, 4>>{eq, eye}))
        return;
    LoadMatrix(GL_MODELVIEW, eye);
    glClipPlane(GL_CLIP_PLANE0 + plane, eq.data());
}

// A mode of 0 turns colour material off and sets no tracking mode.
void GlStateShadow::ColorMaterial(GLenum mode) {
    if (mode && m_colorMaterialMode.Change(mode))
        glColorMaterial(GL_FRONT_AND_BACK, mode);
    Enable(GL_COLOR_MATERIAL, mode != 0);
    // MaterialSlot reads this mode to know which material colours the vertex colours own.
    m_colorMaterial = mode;
    // What the vertex colours feed is theirs while on and keeps the last vertex's colour after.
    if (mode == GL_AMBIENT_AND_DIFFUSE || mode == GL_AMBIENT)
        m_material[0].Forget();
    if (mode == GL_AMBIENT_AND_DIFFUSE || mode == GL_DIFFUSE)
        m_material[1].Forget();
    if (mode == GL_SPECULAR)
        m_material[2].Forget();
    if (mode == GL_EMISSION)
        m_material[3].Forget();
}

void GlStateShadow::MaterialColor(GLenum name, const ColorValue& c) {
    const bool fed = m_colorMaterial == name ||
                     (m_colorMaterial == GL_AMBIENT_AND_DIFFUSE && (name == GL_AMBIENT || name == GL_DIFFUSE));
    // A fed colour is skipped without updating its slot. That slot was forgotten in ColorMaterial,
    // so the first call after tracking ends is always sent.
    if (fed || !m_material[static_cast<size_t>(MaterialSlot(name))].Change(c))
        return;
    const std::array<float, 4> v = Floats(c);
    glMaterialfv(GL_FRONT_AND_BACK, name, v.data());
}

void GlStateShadow::Shininess(float value) {
    if (m_shininess.Change(value))
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, value);
}

void GlStateShadow::BindBuffer(GLenum target, GLuint name) {
    if ((target == GL_ARRAY_BUFFER ? m_arrayBuffer : m_elementBuffer).Change(name))
        glBindBuffer(target, name);
}

void GlStateShadow::ClientState(GLenum array, bool on) {
    // Any array other than GL_NORMAL_ARRAY is treated as the colour array.
    Known<bool>& slot = array == GL_NORMAL_ARRAY ? m_normalArray : m_colorArray;
    if (!slot.Change(on))
        return;
    if (on) {
        glEnableClientState(array);
        // Drawing from an enabled array leaves GL's current normal or colour undefined, so the
        // cached current value can no longer be trusted.
        if (array == GL_NORMAL_ARRAY)
            m_currentNormal.Forget();
        else
            m_currentColor.Forget();
    } else {
        glDisableClientState(array);
    }
}

void GlStateShadow::TexCoordArray(uint32_t unit, bool on) {
    if (!m_units[unit].coordArray.Change(on))
        return;
    ClientActiveTexture(unit);
    if (on)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

bool GlStateShadow::PointerChanged(Known<Pointer>& slot, GLint size, GLsizei stride, const void* p) {
    // A pointer is an offset into the buffer bound when it is given.
    if (!m_arrayBuffer.IsKnown()) {
        slot.Forget();
        return true;
    }
    return slot.Change(Pointer{p, m_arrayBuffer.Get(), size, stride, 0});
}

void GlStateShadow::VertexPointer(GLint size, GLsizei stride, const void* p) {
    if (PointerChanged(m_vertices, size, stride, p))
        glVertexPointer(size, GL_FLOAT, stride, p);
}

void GlStateShadow::NormalPointer(GLsizei stride, const void* p) {
    if (PointerChanged(m_normals, 3, stride, p))
        glNormalPointer(GL_FLOAT, stride, p);
}

void GlStateShadow::ColorPointer(GLsizei stride, const void* p) {
    // Colours are four unsigned bytes in BGRA order, which matches the ARGB vertex words.
    if (PointerChanged(m_colors, 4, stride, p))
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, p);
}

void GlStateShadow::TexCoordPointer(uint32_t unit, GLsizei stride, const void* p) {
    if (!PointerChanged(m_units[unit].coords, 2, stride, p))
        return;
    // Texture coordinate pointers are per client unit, so that unit must be selected before the
    // call.
    ClientActiveTexture(unit);
    glTexCoordPointer(2, GL_FLOAT, stride, p);
}

// This is re-sent after ClientState enables the colour array, which forgets the cached value.
void GlStateShadow::CurrentColor(const std::array<float, 4>& c) {
    if (m_currentColor.Change(c))
        glColor4f(c[0], c[1], c[2], c[3]);
}

void GlStateShadow::CurrentNormal(const std::array<float, 3>& n) {
    if (m_currentNormal.Change(n))
        glNormal3f(n[0], n[1], n[2]);
}
