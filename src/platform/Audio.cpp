/*
 * Implements the Audio namespace on one global COutput that owns the mixer. Every public call
 * checks g_output first and returns 0 or false without it, otherwise it forwards to the mixer.
 * Samples are read from a file or copied from memory, decoded whole through CAudioDecoder and
 * handed to the mixer as stereo floats, while streams keep their opened file and decode as they
 * play. The worker thread, or Mix for the manual output, calls RefillStreams before rendering so
 * streams have data ready.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/AudioDecoder.h"
#include "platform/AudioMixer.h"
#include "platform/FileSystem.h"

namespace Audio {
namespace {

// Longer samples are refused: effects are short, music is streamed.
constexpr int64_t kMaxSampleFrames = int64_t{1} << 23;
// Render granularity: this is the buffer size asked of SDL, and the manual and no-sound paths
// render at most this many frames per RefillStreams call. m_scratch holds one such block of stereo
// floats.
constexpr int kBlockFrames = 1024;
// How often the worker wakes to refill streams; the condition variable cuts the wait short only
// when m_quit is set.
constexpr auto kWorkerPeriod = std::chrono::milliseconds(5);

// One open output: the mixer, the SDL device (Device only) and the worker thread that refills
// the streams' rings and, for NoSound, mixes into nothing at the pace of the clock.
class COutput {
public:
    explicit COutput(EOutput kind) : m_kind(kind), m_scratch(static_cast<size_t>(kBlockFrames) * 2) {}
    // The worker is stopped and joined before the device closes, since both render into the mixer.
    // m_quit is set under m_wakeMutex so the worker's wait_for predicate cannot miss it. The SDL
    // subsystem is quit only if OpenDevice initialised it.
    ~COutput() {
        if (m_worker.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_wakeMutex);
                m_quit = true;
            }
            m_wake.notify_all();
            m_worker.join();
        }
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        if (m_sdlAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    COutput(const COutput&) = delete;
    COutput& operator=(const COutput&) = delete;

    // Device fails here without starting a thread, and the destructor then undoes any SDL setup.
    // Device and NoSound get the worker; Manual gets none and renders only through MixManual.
    bool Open() {
        if (m_kind == EOutput::Device && !OpenDevice())
            return false;
        if (m_kind != EOutput::Manual)
            m_worker = std::thread([this] { WorkerLoop(); });
        return true;
    }

    // m_running is atomic because the worker reads it. Pausing the SDL device stops its callback,
    // so channels do not advance while stopped.
    void SetRunning(bool running) {
        m_running = running;
        if (m_device != 0)
            SDL_PauseAudioDevice(m_device, running ? 0 : 1);
    }

    // Splits the request into blocks of at most kBlockFrames and refills streams before each one:
    // 2500 frames render as 1024, 1024 and 452. `out` must hold 2 * frames floats.
    bool MixManual(float* out, int frames) {
        if (m_kind != EOutput::Manual)
            return false;
        if (!m_running) {
            std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
            return true;
        }
        for (int done = 0; done < frames; done += kBlockFrames) {
            m_mixer.RefillStreams();
            m_mixer.Render(out + 2 * done, std::min(kBlockFrames, frames - done));
        }
        return true;
    }

    CAudioMixer& Mixer() { return m_mixer; }

private:
    // Runs on SDL's audio thread with the mixer as user data. Dividing the byte count by 8 gives
    // stereo frames, because the device was opened as two 32-bit float channels with no changes
    // allowed.
    static void SDLCALL DeviceCallback(void* user, Uint8* stream, int bytes) {
        const int frames = bytes / static_cast<int>(2 * sizeof(float));
        static_cast<CAudioMixer*>(user)->Render(reinterpret_cast<float*>(stream), frames);
    }

    // m_sdlAudio is set as soon as the subsystem is up, so the destructor quits it even when
    // opening the device then fails.
    bool OpenDevice() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_sdlAudio = true;
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kBlockFrames;
        want.callback = &DeviceCallback;
        want.userdata = &m_mixer;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device wants behind our callback.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        return m_device != 0;
    }

    // m_wakeMutex is held only around the wait; refilling and mixing run unlocked. For NoSound the
    // loop renders into m_scratch as many frames as the steady clock says are due since the output
    // last started running, so channels end in real time.
    void WorkerLoop() {
        using Clock = std::chrono::steady_clock;
        bool wasRunning = false;
        Clock::time_point since;
        int64_t framesDone = 0;
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        while (!m_quit) {
            lock.unlock();
            m_mixer.RefillStreams();
            if (m_kind == EOutput::NoSound) {
                const bool running = m_running;
                // A stop followed by a start resets the base time and the frame count, so time
                // spent stopped is not caught up.
                if (running && !wasRunning) {
                    since = Clock::now();
                    framesDone = 0;
                }
                wasRunning = running;
                if (running) {
                    const auto elapsed =
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count();
                    // Converts elapsed microseconds to frames: 500000 us at 44100 Hz gives 22050
                    // frames due.
                    const int64_t due = elapsed * kOutputRate / 1000000;
                    while (framesDone < due) {
                        const int n = static_cast<int>(std::min<int64_t>(kBlockFrames, due - framesDone));
                        m_mixer.RefillStreams();
                        m_mixer.Render(m_scratch.data(), n);
                        framesDone += n;
                    }
                }
            }
            lock.lock();
            m_wake.wait_for(lock, kWorkerPeriod, [this] { return m_quit; });
        }
    }

    const EOutput m_kind;
    CAudioMixer m_mixer;
    std::vector<float> m_scratch; // NoSound mixes here and throws it away
    SDL_AudioDeviceID m_device = 0;
    bool m_sdlAudio = false;
    std::atomic<bool> m_running{false};
    std::thread m_worker;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_quit = false;
};

// The one open output; it is null before Init and after Free, and every entry point checks it.
std::unique_ptr<COutput> g_output;

// Returns 0 when the bytes are not decodable, declare more than kMaxSampleFrames (8388608 frames)
// or decode short. The decoder is destroyed on return; only the decoded floats and the rate go to
// the mixer.
Handle AddDecodedSample(std::vector<uint8_t> bytes, int maxPlaybacks) {
    std::unique_ptr<CAudioDecoder> decoder = CAudioDecoder::OpenMemory(std::move(bytes));
    std::vector<float> stereo;
    if (!decoder || !decoder->DecodeAll(stereo, kMaxSampleFrames))
        return 0;
    return g_output->Mixer().AddSample(std::move(stereo), decoder->GetRate(), maxPlaybacks);
}

} // namespace

// A second Init is refused. The output is published only after Open succeeds; a failed one is
// destroyed here, taking its SDL state with it.
bool Init(EOutput output) {
    if (g_output)
        return false;
    auto opened = std::make_unique<COutput>(output);
    if (!opened->Open())
        return false;
    g_output = std::move(opened);
    return true;
}

bool IsInitialised() {
    return g_output != nullptr;
}

bool Start() {
    if (!g_output)
        return false;
    g_output->SetRunning(true);
    return true;
}

bool Stop() {
    if (!g_output)
        return false;
    g_output->SetRunning(false);
    return true;
}

// Destroying the COutput joins the worker and closes the device before the mixer and all its
// samples, streams and feeds go.
void Free() {
    g_output.reset();
}

Handle LoadSample(std::string_view path, int maxPlaybacks) {
    std::vector<uint8_t> bytes;
    if (!g_output || !FileSystem::ReadFile(path, bytes))
        return 0;
    return AddDecodedSample(std::move(bytes), maxPlaybacks);
}

Handle LoadSampleFromMemory(const void* data, size_t size, int maxPlaybacks) {
    if (!g_output || !data || size == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The caller's bytes are copied into an owned vector, so the caller's buffer is not needed
    // after this call.
    return AddDecodedSample(std::vector<uint8_t>(bytes, bytes + size), maxPlaybacks);
}

Handle GetSampleChannel(Handle sample) {
    return g_output ? g_output->Mixer().GetSampleChannel(sample) : 0;
}

bool StopSample(Handle sample) {
    return g_output && g_output->Mixer().StopSample(sample);
}

bool FreeSample(Handle sample) {
    return g_output && g_output->Mixer().FreeSample(sample);
}

Handle CreateStream(std::string_view path, uint64_t offset, uint64_t length) {
    if (!g_output)
        return 0;
    FILE* file = FileSystem::Open(path, "rb");
    if (!file)
        return 0;
    // Ownership of the file passes to the decoder, which closes it on failure as well.
    return g_output->Mixer().AddStream(CAudioDecoder::OpenFileWindow(file, offset, length));
}

bool FreeStream(Handle stream) {
    return g_output && g_output->Mixer().FreeStream(stream);
}

bool AttachFeed(const std::shared_ptr<CAudioFeed>& feed) {
    return g_output && g_output->Mixer().AttachFeed(feed);
}

bool DetachFeed(const std::shared_ptr<CAudioFeed>& feed) {
    return g_output && g_output->Mixer().DetachFeed(feed);
}

bool PlayChannel(Handle channel, bool restart) {
    return g_output && g_output->Mixer().Play(channel, restart);
}

bool StopChannel(Handle channel) {
    return g_output && g_output->Mixer().Stop(channel);
}

bool IsChannelPlaying(Handle channel) {
    return g_output && g_output->Mixer().IsActive(channel);
}

bool SetChannelVolume(Handle channel, int volume) {
    return g_output && g_output->Mixer().SetVolume(channel, volume);
}

bool GetChannelAttributes(Handle channel, ChannelAttributes& attributes) {
    return g_output && g_output->Mixer().GetAttributes(channel, attributes.rate, attributes.volume);
}

bool Mix(float* out, int frames) {
    // Negative counts are refused before the output is asked; for Device and NoSound outputs,
    // MixManual returns false.
    return g_output && frames >= 0 && g_output->MixManual(out, frames);
}

} // namespace Audio
