#pragma once

// How long the frames of a run took to make, from the step's tick to the end of its present:
// the median and 99th percentile of the whole run (kept as a histogram, so a run of any length
// costs the same fixed memory and a frame never allocates), and the rate and mean time of the
// last whole second for the on-screen overlay.

#include <cstdint>
#include <vector>

class CFrameTimes {
public:
    // Histogram steps of 0.05 ms up to 500 ms; slower frames share the top bucket.
    static constexpr double kBucketMs = 0.05;
    static constexpr int kBucketCount = 10000;

    CFrameTimes();

    // One frame that took `seconds`, finished at `now` (seconds of any steady clock).
    void Add(double seconds, double now) noexcept;

    [[nodiscard]] int GetCount() const noexcept { return m_count; }
    // The time (ms) that `fraction` (0..1] of the frames took at most, to half the histogram's step;
    // 0 without frames.
    [[nodiscard]] double GetPercentileMs(double fraction) const noexcept;
    // Frames a second and their mean time (ms) over the last whole second; 0 before one passed.
    [[nodiscard]] double GetRecentRate() const noexcept { return m_recentRate; }
    [[nodiscard]] double GetRecentMeanMs() const noexcept { return m_recentMeanMs; }

private:
    std::vector<uint32_t> m_buckets;
    int m_count = 0;
    double m_slowestMs = 0.0;

    double m_windowStart = -1.0;
    int m_windowFrames = 0;
    double m_windowSeconds = 0.0;
    double m_recentRate = 0.0;
    double m_recentMeanMs = 0.0;
};
