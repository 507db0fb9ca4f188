// GlDevice under Mesa llvmpipe (SDL's offscreen driver): a 640x480 frame of 2000 textured
// triangles in 200 draw calls, and the cost of applying a recorded state block.

#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "platform/RenderDevice.h"

namespace {

// The field order must match kFvf (position, diffuse colour, one texture coordinate pair), because
// sizeof(Vertex) is passed as the stride and used to size the vertex buffer.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t kFvf = Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1;

// One offscreen window and GL device for the whole run.
struct Context {
    SDL_Window* window = nullptr;
    std::unique_ptr<RenderDevice> device;

    // An overwrite flag of 0 keeps a video driver already chosen in the environment. If SDL or the
    // window fails, device stays null and every GL benchmark skips.
    Context() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        PresentParameters params;
        params.vsync = false;
        if (window)
            device = CreateGlDevice(window, params);
    }
    // The device is released before the window it was created on is destroyed, and SDL shuts down
    // last.
    ~Context() {
        device.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// Built on first use and shared by every GL benchmark, so state one benchmark leaves set on the
// device is still there in the next.
Context& Gl() {
    static Context context;
    return context;
}

// The states a blended model records for its draws, with `alt` choosing one of two variants
// so that applying the blocks in turn changes every state.
StateBlockHandle RecordModelBlock(RenderDevice& d, bool alt) {
    // h stays 0 unless EndStateBlock fills it, and 0 is also what a failed recording returns.
    StateBlockHandle h = 0;
    d.BeginStateBlock();
    d.SetRenderState(RenderState::ZEnable, true);
    d.SetRenderState(RenderState::ZWriteEnable, alt);
    d.SetRenderState(RenderState::SpecularMaterialSource, MaterialSource::Material);
    d.SetRenderState(RenderState::SpecularEnable, alt);
    // Each alt-dependent value differs between the two variants, so switching blocks changes it.
    d.SetRenderState(RenderState::CullMode, alt ? CullMode::None : CullMode::Clockwise);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        d.SetTextureStageState(stage, StageState::MagFilter,
                               alt ? TextureFilter::Point : TextureFilter::Linear);
        d.SetTextureStageState(stage, StageState::MinFilter,
                               alt ? TextureFilter::Point : TextureFilter::Linear);
        d.SetTextureStageState(stage, StageState::MipFilter,
                               alt ? TextureFilter::None : TextureFilter::Linear);
        d.SetTextureStageState(stage, StageState::TexCoordIndex, 0u);
    }
    d.SetTextureStageState(0, StageState::AddressU, TextureAddress::Wrap);
    d.SetTextureStageState(0, StageState::AddressV, TextureAddress::Wrap);
    d.SetRenderState(RenderState::AlphaBlendEnable, true);
    d.SetRenderState(RenderState::TextureFactor, alt ? 0x80FFFFFFu : 0xFFFFFFFFu);
    d.SetTextureStageState(1, StageState::ColorOp, TextureOp::Disable);
    d.SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Disable);
    d.SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    d.SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    d.SetTextureStageState(0, StageState::ColorArg2, TextureArg::TFactor);
    d.SetTextureStageState(0, StageState::AlphaOp, TextureOp::Modulate);
    d.SetTextureStageState(0, StageState::AlphaArg1, TextureArg::Texture);
    d.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::TFactor);
    d.SetRenderState(RenderState::SrcBlend, alt ? BlendFactor::One : BlendFactor::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, alt ? BlendFactor::One : BlendFactor::InvSrcAlpha);
    d.SetRenderState(RenderState::AlphaTestEnable, true);
    d.SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
    d.SetRenderState(RenderState::AlphaRef, 0u);
    d.SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
    // Callers get 0 when recording fails.
    if (DeviceFailed(d.EndStateBlock(h)))
        return 0;
    return h;
}

void BM_Frame2000TexturedTriangles200Draws(benchmark::State& state) {
    RenderDevice* d = Gl().device.get();
    if (!d) {
        state.SkipWithError("no GL device");
        return;
    }
    constexpr uint32_t kDraws = 200, kPerDraw = 10;
    // A 64x64 opaque texture: alpha is forced to 0xFF and the low 24 bits come from scrambling the
    // texel index.
    std::vector<uint32_t> texels(64 * 64);
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | ((i * 2654435761u) & 0xFFFFFF);
    std::unique_ptr<Texture> textures[2];
    for (auto& texture : textures) {
        // Both textures get the same texels. Only the binding alternates between draws.
        if (DeviceFailed(d->CreateTexture(64, 64, 0, 0, PixelFormat::A8R8G8B8, Pool::Managed, texture))) {
            state.SkipWithError("texture");
            return;
        }
        LockedRect rect;
        if (DeviceSucceeded(texture->LockRect(0, rect, 0))) {
            std::copy(texels.begin(), texels.end(), static_cast<uint32_t*>(rect.bits));
            texture->UnlockRect(0);
        }
    }
    std::unique_ptr<VertexBuffer> vb;
    // 200 draws of 10 triangles at 3 vertices each: 6000 vertices.
    if (DeviceFailed(d->CreateVertexBuffer(kDraws * kPerDraw * 3 * sizeof(Vertex), Usage::WriteOnly, kFvf,
                                           Pool::Managed, vb))) {
        state.SkipWithError("vertex buffer");
        return;
    }
    void* data = nullptr;
    if (DeviceSucceeded(vb->Lock(0, 0, data, 0))) {
        auto* v = static_cast<Vertex*>(data);
        // A fixed seed gives every run the same triangles.
        std::srand(1);
        for (uint32_t t = 0; t < kDraws * kPerDraw; ++t) {
            // x and y fall in [-1.00, 0.99] in steps of 0.01, and z in [2.0, 11.9]. Each triangle
            // is right-angled with legs of 0.3, so all of it lies between the near and far planes
            // set below.
            float x = float(std::rand() % 200 - 100) / 100.0f, y = float(std::rand() % 200 - 100) / 100.0f;
            float z = 2.0f + float(std::rand() % 100) / 10.0f;
            v[t * 3 + 0] = {x, y, z, 0xFFFFFFFFu, 0, 0};
            v[t * 3 + 1] = {x + 0.3f, y, z, 0xFFFFFFFFu, 1, 0};
            v[t * 3 + 2] = {x, y - 0.3f, z, 0xFFFFFFFFu, 0, 1};
        }
        vb->Unlock();
    }
    d->SetTransform(TransformType::View, Matrix4::Identity());
    // A field of view of pi/4 at the window's 4:3 aspect. Near plane 1 and far plane 300 enclose
    // the z range of the triangles.
    d->SetTransform(TransformType::Projection,
                    Matrix4::PerspectiveFovLH(0.7853982f, 640.0f / 480.0f, 1.0f, 300.0f));
    d->SetRenderState(RenderState::Lighting, false);
    d->SetTextureStageState(0, StageState::MinFilter, TextureFilter::Linear);
    d->SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    d->SetTextureStageState(0, StageState::MipFilter, TextureFilter::Linear);
    d->SetFvf(kFvf);
    d->SetStreamSource(vb.get(), sizeof(Vertex));
    for (auto _ : state) {
        d->Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF000020u, 1.0f, 0);
        d->BeginScene();
        for (uint32_t i = 0; i < kDraws; ++i) {
            // Even draws bind the first texture and odd draws the second, so every draw changes
            // the binding.
            d->SetTexture(0, textures[i & 1].get());
            // A different world matrix each draw, so the device must upload a transform for every
            // draw.
            d->SetTransform(TransformType::World, Matrix4::Translation(0.001f * float(i), 0, 0));
            // Draw i starts at vertex i * 30 and covers its own 10 triangles.
            d->DrawPrimitive(PrimitiveType::TriangleList, i * kPerDraw * 3, kPerDraw);
        }
        d->EndScene();
        d->Present();
    }
    // Waits for the last frame so it is not left out of the timing.
    std::vector<uint8_t> pixels;
    uint32_t w = 0, h = 0;
    benchmark::DoNotOptimize(d->ReadBackBuffer(pixels, w, h));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Unbinds the buffer and texture before they are destroyed on return, since the shared device
    // outlives this function.
    d->SetStreamSource(nullptr, 0);
    d->SetTexture(0, nullptr);
}
BENCHMARK(BM_Frame2000TexturedTriangles200Draws)->Unit(benchmark::kMillisecond)->UseRealTime();

void ApplyBlocks(benchmark::State& state, RenderDevice& d) {
    // Both variants are recorded once, before timing.
    StateBlockHandle blocks[2] = {RecordModelBlock(d, false), RecordModelBlock(d, true)};
    uint32_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.ApplyStateBlock(blocks[++i & 1]));
    d.DeleteStateBlock(blocks[0]);
    d.DeleteStateBlock(blocks[1]);
}

// The state cache alone (what every back end pays per ApplyStateBlock).
void BM_ApplyStateBlock(benchmark::State& state) {
    // A device that only records, with no GL behind it, so only the state cache is timed.
    auto device = CreateRecordingDevice(640, 480);
    ApplyBlocks(state, *device);
}
BENCHMARK(BM_ApplyStateBlock);

// Applying a block and drawing one triangle on the GL device: the block's states reach GL.
void BM_ApplyStateBlockAndDrawGl(benchmark::State& state) {
    RenderDevice* d = Gl().device.get();
    if (!d) {
        state.SkipWithError("no GL device");
        return;
    }
    StateBlockHandle blocks[2] = {RecordModelBlock(*d, false), RecordModelBlock(*d, true)};
    const Vertex tri[3] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},
                           {0.01f, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                           {0, -0.01f, 0.5f, 0xFFFFFFFFu, 0, 1}};
    d->SetFvf(kFvf);
    // One scene spans all iterations. The triangle is tiny, so rasterising costs little next to
    // sending the states.
    d->BeginScene();
    uint32_t i = 0;
    for (auto _ : state) {
        // Alternating blocks makes every iteration's draw carry changed states to GL.
        d->ApplyStateBlock(blocks[++i & 1]);
        d->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vertex));
    }
    d->EndScene();
    d->DeleteStateBlock(blocks[0]);
    d->DeleteStateBlock(blocks[1]);
}
BENCHMARK(BM_ApplyStateBlockAndDrawGl);

} // namespace
