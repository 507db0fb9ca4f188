#pragma once

// Decoding of WAV, OGG Vorbis and FLAC data into interleaved stereo floats (mono is doubled,
// channels beyond two are dropped). The bytes come either from a memory block or from a window
// (offset, length) of a file, so music can be streamed straight out of the group file. Used by
// the audio layer only; one decoder is used by one thread at a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class CAudioDecoder {
public:
    // The largest read the decoder does at once; longer requests are split.
    static constexpr int kChunkFrames = 2048;

    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    // Takes the bytes over. nullptr when they are not audio the decoder understands.
    [[nodiscard]] static std::unique_ptr<CAudioDecoder> OpenMemory(std::vector<uint8_t> bytes);
    // Takes `file` over (closed by the decoder, also on failure). `length` 0 means up to the end
    // of the file. nullptr when the window lies outside the file or holds no audio.
    [[nodiscard]] static std::unique_ptr<CAudioDecoder> OpenFileWindow(FILE* file, uint64_t offset,
                                                                       uint64_t length);

    [[nodiscard]] int GetRate() const noexcept { return m_rate; }
    // Frame count the header claims.
    [[nodiscard]] int64_t GetDeclaredFrames() const noexcept { return m_declaredFrames; }

    // Reads up to `frames` stereo frames into `out` (2 floats a frame). Returns the frames read;
    // 0 at the end of the data or on a decoding error.
    [[nodiscard]] int ReadStereo(float* out, int frames);
    // Goes back to the first frame; false if the data cannot be sought.
    [[nodiscard]] bool Rewind();

    // Decodes everything at once, refusing data whose decoded length falls short of what its
    // header claims (a truncated file) or exceeds `maxFrames`.
    [[nodiscard]] bool DecodeAll(std::vector<float>& stereo, int64_t maxFrames);

    // Byte source behind libsndfile's virtual I/O; public only for the callbacks in the .cpp.
    struct Source {
        std::vector<uint8_t> bytes;
        FILE* file = nullptr;
        uint64_t offset = 0; // start of the window in `file`
        int64_t length = 0;  // window or memory length
        int64_t position = 0;
    };

private:
    CAudioDecoder() = default;
    [[nodiscard]] static std::unique_ptr<CAudioDecoder> Open(std::unique_ptr<Source> source);

    std::unique_ptr<Source> m_source;
    void* m_handle = nullptr; // libsndfile's SNDFILE, kept out of this header
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_declaredFrames = 0;
    std::vector<float> m_raw; // one chunk in the file's own channel layout
};

// Output formats for generated content.
enum class EAudioFileFormat { Wav16, OggVorbis, Flac16 };

// Encodes interleaved float samples (`channels` per frame) into a complete file image in `out`.
// `quality` 0..1 is used for OGG Vorbis only. False on failure.
[[nodiscard]] bool EncodeAudio(EAudioFileFormat format, const float* samples, int64_t frames, int channels,
                               int rate, double quality, std::vector<uint8_t>& out);
