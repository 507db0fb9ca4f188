/*
 * Mixes samples, streams and feeds into stereo floats under one mutex, m_mutex. Every public
 * method takes it, and streams receive it so their refill and restart can lock it themselves.
 * Handles pack a kind in the top 2 bits, a 14-bit generation in bits 16 to 29 and an index below
 * that. The Find lookups reject a handle whose generation no longer matches, so stale handles fail
 * rather than reach a reused slot. Render zeroes the output, adds every playing voice, stream and
 * feed, then applies headroom and a soft limiter.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/AudioFeed.h"
#include "platform/AudioStream.h"

namespace {

enum : uint32_t { kKindSample = 1, kKindStream = 2, kKindChannel = 3 };

// NextGeneration counts 1 to 0x3FFF and wraps back to 1, so no handle made here carries generation
// 0. The kind bits keep every handle at or above 1 << 30, so none is 0.
constexpr uint32_t kGenerationMask = 0x3FFF;
// Channel index: bits 0 to 11 hold the sample slot and bits 12 to 15 the voice slot, so up to 16
// voices of sample slots below 4096 fit.
constexpr uint32_t kChannelSampleBits = 12; // a channel handle: sample index, then instance slot

uint32_t Kind(uint32_t handle) {
    return handle >> 30;
}
uint16_t Generation(uint32_t handle) {
    return static_cast<uint16_t>((handle >> 16) & kGenerationMask);
}

// A stream (kind 2) with generation 5 at index 3 gives 0x80050003.
uint32_t MakeHandle(uint32_t kind, uint16_t generation, uint32_t index) {
    return (kind << 30) | (static_cast<uint32_t>(generation) << 16) | index;
}

uint16_t NextGeneration(uint16_t generation) {
    return static_cast<uint16_t>(generation >= kGenerationMask ? 1 : generation + 1);
}

// Linear up to the knee, then a tanh curve with the same slope at the knee that approaches the
// ceiling without passing it.
float SoftLimit(float x) {
    constexpr float knee = CAudioMixer::kLimiterKnee;
    constexpr float range = CAudioMixer::kLimiterCeiling - knee;
    const float magnitude = std::fabs(x);
    // The negated comparison also sends NaN down the linear branch, where it is returned
    // unchanged.
    if (!(magnitude > knee))
        return x;
    const float limited = knee + range * std::tanh((magnitude - knee) / range);
    return x < 0.0f ? -limited : limited;
}

float Gain(int volume) {
    return static_cast<float>(volume) / 100.0f;
}

// Index of the first slot `isFree` accepts, else of a slot appended; -1 when the table is full.
template <class Slots, class IsFree> int TakeSlot(Slots& slots, int limit, IsFree isFree) {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (isFree(slots[i]))
            return static_cast<int>(i);
    }
    if (static_cast<int>(slots.size()) >= limit)
        return -1;
    slots.emplace_back();
    return static_cast<int>(slots.size() - 1);
}

} // namespace

CAudioMixer::CAudioMixer() {
    m_refillList.reserve(16);
}

CAudioMixer::~CAudioMixer() = default;

// The Sample is built before the lock is taken, so the allocation stays out of the mixing lock.
// step is source frames per output frame: 22050 Hz gives 0.5. An odd trailing float is dropped by
// the division.
uint32_t CAudioMixer::AddSample(std::vector<float> stereo, int rate, int maxPlaybacks) {
    if (rate <= 0 || stereo.size() < 2)
        return 0;
    auto sample = std::make_unique<Sample>();
    sample->frameCount = static_cast<int64_t>(stereo.size() / 2);
    sample->frames = std::move(stereo);
    sample->rate = rate;
    sample->step = static_cast<double>(rate) / kOutputRate;
    sample->voices.resize(static_cast<size_t>(std::clamp(maxPlaybacks, 1, kMaxPlaybacks)));
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = TakeSlot(m_samples, kMaxSamples, [](const SampleSlot& s) { return !s.sample; });
    if (index < 0)
        return 0;
    SampleSlot& slot = m_samples[static_cast<size_t>(index)];
    // Bumping the generation on each reuse makes handles to the slot's previous sample stale.
    slot.generation = NextGeneration(slot.generation);
    slot.sample = std::move(sample);
    return MakeHandle(kKindSample, slot.generation, static_cast<uint32_t>(index));
}

uint32_t CAudioMixer::GetSampleChannel(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sample* sample = FindSample(handle);
    if (!sample)
        return 0;
    // Idle instances first, the least recently taken of them; else the longest playing one.
    size_t best = 0;
    for (size_t i = 1; i < sample->voices.size(); ++i) {
        const Voice& v = sample->voices[i];
        const Voice& b = sample->voices[best];
        // A non-playing voice beats a playing one, and between equals the smaller lastUse wins.
        // For voices playing, idle (use 7) and idle (use 3), the third is picked.
        if (v.playing != b.playing ? !v.playing : v.lastUse < b.lastUse)
            best = i;
    }
    Voice& voice = sample->voices[best];
    // One counter for all instances, so a freed sample's old channels never name a new sample's.
    m_voiceGeneration = NextGeneration(m_voiceGeneration);
    // The taken voice is reset to position 0, a fresh lastUse, volume 100, a new generation and
    // not playing. The new generation also makes older channel handles to this voice stale.
    voice = Voice{0.0, ++m_useCounter, 100, m_voiceGeneration, false};
    // The low 16 bits of the sample handle are its slot index; the voice slot goes in from bit 12.
    const uint32_t index = (handle & 0xFFFF) | static_cast<uint32_t>(best << kChannelSampleBits);
    return MakeHandle(kKindChannel, voice.generation, index);
}

bool CAudioMixer::StopSample(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sample* sample = FindSample(handle);
    if (!sample)
        return false;
    for (Voice& voice : sample->voices)
        voice.playing = false;
    return true;
}

bool CAudioMixer::FreeSample(uint32_t handle) {
    // The sample is moved out under the lock and destroyed after the lock is released, so freeing
    // its frames does not hold up Render. Its voices disappear with it.
    std::unique_ptr<Sample> doomed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!FindSample(handle))
            return false;
        doomed = std::move(m_samples[handle & 0xFFFF].sample);
    }
    return true;
}

uint32_t CAudioMixer::AddStream(std::unique_ptr<CAudioDecoder> decoder) {
    // Create runs before the lock is taken and receives m_mutex for its own later locking. On a
    // full table the new stream is destroyed and 0 returned.
    std::unique_ptr<CAudioStream> stream = CAudioStream::Create(std::move(decoder), m_mutex);
    if (!stream)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = TakeSlot(m_streams, kMaxStreams, [](const StreamSlot& s) { return !s.stream; });
    if (index < 0)
        return 0;
    StreamSlot& slot = m_streams[static_cast<size_t>(index)];
    slot.generation = NextGeneration(slot.generation);
    slot.stream = std::move(stream);
    return MakeHandle(kKindStream, slot.generation, static_cast<uint32_t>(index));
}

bool CAudioMixer::FreeStream(uint32_t handle) {
    // The slot's reference is moved out under the lock. A copy taken by RefillStreams into
    // m_refillList keeps the stream alive until that refill ends.
    std::shared_ptr<CAudioStream> doomed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!FindStream(handle))
            return false;
        doomed = std::move(m_streams[handle & 0xFFFF].stream);
        doomed->playing = false;
    }
    return true;
}

bool CAudioMixer::AttachFeed(const std::shared_ptr<CAudioFeed>& feed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Null and already attached feeds are refused; the comparison is by pointer.
    if (!feed || std::find(m_feeds.begin(), m_feeds.end(), feed) != m_feeds.end())
        return false;
    m_feeds.push_back(feed);
    return true;
}

bool CAudioMixer::DetachFeed(const std::shared_ptr<CAudioFeed>& feed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = std::find(m_feeds.begin(), m_feeds.end(), feed);
    if (found == m_feeds.end())
        return false;
    m_feeds.erase(found);
    return true;
}

// Voices are tried first. A voice that ran to its end restarts even without `restart`. The stream
// is held as a shared_ptr, so a FreeStream during the unlocked Restart cannot destroy it.
bool CAudioMixer::Play(uint32_t handle, bool restart) {
    std::shared_ptr<CAudioStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Sample* sample = nullptr;
        if (Voice* voice = FindVoice(handle, &sample)) {
            if (restart || voice->position >= static_cast<double>(sample->frameCount))
                voice->position = 0.0;
            voice->playing = true;
            return true;
        }
        if (!FindStream(handle))
            return false;
        stream = m_streams[handle & 0xFFFF].stream;
    }
    // Rewinding reads the file, so it runs outside the mixer's lock.
    if (restart)
        stream->Restart(m_mutex);
    // The lock is retaken to set playing; if the stream was freed meanwhile, this touches only the
    // detached object.
    std::lock_guard<std::mutex> lock(m_mutex);
    stream->playing = true;
    return true;
}

bool CAudioMixer::Stop(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sample* sample = nullptr;
    if (Voice* voice = FindVoice(handle, &sample)) {
        voice->playing = false;
        return true;
    }
    if (CAudioStream* stream = FindStream(handle)) {
        stream->playing = false;
        return true;
    }
    return false;
}

bool CAudioMixer::IsActive(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sample* sample = nullptr;
    if (const Voice* voice = FindVoice(handle, &sample))
        return voice->playing;
    const CAudioStream* stream = FindStream(handle);
    return stream && stream->playing;
}

bool CAudioMixer::SetVolume(uint32_t handle, int volume) {
    // Clamped before locking, so out-of-range volumes still succeed.
    volume = std::clamp(volume, 0, 100);
    std::lock_guard<std::mutex> lock(m_mutex);
    Sample* sample = nullptr;
    if (Voice* voice = FindVoice(handle, &sample)) {
        voice->volume = volume;
        return true;
    }
    if (CAudioStream* stream = FindStream(handle)) {
        stream->volume = volume;
        return true;
    }
    return false;
}

bool CAudioMixer::GetAttributes(uint32_t handle, int& rate, int& volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sample* sample = nullptr;
    if (const Voice* voice = FindVoice(handle, &sample)) {
        rate = sample->rate;
        volume = voice->volume;
        return true;
    }
    if (const CAudioStream* stream = FindStream(handle)) {
        rate = stream->GetRate();
        volume = stream->volume;
        return true;
    }
    return false;
}

// The lock covers the whole mix, so no voice, stream or feed changes midway through a block. Each
// feed's own lock is taken inside it, the order AudioFeed expects.
void CAudioMixer::Render(float* out, int frames) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SampleSlot& slot : m_samples) {
        if (!slot.sample)
            continue;
        for (Voice& voice : slot.sample->voices) {
            if (voice.playing)
                MixVoice(*slot.sample, voice, out, frames);
        }
    }
    for (StreamSlot& slot : m_streams) {
        if (slot.stream && slot.stream->playing) {
            // Each stream steps by its own rate: 48000 Hz gives about 1.088 source frames per
            // output frame.
            const double step = static_cast<double>(slot.stream->GetRate()) / kOutputRate;
            slot.stream->MixInto(out, frames, step, Gain(slot.stream->volume));
        }
    }
    for (const std::shared_ptr<CAudioFeed>& feed : m_feeds)
        feed->MixInto(out, frames, 1.0f);
    // Headroom scales the summed mix, then SoftLimit keeps each finite value within
    // kLimiterCeiling.
    for (int i = 0; i < frames * 2; ++i)
        out[i] = SoftLimit(out[i] * kHeadroom);
}

// The stream list is copied under the lock and refilled without it; each Refill receives the mutex
// to lock its own updates. m_refillList is a member reused between calls, so two threads must not
// run this at once.
void CAudioMixer::RefillStreams() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const StreamSlot& slot : m_streams) {
            if (slot.stream)
                m_refillList.push_back(slot.stream);
        }
    }
    for (const std::shared_ptr<CAudioStream>& stream : m_refillList)
        stream->Refill(m_mutex);
    m_refillList.clear();
}

// Interpolates linearly between frame k and frame k + 1, with the last frame blending toward
// silence. At position 10.25 the output is 0.75 of frame 10 plus 0.25 of frame 11. The voice stops
// once position reaches frameCount, inside the loop or after it.
void CAudioMixer::MixVoice(const Sample& sample, Voice& voice, float* out, int frames) {
    const float gain = Gain(voice.volume);
    const float* data = sample.frames.data();
    const int64_t count = sample.frameCount;
    static constexpr float kSilence[2] = {0.0f, 0.0f};
    double position = voice.position;
    for (int i = 0; i < frames; ++i) {
        const int64_t k = static_cast<int64_t>(position);
        if (k >= count) {
            voice.playing = false;
            break;
        }
        const float* a = data + 2 * k;
        const float* b = k + 1 < count ? a + 2 : kSilence;
        const float f = static_cast<float>(position - static_cast<double>(k));
        out[2 * i] += gain * (a[0] + (b[0] - a[0]) * f);
        out[2 * i + 1] += gain * (a[1] + (b[1] - a[1]) * f);
        position += sample.step;
    }
    voice.position = position;
    if (position >= static_cast<double>(count))
        voice.playing = false;
}

// A freed slot keeps its generation, so an old handle passes the check but gets the null sample
// pointer.
CAudioMixer::Sample* CAudioMixer::FindSample(uint32_t handle) {
    if (Kind(handle) != kKindSample)
        return nullptr;
    const size_t index = handle & 0xFFFF;
    if (index >= m_samples.size() || m_samples[index].generation != Generation(handle))
        return nullptr;
    return m_samples[index].sample.get();
}

// The sample slot's generation is not checked here; the voice's own generation, from the counter
// shared by all samples, decides. `owner` is written only on success.
CAudioMixer::Voice* CAudioMixer::FindVoice(uint32_t handle, Sample** owner) {
    if (Kind(handle) != kKindChannel)
        return nullptr;
    const size_t index = handle & ((1u << kChannelSampleBits) - 1);
    const size_t slot = (handle >> kChannelSampleBits) & 0xF;
    if (index >= m_samples.size() || !m_samples[index].sample)
        return nullptr;
    Sample* sample = m_samples[index].sample.get();
    if (slot >= sample->voices.size() || sample->voices[slot].generation != Generation(handle))
        return nullptr;
    *owner = sample;
    return &sample->voices[slot];
}

CAudioStream* CAudioMixer::FindStream(uint32_t handle) {
    if (Kind(handle) != kKindStream)
        return nullptr;
    const size_t index = handle & 0xFFFF;
    // As for samples: a freed stream slot keeps its generation and yields a null pointer.
    if (index >= m_streams.size() || m_streams[index].generation != Generation(handle))
        return nullptr;
    return m_streams[index].stream.get();
}
