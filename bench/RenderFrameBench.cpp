// A frame of 500 deferrable models (five runs of 100, each followed by ten direct models) and 50
// direct models: the engine side through RecordingDevice (CPU cost of transforming and batching
// plus the recorder's own copies of each draw) and the whole frame through GlDevice offscreen
// (Mesa llvmpipe), each also with every model drawn directly for comparison. Batched, a frame
// makes five batch draws and 50 direct ones; the buffers fill every few frames, and the discard
// then splits one run into two draws.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/Options.h"
#include "platform/RecordingDevice.h"
#include "platform/RenderDevice.h"
#include "platform/Window.h"
#include "render/D3DFile.h"
#include "render/DeferralBuffer.h"
#include "render/Model.h"

namespace {

constexpr int kRuns = 5, kDeferredPerRun = 100, kDirectPerRun = 10;

// A unit cube with its own vertices per face (24 vertices, 12 triangles), one material.
std::string CubeXFile() {
    static const float corners[6][4][3] = {
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    };
    std::string text = "xof 0302txt 0032\nFrame Cube {\nMesh {\n24;\n";
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v)
            text += std::to_string(corners[f][v][0]) + ";" + std::to_string(corners[f][v][1]) + ";" +
                    std::to_string(corners[f][v][2]) + ";" + (f == 5 && v == 3 ? ";\n" : ",\n");
    text += "6;\n";
    for (int f = 0; f < 6; ++f)
        text += "4;" + std::to_string(4 * f) + "," + std::to_string(4 * f + 1) + "," + std::to_string(4 * f + 2) +
                "," + std::to_string(4 * f + 3) + (f == 5 ? ";;\n" : ";,\n");
    text += "MeshTextureCoords { 24;";
    for (int i = 0; i < 24; ++i)
        text += std::string((i & 1) ? "1;" : "0;") + ((i & 2) ? "1;" : "0;") + (i == 23 ? ";" : ",");
    text += " }\nMeshMaterialList { 1; 1; 0;;\n Material { 0.8;0.6;0.2;1.0;; 5.0; 0;0;0;; 0;0;0;; }\n}\n}\n}\n";
    return text;
}

// The models of one frame and the geometry they share.
struct Scene {
    CD3DFile deferredFile, directFile;
    std::vector<std::unique_ptr<CModel>> deferred, direct;
    std::vector<Matrix4> deferredWorlds, directWorlds;
    bool ok = false;

    // `batched` false draws the deferrable models directly, for comparison.
    Scene(RenderDevice& device, bool batched) {
        CGlobalOptions::GetInstance().iDebugInfoLevel = 0;
        const std::string x = CubeXFile();
        if (DeviceFailed(deferredFile.CreateFromMemory(&device, x.data(), x.size(), "Z:\\bench\\Cube.x")) ||
            DeviceFailed(directFile.CreateFromMemory(&device, x.data(), x.size(), "Z:\\bench\\Cube.x")))
            return;
        const auto make = [&device](CD3DFile& file, bool deferrable) {
            auto model = std::make_unique<CModel>();
            model->InitDeviceObjects(&device);
            model->file = &file;
            model->bDeferrable = deferrable;
            return model;
        };
        for (int i = 0; i < kRuns * kDeferredPerRun; ++i) {
            deferred.push_back(make(deferredFile, batched));
            deferredWorlds.push_back(Matrix4::RotationY(0.01f * static_cast<float>(i)) *
                                     Matrix4::Translation(static_cast<float>(i % 25 - 12), static_cast<float>(i / 25 - 10),
                                                          30.0f));
        }
        for (int i = 0; i < kRuns * kDirectPerRun; ++i) {
            direct.push_back(make(directFile, false));
            directWorlds.push_back(Matrix4::Translation(static_cast<float>(i % 10 - 5), static_cast<float>(i / 10), 20.0f));
        }
        ok = true;
    }
    ~Scene() {
        for (auto& model : deferred)
            model->file = nullptr;
        for (auto& model : direct)
            model->file = nullptr;
        CDeferralBuffer::DestroyInstance();
    }

    void DrawFrame(RenderDevice& device) {
        device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
        device.BeginScene();
        for (int run = 0; run < kRuns; ++run) {
            for (int i = run * kDeferredPerRun; i < (run + 1) * kDeferredPerRun; ++i)
                deferred[static_cast<size_t>(i)]->Render(deferredWorlds[static_cast<size_t>(i)]);
            for (int i = run * kDirectPerRun; i < (run + 1) * kDirectPerRun; ++i)
                direct[static_cast<size_t>(i)]->Render(directWorlds[static_cast<size_t>(i)]);
        }
        CDeferralBuffer::GetInstance().Flush(false);
        device.EndScene();
        device.Present();
    }
};

void ReportDraws(benchmark::State& state, uint64_t draws) {
    state.counters["draws/frame"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
}

void BM_FrameRecordingDevice(benchmark::State& state) {
    RecordingDevice device(640, 480);
    device.SetDrawLimit(64);
    Scene scene(device, state.range(0) != 0);
    if (!scene.ok) {
        state.SkipWithError("cube did not load");
        return;
    }
    scene.DrawFrame(device); // buffers made, state blocks recorded
    device.ClearLog();
    for (auto _ : state)
        scene.DrawFrame(device);
    ReportDraws(state, device.GetTotalDrawCount());
}
// Argument 1: batched; 0: the same frame with every model drawn directly.
BENCHMARK(BM_FrameRecordingDevice)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FrameGlDevice(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!CWindow::InitVideo(true)) {
        state.SkipWithError("no offscreen video");
        return;
    }
    std::unique_ptr<CWindow> window = CWindow::Create("RenderFrameBench", 640, 480, 24, 8);
    PresentParameters params;
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    params.vsync = false;
    std::unique_ptr<RenderDevice> device = window ? CreateGlDevice(window->GetNativeHandle(), params) : nullptr;
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    {
        Scene scene(*device, state.range(0) != 0);
        if (!scene.ok) {
            state.SkipWithError("cube did not load");
            return;
        }
        scene.DrawFrame(*device);
        for (auto _ : state)
            scene.DrawFrame(*device);
        CDeferralBuffer::GetInstance().InvalidateDeviceObjects();
    }
    device.reset();
    window.reset();
    CWindow::ShutdownVideo();
}
BENCHMARK(BM_FrameGlDevice)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
