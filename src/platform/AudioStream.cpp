/*
 * Keeps a ring of decoded stereo frames ahead of the mixer. Create, Refill and Restart decode
 * chunk by chunk under the stream's own I/O lock, taking the mixer's lock only to read the free
 * space and to copy a chunk in. MixInto runs with the mixer lock held, interpolates out of the
 * ring and releases the frames it has passed. At the end of the data the decoder is rewound, so
 * the stream loops.
 */
#include "platform/AudioStream.h"

#include <algorithm>
#include <cstring>

// m_rate is read from the decoder here, so Create must check for a null decoder before
// construction.
CAudioStream::CAudioStream(std::unique_ptr<CAudioDecoder> decoder)
    : m_decoder(std::move(decoder)), m_chunk(static_cast<size_t>(CAudioDecoder::kChunkFrames) * 2),
      m_rate(m_decoder->GetRate()), m_ring(static_cast<size_t>(kRingFrames) * 2) {}

std::unique_ptr<CAudioStream> CAudioStream::Create(std::unique_ptr<CAudioDecoder> decoder,
                                                   std::mutex& mixerMutex) {
    if (!decoder)
        return nullptr;
    std::unique_ptr<CAudioStream> stream(new CAudioStream(std::move(decoder)));
    stream->Refill(mixerMutex);
    // Interpolation needs two frames; a looping file of any length gives them unless unreadable.
    if (stream->m_available < 2)
        return nullptr;
    return stream;
}

void CAudioStream::Refill(std::mutex& mixerMutex) {
    std::lock_guard<std::mutex> io(m_ioMutex);
    RefillLocked(mixerMutex);
}

void CAudioStream::Restart(std::mutex& mixerMutex) {
    std::lock_guard<std::mutex> io(m_ioMutex);
    // If the rewind fails the stream is exhausted: the refill below adds nothing, and MixInto then
    // finds an empty ring and stays silent.
    m_exhausted = !m_decoder->Rewind();
    m_framesSinceRewind = 0;
    {
        std::lock_guard<std::mutex> mix(mixerMutex);
        m_read = 0;
        m_available = 0;
        m_position = 0.0;
    }
    RefillLocked(mixerMutex);
}

void CAudioStream::RefillLocked(std::mutex& mixerMutex) {
    while (!m_exhausted) {
        int space = 0;
        {
            std::lock_guard<std::mutex> mix(mixerMutex);
            // Only this side adds frames and the mixer only removes them. The space read here can
            // therefore only grow before the push, and the push never overwrites unread frames.
            space = kRingFrames - m_available;
        }
        if (space < CAudioDecoder::kChunkFrames)
            return;
        const int got = m_decoder->ReadStereo(m_chunk.data(), CAudioDecoder::kChunkFrames);
        if (got <= 0) {
            // End of the data: loop. Nothing read since the last rewind means it never yields.
            if (m_framesSinceRewind == 0 || !m_decoder->Rewind())
                m_exhausted = true;
            m_framesSinceRewind = 0;
            continue;
        }
        m_framesSinceRewind += got;
        std::lock_guard<std::mutex> mix(mixerMutex);
        Push(m_chunk.data(), got);
    }
}

void CAudioStream::Push(const float* frames, int count) {
    const int mask = kRingFrames - 1;
    int write = (m_read + m_available) & mask;
    // The mask works because kRingFrames is a power of two. A chunk that runs past the end wraps
    // around: with write at 32760 and 20 frames, 8 go at the end and 12 at the start.
    const int first = std::min(count, kRingFrames - write);
    std::memcpy(&m_ring[static_cast<size_t>(write) * 2], frames,
                static_cast<size_t>(first) * 2 * sizeof(float));
    if (count > first)
        std::memcpy(m_ring.data(), frames + 2 * first,
                    static_cast<size_t>(count - first) * 2 * sizeof(float));
    m_available += count;
}

void CAudioStream::MixInto(float* out, int frames, double step, float gain) {
    const int mask = kRingFrames - 1;
    const float* ring = m_ring.data();
    double position = m_position;
    for (int i = 0; i < frames; ++i) {
        const int k = static_cast<int>(position);
        // Frame k+1 is needed too, so mixing stops one frame short of the data; output past that
        // point is left untouched.
        if (k + 1 >= m_available)
            break;
        const float* a = ring + 2 * ((m_read + k) & mask);
        const float* b = ring + 2 * ((m_read + k + 1) & mask);
        const float f = static_cast<float>(position - k);
        out[2 * i] += gain * (a[0] + (b[0] - a[0]) * f);
        out[2 * i + 1] += gain * (a[1] + (b[1] - a[1]) * f);
        position += step;
    }
    // Only whole frames are released, and the fraction carries over. With position 0.5, step 0.5
    // and 4 frames available, five frames are mixed, the loop stops at 3.0, and 3 frames are
    // released, leaving the last frame for the next call.
    const int consumed = std::min(static_cast<int>(position), m_available);
    m_read = (m_read + consumed) & mask;
    m_available -= consumed;
    m_position = position - consumed;
}
