/*
 * Encodes a clip entirely in memory with libavformat and libavcodec. EncodeVideoClip checks the
 * picture size and runs a CClipEncoder. The encoder opens a muxer that writes into a growable byte
 * vector, adds the video and audio encoders the spec asks for, then interleaves caller-drawn BGRA
 * pictures, converted to YUV 4:2:0 by swscale, with chunks of the caller's float sound in time
 * order. After flushing both encoders and writing the trailer, the collected bytes are moved to
 * `out`. A failing FFmpeg step stops the run with a "step: reason" text in `error`, and the
 * destructor frees whatever was allocated.
 */
#include "platform/VideoEncoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int kIoBufferSize = 32768;

// The muxers seek back to fill in their headers, so the output is a seekable growing buffer.
struct tMemoryOutput {
    // Every byte written so far; `position` is where the next write lands and can lie before the
    // end after a seek.
    std::vector<uint8_t> bytes;
    int64_t position = 0;
};

// FFmpeg 5 declares the written bytes non-const.
int WriteOutput(void* opaque, uint8_t* data, int size) {
    // Writes at the current position and grows the vector when needed: 10 bytes at position 95 of
    // a 100-byte vector make it 105 bytes long and leave the position at 105. Bytes already there
    // are overwritten, which is how a header is patched after a seek back.
    auto* output = static_cast<tMemoryOutput*>(opaque);
    const size_t end = static_cast<size_t>(output->position) + static_cast<size_t>(size);
    if (end > output->bytes.size())
        output->bytes.resize(end);
    std::memcpy(output->bytes.data() + output->position, data, static_cast<size_t>(size));
    output->position = static_cast<int64_t>(end);
    return size;
}

int64_t SeekOutput(void* opaque, int64_t offset, int whence) {
    auto* output = static_cast<tMemoryOutput*>(opaque);
    if (whence & AVSEEK_SIZE)
        return static_cast<int64_t>(output->bytes.size());
    whence &= ~AVSEEK_FORCE;
    // Any whence other than SEEK_CUR and SEEK_END is taken as an absolute offset; SEEK_CUR with
    // -20 at position 100 gives 80. A target past the end is accepted, and the next write grows
    // the vector up to it.
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += output->position;
    else if (whence == SEEK_END)
        target += static_cast<int64_t>(output->bytes.size());
    if (target < 0)
        return AVERROR(EINVAL);
    output->position = target;
    return target;
}

const char* MuxerName(EVideoContainer container) {
    switch (container) {
    case EVideoContainer::Ogg:
        return "ogg";
    case EVideoContainer::Matroska:
        return "matroska";
    case EVideoContainer::Avi:
        break;
    }
    return "avi";
}

// Everything one encoding holds, released in one place whatever step fails.
class CClipEncoder {
public:
    // Keeps references to `spec` and `error`, so both must outlive the encoder.
    CClipEncoder(const tVideoClipSpec& spec, std::string& error) : m_spec(spec), m_error(error) {}
    // Each free function here accepts a pointer that is still null, so cleanup works after a
    // failure at any step. avformat_free_context does not close `pb`, and avio_context_free leaves
    // the buffer alone, so both are freed here.
    ~CClipEncoder() {
        avcodec_free_context(&m_video);
        avcodec_free_context(&m_audio);
        av_frame_free(&m_frame);
        av_frame_free(&m_audioFrame);
        av_packet_free(&m_packet);
        sws_freeContext(m_scaler);
        avformat_free_context(m_muxer);
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }
    CClipEncoder(const CClipEncoder&) = delete;
    CClipEncoder& operator=(const CClipEncoder&) = delete;

    // Call once. Muxer, then streams, then header, because avformat_write_header needs every
    // stream with its codec parameters already filled in.
    bool Run(const VideoFrameDrawer& drawFrame, const std::vector<float>& sound, std::vector<uint8_t>& out) {
        if (!OpenMuxer() || !AddVideo() || !AddAudio())
            return false;
        if (!Check(avformat_write_header(m_muxer, nullptr), "avformat_write_header"))
            return false;
        std::vector<uint8_t> bgra(static_cast<size_t>(m_spec.width) * static_cast<size_t>(m_spec.height) * 4);
        // Sound is counted in frames of all channels: 44100 floats in stereo give 22050 frames,
        // and a trailing partial frame is left out.
        const int64_t audioFrames = m_audio ? static_cast<int64_t>(sound.size()) / m_spec.audioChannels : 0;
        int picture = 0;
        int64_t soundDone = 0;
        // Pictures and sound go out in time order, as the muxers want them interleaved.
        while ((m_video && picture < m_spec.frames) || soundDone < audioFrames) {
            // A stream with nothing left gets a time of 1e30 so that the other is chosen. At 25
            // fps, 22050 Hz and 1024-frame chunks: picture 0 goes first on the 0 s tie. Sound 0
            // comes next, since picture 1 is at 0.04 s. Then picture 1 goes, since sound now
            // stands at 1024/22050 ≈ 0.046 s.
            const double pictureTime = m_video && picture < m_spec.frames
                                           ? static_cast<double>(picture) / m_spec.framesPerSecond
                                           : 1e30;
            const double soundTime =
                soundDone < audioFrames ? static_cast<double>(soundDone) / m_spec.audioRate : 1e30;
            if (pictureTime <= soundTime) {
                drawFrame(picture, bgra.data());
                if (!EncodePicture(picture++, bgra.data()))
                    return false;
            } else {
                // The last chunk takes only the frames left, so it can be shorter than
                // m_audioChunk.
                const int64_t count = std::min<int64_t>(m_audioChunk, audioFrames - soundDone);
                if (!EncodeSound(sound.data() + soundDone * m_spec.audioChannels, static_cast<int>(count),
                                 soundDone))
                    return false;
                soundDone += count;
            }
        }
        // A null frame makes each encoder flush the packets it still holds, which must reach the
        // muxer before the trailer.
        if ((m_video && !Drain(m_video, m_videoStream, nullptr)) ||
            (m_audio && !Drain(m_audio, m_audioStream, nullptr)))
            return false;
        if (!Check(av_write_trailer(m_muxer), "av_write_trailer"))
            return false;
        // Pushes bytes still held in the AVIO buffer through WriteOutput, so `m_output.bytes` is
        // complete before it is moved out.
        avio_flush(m_io);
        out = std::move(m_output.bytes);
        return true;
    }

private:
    // Negative results are FFmpeg errors; the failing step is stored as "what: message" in the
    // caller's error string.
    bool Check(int result, const char* what) {
        if (result >= 0)
            return true;
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        m_error = std::string(what) + ": " + text;
        return false;
    }

    bool OpenMuxer() {
        if (!Check(avformat_alloc_output_context2(&m_muxer, nullptr, MuxerName(m_spec.container), nullptr),
                   "avformat_alloc_output_context2"))
            return false;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        // Write flag 1 with no read callback; SeekOutput lets the muxer go back and patch what it
        // wrote earlier.
        m_io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, &m_output, nullptr, &WriteOutput,
                                           &SeekOutput)
                      : nullptr;
        if (!m_io) {
            // No context owns the buffer when avio_alloc_context fails, so it is freed here.
            av_free(buffer);
            return Check(AVERROR(ENOMEM), "avio_alloc_context");
        }
        m_muxer->pb = m_io;
        m_muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        m_packet = av_packet_alloc();
        return m_packet || Check(AVERROR(ENOMEM), "av_packet_alloc");
    }

    // Finds the encoder by name, adds a stream and allocates a codec context, returning null after
    // recording the reason. Containers that want codec headers once at the start get
    // AV_CODEC_FLAG_GLOBAL_HEADER.
    AVCodecContext* NewEncoder(const char* name, AVStream*& stream) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) {
            Check(AVERROR_ENCODER_NOT_FOUND, name);
            return nullptr;
        }
        stream = avformat_new_stream(m_muxer, nullptr);
        AVCodecContext* encoder = stream ? avcodec_alloc_context3(codec) : nullptr;
        if (!encoder)
            Check(AVERROR(ENOMEM), name);
        else if (m_muxer->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return encoder;
    }

    bool OpenEncoder(AVCodecContext* encoder, AVStream* stream, const char* what) {
        if (!Check(avcodec_open2(encoder, encoder->codec, nullptr), what))
            return false;
        // Copied after avcodec_open2 so the stream starts from the time base the opened encoder
        // uses.
        stream->time_base = encoder->time_base;
        return Check(avcodec_parameters_from_context(stream->codecpar, encoder), what);
    }

    bool AddVideo() {
        if (m_spec.video == EVideoCodec::None)
            return true;
        m_video = NewEncoder(m_spec.video == EVideoCodec::Theora ? "libtheora" : "mpeg4", m_videoStream);
        if (!m_video)
            return false;
        m_video->width = m_spec.width;
        m_video->height = m_spec.height;
        // A time base of 1/fps makes a picture's index its pts.
        m_video->time_base = AVRational{1, m_spec.framesPerSecond};
        m_video->framerate = AVRational{m_spec.framesPerSecond, 1};
        m_video->pix_fmt = AV_PIX_FMT_YUV420P;
        m_video->bit_rate = m_spec.bitRate;
        m_video->gop_size = 12;
        m_videoStream->avg_frame_rate = m_video->framerate;
        if (!OpenEncoder(m_video, m_videoStream, "avcodec_open2(video)"))
            return false;
        m_frame = av_frame_alloc();
        if (!m_frame)
            return Check(AVERROR(ENOMEM), "av_frame_alloc");
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = m_spec.width;
        m_frame->height = m_spec.height;
        m_scaler = sws_getContext(m_spec.width, m_spec.height, AV_PIX_FMT_BGRA, m_spec.width, m_spec.height,
                                  AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        return Check(av_frame_get_buffer(m_frame, 0), "av_frame_get_buffer") &&
               (m_scaler || Check(AVERROR(EINVAL), "sws_getContext"));
    }

    bool AddAudio() {
        if (m_spec.audio == EClipAudioCodec::None)
            return true;
        // Only mono and stereo pass; EncodeSound indexes samples and planes by
        // m_spec.audioChannels.
        if (m_spec.audioChannels < 1 || m_spec.audioChannels > 2 || m_spec.audioRate <= 0)
            return Check(AVERROR(EINVAL), "audio format");
        const bool vorbis = m_spec.audio == EClipAudioCodec::Vorbis;
        m_audio = NewEncoder(vorbis ? "libvorbis" : "pcm_s16le", m_audioStream);
        if (!m_audio)
            return false;
        m_audio->sample_rate = m_spec.audioRate;
        // Vorbis takes planar floats, one plane per channel; PCM takes interleaved signed 16-bit
        // samples.
        m_audio->sample_fmt = vorbis ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&m_audio->ch_layout, m_spec.audioChannels);
        // A time base of 1/rate lets a chunk's pts be the index of its first sample frame.
        m_audio->time_base = AVRational{1, m_spec.audioRate};
        if (vorbis) {
            // Quality mode: a fixed bit rate is refused for some rates and channel counts.
            m_audio->flags |= AV_CODEC_FLAG_QSCALE;
            m_audio->global_quality = 5 * FF_QP2LAMBDA;
        }
        if (!OpenEncoder(m_audio, m_audioStream, "avcodec_open2(audio)"))
            return false;
        // An encoder reporting a frame size of 0 gets chunks of 1024 frames.
        m_audioChunk = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
        m_audioFrame = av_frame_alloc();
        if (!m_audioFrame)
            return Check(AVERROR(ENOMEM), "av_frame_alloc");
        return true;
    }

    bool EncodePicture(int index, const uint8_t* bgra) {
        // The encoder may still hold a reference to the frame's previous buffer, so it is made
        // writable before being overwritten.
        if (!Check(av_frame_make_writable(m_frame), "av_frame_make_writable"))
            return false;
        const uint8_t* planes[1] = {bgra};
        const int strides[1] = {m_spec.width * 4};
        sws_scale(m_scaler, planes, strides, 0, m_spec.height, m_frame->data, m_frame->linesize);
        m_frame->pts = index;
        return Drain(m_video, m_videoStream, m_frame);
    }

    bool EncodeSound(const float* samples, int count, int64_t start) {
        // The frame is rebuilt for each chunk because its sample count changes with the shorter
        // last chunk.
        av_frame_unref(m_audioFrame);
        m_audioFrame->format = m_audio->sample_fmt;
        m_audioFrame->sample_rate = m_audio->sample_rate;
        m_audioFrame->nb_samples = count;
        if (!Check(av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audio->ch_layout),
                   "av_channel_layout_copy") ||
            !Check(av_frame_get_buffer(m_audioFrame, 0), "av_frame_get_buffer"))
            return false;
        const int channels = m_spec.audioChannels;
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Clamped to -1..1 first; in 16-bit PCM 0.5 becomes 16383 and -1 becomes -32767.
                const float value = std::clamp(samples[i * channels + c], -1.0f, 1.0f);
                if (m_audio->sample_fmt == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float*>(m_audioFrame->data[c])[i] = value;
                else
                    reinterpret_cast<int16_t*>(m_audioFrame->data[0])[i * channels + c] =
                        static_cast<int16_t>(value * 32767.0f);
            }
        }
        m_audioFrame->pts = start;
        return Drain(m_audio, m_audioStream, m_audioFrame);
    }

    // Sends the frame (nullptr: the end) and writes every packet the encoder has ready.
    bool Drain(AVCodecContext* encoder, AVStream* stream, AVFrame* frame) {
        if (!Check(avcodec_send_frame(encoder, frame), "avcodec_send_frame"))
            return false;
        while (true) {
            const int result = avcodec_receive_packet(encoder, m_packet);
            // EAGAIN and EOF mean nothing more is ready for now and count as success.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (!Check(result, "avcodec_receive_packet"))
                return false;
            // Converted from the encoder's time base to the stream's, which the muxer may have
            // changed when writing the header.
            av_packet_rescale_ts(m_packet, encoder->time_base, stream->time_base);
            m_packet->stream_index = stream->index;
            if (!Check(av_interleaved_write_frame(m_muxer, m_packet), "av_interleaved_write_frame"))
                return false;
        }
    }

    const tVideoClipSpec& m_spec;
    std::string& m_error;
    tMemoryOutput m_output;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_muxer = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_audioFrame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_audioChunk = 1024;
};

} // namespace

bool EncodeVideoClip(const tVideoClipSpec& spec, const VideoFrameDrawer& drawFrame,
                     const std::vector<float>& sound, std::vector<uint8_t>& out, std::string& error) {
    // Only the picture parameters are checked here; the sound format is checked in AddAudio, and
    // only when audio is asked for. A frame count of 0 is accepted.
    if (spec.width <= 0 || spec.height <= 0 || spec.framesPerSecond <= 0 || spec.frames < 0) {
        error = "bad clip size";
        return false;
    }
    CClipEncoder encoder(spec, error);
    return encoder.Run(drawFrame, sound, out);
}
