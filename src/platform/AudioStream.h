#pragma once

// A looping music stream: a decoder and a small ring of decoded stereo frames ahead of the
// mixer. The I/O side (a worker thread, or the caller in manual mode) decodes into the ring; the
// mixer only reads frames that are already there, so the audio thread never waits for a file.
//
// Locking: `m_ioMutex` guards the decoder; the ring and the playback state are guarded by the
// mixer's lock. The I/O side takes its own lock first and the mixer's lock only briefly to copy
// a decoded chunk in, never the other way round.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioDecoder.h"

class CAudioStream {
public:
    // Ring size in frames (a power of two): about 0.74 s at 44100 Hz.
    static constexpr int kRingFrames = 32768;

    // nullptr when the decoder yields no first chunk.
    [[nodiscard]] static std::unique_ptr<CAudioStream> Create(std::unique_ptr<CAudioDecoder> decoder,
                                                              std::mutex& mixerMutex);
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // I/O side: tops the ring up, looping back to the first frame at the end of the data.
    void Refill(std::mutex& mixerMutex);
    // Game side: back to the first frame, ring emptied and refilled.
    void Restart(std::mutex& mixerMutex);

    // Mixer side (mixer lock held): adds up to `frames` output frames at `step` source frames a
    // frame, scaled by `gain`. An empty ring leaves the rest silent.
    void MixInto(float* out, int frames, double step, float gain);

    [[nodiscard]] int GetRate() const noexcept { return m_rate; }

    // Playback state, guarded by the mixer lock.
    bool playing = false;
    int volume = 100;

private:
    explicit CAudioStream(std::unique_ptr<CAudioDecoder> decoder);
    void RefillLocked(std::mutex& mixerMutex);
    void Push(const float* frames, int count);

    std::mutex m_ioMutex;
    std::unique_ptr<CAudioDecoder> m_decoder;
    std::vector<float> m_chunk; // decode buffer of the I/O side
    int64_t m_framesSinceRewind = 0;
    bool m_exhausted = false; // the data cannot be read again; the stream stays silent
    int m_rate = 0;

    // Ring, guarded by the mixer lock.
    std::vector<float> m_ring;
    int m_read = 0;
    int m_available = 0;
    double m_position = 0.0; // fractional position from m_read
};
