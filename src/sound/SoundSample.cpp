/*
 * Forwards each channel and sample call by handle to the platform audio layer. A sample's Play
 * takes a new channel from its handle, sets that channel to the manager's effective sound volume,
 * starts it and returns it by value.
 */
#include "sound/SoundSample.h"

#include "sound/MusicManager.h"

void CSoundChannel::Play() const {
    Audio::PlayChannel(m_handle, false);
}

void CSoundChannel::Stop() const {
    Audio::StopChannel(m_handle);
}

bool CSoundChannel::IsPlaying() const {
    return Audio::IsChannelPlaying(m_handle);
}

void CSoundChannel::SetVolume(int volume) const {
    Audio::SetChannelVolume(m_handle, volume);
}

bool CSoundChannel::IsValid() const {
    // Validity is whether the channel's attributes can still be read; the attributes themselves
    // are thrown away.
    Audio::ChannelAttributes attributes;
    return Audio::GetChannelAttributes(m_handle, attributes);
}

CSoundSample::~CSoundSample() {
    Audio::FreeSample(m_handle);
}

CSoundChannel CSoundSample::Play() const {
    const CSoundChannel channel(Audio::GetSampleChannel(m_handle));
    // The volume is set before Play, so the instance starts at the current level instead of being
    // changed once it has begun.
    channel.SetVolume(CMusicManager::GetSoundVolume());
    channel.Play();
    return channel;
}

void CSoundSample::Stop() const {
    Audio::StopSample(m_handle);
}
