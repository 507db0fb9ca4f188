#pragma once

// One loaded sound effect and its playing instances.

#include "platform/Audio.h"

// One playing instance of a sample. A value: copying it copies the handle. An empty channel
// (handle 0) does nothing and is never valid.
class CSoundChannel {
public:
    CSoundChannel() = default;
    explicit CSoundChannel(Audio::Handle handle) noexcept : m_handle(handle) {}

    // Resumes or starts the instance without restarting it.
    void Play() const;
    void Stop() const;
    // True only while it plays; a stopped or finished instance is not playing.
    [[nodiscard]] bool IsPlaying() const;
    // 0..100, applied at once.
    void SetVolume(int volume) const;
    // True while the handle still names a live channel.
    [[nodiscard]] bool IsValid() const;

    [[nodiscard]] Audio::Handle GetHandle() const noexcept { return m_handle; }

private:
    Audio::Handle m_handle = 0;
};

// A loaded sample; owns its handle and frees it with the object.
class CSoundSample {
public:
    explicit CSoundSample(Audio::Handle handle) noexcept : m_handle(handle) {}
    ~CSoundSample();
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;

    // Starts a new one-shot instance at the current sound volume (0 while muted or inactive).
    CSoundChannel Play() const;
    // Stops every playing instance.
    void Stop() const;

    [[nodiscard]] Audio::Handle GetHandle() const noexcept { return m_handle; }

private:
    Audio::Handle m_handle;
};
