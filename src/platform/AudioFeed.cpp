/*
 * Keeps a fixed ring of stereo frames with a read index and a queued count under one mutex. Push
 * writes after the queued frames, MixInto adds frames from the read index and consumes them, and
 * Skip consumes without mixing. TakeLocked alone advances the read index and counts consumption,
 * and it expects the lock to be held.
 */
#include "platform/AudioFeed.h"

#include <algorithm>

// Capacity is at least 1 frame, so the modulo arithmetic never divides by zero.
CAudioFeed::CAudioFeed(int capacityFrames)
    : m_ring(static_cast<size_t>(std::max(capacityFrames, 1)) * 2), m_capacity(std::max(capacityFrames, 1)) {}

int CAudioFeed::Push(const float* frames, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative counts push nothing, and a full ring accepts 0. The copy wraps in at most two runs:
    // with capacity 8, read 6 and queued 1, writing starts at 7, so 3 frames go as 1 at index 7
    // and 2 at index 0.
    const int accepted = std::clamp(count, 0, m_capacity - m_queued);
    int write = (m_read + m_queued) % m_capacity;
    for (int done = 0; done < accepted;) {
        const int run = std::min(accepted - done, m_capacity - write);
        std::copy(frames + 2 * done, frames + 2 * (done + run), m_ring.begin() + 2 * write);
        done += run;
        write = (write + run) % m_capacity;
    }
    m_queued += accepted;
    return accepted;
}

int CAudioFeed::Skip(int64_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return TakeLocked(static_cast<int>(std::clamp<int64_t>(count, 0, m_queued)));
}

int CAudioFeed::GetQueued() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queued;
}

int CAudioFeed::GetFree() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capacity - m_queued;
}

int64_t CAudioFeed::GetConsumed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_consumed;
}

void CAudioFeed::MixInto(float* out, int frames, float gain) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Output frames past the queued ones are left untouched.
    const int count = std::min(frames, m_queued);
    int read = m_read;
    for (int i = 0; i < count; ++i) {
        out[2 * i] += gain * m_ring[2 * static_cast<size_t>(read)];
        out[2 * i + 1] += gain * m_ring[2 * static_cast<size_t>(read) + 1];
        read = read + 1 == m_capacity ? 0 : read + 1;
    }
    TakeLocked(count);
}

int CAudioFeed::TakeLocked(int count) {
    m_read = (m_read + count) % m_capacity;
    m_queued -= count;
    m_consumed += count;
    return count;
}
