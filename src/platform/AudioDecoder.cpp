/*
 * Decodes audio through libsndfile's virtual I/O, reading from a Source that is either an owned
 * byte vector or a window of an open FILE. OpenMemory and OpenFileWindow build the Source. Open
 * checks it, opens libsndfile on it and rejects headers with an implausible rate, channel count or
 * frame count. ReadStereo pulls chunks of up to kChunkFrames in the file's own layout into m_raw
 * and folds them to stereo, and DecodeAll loops over it up to the declared frame count.
 * EncodeAudio uses the same callbacks in write mode with a memory Source as the sink.
 */
#include "platform/AudioDecoder.h"

#include <algorithm>
#include <cstring>

#include <sndfile.h>

namespace {

using Source = CAudioDecoder::Source;

// Rates and channel counts beyond these are taken as a damaged header rather than audio.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 16;

sf_count_t SourceLength(void* user) {
    return static_cast<Source*>(user)->length;
}

// Positions are relative to the window, not to the file. Seeking past the end is allowed and later
// reads return 0; only negative targets fail.
sf_count_t SourceSeek(sf_count_t offset, int whence, void* user) {
    Source& s = *static_cast<Source*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = s.position;
    else if (whence == SEEK_END)
        base = s.length;
    else if (whence != SEEK_SET)
        return -1;
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    s.position = target;
    return target;
}

// Clamps the read to the window. For files it seeks the FILE to offset + position before every
// read, so the FILE's own position never matters, and it advances only by what fread returned.
sf_count_t SourceRead(void* ptr, sf_count_t count, void* user) {
    Source& s = *static_cast<Source*>(user);
    if (count <= 0 || s.position >= s.length)
        return 0;
    const sf_count_t n = std::min<sf_count_t>(count, s.length - s.position);
    if (s.file) {
        if (fseeko(s.file, static_cast<off_t>(s.offset + static_cast<uint64_t>(s.position)), SEEK_SET) != 0)
            return 0;
        const size_t got = fread(ptr, 1, static_cast<size_t>(n), s.file);
        s.position += static_cast<sf_count_t>(got);
        return static_cast<sf_count_t>(got);
    }
    std::memcpy(ptr, s.bytes.data() + s.position, static_cast<size_t>(n));
    s.position += n;
    return n;
}

// Writing grows the memory image; libsndfile seeks back to patch headers when it closes.
sf_count_t SourceWrite(const void* ptr, sf_count_t count, void* user) {
    Source& s = *static_cast<Source*>(user);
    if (count <= 0 || s.file)
        return 0;
    // Writing past the end, after a seek, zero-fills the gap through resize. The length follows
    // the buffer size so SourceLength reports the image written so far. File sources refuse
    // writes.
    const size_t end = static_cast<size_t>(s.position + count);
    if (end > s.bytes.size())
        s.bytes.resize(end);
    std::memcpy(s.bytes.data() + s.position, ptr, static_cast<size_t>(count));
    s.position += count;
    s.length = static_cast<int64_t>(s.bytes.size());
    return count;
}

sf_count_t SourceTell(void* user) {
    return static_cast<Source*>(user)->position;
}

// Fields in the order SF_VIRTUAL_IO declares them: length, seek, read, write, tell.
SF_VIRTUAL_IO g_io = {SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};

SNDFILE* Handle(void* handle) {
    return static_cast<SNDFILE*>(handle);
}

// Reads a little-endian 32-bit value, the byte order of RIFF chunk sizes.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// libsndfile quietly shortens a RIFF WAVE whose data chunk runs past the end of the file; such a
// file was cut off, so it is refused. Other data is left to the decoder. Leaves the position at 0.
bool RiffDataFits(Source& s) {
    uint8_t header[12];
    bool fits = true;
    // Only data that starts with RIFF....WAVE is checked; a shorter or different header keeps fits
    // true.
    if (SourceRead(header, 12, &s) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        int64_t at = 12;
        uint8_t chunk[8];
        // The scan ends when a chunk header cannot be read. If no data chunk was found by then,
        // fits stays true and the decoder decides.
        while (SourceSeek(at, SEEK_SET, &s) >= 0 && SourceRead(chunk, 8, &s) == 8) {
            const uint32_t size = Le32(chunk + 4);
            // For a data chunk header at 36 with size 1000, the source must be at least 36 + 8 +
            // 1000 = 1044 bytes long.
            if (std::memcmp(chunk, "data", 4) == 0) {
                // 0 and 0xFFFFFFFF are written by recorders that did not know the length yet.
                fits = size == 0 || size == 0xFFFFFFFFu || at + 8 + int64_t{size} <= s.length;
                break;
            }
            // Chunks are padded to an even length: a chunk of size 5 at offset 12 moves the scan
            // to 12 + 8 + 5 + 1 = 26.
            at += 8 + int64_t{size} + (size & 1);
        }
    }
    s.position = 0;
    return fits;
}

} // namespace

// libsndfile is closed before the FILE because its reads go through the Source. Memory sources own
// no FILE.
CAudioDecoder::~CAudioDecoder() {
    if (m_handle)
        sf_close(Handle(m_handle));
    if (m_source && m_source->file)
        fclose(m_source->file);
}

std::unique_ptr<CAudioDecoder> CAudioDecoder::OpenMemory(std::vector<uint8_t> bytes) {
    auto source = std::make_unique<Source>();
    source->length = static_cast<int64_t>(bytes.size());
    source->bytes = std::move(bytes);
    return Open(std::move(source));
}

// The window is checked by subtracting from the file size rather than adding offset and length, so
// nothing wraps. A failed size query counts as not fitting. Offset 100 and length 0 on a 1000-byte
// file give a 900-byte window.
std::unique_ptr<CAudioDecoder> CAudioDecoder::OpenFileWindow(FILE* file, uint64_t offset, uint64_t length) {
    if (!file)
        return nullptr;
    auto source = std::make_unique<Source>();
    source->file = file;
    source->offset = offset;
    int64_t fileSize = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        fileSize = static_cast<int64_t>(ftello(file));
    const bool fits = fileSize >= 0 && offset <= static_cast<uint64_t>(fileSize) &&
                      length <= static_cast<uint64_t>(fileSize) - offset;
    if (!fits) {
        fclose(file);
        return nullptr;
    }
    source->length = static_cast<int64_t>(length != 0 ? length : static_cast<uint64_t>(fileSize) - offset);
    return Open(std::move(source));
}

// Any early return destroys the partly built decoder. Its destructor closes the libsndfile handle,
// once set, and any FILE.
std::unique_ptr<CAudioDecoder> CAudioDecoder::Open(std::unique_ptr<Source> source) {
    std::unique_ptr<CAudioDecoder> decoder(new CAudioDecoder());
    decoder->m_source = std::move(source);
    if (decoder->m_source->length <= 0 || !RiffDataFits(*decoder->m_source))
        return nullptr;
    SF_INFO info{};
    SNDFILE* handle = sf_open_virtual(&g_io, SFM_READ, &info, decoder->m_source.get());
    if (!handle)
        return nullptr;
    // The handle is stored before the header checks so that a rejected header still gets sf_close.
    decoder->m_handle = handle;
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate || info.channels < 1 ||
        info.channels > kMaxChannels || info.frames <= 0)
        return nullptr;
    decoder->m_rate = info.samplerate;
    decoder->m_channels = info.channels;
    decoder->m_declaredFrames = info.frames;
    // m_raw holds one chunk with all of the file's channels: 2048 frames of 6 channels is 12288
    // floats.
    decoder->m_raw.resize(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(info.channels));
    return decoder;
}

// Stops at the first short or failed read, so a result below `frames` means the end of the data or
// an error. Mono copies one value to both sides; stepping `in` by m_channels skips channels past
// the second.
int CAudioDecoder::ReadStereo(float* out, int frames) {
    int total = 0;
    while (total < frames) {
        const int want = std::min(frames - total, kChunkFrames);
        const sf_count_t got = sf_readf_float(Handle(m_handle), m_raw.data(), want);
        if (got <= 0)
            break;
        const float* in = m_raw.data();
        float* dst = out + 2 * total;
        for (sf_count_t i = 0; i < got; ++i, in += m_channels, dst += 2) {
            dst[0] = in[0];
            dst[1] = m_channels > 1 ? in[1] : in[0];
        }
        total += static_cast<int>(got);
        if (got < want)
            break;
    }
    return total;
}

bool CAudioDecoder::Rewind() {
    return sf_seek(Handle(m_handle), 0, SEEK_SET) == 0;
}

// The buffer is sized from the header up front, and each request is capped by what is left, so
// decoding never writes past m_declaredFrames. If fewer frames decode, the data counts as
// truncated and `stereo` is emptied.
bool CAudioDecoder::DecodeAll(std::vector<float>& stereo, int64_t maxFrames) {
    stereo.clear();
    if (m_declaredFrames > maxFrames)
        return false;
    stereo.resize(static_cast<size_t>(m_declaredFrames) * 2);
    int64_t total = 0;
    while (total < m_declaredFrames) {
        const int want = static_cast<int>(std::min<int64_t>(m_declaredFrames - total, kChunkFrames));
        const int got = ReadStereo(stereo.data() + 2 * total, want);
        if (got <= 0)
            break;
        total += got;
    }
    if (total < m_declaredFrames) {
        stereo.clear();
        return false;
    }
    return true;
}

bool EncodeAudio(EAudioFileFormat format, const float* samples, int64_t frames, int channels, int rate,
                 double quality, std::vector<uint8_t>& out) {
    out.clear();
    if (!samples || frames <= 0 || channels < 1 || channels > kMaxChannels || rate < kMinRate ||
        rate > kMaxRate)
        return false;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (format) {
    case EAudioFileFormat::Wav16:
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        break;
    case EAudioFileFormat::OggVorbis:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case EAudioFileFormat::Flac16:
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        break;
    }
    // The sink is a local memory Source. Its bytes are taken only after sf_close succeeds, because
    // closing can still rewrite them.
    Source sink;
    SNDFILE* handle = sf_open_virtual(&g_io, SFM_WRITE, &info, &sink);
    if (!handle)
        return false;
    // With clipping on, out-of-range floats saturate in integer output instead of wrapping.
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (format == EAudioFileFormat::OggVorbis)
        sf_command(handle, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    // Both the frame count written and the close must succeed; otherwise `out` stays empty.
    const bool written = sf_writef_float(handle, samples, frames) == frames;
    const bool closed = sf_close(handle) == 0;
    if (!written || !closed)
        return false;
    out = std::move(sink.bytes);
    return true;
}
