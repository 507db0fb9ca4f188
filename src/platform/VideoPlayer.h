#pragma once

// Plays one video file on FFmpeg: demuxes and decodes it as the caller's clock moves on, keeps
// the newest frame whose time has come as a picture (bytes B, G, R, A; the A8R8G8B8 texture
// layout) and pushes its sound, resampled to the output rate, into an audio feed that the
// mixer plays. The caller advances the clock once per tick; the player never runs on its own.
//
// Sound follows the clock: it is pushed a little ahead of it, and sound the output has fallen
// behind on (an output that is stopped, or a clock that runs faster than real time) is dropped,
// so the clip ends with the clock either way. The clip is over when every frame has been shown
// for its time and every sound frame has been played or dropped.
//
// Damaged or truncated data is refused at opening or played as far as it decodes; each Advance
// does a bounded amount of work, so no input can hang the caller.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

class CAudioFeed;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;
struct tFfmpeg;

class CVideoPlayer {
public:
    // Pictures larger than this on either side are refused (a damaged header must not make the
    // player allocate gigabytes).
    static constexpr int kMaxSide = 4096;

    CVideoPlayer();
    ~CVideoPlayer();
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    // Opens the file at an engine path, or a copy of the bytes, and shows the first frame at
    // clock 0. False on failure: GetFailedStep and GetFailureCode say which step failed and
    // why, and nothing stays open. A player that is open is closed first. The first clip of the
    // process loads FFmpeg; without it every opening fails, its step naming what is missing.
    [[nodiscard]] bool Open(std::string_view path);
    [[nodiscard]] bool OpenMemory(std::vector<uint8_t> bytes);
    // Stops the sound and releases every decoder; the picture is dropped. Safe to repeat.
    void Close();

    // Moves the clock on by `seconds`: the picture becomes the newest frame due, and sound is
    // pushed to a little past the clock.
    void Advance(double seconds);

    [[nodiscard]] bool IsOpen() const noexcept { return m_format != nullptr; }
    [[nodiscard]] bool HasVideo() const noexcept { return m_videoDecoder != nullptr; }
    [[nodiscard]] bool HasAudio() const noexcept { return m_audioDecoder != nullptr; }
    [[nodiscard]] bool IsFinished() const;

    [[nodiscard]] int GetWidth() const noexcept { return m_width; }
    [[nodiscard]] int GetHeight() const noexcept { return m_height; }
    // Width * height * 4 bytes; empty until a frame has been shown.
    [[nodiscard]] const std::vector<uint8_t>& GetPicture() const noexcept { return m_picture; }
    // Frames shown so far (skipped frames count); changes whenever the picture does.
    [[nodiscard]] int64_t GetFramesShown() const noexcept { return m_framesShown; }
    // Time of the frame in the picture, seconds from the start of the clip.
    [[nodiscard]] double GetPictureTime() const noexcept { return m_pictureTime; }
    [[nodiscard]] double GetClock() const noexcept { return m_clock; }
    // The feed the sound goes into (played by the audio output when one is open).
    [[nodiscard]] const std::shared_ptr<CAudioFeed>& GetAudioFeed() const noexcept { return m_feed; }

    [[nodiscard]] const char* GetFailedStep() const noexcept { return m_failedStep; }
    [[nodiscard]] int GetFailureCode() const noexcept { return m_failureCode; }

    // Byte source behind the demuxer's I/O callbacks; public only for the callbacks in the .cpp.
    struct Source {
        std::vector<uint8_t> bytes;
        FILE* file = nullptr;
        int64_t size = 0;
        int64_t position = 0;
    };

private:
    enum class EStream { Video, Audio };
    struct PacketQueue {
        std::deque<AVPacket*> packets;
        bool flushed = false; // the end-of-data packet has been sent to the decoder
    };

    bool OpenSource(std::unique_ptr<Source> source);
    bool Fail(const char* step, int code);
    bool OpenDecoder(int streamIndex, AVCodecContext*& decoder, const char* step);
    bool SetUpVideo();
    bool SetUpAudio();

    // Reads one packet into the queue of its stream; false at the end of the data.
    bool ReadPacket();
    // The next decoded frame of a stream into `frame`; false when the stream has ended or the
    // work allowed for this Advance is used up.
    bool DecodeFrame(EStream stream, AVFrame* frame);
    void AdvanceVideo();
    void AdvanceAudio();
    void ConvertPicture();
    double FrameTime(const AVFrame* frame, double previous) const;
    void FreePackets(PacketQueue& queue);

    // FFmpeg's functions, loaded by the first clip opened in the process.
    const tFfmpeg* m_ff = nullptr;
    std::unique_ptr<Source> m_source;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_videoDecoder = nullptr;
    AVCodecContext* m_audioDecoder = nullptr;
    SwsContext* m_scaler = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_pending = nullptr; // next video frame, not yet due
    AVFrame* m_due = nullptr;     // newest frame whose time has come, until it is converted
    AVFrame* m_audioFrame = nullptr;
    std::shared_ptr<CAudioFeed> m_feed;
    bool m_feedAttached = false;

    int m_videoStream = -1;
    int m_audioStream = -1;
    std::vector<AVPacket*> m_sparePackets; // emptied packets, reused so reading does not allocate
    PacketQueue m_videoPackets;
    PacketQueue m_audioPackets;
    bool m_demuxEnded = false;
    int m_workLeft = 0; // packets and frames this Advance may still handle

    int m_width = 0;
    int m_height = 0;
    double m_frameDuration = 0.04;
    double m_startTime = 0.0; // of the video stream, seconds
    std::vector<uint8_t> m_picture;
    bool m_hasPending = false;
    double m_pendingTime = 0.0;
    double m_pictureTime = 0.0;
    int64_t m_framesShown = 0;
    bool m_videoEnded = false;
    int m_videoErrors = 0; // decoding errors in a row

    std::vector<float> m_converted; // resampled sound not yet pushed
    int m_convertedFrames = 0;
    int m_convertedOffset = 0;
    int64_t m_audioPushed = 0;
    bool m_audioEnded = false;
    int m_audioErrors = 0;
    int m_audioRate = 0, m_audioFormat = -1, m_audioChannels = 0; // what the resampler expects

    double m_clock = 0.0;
    const char* m_failedStep = "";
    int m_failureCode = 0;
};
