// A busy frame of world 5 through the GL device on Mesa llvmpipe (SDL's offscreen driver): the
// built game (VL_GAME_DIR, else build/game beside this program) is played in this process from
// the start of world 5 by the autopilot with fixed steps, so that after kTicks ticks it shows the
// same frame on every run; that frame is then drawn again and again. Reported: the time of a
// frame (the game's draws and llvmpipe's rasterising, up to glFinish) and, for one frame, its GL
// calls, state calls and the state calls that only repeated what GL already held (counted by
// the GL call counter), with the most repeated ones on standard error.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/MyD3DApplication.h"
#include "platform/FileSystem.h"
#include "platform/GlHeaders.h"
#include "platform/RenderDevice.h"
#include "support/gl/GlCallCount.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kTicks = 900; // the autopilot amid ring enemies over the grid of world 5

// The game played up to the frame, with its own per-user folders; shut down at the end.
class World5Frame {
public:
    World5Frame() {
        const char* dir = std::getenv("VL_GAME_DIR");
        const stdfs::path game =
            dir ? stdfs::path(dir) : stdfs::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
        if (!stdfs::exists(game / "VoidLancer.grp")) {
            m_error = "no built game in " + game.string() + " (set VL_GAME_DIR)";
            return;
        }
        m_home = stdfs::temp_directory_path() / ("vl_frame_bench_" + std::to_string(getpid()));
        stdfs::create_directories(m_home);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (chdir(game.c_str()) != 0) {
            m_error = "cannot enter " + game.string();
            return;
        }
        FileSystem::OverrideExecutableFolder(FileSystem::FromHostPath(game.string()));

        tRunOptions options;
        options.headless = options.fixedStep = options.autopilot = options.cheat = true;
        CMyD3DApplication::Install();
        m_app = &CMyD3DApplication::GetInstance();
        m_app->SetRunOptions(options);
        if (Failed(m_app->CreateApplication(0))) {
            m_error = "the game did not start";
            return;
        }
        m_app->ProcessCommandLine("/scene World5.xml");
        for (int tick = 0; tick < kTicks; ++tick)
            (void)m_app->RunFrame();
        m_device = m_app->GetDevice();
        if (!m_device || !m_device->ReadBackBuffer(m_pixels, m_width, m_height))
            m_error = "no GL device (is Mesa's offscreen driver there?)";
        else
            m_device->SetDrawingEnabled(true);
    }
    ~World5Frame() {
        if (m_app) {
            tWindowMessage close;
            close.type = WindowMessage::Close;
            m_app->PostWindowMessage(close);
            (void)m_app->RunMessageLoop(0);
            m_app->ReleaseInstance();
        }
        std::error_code ec;
        if (!m_home.empty())
            stdfs::remove_all(m_home, ec);
    }

    [[nodiscard]] const std::string& Error() const { return m_error; }

    // The whole frame, rasterised.
    void Draw() {
        (void)m_app->RenderFrame();
        glFinish();
    }

private:
    CMyD3DApplication* m_app = nullptr;
    RenderDevice* m_device = nullptr;
    stdfs::path m_home;
    std::string m_error;
    std::vector<uint8_t> m_pixels;
    uint32_t m_width = 0, m_height = 0;
};

void BM_World5FrameThroughGlDevice(benchmark::State& state) {
    World5Frame frame;
    if (!frame.Error().empty()) {
        state.SkipWithError(frame.Error().c_str());
        return;
    }
    // One frame teaches the counter what GL holds at the start of every frame (each frame is
    // the same), one more is counted.
    frame.Draw();
    StartGlCallCount();
    frame.Draw();
    StopGlCallCount();
    const GlCallCounts counts = GetGlCallCounts();

    SetGlCallTracking(false); // the timed frames pay nothing for the counting
    for (auto _ : state)
        frame.Draw();
    SetGlCallTracking(true);

    state.counters["gl_calls"] = static_cast<double>(counts.calls);
    state.counters["state_calls"] = static_cast<double>(counts.stateCalls);
    state.counters["redundant_state_calls"] = static_cast<double>(counts.redundant);
    state.counters["redundant_percent"] =
        counts.stateCalls ? 100.0 * static_cast<double>(counts.redundant) / static_cast<double>(counts.stateCalls)
                          : 0.0;
    uint64_t draws = 0;
    for (const char* name : {"glDrawArrays", "glDrawRangeElementsBaseVertex"})
        if (auto it = counts.callsByName.find(name); it != counts.callsByName.end())
            draws += it->second;
    state.counters["draws"] = static_cast<double>(draws);

    std::vector<std::pair<uint64_t, std::string>> repeated;
    for (const auto& [name, count] : counts.redundantByName)
        repeated.emplace_back(count, name);
    std::sort(repeated.rbegin(), repeated.rend());
    std::fprintf(stderr, "redundant state calls of one frame:");
    for (const auto& [count, name] : repeated)
        std::fprintf(stderr, " %s %llu", name.c_str(), static_cast<unsigned long long>(count));
    std::fprintf(stderr, "\n");
}
BENCHMARK(BM_World5FrameThroughGlDevice)->Unit(benchmark::kMillisecond)->Iterations(200)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
