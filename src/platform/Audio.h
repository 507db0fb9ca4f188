#pragma once

// The audio output the sound system plays through: samples (decoded whole, up to 16 playing
// instances each), channels (one playing instance of a sample, or a stream) and looping music
// streams read from a whole file or from a window of one (music inside the group file). Files
// may be WAV, OGG Vorbis or FLAC at any rate; everything is mixed to stereo at 44100 Hz.
// Volumes are 0..100. Handles are never 0; 0 means failure. Every call may come from the game
// thread while the output mixes on a thread of its own.
//
// Three outputs: the default device (SDL), a no-sound output that accepts every call and still
// lets channels play out in real time, and a manual output that mixes only when Mix() is called
// (deterministic tests).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class CAudioFeed;

namespace Audio {

using Handle = uint32_t;

inline constexpr int kOutputRate = 44100;

enum class EOutput { Device, NoSound, Manual };

// Opens the output, stopped. Device fails when there is no usable audio device (the caller then
// opens NoSound). False also when an output is already open.
[[nodiscard]] bool Init(EOutput output);
[[nodiscard]] bool IsInitialised();
// Starts or stops the output: channels advance only while it runs.
bool Start();
bool Stop();
// Closes the output and frees every sample, stream and channel.
void Free();

// Loads a whole file (engine path) as a sample allowing `maxPlaybacks` (1..16) playing
// instances. 0 when the file is missing, damaged or truncated.
[[nodiscard]] Handle LoadSample(std::string_view path, int maxPlaybacks);
// The same from memory; the bytes are copied (the caller may free them at once).
[[nodiscard]] Handle LoadSampleFromMemory(const void* data, size_t size, int maxPlaybacks);
// A channel for a new instance of the sample (idle instances first, else the one playing
// longest is taken over). Its volume starts at 100; it plays after PlayChannel.
[[nodiscard]] Handle GetSampleChannel(Handle sample);
// Stops every instance of the sample.
bool StopSample(Handle sample);
bool FreeSample(Handle sample);

// A looping stream on `length` bytes at `offset` of the file (0 and 0: the whole file). Decoded
// a chunk at a time as it plays. 0 when the window holds no audio the decoder understands.
[[nodiscard]] Handle CreateStream(std::string_view path, uint64_t offset, uint64_t length);
// Stops and frees it.
bool FreeStream(Handle stream);

// Plays a feed's frames as they are pushed, until it is detached (or the output is freed).
// False without an output or when the feed is attached already.
bool AttachFeed(const std::shared_ptr<CAudioFeed>& feed);
bool DetachFeed(const std::shared_ptr<CAudioFeed>& feed);

// Starts a channel; with `restart` from its beginning, otherwise resuming where it stopped.
bool PlayChannel(Handle channel, bool restart);
bool StopChannel(Handle channel);
// True only while the channel plays (not when stopped or ended).
[[nodiscard]] bool IsChannelPlaying(Handle channel);
// Applies at once; clamped to 0..100.
bool SetChannelVolume(Handle channel, int volume);

struct ChannelAttributes {
    int rate = 0; // of the source
    int volume = 0;
};
// False when the handle no longer names a live channel.
[[nodiscard]] bool GetChannelAttributes(Handle channel, ChannelAttributes& attributes);

// Manual output only: mixes `frames` stereo frames (2 floats each) into `out`. Silence and no
// progress while the output is stopped. False for other outputs.
bool Mix(float* out, int frames);

} // namespace Audio
