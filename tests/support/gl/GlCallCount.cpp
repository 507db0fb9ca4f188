/*
 * Wraps GL entry points: when tracking is on, each wrapper first reports the call to one
 * process-wide CallModel and then forwards it to the next definition of the same symbol, found
 * with dlsym(RTLD_NEXT). The model maps a state key (the call's name, or a kind plus selectors
 * such as the texture unit, matrix mode or bound texture) to the raw bytes last set, so a state
 * call whose bytes equal the held ones counts as redundant. Draws, clears, uploads and deletions
 * count as plain calls, and some of them also drop keys whose values they leave unknown. Counts
 * grow only between StartGlCallCount and StopGlCallCount, but every tracked call updates the
 * model, so it stays true only if it sees each state change from context creation, or from
 * ForgetGlCallModel, onward.
 */
#include "support/gl/GlCallCount.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

#ifndef GL_GLEXT_PROTOTYPES
// Makes glext.h declare prototypes for functions such as glBindFramebuffer and
// glDrawRangeElementsBaseVertex, so decltype(&::name) in VL_REAL has a declared function whose
// type it can take.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// The driver's entry point of the wrapper being defined.
#define VL_REAL(name) static const auto real = reinterpret_cast<decltype(&::name)>(dlsym(RTLD_NEXT, #name))

// Appends the object representation of v, sizeof v bytes, so values are later compared byte for
// byte rather than by value.
template <typename T> void Append(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Concatenates the raw bytes of every argument in order; for example Bytes(size, type, stride,
// ptr) with GLint, GLenum and GLsizei is 4 + 4 + 4 bytes followed by the bytes of the pointer.
template <typename... A> std::string Bytes(const A&... args) {
    std::string out;
    (Append(out, args), ...);
    return out;
}

// Copies `bytes` bytes from p, and the caller must pass a count that p really holds; a null p
// gives an empty string, so two calls with null compare as equal.
std::string Array(const void* p, size_t bytes) {
    return p ? std::string(static_cast<const char*>(p), bytes) : std::string();
}

// Holds what the context was last told for each kind of state, plus the selectors (units, matrix
// mode, bound texture and buffer, colour material) that decide which key a later call lands on.
class CallModel {
public:
    // tracking gates every wrapper; counting only decides whether State and Other add to counts,
    // because the model is updated either way.
    bool tracking = true, counting = false;
    GlCallCounts counts;

    // Returns the model to a fresh context's defaults and empties m_held, so the next call of each
    // kind is new; counts and the two flags are left as they are.
    void Forget() {
        m_held.clear();
        m_activeUnit = m_clientUnit = 0;
        m_matrixMode = GL_MODELVIEW;
        m_modelview = std::string();
        m_boundTexture.fill(0);
        m_arrayBuffer = 0;
        m_colorMaterialOn = m_colorArrayOn = m_normalArrayOn = false;
        m_colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
    }

    // A call that sets the state named by `key` to `value`.
    void State(const char* name, const std::string& key, const std::string& value) {
        // A call is redundant only if its key is already held with identical bytes; a key never
        // set, or since forgotten, always counts as a change.
        auto it = m_held.find(key);
        const bool same = it != m_held.end() && it->second == value;
        if (counting) {
            ++counts.calls;
            ++counts.stateCalls;
            ++counts.callsByName[name];
            if (same) {
                ++counts.redundant;
                ++counts.redundantByName[name];
            }
        }
        // The map is written only on a change, and it is written whether or not counting is on.
        if (!same)
            m_held[key] = value;
    }
    void Other(const char* name) {
        if (counting) {
            ++counts.calls;
            ++counts.callsByName[name];
        }
    }
    void Forget(const std::string& key) { m_held.erase(key); }
    // Keys naming a texture unit or the client unit carry it.
    std::string Key(const char* name, std::initializer_list<int64_t> selectors) const {
        std::string key = name;
        for (int64_t s : selectors)
            key += ":" + std::to_string(s);
        return key;
    }

    void Enable(const char* name, GLenum cap, bool on) {
        // Only the GL_TEXTURE_2D enable is kept per texture unit, so the key carries the active
        // unit; every other capability has one key.
        if (cap == GL_TEXTURE_2D)
            State(name, Key("cap", {cap, m_activeUnit}), Bytes(on));
        else
            State(name, Key("cap", {cap}), Bytes(on));
        // Turning colour material on or off changes which material values the vertex colours
        // overwrite, so the held material values stop being reliable.
        if (cap == GL_COLOR_MATERIAL) {
            m_colorMaterialOn = on;
            ForgetFedMaterial();
        }
    }
    void ClientState(const char* name, GLenum array, bool on) {
        // Texture coordinate arrays are enabled per client unit, so that key carries m_clientUnit.
        if (array == GL_TEXTURE_COORD_ARRAY)
            State(name, Key("client", {array, m_clientUnit}), Bytes(on));
        else
            State(name, Key("client", {array}), Bytes(on));
        if (array == GL_COLOR_ARRAY)
            m_colorArrayOn = on;
        if (array == GL_NORMAL_ARRAY)
            m_normalArrayOn = on;
    }
    void ActiveTexture(GLenum unit) {
        State("glActiveTexture", "activeTexture", Bytes(unit));
        // Converts the enum to a unit index, so GL_TEXTURE3 gives 3, while the held state keeps
        // the raw enum.
        m_activeUnit = unit - GL_TEXTURE0;
    }
    void ClientActiveTexture(GLenum unit) {
        State("glClientActiveTexture", "clientActiveTexture", Bytes(unit));
        m_clientUnit = unit - GL_TEXTURE0;
    }
    void MatrixMode(GLenum mode) {
        State("glMatrixMode", "matrixMode", Bytes(mode));
        m_matrixMode = mode;
    }
    void LoadMatrix(const char* name, const std::string& m) {
        // The texture matrix exists once per texture unit, so its key adds the active unit; the
        // other modes have one key each.
        if (m_matrixMode == GL_TEXTURE)
            State(name, Key("matrix", {m_matrixMode, m_activeUnit}), m);
        else
            State(name, Key("matrix", {m_matrixMode}), m);
        // Keeps the current modelview bytes, which InEye appends to eye-space values.
        if (m_matrixMode == GL_MODELVIEW)
            m_modelview = m;
    }
    void BindTexture(GLuint texture) {
        // Keyed by the active unit alone; the target argument of glBindTexture is not passed here.
        State("glBindTexture", Key("texture", {m_activeUnit}), Bytes(texture));
        // The modulo keeps the index inside the eight slots, so unit 9 writes slot 1.
        m_boundTexture[m_activeUnit % m_boundTexture.size()] = texture;
    }
    void BindBuffer(GLenum target, GLuint buffer) {
        State("glBindBuffer", Key("buffer", {target}), Bytes(buffer));
        // Only the array buffer binding is remembered, because vertex pointers take their source
        // from it.
        if (target == GL_ARRAY_BUFFER)
            m_arrayBuffer = buffer;
    }
    void TexEnv(const char* name, GLenum pname, const std::string& value) {
        // Texture environment state is per unit, so the key joins pname with the active unit.
        State(name, Key("env", {pname, m_activeUnit}), value);
    }
    void TexParameter(const char* name, GLenum pname, const std::string& value) {
        // Parameters belong to a texture object, so the key uses the texture bound on the active
        // unit; with texture 7 bound, the key is "texParameter:7:" plus pname.
        State(name, Key("texParameter", {m_boundTexture[m_activeUnit % m_boundTexture.size()], pname}), value);
    }
    // Positions, spot directions and clip planes are taken through the modelview.
    void InEye(const char* name, const std::string& key, const std::string& value) {
        // Appending the modelview makes the same position set under a different modelview a new
        // value, since GL stores it transformed by the matrix current at the call.
        State(name, key, value + m_modelview);
    }
    void Material(const char* name, GLenum pname, const std::string& value) {
        // A material value is fed when colour material is on and pname is the tracked mode, or is
        // ambient or diffuse under GL_AMBIENT_AND_DIFFUSE; for example, with that mode on,
        // glMaterialfv(GL_DIFFUSE) counts as a plain call and is never redundant.
        const bool fed = m_colorMaterialOn && (pname == m_colorMaterialMode ||
                                               (m_colorMaterialMode == GL_AMBIENT_AND_DIFFUSE &&
                                                (pname == GL_AMBIENT || pname == GL_DIFFUSE)));
        if (fed) {
            Other(name); // goes into a value the vertex colours overwrite
            return;
        }
        State(name, Key("material", {pname}), value);
    }
    void ColorMaterial(GLenum mode) {
        State("glColorMaterial", "colorMaterial", Bytes(mode));
        // The tracked mode is updated first, then the held material values are dropped, because a
        // new mode can feed different ones.
        m_colorMaterialMode = mode;
        ForgetFedMaterial();
    }
    void Pointer(const char* name, const std::string& value, bool perClientUnit) {
        // Texture coordinate pointers are per client unit; the others are keyed by their function
        // name, so each of them has its own slot.
        const std::string key = perClientUnit ? Key("pointer", {m_clientUnit}) : "pointer:" + std::string(name);
        // The bound array buffer is part of the value, because the same offset in another buffer
        // reads different data.
        State(name, key, value + Bytes(m_arrayBuffer));
    }
    // A draw reading colours or normals from arrays leaves the current ones undefined, and the
    // vertex colours overwrite what they feed of the material.
    void Draw(const char* name) {
        Other(name);
        // Draws that source colours or normals from arrays drop the held current colour or normal,
        // so the next glColor4f or glNormal3f counts as new.
        if (m_colorArrayOn)
            Forget("color");
        if (m_normalArrayOn)
            Forget("normal");
        ForgetFedMaterial();
    }
    // GL unbinds deleted objects; names are then used again.
    void Deleted(const char* name) {
        Other(name);
        // Removes every key that starts with texture, buffer, pointer or texParameter (rfind at 0
        // is a prefix test), whichever names were deleted, and resets m_arrayBuffer to zero.
        for (auto it = m_held.begin(); it != m_held.end();)
            it = (it->first.rfind("texture", 0) == 0 || it->first.rfind("buffer", 0) == 0 ||
                  it->first.rfind("pointer", 0) == 0 || it->first.rfind("texParameter", 0) == 0)
                     ? m_held.erase(it)
                     : std::next(it);
        m_arrayBuffer = 0;
    }

private:
    // Drops the four material keys that colour material can feed, so the next glMaterial of each
    // counts as new.
    void ForgetFedMaterial() {
        for (GLenum pname : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION})
            Forget(Key("material", {pname}));
    }

    // Key to the raw bytes last set for that key.
    std::unordered_map<std::string, std::string> m_held;
    uint32_t m_activeUnit = 0, m_clientUnit = 0;
    GLenum m_matrixMode = GL_MODELVIEW;
    std::string m_modelview;
    // Texture bound per unit, indexed modulo its eight entries.
    std::array<GLuint, 8> m_boundTexture{};
    GLuint m_arrayBuffer = 0;
    bool m_colorMaterialOn = false, m_colorArrayOn = false, m_normalArrayOn = false;
    GLenum m_colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
};

// A function-local static, built on the first wrapper call whenever that happens, and shared by
// all wrappers and the control functions below.
CallModel& Model() {
    static CallModel model;
    return model;
}

bool Tracking() {
    return Model().tracking;
}

// A state call whose key is its name (and first argument when given).
void Plain(const char* name, const std::string& value) {
    // The function name is also the key, so, for example, every glDepthFunc shares one slot.
    Model().State(name, name, value);
}
void Named(const char* name, GLenum pname, const std::string& value) {
    // The key is the function name plus pname, such as "glPixelStorei:" followed by the enum, so
    // each parameter is held apart.
    Model().State(name, Model().Key(name, {pname}), value);
}

} // namespace

void StartGlCallCount() {
    // Zeroes the counts before counting resumes, while the model keeps what the context holds, so
    // a state value set before the start can still make the first call redundant.
    Model().counts = GlCallCounts{};
    Model().counting = true;
}

void StopGlCallCount() {
    Model().counting = false;
}

// A reference to the live counts, which keep changing while counting is on.
const GlCallCounts& GetGlCallCounts() {
    return Model().counts;
}

void ForgetGlCallModel() {
    Model().Forget();
}

void SetGlCallTracking(bool on) {
    Model().tracking = on;
}

// --- State -------------------------------------------------------------------------------------

void GLAPIENTRY glEnable(GLenum cap) {
    // The model is updated before the driver call, and only when tracking is on.
    if (Tracking())
        Model().Enable("glEnable", cap, true);
    // Resolved once per wrapper, on its first call, as the next definition of glEnable after this
    // object in symbol lookup order, so the call reaches the driver rather than this wrapper
    // again.
    VL_REAL(glEnable);
    real(cap);
}
void GLAPIENTRY glDisable(GLenum cap) {
    if (Tracking())
        Model().Enable("glDisable", cap, false);
    VL_REAL(glDisable);
    real(cap);
}
void GLAPIENTRY glEnableClientState(GLenum array) {
    if (Tracking())
        Model().ClientState("glEnableClientState", array, true);
    VL_REAL(glEnableClientState);
    real(array);
}
void GLAPIENTRY glDisableClientState(GLenum array) {
    if (Tracking())
        Model().ClientState("glDisableClientState", array, false);
    VL_REAL(glDisableClientState);
    real(array);
}
void GLAPIENTRY glActiveTexture(GLenum texture) {
    if (Tracking())
        Model().ActiveTexture(texture);
    VL_REAL(glActiveTexture);
    real(texture);
}
void GLAPIENTRY glClientActiveTexture(GLenum texture) {
    if (Tracking())
        Model().ClientActiveTexture(texture);
    VL_REAL(glClientActiveTexture);
    real(texture);
}
void GLAPIENTRY glMatrixMode(GLenum mode) {
    if (Tracking())
        Model().MatrixMode(mode);
    VL_REAL(glMatrixMode);
    real(mode);
}
void GLAPIENTRY glLoadMatrixf(const GLfloat* m) {
    // A matrix is sixteen floats, read from m.
    if (Tracking())
        Model().LoadMatrix("glLoadMatrixf", Array(m, 16 * sizeof(GLfloat)));
    VL_REAL(glLoadMatrixf);
    real(m);
}
void GLAPIENTRY glLoadIdentity() {
    if (Tracking()) {
        // Recorded as the bytes of an identity matrix under the same key as glLoadMatrixf, so
        // loading identity either way after the other counts as redundant.
        static const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Model().LoadMatrix("glLoadIdentity", Array(identity, sizeof identity));
    }
    VL_REAL(glLoadIdentity);
    real();
}
void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
    if (Tracking())
        Model().BindTexture(texture);
    VL_REAL(glBindTexture);
    real(target, texture);
}
void GLAPIENTRY glBindBuffer(GLenum target, GLuint buffer) {
    if (Tracking())
        Model().BindBuffer(target, buffer);
    VL_REAL(glBindBuffer);
    real(target, buffer);
}
void GLAPIENTRY glBindFramebuffer(GLenum target, GLuint framebuffer) {
    if (Tracking()) {
        Named("glBindFramebuffer", target, Bytes(framebuffer));
        // Binding GL_FRAMEBUFFER also sets the read and draw bindings, so their held values are
        // dropped; binding either alone makes the combined binding's held value stale.
        if (target == GL_FRAMEBUFFER) {
            Model().Forget(Model().Key("glBindFramebuffer", {GL_READ_FRAMEBUFFER}));
            Model().Forget(Model().Key("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER}));
        } else {
            Model().Forget(Model().Key("glBindFramebuffer", {GL_FRAMEBUFFER}));
        }
    }
    VL_REAL(glBindFramebuffer);
    real(target, framebuffer);
}
void GLAPIENTRY glBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    if (Tracking())
        Named("glBindRenderbuffer", target, Bytes(renderbuffer));
    VL_REAL(glBindRenderbuffer);
    real(target, renderbuffer);
}
void GLAPIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (Tracking())
        Model().TexEnv("glTexEnvi", pname, Bytes(param));
    VL_REAL(glTexEnvi);
    real(target, pname, param);
}
void GLAPIENTRY glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
    // Always reads four floats from params, whatever pname is.
    if (Tracking())
        Model().TexEnv("glTexEnvfv", pname, Array(params, 4 * sizeof(GLfloat)));
    VL_REAL(glTexEnvfv);
    real(target, pname, params);
}
void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    if (Tracking())
        Model().TexParameter("glTexParameteri", pname, Bytes(param));
    VL_REAL(glTexParameteri);
    real(target, pname, param);
}
void GLAPIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (Tracking())
        Model().TexParameter("glTexParameterfv", pname, Array(params, 4 * sizeof(GLfloat)));
    VL_REAL(glTexParameterfv);
    real(target, pname, params);
}
void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    if (Tracking()) {
        const std::string key = Model().Key("light", {light, pname});
        // A position has four floats and a spot direction three; both are taken through the
        // modelview.
        if (pname == GL_POSITION || pname == GL_SPOT_DIRECTION)
            Model().InEye("glLightfv", key, Array(params, (pname == GL_POSITION ? 4 : 3) * sizeof(GLfloat)));
        else
            Model().State("glLightfv", key, Array(params, 4 * sizeof(GLfloat)));
    }
    VL_REAL(glLightfv);
    real(light, pname, params);
}
void GLAPIENTRY glLightf(GLenum light, GLenum pname, GLfloat param) {
    if (Tracking())
        Model().State("glLightf", Model().Key("light", {light, pname}), Bytes(param));
    VL_REAL(glLightf);
    real(light, pname, param);
}
void GLAPIENTRY glClipPlane(GLenum plane, const GLdouble* equation) {
    if (Tracking())
        Model().InEye("glClipPlane", Model().Key("clipPlane", {plane}), Array(equation, 4 * sizeof(GLdouble)));
    VL_REAL(glClipPlane);
    real(plane, equation);
}
void GLAPIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    if (Tracking())
        Model().Material("glMaterialfv", pname, Array(params, 4 * sizeof(GLfloat)));
    VL_REAL(glMaterialfv);
    real(face, pname, params);
}
void GLAPIENTRY glMaterialf(GLenum face, GLenum pname, GLfloat param) {
    if (Tracking())
        Model().Material("glMaterialf", pname, Bytes(param));
    VL_REAL(glMaterialf);
    real(face, pname, param);
}
void GLAPIENTRY glColorMaterial(GLenum face, GLenum mode) {
    if (Tracking())
        Model().ColorMaterial(mode);
    VL_REAL(glColorMaterial);
    real(face, mode);
}
void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
    // The pointer value itself is part of the bytes, so a new client-memory address counts as a
    // change.
    if (Tracking())
        Model().Pointer("glVertexPointer", Bytes(size, type, stride, ptr), false);
    VL_REAL(glVertexPointer);
    real(size, type, stride, ptr);
}
void GLAPIENTRY glNormalPointer(GLenum type, GLsizei stride, const GLvoid* ptr) {
    if (Tracking())
        Model().Pointer("glNormalPointer", Bytes(type, stride, ptr), false);
    VL_REAL(glNormalPointer);
    real(type, stride, ptr);
}
void GLAPIENTRY glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
    if (Tracking())
        Model().Pointer("glColorPointer", Bytes(size, type, stride, ptr), false);
    VL_REAL(glColorPointer);
    real(size, type, stride, ptr);
}
void GLAPIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
    if (Tracking())
        Model().Pointer("glTexCoordPointer", Bytes(size, type, stride, ptr), true);
    VL_REAL(glTexCoordPointer);
    real(size, type, stride, ptr);
}
void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    // Held under "color", which Draw drops when the colour array is on.
    if (Tracking())
        Model().State("glColor4f", "color", Bytes(red, green, blue, alpha));
    VL_REAL(glColor4f);
    real(red, green, blue, alpha);
}
void GLAPIENTRY glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {
    if (Tracking())
        Model().State("glNormal3f", "normal", Bytes(nx, ny, nz));
    VL_REAL(glNormal3f);
    real(nx, ny, nz);
}
void GLAPIENTRY glDepthFunc(GLenum func) {
    // The sixteen calls from here through glClipControl, except glPixelStorei, glLightModeli and
    // glLightModelfv, are held under their own function name as the whole key.
    if (Tracking())
        Plain("glDepthFunc", Bytes(func));
    VL_REAL(glDepthFunc);
    real(func);
}
void GLAPIENTRY glDepthMask(GLboolean flag) {
    if (Tracking())
        Plain("glDepthMask", Bytes(flag));
    VL_REAL(glDepthMask);
    real(flag);
}
void GLAPIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (Tracking())
        Plain("glBlendFunc", Bytes(sfactor, dfactor));
    VL_REAL(glBlendFunc);
    real(sfactor, dfactor);
}
void GLAPIENTRY glAlphaFunc(GLenum func, GLclampf ref) {
    if (Tracking())
        Plain("glAlphaFunc", Bytes(func, ref));
    VL_REAL(glAlphaFunc);
    real(func, ref);
}
void GLAPIENTRY glCullFace(GLenum mode) {
    if (Tracking())
        Plain("glCullFace", Bytes(mode));
    VL_REAL(glCullFace);
    real(mode);
}
void GLAPIENTRY glFrontFace(GLenum mode) {
    if (Tracking())
        Plain("glFrontFace", Bytes(mode));
    VL_REAL(glFrontFace);
    real(mode);
}
void GLAPIENTRY glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    if (Tracking())
        Plain("glStencilFunc", Bytes(func, ref, mask));
    VL_REAL(glStencilFunc);
    real(func, ref, mask);
}
void GLAPIENTRY glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    if (Tracking())
        Plain("glStencilOp", Bytes(fail, zfail, zpass));
    VL_REAL(glStencilOp);
    real(fail, zfail, zpass);
}
void GLAPIENTRY glStencilMask(GLuint mask) {
    if (Tracking())
        Plain("glStencilMask", Bytes(mask));
    VL_REAL(glStencilMask);
    real(mask);
}
void GLAPIENTRY glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    if (Tracking())
        Plain("glColorMask", Bytes(red, green, blue, alpha));
    VL_REAL(glColorMask);
    real(red, green, blue, alpha);
}
void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) {
    if (Tracking())
        Plain("glPolygonMode", Bytes(face, mode));
    VL_REAL(glPolygonMode);
    real(face, mode);
}
void GLAPIENTRY glShadeModel(GLenum mode) {
    if (Tracking())
        Plain("glShadeModel", Bytes(mode));
    VL_REAL(glShadeModel);
    real(mode);
}
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (Tracking())
        Plain("glViewport", Bytes(x, y, width, height));
    VL_REAL(glViewport);
    real(x, y, width, height);
}
void GLAPIENTRY glDepthRange(GLclampd nearVal, GLclampd farVal) {
    if (Tracking())
        Plain("glDepthRange", Bytes(nearVal, farVal));
    VL_REAL(glDepthRange);
    real(nearVal, farVal);
}
void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (Tracking())
        Plain("glScissor", Bytes(x, y, width, height));
    VL_REAL(glScissor);
    real(x, y, width, height);
}
void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (Tracking())
        Plain("glClearColor", Bytes(red, green, blue, alpha));
    VL_REAL(glClearColor);
    real(red, green, blue, alpha);
}
void GLAPIENTRY glClearDepth(GLclampd depth) {
    if (Tracking())
        Plain("glClearDepth", Bytes(depth));
    VL_REAL(glClearDepth);
    real(depth);
}
void GLAPIENTRY glClearStencil(GLint s) {
    if (Tracking())
        Plain("glClearStencil", Bytes(s));
    VL_REAL(glClearStencil);
    real(s);
}
void GLAPIENTRY glPixelStorei(GLenum pname, GLint param) {
    // glPixelStorei, glLightModeli and glLightModelfv are held per pname, and glLightModelfv
    // always reads four floats.
    if (Tracking())
        Named("glPixelStorei", pname, Bytes(param));
    VL_REAL(glPixelStorei);
    real(pname, param);
}
void GLAPIENTRY glLightModeli(GLenum pname, GLint param) {
    if (Tracking())
        Named("glLightModeli", pname, Bytes(param));
    VL_REAL(glLightModeli);
    real(pname, param);
}
void GLAPIENTRY glLightModelfv(GLenum pname, const GLfloat* params) {
    if (Tracking())
        Named("glLightModelfv", pname, Array(params, 4 * sizeof(GLfloat)));
    VL_REAL(glLightModelfv);
    real(pname, params);
}
void GLAPIENTRY glProvokingVertex(GLenum mode) {
    if (Tracking())
        Plain("glProvokingVertex", Bytes(mode));
    VL_REAL(glProvokingVertex);
    real(mode);
}
void GLAPIENTRY glClipControl(GLenum origin, GLenum depth) {
    if (Tracking())
        Plain("glClipControl", Bytes(origin, depth));
    VL_REAL(glClipControl);
    real(origin, depth);
}

// --- Draws, clears, uploads and the rest --------------------------------------------------------

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (Tracking())
        Model().Draw("glDrawArrays");
    VL_REAL(glDrawArrays);
    real(mode, first, count);
}
void GLAPIENTRY glDrawRangeElementsBaseVertex(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                              const void* indices, GLint basevertex) {
    if (Tracking())
        Model().Draw("glDrawRangeElementsBaseVertex");
    VL_REAL(glDrawRangeElementsBaseVertex);
    real(mode, start, end, count, type, indices, basevertex);
}
void GLAPIENTRY glClear(GLbitfield mask) {
    // Calls from here on set no state, so they add to calls but never to stateCalls or redundant.
    if (Tracking())
        Model().Other("glClear");
    VL_REAL(glClear);
    real(mask);
}
void GLAPIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    if (Tracking())
        Model().Other("glBufferData");
    VL_REAL(glBufferData);
    real(target, size, data, usage);
}
void GLAPIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    if (Tracking())
        Model().Other("glBufferSubData");
    VL_REAL(glBufferSubData);
    real(target, offset, size, data);
}
void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    if (Tracking())
        Model().Other("glTexImage2D");
    VL_REAL(glTexImage2D);
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}
void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
    if (Tracking())
        Model().Other("glTexSubImage2D");
    VL_REAL(glTexSubImage2D);
    real(target, level, xoffset, yoffset, width, height, format, type, pixels);
}
void GLAPIENTRY glGenerateMipmap(GLenum target) {
    if (Tracking())
        Model().Other("glGenerateMipmap");
    VL_REAL(glGenerateMipmap);
    real(target);
}
void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
    // Drops every held binding, pointer and texture parameter, whichever names were deleted.
    if (Tracking())
        Model().Deleted("glDeleteTextures");
    VL_REAL(glDeleteTextures);
    real(n, textures);
}
void GLAPIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers) {
    if (Tracking())
        Model().Deleted("glDeleteBuffers");
    VL_REAL(glDeleteBuffers);
    real(n, buffers);
}
void GLAPIENTRY glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                  GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter) {
    if (Tracking())
        Model().Other("glBlitFramebuffer");
    VL_REAL(glBlitFramebuffer);
    real(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}
void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels) {
    if (Tracking())
        Model().Other("glReadPixels");
    VL_REAL(glReadPixels);
    real(x, y, width, height, format, type, pixels);
}
