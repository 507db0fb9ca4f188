#pragma once

// Encodes a video clip in memory with FFmpeg: pictures drawn by the caller (bytes B, G, R, A)
// and an optional sound, in the containers and codecs the game's player is known to play. Used
// by the content tool for the intro clip and by tests for clips of known content.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EVideoContainer { Avi, Ogg, Matroska };
enum class EVideoCodec { None, Mpeg4, Theora };
enum class EClipAudioCodec { None, Pcm16, Vorbis };

struct tVideoClipSpec {
    EVideoContainer container = EVideoContainer::Avi;
    EVideoCodec video = EVideoCodec::Mpeg4;
    EClipAudioCodec audio = EClipAudioCodec::None;
    int width = 320;
    int height = 240;
    int framesPerSecond = 25;
    int frames = 50;
    int64_t bitRate = 2000000; // of the pictures
    int audioRate = 22050;
    int audioChannels = 1; // 1 or 2
};

// Fills `bgra` (width * height * 4 bytes) with picture `index`.
using VideoFrameDrawer = std::function<void(int index, uint8_t* bgra)>;

// `sound` holds interleaved samples (-1..1) of `spec.audioChannels` channels at `spec.audioRate`;
// it is ignored without an audio codec. False with a reason in `error` when FFmpeg refuses.
[[nodiscard]] bool EncodeVideoClip(const tVideoClipSpec& spec, const VideoFrameDrawer& drawFrame,
                                   const std::vector<float>& sound, std::vector<uint8_t>& out,
                                   std::string& error);
