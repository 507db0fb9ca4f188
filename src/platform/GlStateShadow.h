#pragma once

// What GlDevice last sent to its GL context, so that a state goes to GL only when it changes.
// Code that changes GL behind the device (resource uploads and deletions, clears) tells the
// shadow to forget the part it touched, and the next use sends that part again. Internal to the
// GL back end.

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "core/Math.h"
#include "platform/GlHeaders.h"
#include "platform/RenderTypes.h"

class GlStateShadow {
public:
    // Nothing known: a new context, or one whose state was reset.
    void ForgetAll() { *this = GlStateShadow{}; }
    // Texture or buffer objects were deleted (GL unbinds them) or bound behind the shadow.
    void ForgetBindings();

    // Render states as last applied to GL through their own calls (masks, functions, modes).
    [[nodiscard]] bool RenderStateHeld(int state, uint32_t value) const {
        return m_renderKnown.test(static_cast<size_t>(state)) && m_renderStates[static_cast<size_t>(state)] == value;
    }
    void HoldRenderState(int state, uint32_t value) {
        m_renderStates[static_cast<size_t>(state)] = value;
        m_renderKnown.set(static_cast<size_t>(state));
    }
    void ForgetRenderState(RenderState state) { m_renderKnown.reset(static_cast<size_t>(state)); }

    void Enable(GLenum cap, bool on);
    void CullFace(GLenum face);
    // What a clear fills with, and the rectangle it is kept to.
    void ClearValues(const std::array<float, 4>& color, double depth, GLint stencil);
    void Scissor(const std::array<GLint, 4>& rect);
    void ForgetClearColor() { m_clearColor.Forget(); }
    void Viewport(const std::array<GLint, 4>& rect, const std::array<float, 2>& depthRange);
    void ForgetViewport() { m_viewport.Forget(); }
    void ActiveTexture(uint32_t unit);
    // GL_TEXTURE_2D of one unit.
    void TextureEnabled(uint32_t unit, bool on);
    void BindTexture(uint32_t unit, GLuint name);
    // Makes `unit` active when a parameter of its bound texture is about to change.
    void SelectTexture(uint32_t unit) { ActiveTexture(unit); }
    void TexEnv(uint32_t unit, GLenum name, GLint value);
    void TexEnvColor(uint32_t unit, const std::array<float, 4>& color);
    // GL_MODELVIEW or GL_PROJECTION.
    void LoadMatrix(GLenum mode, const Matrix4& m);
    // The texture matrix of unit 0.
    void LoadTextureMatrix(const Matrix4& m);

    // Light colours and scalars (attenuations, spot cut-off and exponent).
    void LightColor(uint32_t light, GLenum name, const ColorValue& c);
    void LightScalar(uint32_t light, GLenum name, float value);
    // Position (4 values) or spot direction (3): GL takes them through the modelview of the
    // moment, so they are sent with `eye` loaded, and again whenever `eye` differs.
    void LightVector(uint32_t light, GLenum name, const std::array<float, 4>& v, const Matrix4& eye);
    void ClipPlane(uint32_t plane, const std::array<double, 4>& eq, const Matrix4& eye);

    // GL_COLOR_MATERIAL with the material it takes from vertex colours (0: off).
    void ColorMaterial(GLenum mode);
    // Material colours other than those the vertex colours feed.
    void MaterialColor(GLenum name, const ColorValue& c);
    void Shininess(float value);

    void BindBuffer(GLenum target, GLuint name);
    // GL_NORMAL_ARRAY or GL_COLOR_ARRAY (the vertex array is always on).
    void ClientState(GLenum array, bool on);
    void TexCoordArray(uint32_t unit, bool on);
    void VertexPointer(GLint size, GLsizei stride, const void* p);
    void NormalPointer(GLsizei stride, const void* p);
    void ColorPointer(GLsizei stride, const void* p);
    void TexCoordPointer(uint32_t unit, GLsizei stride, const void* p);
    // The current colour and normal, for draws without those arrays. A draw with the array
    // leaves the current value undefined, so enabling the array forgets it.
    void CurrentColor(const std::array<float, 4>& c);
    void CurrentNormal(const std::array<float, 3>& n);

private:
    // One value as GL holds it; unknown until first sent.
    template <typename T> class Known {
    public:
        // True (and remembers `v`) when GL must be sent `v`.
        bool Change(const T& v) {
            if (m_known && std::memcmp(&m_value, &v, sizeof(T)) == 0)
                return false;
            m_value = v;
            m_known = true;
            return true;
        }
        void Forget() { m_known = false; }
        [[nodiscard]] bool IsKnown() const { return m_known; }
        [[nodiscard]] const T& Get() const { return m_value; }

    private:
        T m_value{};
        bool m_known = false;
    };
    // A value sent through the modelview: the value with the eye matrix it was sent under.
    template <typename T> struct InEye {
        T value;
        Matrix4 eye;
    };
    // Laid out without padding, as values are compared byte by byte.
    struct Pointer {
        const void* data;
        GLuint buffer;
        GLint size;
        GLsizei stride;
        GLint unused;
    };
    static constexpr int kEnvSlots = 15;
    struct Unit {
        Known<bool> enabled, coordArray;
        Known<GLuint> texture;
        std::array<Known<GLint>, kEnvSlots> env;
        Known<std::array<float, 4>> envColor;
        Known<Pointer> coords;
    };
    struct LightSlots {
        std::array<Known<ColorValue>, 3> colors; // ambient, diffuse, specular
        std::array<Known<float>, 5> scalars;     // attenuations 0..2, cut-off, exponent
        Known<InEye<std::array<float, 4>>> position, direction;
    };
    static constexpr int kCaps = 10 + kMaxClipPlanes + kMaxLights;

    void MatrixMode(GLenum mode);
    void ClientActiveTexture(uint32_t unit);
    [[nodiscard]] bool PointerChanged(Known<Pointer>& slot, GLint size, GLsizei stride, const void* p);

    std::array<uint32_t, kRenderStateCount> m_renderStates{};
    std::bitset<kRenderStateCount> m_renderKnown;
    std::array<Known<bool>, kCaps> m_caps;
    Known<GLenum> m_cullFace;
    Known<std::array<float, 4>> m_clearColor;
    Known<double> m_clearDepth;
    Known<GLint> m_clearStencil;
    Known<std::array<GLint, 4>> m_scissor, m_viewport;
    Known<std::array<float, 2>> m_depthRange;
    Known<uint32_t> m_activeTexture, m_clientActiveTexture;
    Known<GLenum> m_matrixMode;
    Known<Matrix4> m_modelview, m_projection, m_textureMatrix;
    std::array<Unit, kMaxTextureStages> m_units;
    std::array<LightSlots, kMaxLights> m_lights;
    std::array<Known<InEye<std::array<double, 4>>>, kMaxClipPlanes> m_planes;
    GLenum m_colorMaterial = 0;
    Known<GLenum> m_colorMaterialMode;
    std::array<Known<ColorValue>, 4> m_material; // ambient, diffuse, specular, emission
    Known<float> m_shininess;
    Known<GLuint> m_arrayBuffer, m_elementBuffer;
    Known<bool> m_normalArray, m_colorArray;
    Known<Pointer> m_vertices, m_normals, m_colors;
    Known<std::array<float, 4>> m_currentColor;
    Known<std::array<float, 3>> m_currentNormal;
};
