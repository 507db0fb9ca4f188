#pragma once

// The float mixer behind the audio layer: samples decoded whole with up to 16 playing instances
// each, looping streams fed by their decode-ahead rings, mixed to stereo at 44100 Hz with linear
// resampling. Every public call takes the mixer's lock, so the game thread and the audio thread
// may call it at the same time; nothing done under the lock touches a file.
//
// Handles are 32-bit values, never 0: two kind bits, a 14-bit generation (stale handles fail)
// and the table index (for a sample's channel: the sample's index and the instance slot).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CAudioDecoder;
class CAudioFeed;
class CAudioStream;

class CAudioMixer {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kMaxPlaybacks = 16;
    static constexpr int kMaxSamples = 4096;
    static constexpr int kMaxStreams = 4096;
    // The mix bus: every channel is summed at this gain (6 dB of headroom), then a soft limiter
    // that is exact up to kLimiterKnee and bends smoothly towards kLimiterCeiling above it, so
    // that loud moments with several sounds at once never clip hard.
    static constexpr float kHeadroom = 0.5f;
    static constexpr float kLimiterKnee = 0.8f;
    static constexpr float kLimiterCeiling = 0.98f;

    CAudioMixer();
    ~CAudioMixer();
    CAudioMixer(const CAudioMixer&) = delete;
    CAudioMixer& operator=(const CAudioMixer&) = delete;

    // Takes decoded stereo frames at `rate`; `maxPlaybacks` is clamped to 1..kMaxPlaybacks.
    [[nodiscard]] uint32_t AddSample(std::vector<float> stereo, int rate, int maxPlaybacks);
    // A channel for a new playing instance: an idle instance slot if there is one, else the one
    // playing longest, which is taken over (its old handle stops being valid).
    [[nodiscard]] uint32_t GetSampleChannel(uint32_t sample);
    bool StopSample(uint32_t sample);
    bool FreeSample(uint32_t sample);

    // Makes a looping stream of the decoder, its ring filled before it is returned; 0 when the
    // decoder yields nothing.
    [[nodiscard]] uint32_t AddStream(std::unique_ptr<CAudioDecoder> decoder);
    bool FreeStream(uint32_t stream);

    // Feeds play at full volume from the moment they are attached until they are detached.
    bool AttachFeed(const std::shared_ptr<CAudioFeed>& feed);
    bool DetachFeed(const std::shared_ptr<CAudioFeed>& feed);

    // Channels: a sample's channel or a stream. Play without restart resumes a stopped channel
    // (a sample instance that has ended starts again from its beginning).
    bool Play(uint32_t channel, bool restart);
    bool Stop(uint32_t channel);
    [[nodiscard]] bool IsActive(uint32_t channel);
    bool SetVolume(uint32_t channel, int volume);
    // False when the handle names no live channel.
    bool GetAttributes(uint32_t channel, int& rate, int& volume);

    // Audio side: writes `frames` stereo frames (2 floats each) to `out`, through the mix bus
    // (headroom and soft limiter): always inside -1..1.
    void Render(float* out, int frames);
    // I/O side: tops up every stream's ring. One caller at a time (the worker or the manual mixer).
    void RefillStreams();

private:
    struct Voice {
        double position = 0.0; // in source frames
        uint64_t lastUse = 0;  // order of taking, to find the longest playing
        int volume = 100;
        uint16_t generation = 0; // 0: never handed out
        bool playing = false;
    };
    struct Sample {
        std::vector<float> frames; // stereo
        int64_t frameCount = 0;
        int rate = 0;
        double step = 1.0;
        std::vector<Voice> voices;
    };
    struct SampleSlot {
        std::unique_ptr<Sample> sample;
        uint16_t generation = 0;
    };
    struct StreamSlot {
        // Shared with the I/O side while it refills, so freeing never pulls a decoder from
        // under a refill in progress.
        std::shared_ptr<CAudioStream> stream;
        uint16_t generation = 0;
    };

    // Lock held for all of these.
    [[nodiscard]] Sample* FindSample(uint32_t handle);
    [[nodiscard]] Voice* FindVoice(uint32_t handle, Sample** owner);
    [[nodiscard]] CAudioStream* FindStream(uint32_t handle);
    static void MixVoice(const Sample& sample, Voice& voice, float* out, int frames);

    std::mutex m_mutex;
    std::vector<SampleSlot> m_samples;
    std::vector<StreamSlot> m_streams;
    std::vector<std::shared_ptr<CAudioStream>> m_refillList;
    std::vector<std::shared_ptr<CAudioFeed>> m_feeds;
    uint64_t m_useCounter = 0;
    uint16_t m_voiceGeneration = 0;
};
