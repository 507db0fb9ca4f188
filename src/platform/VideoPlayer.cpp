/*
 * Plays a clip from a file or a byte vector, read through ReadSource and SeekSource over a Source,
 * with every FFmpeg call made through the table LoadFfmpeg returns. OpenSource opens the demuxer,
 * picks a video and an audio stream and opens their decoders. Advance moves a clock and, within
 * one shared work budget, decodes pictures up to the clock into BGRA and pushes resampled float
 * stereo sound into a CAudioFeed ahead of it. Packets wait in one queue per stream, filled on
 * demand by whichever decoder needs data. Failures go through Fail, which records the step and
 * code and closes everything.
 */
#include "platform/VideoPlayer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/Audio.h"
#include "platform/AudioFeed.h"
#include "platform/Ffmpeg.h"
#include "platform/FileSystem.h"

namespace {

// Converted sound comes out at this rate, and the clock is turned into sample frames with it.
constexpr int kRate = Audio::kOutputRate;
// Sound is pushed this far ahead of the clock, so the output never runs dry between ticks.
constexpr double kAudioLead = 0.25;
// Sound the output is further behind the clock than this is dropped.
constexpr double kMaxAudioLag = 0.1;
// Half a second at the output rate, given to each new CAudioFeed.
constexpr int kFeedFrames = kRate / 2;
// Packets and frames one Advance may handle: a 25 fps clip needs a handful per tick.
constexpr int kWorkPerAdvance = 4096;
// Packets waiting for the other stream's decoder; past this, reading waits for it to catch up.
constexpr size_t kMaxQueuedPackets = 4096;
// A stream whose decoder fails this often in a row is given up.
constexpr int kMaxDecodeErrors = 256;
// Frames further apart than this (a damaged timestamp) are shown this far apart.
constexpr double kMaxFrameGap = 2.0;
constexpr int kIoBufferSize = 32768;
// Resampled frames one decoded sound frame may make; longer frames are damaged data.
constexpr int kMaxConvertedFrames = 1 << 20;

// Copies up to `size` bytes from the current position: with a 1000-byte source at position 990, a
// 4096-byte request gets 10 bytes and the next one AVERROR_EOF. A file is sought to `position`
// before each read, so the stdio position never has to match.
int ReadSource(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<CVideoPlayer::Source*>(opaque);
    const int64_t left = source->size - source->position;
    if (left <= 0 || size <= 0)
        return AVERROR_EOF;
    const int count = static_cast<int>(std::min<int64_t>(left, size));
    if (source->file) {
        if (std::fseek(source->file, static_cast<long>(source->position), SEEK_SET) != 0)
            return AVERROR(EIO);
        const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), source->file);
        if (got == 0)
            return AVERROR_EOF;
        source->position += static_cast<int64_t>(got);
        return static_cast<int>(got);
    }
    std::memcpy(buffer, source->bytes.data() + source->position, static_cast<size_t>(count));
    source->position += count;
    return count;
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<CVideoPlayer::Source*>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->size;
    whence &= ~AVSEEK_FORCE;
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += source->position;
    else if (whence == SEEK_END)
        target += source->size;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    // Targets outside 0..size are refused and leave the position unchanged.
    if (target < 0 || target > source->size)
        return AVERROR(EINVAL);
    source->position = target;
    return target;
}

// True unless the stream is flagged as an attached picture, such as cover art stored as a
// single-image stream.
bool IsPicture(const AVStream* stream) {
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

} // namespace

CVideoPlayer::CVideoPlayer() = default;

CVideoPlayer::~CVideoPlayer() {
    Close();
}

bool CVideoPlayer::Open(std::string_view path) {
    // The failure fields are cleared here rather than in Close, so they survive the Close inside
    // Fail.
    Close();
    m_failedStep = "";
    m_failureCode = 0;
    auto source = std::make_unique<Source>();
    source->file = FileSystem::Open(path, "rb");
    if (!source->file)
        return Fail("FileSystem::Open(sFilePath)", AVERROR(ENOENT));
    // A failing ftell gives -1, which becomes a size of 0, so every read then returns EOF. Leaving
    // the file at its end does no harm, as ReadSource seeks before each read.
    std::fseek(source->file, 0, SEEK_END);
    source->size = std::max<int64_t>(std::ftell(source->file), 0);
    return OpenSource(std::move(source));
}

bool CVideoPlayer::OpenMemory(std::vector<uint8_t> bytes) {
    Close();
    m_failedStep = "";
    m_failureCode = 0;
    auto source = std::make_unique<Source>();
    source->size = static_cast<int64_t>(bytes.size());
    source->bytes = std::move(bytes);
    return OpenSource(std::move(source));
}

bool CVideoPlayer::Fail(const char* step, int code) {
    m_failedStep = step;
    m_failureCode = code;
    Close();
    return false;
}

bool CVideoPlayer::OpenSource(std::unique_ptr<Source> source) {
    const char* missing = "";
    m_ff = LoadFfmpeg(missing);
    if (!m_ff)
        return Fail(missing, AVERROR(ENOSYS));
    m_source = std::move(source);
    auto* buffer = static_cast<uint8_t*>(m_ff->av_malloc(kIoBufferSize));
    m_io = buffer ? m_ff->avio_alloc_context(buffer, kIoBufferSize, 0, m_source.get(), &ReadSource, nullptr,
                                       &SeekSource)
                  : nullptr;
    if (!m_io) {
        m_ff->av_free(buffer);
        return Fail("avio_alloc_context()", AVERROR(ENOMEM));
    }
    AVFormatContext* format = m_ff->avformat_alloc_context();
    if (!format)
        return Fail("avformat_alloc_context()", AVERROR(ENOMEM));
    format->pb = m_io;
    int result = m_ff->avformat_open_input(&format, nullptr, nullptr, nullptr);
    if (result < 0) // the context is freed on failure
        return Fail("avformat_open_input(sFilePath)", result);
    // Stored only after a successful open; m_io stays the player's to free in Close.
    m_format = format;
    result = m_ff->avformat_find_stream_info(m_format, nullptr);
    if (result < 0)
        return Fail("avformat_find_stream_info()", result);

    m_videoStream = m_ff->av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A video stream that is only an attached picture is dropped, so such a clip plays as sound
    // alone.
    if (m_videoStream >= 0 && !IsPicture(m_format->streams[m_videoStream]))
        m_videoStream = -1;
    // The chosen video stream, or -1, is passed as the related stream so the sound picked belongs
    // with the pictures where the file says so.
    m_audioStream = m_ff->av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_videoStream, nullptr, 0);
    if (m_videoStream < 0 && m_audioStream < 0)
        return Fail("av_find_best_stream()", AVERROR_STREAM_NOT_FOUND);

    m_packet = m_ff->av_packet_alloc();
    m_pending = m_ff->av_frame_alloc();
    m_due = m_ff->av_frame_alloc();
    m_audioFrame = m_ff->av_frame_alloc();
    if (!m_packet || !m_pending || !m_due || !m_audioFrame)
        return Fail("av_frame_alloc()", AVERROR(ENOMEM));
    if (m_videoStream >= 0 && !SetUpVideo())
        return false;
    // A clip with pictures still plays when its sound cannot be decoded.
    if (m_audioStream >= 0 && !SetUpAudio()) {
        if (!m_videoDecoder)
            return false;
        m_ff->avcodec_free_context(&m_audioDecoder);
        m_ff->swr_free(&m_resampler);
        m_audioStream = -1;
        m_failedStep = "";
        m_failureCode = 0;
    }
    // Created for every opened clip; Close detaches it only when it was attached.
    m_feed = std::make_shared<CAudioFeed>(kFeedFrames);
    // Without an output the feed is drained by the clock alone.
    m_feedAttached = m_audioDecoder && Audio::AttachFeed(m_feed);
    // Runs one step at clock 0, so whatever is due at time 0 is handled before the caller's first
    // Advance.
    Advance(0.0);
    return true;
}

// Opens a decoder from one stream's parameters; every failure goes through Fail with `step`.
bool CVideoPlayer::OpenDecoder(int streamIndex, AVCodecContext*& decoder, const char* step) {
    const AVStream* stream = m_format->streams[streamIndex];
    const AVCodec* codec = m_ff->avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return Fail(step, AVERROR_DECODER_NOT_FOUND);
    decoder = m_ff->avcodec_alloc_context3(codec);
    if (!decoder)
        return Fail(step, AVERROR(ENOMEM));
    int result = m_ff->avcodec_parameters_to_context(decoder, stream->codecpar);
    if (result >= 0) {
        // Makes best_effort_timestamp come out in the stream's time base, which FrameTime converts
        // with.
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = 1;
        result = m_ff->avcodec_open2(decoder, codec, nullptr);
    }
    return result >= 0 || Fail(step, result);
}

bool CVideoPlayer::SetUpVideo() {
    if (!OpenDecoder(m_videoStream, m_videoDecoder, "avcodec_open2(video)"))
        return false;
    m_width = m_videoDecoder->width;
    m_height = m_videoDecoder->height;
    // The opened size is kept for the whole clip: ConvertPicture scales every frame to it, and
    // kMaxSide bounds each side.
    if (m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide)
        return Fail("CheckVideoSize()", AVERROR_INVALIDDATA);
    // Pictures count from the video stream's own start, as the sound is pushed from its first
    // sample: both begin at clock 0 whatever delay the muxer put between them.
    const AVStream* stream = m_format->streams[m_videoStream];
    // A stream whose first picture is at 0.5 s shows it at clock 0.
    if (stream->start_time != AV_NOPTS_VALUE)
        m_startTime = static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
    const AVRational rate = m_ff->av_guess_frame_rate(m_format, m_format->streams[m_videoStream], nullptr);
    // An unknown rate keeps the 0.04 s set by Close; 25 fps gives 0.04 s, 1000 fps is clamped to
    // 1/240 s and 0.5 fps to 1 s.
    if (rate.num > 0 && rate.den > 0)
        m_frameDuration = std::clamp(av_q2d(av_inv_q(rate)), 1.0 / 240.0, 1.0);
    // BGRA, 4 bytes a pixel, zero until the first conversion.
    m_picture.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0);
    return true;
}

bool CVideoPlayer::SetUpAudio() {
    if (!OpenDecoder(m_audioStream, m_audioDecoder, "avcodec_open2(audio)"))
        return false;
    AVChannelLayout input{};
    // A layout with no known channel order is replaced by the default one for its channel count.
    if (m_audioDecoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        m_ff->av_channel_layout_default(&input, m_audioDecoder->ch_layout.nb_channels);
    else if (m_ff->av_channel_layout_copy(&input, &m_audioDecoder->ch_layout) < 0)
        return Fail("swr_alloc_set_opts2()", AVERROR(ENOMEM));
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Saved so AdvanceAudio can drop frames that no longer match what the resampler was built for.
    m_audioRate = m_audioDecoder->sample_rate;
    m_audioFormat = m_audioDecoder->sample_fmt;
    m_audioChannels = input.nb_channels;
    int result = AVERROR_INVALIDDATA;
    // Every input becomes float stereo at kRate; an unusable rate, format or channel count leaves
    // the result at AVERROR_INVALIDDATA.
    if (m_audioRate > 0 && m_audioChannels > 0 && m_audioFormat >= 0)
        result = m_ff->swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_FLT, kRate, &input,
                                     static_cast<AVSampleFormat>(m_audioFormat), m_audioRate, 0, nullptr);
    m_ff->av_channel_layout_uninit(&input);
    if (result < 0)
        return Fail("swr_alloc_set_opts2()", result);
    result = m_ff->swr_init(m_resampler);
    if (result < 0)
        return Fail("swr_init()", result);
    // Room for one second of interleaved stereo; AdvanceAudio grows it when a frame needs more.
    m_converted.resize(static_cast<size_t>(kRate) * 2);
    return true;
}

void CVideoPlayer::Close() {
    // The feed is detached first, before the decoding state that fills it is torn down.
    if (m_feed && m_feedAttached)
        Audio::DetachFeed(m_feed);
    m_feedAttached = false;
    m_feed.reset();
    // Nothing of FFmpeg's exists before its libraries were loaded.
    if (m_ff) {
        FreePackets(m_videoPackets);
        FreePackets(m_audioPackets);
        for (AVPacket*& packet : m_sparePackets)
            m_ff->av_packet_free(&packet);
        m_sparePackets.clear();
        m_ff->av_packet_free(&m_packet);
        m_ff->av_frame_free(&m_pending);
        m_ff->av_frame_free(&m_due);
        m_ff->av_frame_free(&m_audioFrame);
        m_ff->sws_freeContext(m_scaler);
        m_scaler = nullptr;
        m_ff->swr_free(&m_resampler);
        m_ff->avcodec_free_context(&m_videoDecoder);
        m_ff->avcodec_free_context(&m_audioDecoder);
        // Frees the format context but not the custom m_io, which is freed just after together
        // with its buffer.
        m_ff->avformat_close_input(&m_format);
        if (m_io) {
            m_ff->av_freep(&m_io->buffer);
            m_ff->avio_context_free(&m_io);
        }
    }
    if (m_source && m_source->file)
        std::fclose(m_source->file);
    m_source.reset();

    // Playing state returns to what a fresh open expects, including the 0.04 s default frame
    // duration; the failure fields are left as they are.
    m_videoStream = m_audioStream = -1;
    m_demuxEnded = false;
    m_width = m_height = 0;
    m_frameDuration = 0.04;
    m_startTime = 0.0;
    m_picture.clear();
    m_hasPending = false;
    m_pendingTime = m_pictureTime = 0.0;
    m_framesShown = 0;
    m_videoEnded = false;
    m_videoErrors = 0;
    m_converted.clear();
    m_convertedFrames = m_convertedOffset = 0;
    m_audioPushed = 0;
    m_audioEnded = false;
    m_audioErrors = 0;
    m_audioRate = m_audioChannels = 0;
    m_audioFormat = -1;
    m_clock = 0.0;
}

void CVideoPlayer::FreePackets(PacketQueue& queue) {
    for (AVPacket*& packet : queue.packets)
        m_ff->av_packet_free(&packet);
    queue.packets.clear();
    queue.flushed = false;
}

void CVideoPlayer::Advance(double seconds) {
    if (!IsOpen())
        return;
    // Non-finite, zero and negative steps are ignored, so the clock only moves forward.
    if (std::isfinite(seconds) && seconds > 0.0)
        m_clock += seconds;
    // One budget for both streams, spent on video first; each packet read and each decoding step
    // costs one unit.
    m_workLeft = kWorkPerAdvance;
    AdvanceVideo();
    AdvanceAudio();
}

bool CVideoPlayer::IsFinished() const {
    if (!IsOpen())
        return true;
    // Video is done once the last picture has been shown for one frame duration: a last picture at
    // 1.96 s with 0.04 s frames finishes at clock 2.0. Sound is done once every converted frame is
    // pushed and the feed reports nothing queued. A stream without a decoder counts as done.
    const bool videoDone = !m_videoDecoder || (m_videoEnded && !m_hasPending &&
                                               m_clock + 1e-9 >= m_pictureTime + m_frameDuration);
    const bool audioDone = !m_audioDecoder || (m_audioEnded && m_convertedOffset >= m_convertedFrames &&
                                               m_feed->GetQueued() == 0);
    return videoDone && audioDone;
}

bool CVideoPlayer::ReadPacket() {
    // False when the demuxer is done or both queues together hold kMaxQueuedPackets; true means
    // one packet was read, whether kept or dropped.
    if (m_demuxEnded || m_videoPackets.packets.size() + m_audioPackets.packets.size() >= kMaxQueuedPackets)
        return false;
    --m_workLeft;
    const int result = m_ff->av_read_frame(m_format, m_packet);
    if (result < 0) {
        // Damaged data ends the clip where it is: what decoded so far still plays.
        m_demuxEnded = true;
        return false;
    }
    PacketQueue* queue = nullptr;
    // Packets of other streams, or of a stream whose decoder has ended, are dropped.
    if (m_packet->stream_index == m_videoStream && !m_videoEnded)
        queue = &m_videoPackets;
    else if (m_packet->stream_index == m_audioStream && !m_audioEnded)
        queue = &m_audioPackets;
    if (!queue) {
        m_ff->av_packet_unref(m_packet);
        return true;
    }
    // Packets returned by DecodeFrame are reused before new ones are allocated; if allocation
    // fails the packet is dropped and reading goes on.
    AVPacket* kept = nullptr;
    if (!m_sparePackets.empty()) {
        kept = m_sparePackets.back();
        m_sparePackets.pop_back();
    } else {
        kept = m_ff->av_packet_alloc();
    }
    if (!kept) {
        m_ff->av_packet_unref(m_packet);
        return true;
    }
    m_ff->av_packet_move_ref(kept, m_packet);
    queue->packets.push_back(kept);
    return true;
}

// Returns true with `frame` filled. Returns false when the stream has ended, the budget runs out
// or reading is held back. It asks the decoder for a frame first and feeds it the oldest queued
// packet only on EAGAIN, reading more when the queue is empty. After the demuxer ends, an empty
// queue sends one null packet to flush. More than kMaxDecodeErrors failures in a row also end the
// stream.
bool CVideoPlayer::DecodeFrame(EStream stream, AVFrame* frame) {
    const bool video = stream == EStream::Video;
    AVCodecContext* decoder = video ? m_videoDecoder : m_audioDecoder;
    PacketQueue& queue = video ? m_videoPackets : m_audioPackets;
    bool& ended = video ? m_videoEnded : m_audioEnded;
    int& errors = video ? m_videoErrors : m_audioErrors;
    while (!ended && m_workLeft-- > 0) {
        int result = m_ff->avcodec_receive_frame(decoder, frame);
        if (result == 0) {
            errors = 0;
            return true;
        }
        if (result == AVERROR_EOF) {
            ended = true;
            break;
        }
        // Other decoder errors count toward kMaxDecodeErrors; a decoded frame resets the count.
        if (result != AVERROR(EAGAIN)) {
            if (++errors > kMaxDecodeErrors)
                ended = true;
            continue;
        }
        if (queue.packets.empty()) {
            if (!m_demuxEnded) {
                if (!ReadPacket() && !m_demuxEnded)
                    return false; // the other stream's queue is full: try again next time
                continue;
            }
            if (queue.flushed) {
                ended = true; // a decoder that wants more after the end: nothing more comes
                break;
            }
            queue.flushed = true;
            m_ff->avcodec_send_packet(decoder, nullptr);
            continue;
        }
        AVPacket* packet = queue.packets.front();
        result = m_ff->avcodec_send_packet(decoder, packet);
        // The decoder has output to give first, so the packet stays queued and the loop returns to
        // receiving.
        if (result == AVERROR(EAGAIN))
            continue;
        if (result < 0 && ++errors > kMaxDecodeErrors)
            ended = true;
        // Sent or refused, the packet leaves the queue, and its emptied shell goes to the spare
        // list for ReadPacket.
        queue.packets.pop_front();
        m_ff->av_packet_unref(packet);
        m_sparePackets.push_back(packet);
    }
    if (ended)
        FreePackets(queue);
    return false;
}

// Gives a frame's display time in seconds from the video stream's start, kept between `previous`
// and `previous` + kMaxFrameGap. With `previous` at 1.0, a time of 0.96 gives 1.0, 5.0 gives 3.0,
// and no timestamp gives 1.0 + m_frameDuration.
double CVideoPlayer::FrameTime(const AVFrame* frame, double previous) const {
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return previous + m_frameDuration;
    const double time =
        static_cast<double>(pts) * av_q2d(m_format->streams[m_videoStream]->time_base) - m_startTime;
    if (!std::isfinite(time))
        return previous + m_frameDuration;
    // Frames keep their order and never wait for long on a damaged timestamp.
    return std::clamp(time, previous, previous + kMaxFrameGap);
}

// Keeps decoding while the next frame is already due, so after a long step only the newest due
// picture is converted, once per call. A frame decoded ahead of the clock waits in m_pending for a
// later call.
void CVideoPlayer::AdvanceVideo() {
    if (!m_videoDecoder)
        return;
    bool changed = false;
    while (true) {
        if (!m_hasPending) {
            if (!DecodeFrame(EStream::Video, m_pending))
                break;
            // The first frame is measured against 0, so a negative time after subtracting
            // m_startTime is shown at once.
            m_pendingTime = FrameTime(m_pending, m_framesShown > 0 ? m_pictureTime : 0.0);
            m_hasPending = true;
        }
        if (m_pendingTime > m_clock + 1e-9)
            break;
        // Only the newest frame due is converted; older ones are passed over.
        m_ff->av_frame_unref(m_due);
        m_ff->av_frame_move_ref(m_due, m_pending);
        m_hasPending = false;
        m_pictureTime = m_pendingTime;
        ++m_framesShown;
        changed = true;
    }
    if (changed) {
        ConvertPicture();
        m_ff->av_frame_unref(m_due);
    }
}

// Scales the due frame to the size fixed at open, so m_picture keeps its length even when frames
// change size midway. sws_getCachedContext reuses m_scaler while the input size and format stay
// the same. An unusable frame, or a scaler that cannot be made, leaves the previous picture in
// place.
void CVideoPlayer::ConvertPicture() {
    const AVFrame* frame = m_due;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide || frame->height > kMaxSide ||
        frame->format < 0)
        return;
    m_scaler =
        m_ff->sws_getCachedContext(m_scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             m_width, m_height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return;
    uint8_t* planes[4] = {m_picture.data(), nullptr, nullptr, nullptr};
    int strides[4] = {m_width * 4, 0, 0, 0};
    m_ff->sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
}

void CVideoPlayer::AdvanceAudio() {
    if (!m_audioDecoder)
        return;
    // Sound the output has fallen behind on is dropped, so it never lags the picture.
    const int64_t due = static_cast<int64_t>(m_clock * kRate);
    // Once the gap exceeds kMaxAudioLag, Skip gets all of it: at clock 2.0 s with 1.8 s consumed,
    // 0.2 s worth is skipped, while a 0.05 s gap is left alone.
    const int64_t behind = due - m_feed->GetConsumed();
    if (behind > static_cast<int64_t>(kMaxAudioLag * kRate))
        m_feed->Skip(behind);

    // Pushing stops once the frames pushed reach kAudioLead past the clock: at clock 2.0 s, 2.25 s
    // worth.
    const int64_t target = static_cast<int64_t>((m_clock + kAudioLead) * kRate);
    while (m_audioPushed < target) {
        if (m_convertedOffset < m_convertedFrames) {
            const int wanted = m_convertedFrames - m_convertedOffset;
            const int pushed =
                m_feed->Push(m_converted.data() + 2 * static_cast<size_t>(m_convertedOffset), wanted);
            m_convertedOffset += pushed;
            m_audioPushed += pushed;
            if (pushed < wanted)
                break; // the feed is full
            continue;
        }
        if (m_audioEnded)
            break;
        const uint8_t* const* input = nullptr;
        int inputFrames = 0;
        if (DecodeFrame(EStream::Audio, m_audioFrame)) {
            if (m_audioFrame->sample_rate != m_audioRate || m_audioFrame->format != m_audioFormat ||
                m_audioFrame->ch_layout.nb_channels != m_audioChannels || m_audioFrame->nb_samples <= 0) {
                m_ff->av_frame_unref(m_audioFrame); // the stream changed its format midway: damaged data
                continue;
            }
            input = m_audioFrame->extended_data;
            inputFrames = m_audioFrame->nb_samples;
        } else if (!m_audioEnded) {
            break;
        }
        // At the end of the stream the resampler gives up what it still holds.
        const int room = m_ff->swr_get_out_samples(m_resampler, inputFrames);
        if (room > kMaxConvertedFrames) {
            m_ff->av_frame_unref(m_audioFrame);
            continue;
        }
        if (room > 0 && static_cast<size_t>(room) * 2 > m_converted.size())
            m_converted.resize(static_cast<size_t>(room) * 2);
        uint8_t* output[1] = {reinterpret_cast<uint8_t*>(m_converted.data())};
        const int converted =
            room > 0 ? m_ff->swr_convert(m_resampler, output, room, const_cast<const uint8_t**>(input), inputFrames)
                     : 0;
        m_ff->av_frame_unref(m_audioFrame);
        // A failed conversion counts as no frames; at the end a zero count lets the loop stop at
        // the m_audioEnded check.
        m_convertedFrames = std::max(converted, 0);
        m_convertedOffset = 0;
    }
}
