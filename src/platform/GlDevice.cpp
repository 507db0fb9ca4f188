#include "platform/GlDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#define VL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_LEAK_CHECKED 1
#endif
#endif
#ifdef VL_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>
#endif

#include "platform/GlHeaders.h"
#include "platform/GlResources.h"

namespace {

// Leak-checked builds only: SDL unloads the GL loader with the window, and the drivers go with
// it; what the drivers keep until exit would then show up as leaks of unknown code. Once a
// context exists, every library loaded so far is held until exit, so that memory stays reachable.
void HoldGlLibrariesForLeakChecks() {
#ifdef VL_LEAK_CHECKED
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    // Opened outside the iteration, which holds the loader's lock; the handles stay open on purpose.
    for (const std::string& name : loaded)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// The largest rectangle of the back buffer's aspect that fits the drawable, centred (GL's
// lower-left coordinates).
struct tLetterbox {
    int x, y, width, height;
};
tLetterbox FitLetterbox(int drawableWidth, int drawableHeight, int width, int height) {
    const double scale = std::min(double(drawableWidth) / width, double(drawableHeight) / height);
    const int outW = std::max(1, int(width * scale + 0.5)), outH = std::max(1, int(height * scale + 0.5));
    return {(drawableWidth - outW) / 2, (drawableHeight - outH) / 2, outW, outH};
}

uint32_t GetInt(GLenum name, uint32_t cap) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return std::min(static_cast<uint32_t>(std::max(value, 0)), cap);
}

} // namespace

std::unique_ptr<RenderDevice> CreateGlDevice(void* sdlWindow, const PresentParameters& params) {
    if (!sdlWindow || params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferWidth > kMaxBackBufferSide || params.backBufferHeight > kMaxBackBufferSide)
        return nullptr;
    auto device = std::make_unique<GlDevice>(sdlWindow, params);
    if (!device->Initialise())
        return nullptr;
    return device;
}

GlDevice::GlDevice(void* sdlWindow, const PresentParameters& params)
    : StateCacheDevice(params), m_window(sdlWindow) {}

GlDevice::~GlDevice() {
    if (!m_context)
        return;
    DestroyBackBuffer();
    if (m_whiteTexture)
        glDeleteTextures(1, &m_whiteTexture);
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool GlDevice::Initialise() {
    auto* window = static_cast<SDL_Window*>(m_window);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    m_context = SDL_GL_CreateContext(window);
    if (!m_context)
        return false;
    HoldGlLibrariesForLeakChecks();
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(m_context)) != 0) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    int version = major * 10 + minor;
    bool clipControl = version >= 45 || (version >= 32 && HasExtension("GL_ARB_clip_control"));
    if (!clipControl) {
        std::fprintf(stderr, "OpenGL %d.%d without clip control: cannot use it\n", int(major), int(minor));
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
        return false;
    }
    m_hasCombine3 = HasExtension("GL_ATI_texture_env_combine3") || HasExtension("GL_NV_texture_env_combine4");
    m_caps.maxActiveLights = GetInt(GL_MAX_LIGHTS, kMaxLights);
    m_caps.maxUserClipPlanes = GetInt(GL_MAX_CLIP_PLANES, kMaxClipPlanes);
    m_caps.maxTextureStages = GetInt(GL_MAX_TEXTURE_UNITS, kMaxTextureStages);
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = GetInt(GL_MAX_TEXTURE_SIZE, 8192);

    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (!CreateBackBuffer())
        return false;
    // The window's buffer can stand in for the back buffer only with the same bits: 24 of depth
    // and 8 of stencil (the same depth tests and shadow counts), 8 per colour and no alpha (the
    // same blending and the same screenshots), one sample.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint bits[7] = {};
    const GLenum queries[7] = {GL_DEPTH_BITS, GL_STENCIL_BITS, GL_RED_BITS,   GL_GREEN_BITS,
                               GL_BLUE_BITS,  GL_ALPHA_BITS,   GL_SAMPLE_BUFFERS};
    for (int i = 0; i < 7; ++i)
        glGetIntegerv(queries[i], &bits[i]);
    m_windowMatchesBackBuffer = bits[0] == 24 && bits[1] == 8 && bits[2] == 8 && bits[3] == 8 && bits[4] == 8 &&
                                bits[5] == 0 && bits[6] == 0;
    ChooseTarget(true);
    ApplyFixedState();
    ApplySwapInterval();
    return true;
}

void GlDevice::ChooseTarget(bool force) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &dw, &dh);
    const int w = static_cast<int>(m_params.backBufferWidth), h = static_cast<int>(m_params.backBufferHeight);
    tLetterbox box{0, 0, w, h};
    // Only a window's size is known for sure: fullscreen, SDL reports the desktop's size before
    // (or without) a window manager granting it, and the window's buffer may be smaller.
    bool intoWindow = m_windowMatchesBackBuffer && m_params.windowed && dw > 0 && dh > 0;
    if (intoWindow) {
        box = FitLetterbox(dw, dh, w, h);
        intoWindow = box.width == w && box.height == h;
    }
    if (!intoWindow)
        box = {0, 0, w, h};
    if (!force && intoWindow == m_drawingIntoWindow && box.x == m_pictureX && box.y == m_pictureY)
        return;
    m_drawingIntoWindow = intoWindow;
    m_pictureX = box.x;
    m_pictureY = box.y;
    glBindFramebuffer(GL_FRAMEBUFFER, intoWindow ? 0 : m_framebuffer);
    // The window's rows run bottom-up: the upper-left origin stands the picture upright there,
    // and GL then judges a triangle's facing as in the top-down framebuffer.
    glClipControl(intoWindow ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    m_dirty.viewport = true;
}

void GlDevice::TargetCorner(uint32_t x, uint32_t y, uint32_t height, int& glX, int& glY) const {
    glX = m_pictureX + static_cast<int>(x);
    // The framebuffer is stored top row first, so there the device's y is GL's y.
    glY = m_drawingIntoWindow
              ? m_pictureY + static_cast<int>(m_params.backBufferHeight) - static_cast<int>(y + height)
              : static_cast<int>(y);
}

void GlDevice::ApplyViewport() {
    const Viewport& vp = m_state.viewport;
    int x = 0, y = 0;
    TargetCorner(vp.x, vp.y, vp.height, x, y);
    m_gl.Viewport({x, y, static_cast<GLint>(vp.width), static_cast<GLint>(vp.height)}, {vp.minZ, vp.maxZ});
}

void GlDevice::ClearAround(int x0, int y0, int width, int height, int drawableWidth, int drawableHeight) {
    const int bands[4][4] = {{0, 0, x0, drawableHeight},
                             {x0 + width, 0, drawableWidth - x0 - width, drawableHeight},
                             {x0, 0, width, y0},
                             {x0, y0 + height, width, drawableHeight - y0 - height}};
    bool any = false;
    for (const auto& band : bands) {
        if (band[2] <= 0 || band[3] <= 0)
            continue;
        if (!any) {
            // The colour mask and clear colour are taken afresh by the next scene.
            m_gl.Enable(GL_SCISSOR_TEST, true);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 1);
            any = true;
        }
        m_gl.Scissor({band[0], band[1], band[2], band[3]});
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (any)
        m_gl.Enable(GL_SCISSOR_TEST, false);
}

bool GlDevice::CreateBackBuffer() {
    GLsizei w = static_cast<GLsizei>(m_params.backBufferWidth),
            h = static_cast<GLsizei>(m_params.backBufferHeight);
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_colorBuffer);
    glGenRenderbuffers(1, &m_depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    // No destination alpha, as in an X8R8G8B8 back buffer: blending reads it as 1.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_depthStencilBuffer);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete)
        DestroyBackBuffer();
    return complete;
}

void GlDevice::DestroyBackBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colorBuffer)
        glDeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthStencilBuffer)
        glDeleteRenderbuffers(1, &m_depthStencilBuffer);
    m_framebuffer = m_colorBuffer = m_depthStencilBuffer = 0;
}

// GL state that never changes with the device's states.
void GlDevice::ApplyFixedState() {
    glClipControl(m_drawingIntoWindow ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CW);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    m_glPretransformed = false;
    m_stageEnabled.fill(false);
    // Whatever the context held before is sent again as it is used.
    m_gl.ForgetAll();
    m_dirty.MarkAll();
}

void GlDevice::ApplySwapInterval() {
    if (!m_params.vsync) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    // Adaptive vsync where the driver offers it, plain vsync otherwise.
    if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
}

DeviceResult GlDevice::Reset(const PresentParameters& params) {
    bool resize = params.backBufferWidth != m_params.backBufferWidth ||
                  params.backBufferHeight != m_params.backBufferHeight;
    DeviceResult result = ResetState(params);
    if (DeviceFailed(result))
        return result;
    if (resize) {
        DestroyBackBuffer();
        if (!CreateBackBuffer())
            return kDeviceOutOfVideoMemory;
    }
    ChooseTarget(true);
    ApplyFixedState();
    ApplySwapInterval();
    return kDeviceOk;
}

DeviceResult GlDevice::BeginScene() {
    if (m_inScene)
        return kDeviceInvalidCall;
    m_inScene = true;
    // Presenting opens the colour mask, sets the clear colour and may set the viewport behind
    // the shadow.
    m_gl.ForgetRenderState(RenderState::ColorWriteEnable);
    m_gl.ForgetClearColor();
    m_gl.ForgetViewport();
    m_dirty.viewport = true;
    return kDeviceOk;
}

DeviceResult GlDevice::EndScene() {
    if (!m_inScene)
        return kDeviceInvalidCall;
    m_inScene = false;
    return kDeviceOk;
}

DeviceResult GlDevice::Clear(uint32_t clearFlags, uint32_t argb, float z, uint32_t stencil) {
    const uint32_t known = ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil;
    if (clearFlags == 0 || (clearFlags & ~known) != 0 || !(z >= 0.0f && z <= 1.0f) || !m_framebuffer)
        return kDeviceInvalidCall;
    if (!m_bDrawingEnabled)
        return kDeviceOk;
    const Viewport& vp = m_state.viewport;
    // The viewport rectangle only, whatever the write masks say; a mask opened here is
    // restored by the next draw.
    m_gl.Enable(GL_SCISSOR_TEST, true);
    int x = 0, y = 0;
    TargetCorner(vp.x, vp.y, vp.height, x, y);
    m_gl.Scissor({x, y, static_cast<GLint>(vp.width), static_cast<GLint>(vp.height)});
    // A mask GL does not hold open is opened for the clear; the next draw restores it.
    auto open = [&](RenderState state, uint32_t value) {
        if (m_gl.RenderStateHeld(static_cast<int>(state), value))
            return false;
        m_gl.HoldRenderState(static_cast<int>(state), value);
        m_dirty.renderStates.set(static_cast<int>(state));
        return true;
    };
    const ColorValue c = ColorFromArgb(argb);
    m_gl.ClearValues({c.r, c.g, c.b, c.a}, z, static_cast<GLint>(stencil & 0xFF));
    GLbitfield bits = 0;
    if (clearFlags & ClearFlags::Target) {
        if (open(RenderState::ColorWriteEnable, ColorWrite::All))
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & ClearFlags::ZBuffer) {
        if (open(RenderState::ZWriteEnable, 1))
            glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & ClearFlags::Stencil) {
        if (open(RenderState::StencilWriteMask, 0xFFFFFFFFu))
            glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    m_gl.Enable(GL_SCISSOR_TEST, false);
    return kDeviceOk;
}

DeviceResult GlDevice::Present() {
    if (IsLost())
        return kDeviceLost;
    if (m_inScene || !m_framebuffer)
        return kDeviceInvalidCall;
    if (!m_bDrawingEnabled)
        return kDeviceOk;
    auto* window = static_cast<SDL_Window*>(m_window);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    const GLint w = static_cast<GLint>(m_params.backBufferWidth), h = static_cast<GLint>(m_params.backBufferHeight);
    if (m_drawingIntoWindow) {
        // The picture is in place already; only the bars around it are the window's.
        ClearAround(m_pictureX, m_pictureY, w, h, dw, dh);
        SDL_GL_SwapWindow(window);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (dw > 0 && dh > 0) {
            const tLetterbox box = FitLetterbox(dw, dh, w, h);
            ClearAround(box.x, box.y, box.width, box.height, dw, dh);
            const bool exact = box.width == w && box.height == h;
            // The back buffer is stored top row first: blit it upside down to stand upright.
            glBlitFramebuffer(0, 0, w, h, box.x, box.y + box.height, box.x + box.width, box.y,
                              GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
        }
        SDL_GL_SwapWindow(window);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    }
    m_dirty.renderStates.set(static_cast<int>(RenderState::ColorWriteEnable));
    // A window resized since the last frame may now hold the picture unscaled, or no longer.
    ChooseTarget(false);
    return kDeviceOk;
}

SurfaceDesc GlDevice::GetBackBufferDesc() const {
    return SurfaceDesc{m_params.backBufferFormat, Pool::Default, 0, m_params.backBufferWidth,
                       m_params.backBufferHeight};
}

bool GlDevice::ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height) const {
    width = height = 0;
    rgba.clear();
    if (!m_framebuffer)
        return false;
    width = m_params.backBufferWidth;
    height = m_params.backBufferHeight;
    rgba.resize(size_t{width} * height * 4);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    if (!m_drawingIntoWindow) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        return glGetError() == GL_NO_ERROR;
    }
    // The window's rows run bottom-up: read its picture and turn it top row first.
    glReadBuffer(GL_BACK);
    glReadPixels(m_pictureX, m_pictureY, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    const size_t stride = size_t{width} * 4;
    for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(top * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>(bottom * stride));
    return glGetError() == GL_NO_ERROR;
}

std::unique_ptr<VertexBuffer> GlDevice::MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                         Pool pool) {
    return std::make_unique<GlVertexBuffer>(*this, length, usage, fvf, pool);
}

std::unique_ptr<IndexBuffer> GlDevice::MakeIndexBuffer(uint32_t length, uint32_t usage, Pool pool) {
    return std::make_unique<GlIndexBuffer>(*this, length, usage, pool);
}

std::unique_ptr<Texture> GlDevice::MakeTexture(const TextureSpec& spec,
                                               std::vector<std::vector<uint8_t>> supplied) {
    return std::make_unique<GlTexture>(*this, spec, std::move(supplied));
}
