#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

CFrameTimes::CFrameTimes() : m_buckets(kBucketCount, 0u) {}

void CFrameTimes::Add(double seconds, double now) noexcept {
    const double ms = std::max(0.0, seconds * 1000.0);
    const auto bucket = static_cast<int>(std::min(ms / kBucketMs, static_cast<double>(kBucketCount - 1)));
    ++m_buckets[static_cast<size_t>(bucket)];
    ++m_count;
    m_slowestMs = std::max(m_slowestMs, ms);

    // A window opens at a frame's end and counts the frames that end after it, so that N frames
    // a second read N.
    if (m_windowStart < 0.0 || now < m_windowStart) {
        m_windowStart = now;
        m_windowFrames = 0;
        m_windowSeconds = 0.0;
        return;
    }
    ++m_windowFrames;
    m_windowSeconds += seconds;
    if (now - m_windowStart >= 1.0) {
        m_recentRate = m_windowFrames / (now - m_windowStart);
        m_recentMeanMs = m_windowSeconds * 1000.0 / m_windowFrames;
        m_windowStart = now;
        m_windowFrames = 0;
        m_windowSeconds = 0.0;
    }
}

double CFrameTimes::GetPercentileMs(double fraction) const noexcept {
    if (m_count == 0)
        return 0.0;
    // Nearest rank: the smallest time at least that share of the frames did not exceed, read as
    // the middle of its bucket.
    const auto rank =
        std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * m_count)));
    int64_t seen = 0;
    for (int i = 0; i < kBucketCount; ++i) {
        seen += m_buckets[static_cast<size_t>(i)];
        if (seen >= rank)
            return i == kBucketCount - 1 ? m_slowestMs : std::min((i + 0.5) * kBucketMs, m_slowestMs);
    }
    return m_slowestMs;
}
