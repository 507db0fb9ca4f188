// What recording a player's replay adds to a frame step: the devices' read as every step does,
// then the same with the step handed to the replay encoder (a busy player: the mouse moving in
// every step, keys and buttons changing every few). The difference is the recording's cost; a
// headless tick of the shipped game takes some 400 microseconds (bench/headless-ticks.sh).

#include <benchmark/benchmark.h>

#include "input/InputDeviceManager.h"
#include "input/ReplayInput.h"

namespace {

CScriptedInputBackend* StartDevices() {
    CInputDeviceManager::DestroyInstance();
    auto scripted = std::make_unique<CScriptedInputBackend>();
    CScriptedInputBackend* backend = scripted.get();
    (void)CInputDeviceManager::GetInstance().Init(std::move(scripted));
    return backend;
}

void BusyStep(CScriptedInputBackend& backend, int i) {
    const int motion = (i * 37) % 23 - 11;
    backend.SetKey(kScanLeft, i / 7 % 2 != 0);
    backend.SetKey(kScanLeftControl, i / 13 % 3 == 0);
    backend.SetMouseMotion(motion, motion / 2, 0);
    backend.SetMouseButton(0, i / 45 % 2 == 0);
    tPointerState pointer;
    pointer.x = 320 + (i * 7) % 200;
    pointer.y = 240 + motion;
    pointer.clientWidth = 640;
    pointer.clientHeight = 480;
    backend.SetPointer(true, pointer);
    CInputDeviceManager::GetInstance().UpdateAll();
}

void BM_DeviceStep(benchmark::State& state) {
    CScriptedInputBackend* backend = StartDevices();
    int i = 0;
    for (auto _ : state)
        BusyStep(*backend, i++);
    CInputDeviceManager::DestroyInstance();
}
BENCHMARK(BM_DeviceStep);

void BM_DeviceStepRecorded(benchmark::State& state) {
    CScriptedInputBackend* backend = StartDevices();
    CReplayInputEncoder encoder;
    CInputDeviceManager::GetInstance().SetFrameTap(&encoder);
    int i = 0;
    for (auto _ : state) {
        // An hour at a time, as a long game records.
        if (i % (30 * 60 * 60) == 0) {
            state.PauseTiming();
            encoder.Begin(4u << 20);
            state.ResumeTiming();
        }
        BusyStep(*backend, i++);
    }
    CInputDeviceManager::GetInstance().SetFrameTap(nullptr);
    CInputDeviceManager::DestroyInstance();
}
BENCHMARK(BM_DeviceStepRecorded);

} // namespace
