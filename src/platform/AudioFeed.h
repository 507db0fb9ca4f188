#pragma once

// Sound that its producer makes while it plays (a video's soundtrack): stereo frames at the
// output rate, pushed by the game thread and played once, in order, by the mixer. The queue is a
// fixed ring allocated up front, so pushing and mixing never allocate. Its own lock guards the
// ring; the mixer takes it inside the mixer's lock, the game side never the other way round.

#include <cstdint>
#include <mutex>
#include <vector>

class CAudioFeed {
public:
    explicit CAudioFeed(int capacityFrames);
    CAudioFeed(const CAudioFeed&) = delete;
    CAudioFeed& operator=(const CAudioFeed&) = delete;

    // Appends up to `count` stereo frames (2 floats each); returns how many fitted.
    int Push(const float* frames, int count);
    // Drops up to `count` of the oldest queued frames as if they had played; returns how many.
    int Skip(int64_t count);

    [[nodiscard]] int GetQueued() const;
    [[nodiscard]] int GetFree() const;
    // Frames played or skipped since the feed was made.
    [[nodiscard]] int64_t GetConsumed() const;

    // Mixer side: adds up to `frames` queued frames to `out`; a short queue leaves the rest as it
    // was (silence).
    void MixInto(float* out, int frames, float gain);

private:
    int TakeLocked(int count);

    mutable std::mutex m_mutex;
    std::vector<float> m_ring;
    int m_capacity = 0;
    int m_read = 0;
    int m_queued = 0;
    int64_t m_consumed = 0;
};
