#pragma once

// The OpenGL back end of RenderDevice: compatibility profile, fixed function, through a GL
// context it creates on the SDL window it is given (see CreateGlDevice in RenderDevice.h).
//
// How the device's conventions reach GL:
//   - The game draws into the window's own back buffer when the picture fits the drawable
//     unscaled (letterboxed by an offset) and that buffer has the back buffer's depth, stencil
//     and colour bits; GL's upper-left clip origin then stands the picture upright in the
//     window's bottom-up rows. Otherwise it draws into an offscreen framebuffer of the
//     back-buffer size, stored top row first (GL row 0 = screen row 0), which Present
//     letterboxes into the drawable (aspect kept, HiDPI sizes honoured) and flips upright.
//     Either way the device's rows and pixels are the same.
//   - Row-vector matrices are loaded as they are; modelview = world x view x Z and
//     projection = Z x projection x A, where Z flips view-space z (so GL's eye space looks
//     down -z and its non-local-viewer specular is right) and A flips y for the top-down
//     framebuffer and moves pixel centres onto whole coordinates. Depth runs 0..1
//     (glClipControl).
//   - Culling is judged in that top-down framebuffer, where a clockwise triangle on screen is
//     counter-clockwise to GL: front faces are GL_CW.
//   - Texture stages 0/1 are GL_COMBINE texture environments (multiply-add through
//     GL_ATI_texture_env_combine3); a stage without a texture reads a white texel.
//   - Lights and clip planes are sent with modelview = view x Z, i.e. given in world space.
//   - XyzRhw vertices are converted on the CPU to clip space of the current viewport.
//   - States reach GL through GlStateShadow, which sends only what differs from what the
//     context holds; whatever changes GL beside it makes it forget that part.
//   - GL lights have no range: a point or spot light is switched off for a draw lying wholly
//     beyond it (ApplyLightRanges); a draw partly in range is lit on every vertex.
// Known gaps: spot cones are approximated; only one GlDevice may exist at a time (its context
// stays current).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/GlStateShadow.h"
#include "platform/StateCacheDevice.h"

class GlTexture;

class GlDevice final : public StateCacheDevice {
public:
    // Use CreateGlDevice; this constructor expects Initialise to be called next.
    GlDevice(void* sdlWindow, const PresentParameters& params);
    ~GlDevice() override;

    // Creates the context and the back buffer; false (with nothing left behind) when GL is
    // missing or too old.
    [[nodiscard]] bool Initialise();

    [[nodiscard]] DeviceResult Reset(const PresentParameters& params) override;
    DeviceResult Present() override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Clear(uint32_t clearFlags, uint32_t argb, float z, uint32_t stencil) override;
    [[nodiscard]] DeviceCaps GetDeviceCaps() const override { return m_caps; }
    [[nodiscard]] SurfaceDesc GetBackBufferDesc() const override;
    [[nodiscard]] bool ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width,
                                      uint32_t& height) const override;

    DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    DeviceResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;

    // What GL holds; resources bind through it and tell it when they delete objects.
    [[nodiscard]] GlStateShadow& GetGlShadow() noexcept { return m_gl; }
    // Resources call this after deleting GL objects, which GL unbinds behind the shadow.
    void ForgetGlBindings() {
        m_gl.ForgetBindings();
        m_dirty.textures = true;
    }
    // A resource bound a texture of its own on stage 0 (through the shadow).
    void MarkTexturesDirty() { m_dirty.textures = true; }

protected:
    [[nodiscard]] std::unique_ptr<VertexBuffer> MakeVertexBuffer(uint32_t length, uint32_t usage,
                                                                 uint32_t fvf, Pool pool) override;
    [[nodiscard]] std::unique_ptr<IndexBuffer> MakeIndexBuffer(uint32_t length, uint32_t usage,
                                                               Pool pool) override;
    [[nodiscard]] std::unique_ptr<Texture> MakeTexture(const TextureSpec& spec,
                                                       std::vector<std::vector<uint8_t>> supplied) override;

private:
    [[nodiscard]] bool CreateBackBuffer();
    void DestroyBackBuffer();
    void ApplyFixedState();
    void ApplySwapInterval();
    // Draws into the window when it can hold the picture unscaled, else into m_framebuffer;
    // `force` rebinds even when nothing changed (after a reset).
    void ChooseTarget(bool force);
    // A rectangle of the back buffer (top row first) as GL's lower-left corner on the target.
    void TargetCorner(uint32_t x, uint32_t y, uint32_t height, int& glX, int& glY) const;
    // The state's viewport on the target (called by FlushState).
    void ApplyViewport();
    // Black outside the picture's rectangle of the window's drawable.
    void ClearAround(int x0, int y0, int width, int height, int drawableWidth, int drawableHeight);

    // GlDeviceStates.cpp: pushes what changed to GL before a draw.
    void FlushState(bool pretransformed);
    void ApplyRenderState(RenderState state, uint32_t value);
    void ApplyMatrices(bool pretransformed);
    void ApplyLightsAndClipPlanes();
    // Vertex colours feeding the material, and the material's other colours.
    void ApplyMaterial();
    void ApplyStages();
    void ApplyStage(uint32_t stage, bool enabled);
    void ApplySampler(uint32_t stage, GlTexture* texture);

    // GlDeviceDraw.cpp.
    void SetupArrays(const uint8_t* base, uint32_t stride, bool pretransformed);
    // Converts `count` XyzRhw vertices from `src` into m_rhwScratch (clip space of the viewport).
    const uint8_t* ConvertPretransformed(const uint8_t* src, uint32_t count, uint32_t stride);
    // Point and spot lights out of reach of the draw's vertices (positions `stride` apart).
    void ApplyLightRanges(const uint8_t* vertices, uint32_t count, uint32_t stride);

    void* m_window;
    void* m_context = nullptr;
    DeviceCaps m_caps;
    bool m_hasCombine3 = false;
    uint32_t m_framebuffer = 0, m_colorBuffer = 0, m_depthStencilBuffer = 0;
    uint32_t m_whiteTexture = 0;
    // The window's own buffer has the depth, stencil and colour bits of m_framebuffer.
    bool m_windowMatchesBackBuffer = false;
    bool m_drawingIntoWindow = false;
    int m_pictureX = 0, m_pictureY = 0; // the picture's lower-left corner in the window's drawable
    // What GL holds, so a draw re-sends only what differs.
    GlStateShadow m_gl;
    bool m_glPretransformed = false;
    std::array<bool, kMaxTextureStages> m_stageEnabled{};
    std::vector<uint8_t> m_rhwScratch;
};
