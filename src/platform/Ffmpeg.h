#pragma once

// FFmpeg's decoding functions for the video player, loaded when the first clip opens rather than
// at start: the libraries and what they pull in would otherwise be most of what the game maps
// before its first frame. Only the player includes this.

extern "C" {
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

// Every function the player calls, with the library that holds it.
#define VL_FFMPEG_FUNCTIONS(X)                                                                          \
    X(avutil, av_channel_layout_copy)                                                                   \
    X(avutil, av_channel_layout_default)                                                                \
    X(avutil, av_channel_layout_uninit)                                                                 \
    X(avutil, av_frame_alloc)                                                                           \
    X(avutil, av_frame_free)                                                                            \
    X(avutil, av_frame_move_ref)                                                                        \
    X(avutil, av_frame_unref)                                                                           \
    X(avutil, av_free)                                                                                  \
    X(avutil, av_freep)                                                                                 \
    X(avutil, av_log_set_level)                                                                         \
    X(avutil, av_malloc)                                                                                \
    X(avcodec, av_packet_alloc)                                                                         \
    X(avcodec, av_packet_free)                                                                          \
    X(avcodec, av_packet_move_ref)                                                                      \
    X(avcodec, av_packet_unref)                                                                         \
    X(avcodec, avcodec_alloc_context3)                                                                  \
    X(avcodec, avcodec_find_decoder)                                                                    \
    X(avcodec, avcodec_free_context)                                                                    \
    X(avcodec, avcodec_open2)                                                                           \
    X(avcodec, avcodec_parameters_to_context)                                                           \
    X(avcodec, avcodec_receive_frame)                                                                   \
    X(avcodec, avcodec_send_packet)                                                                     \
    X(avformat, av_find_best_stream)                                                                    \
    X(avformat, av_guess_frame_rate)                                                                    \
    X(avformat, av_read_frame)                                                                          \
    X(avformat, avformat_alloc_context)                                                                 \
    X(avformat, avformat_close_input)                                                                   \
    X(avformat, avformat_find_stream_info)                                                              \
    X(avformat, avformat_open_input)                                                                    \
    X(avformat, avio_alloc_context)                                                                     \
    X(avformat, avio_context_free)                                                                      \
    X(swresample, swr_alloc_set_opts2)                                                                  \
    X(swresample, swr_convert)                                                                          \
    X(swresample, swr_free)                                                                             \
    X(swresample, swr_get_out_samples)                                                                  \
    X(swresample, swr_init)                                                                             \
    X(swscale, sws_freeContext)                                                                         \
    X(swscale, sws_getCachedContext)                                                                    \
    X(swscale, sws_scale)

struct tFfmpeg {
#define VL_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    VL_FFMPEG_FUNCTIONS(VL_FFMPEG_POINTER)
#undef VL_FFMPEG_POINTER
};

// The functions, the libraries loaded on the first call and kept for the life of the process;
// nullptr when a library or a function is missing (said once on standard error), and then on
// every later call too. `error` names what is missing; it stays valid for the process's life.
[[nodiscard]] const tFfmpeg* LoadFfmpeg(const char*& error);
