/*
 * Grabs one scaled RGB picture and the duration from a video that is read through caller-supplied
 * callbacks. bridge_grab_frame runs the steps in order: open the container, open the decoder,
 * seek, decode, scale and, on request, check that the end is there. The steps share one GrabState,
 * which starts zeroed and is released once at the end, whichever step failed. The pixels are the
 * one result that outlives it, and the caller frees them with bridge_free_frame.
 */
#include "frame_grab.h"

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>

#include <math.h>

enum {
    grab_io_buffer = 32768,
    /* Counts packets of all streams, not pictures, so a long file without a decodable picture
       cannot keep the grab busy to its end. */
    grab_read_attempts = 12000,
    grab_box_width = 480,
    grab_box_height = 360,
};

/* FFmpeg's own demuxer names; opening fails for a container outside this list. */
static const char grab_formats[] = "mov,matroska,webm,avi,mpeg,mpegts,flv,asf,ogg";

/* Everything one grab allocates, freed together on every path. */
typedef struct GrabState {
    AVFormatContext *format;
    AVIOContext *io;
    AVDictionary *options;
    AVCodecContext *decoder;
    AVPacket *packet;
    AVFrame *picture;
    struct SwsContext *scaler;
    int stream;
} GrabState;

/* Takes a half-filled state too: members that were never allocated are still NULL. The format
   context is closed before the I/O context it reads through. */
static void grab_release(GrabState *state)
{
    sws_freeContext(state->scaler);
    av_frame_free(&state->picture);
    av_packet_free(&state->packet);
    avcodec_free_context(&state->decoder);
    if (state->format)
        avformat_close_input(&state->format);
    av_dict_free(&state->options);
    if (state->io) {
        /* The buffer is taken from the context, not from the pointer first allocated, as FFmpeg
           may have replaced it; avio_context_free does not free it. */
        av_freep(&state->io->buffer);
        avio_context_free(&state->io);
    }
}

/* Installed as io_open, it turns down each further file or address a demuxer wants to open, so a
   playlist-like reference inside a video leads nowhere. */
int bridge_refuse_io_open(struct AVFormatContext *format, struct AVIOContext **io, const char *url, int flags,
                          struct AVDictionary **options)
{
    (void)format;
    (void)io;
    (void)url;
    (void)flags;
    (void)options;
    return AVERROR(EACCES);
}

void bridge_free_frame(BridgeFrame *frame)
{
    /* av_freep also sets the pointer to NULL, so freeing the same frame twice does nothing the
       second time. */
    if (frame)
        av_freep(&frame->pixels);
}

static bool grab_open(GrabState *state, void *reader, bridge_read_fn read, bridge_seek_fn seek)
{
    state->format = avformat_alloc_context();
    state->packet = av_packet_alloc();
    state->picture = av_frame_alloc();
    unsigned char *buffer = av_malloc(grab_io_buffer);
    if (buffer) {
        /* On success the I/O context takes over the buffer; on failure it is still ours and is
           freed here. The 0 makes the context read-only. */
        state->io = avio_alloc_context(buffer, grab_io_buffer, 0, reader, read, NULL, seek);
        if (!state->io)
            av_free(buffer);
    }
    /* Checked together after all allocations; whatever did succeed is left for grab_release. */
    if (!state->format || !state->packet || !state->picture || !state->io)
        return false;
    state->format->pb = state->io;
    /* With this flag avformat_close_input leaves pb alone, which is why grab_release frees it. */
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->io_open = bridge_refuse_io_open;
    av_dict_set(&state->options, "format_whitelist", grab_formats, 0);
    /* A failed open frees the format context (but not the custom I/O context). */
    if (avformat_open_input(&state->format, NULL, NULL, &state->options) < 0)
        return false;
    /* Reads some packets ahead to fill in stream parameters and durations that the container's
       header lacks. */
    return avformat_find_stream_info(state->format, NULL) >= 0;
}

static bool grab_open_decoder(GrabState *state, double *duration)
{
    const AVCodec *codec = NULL;
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (state->stream < 0 || !codec)
        return false;
    const AVStream *stream = state->format->streams[state->stream];
    /* Cover art is stored as a video stream with a single picture, so a music file would otherwise
       pass as a video. */
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return false;
    /* The container's duration is in microseconds: 60500000 gives 60.5 s. Without one, the
       stream's own duration counts, in units of its time base. An unknown stream duration is a
       large negative number and fails the check below. */
    double length = state->format->duration > 0 ? (double)state->format->duration / 1000000.0
                                                : (double)stream->duration * av_q2d(stream->time_base);
    if (!isfinite(length) || length <= 0)
        return false;
    *duration = length;
    state->decoder = avcodec_alloc_context3(codec);
    return state->decoder && avcodec_parameters_to_context(state->decoder, stream->codecpar) >= 0 &&
           avcodec_open2(state->decoder, codec, NULL) >= 0;
}

/* Goes to a key frame at or before the time, since decoding cannot start between key frames. With
   a time base of 1/16384, 5 s become timestamp 81920. A failed seek is not an error: decoding then
   goes on from wherever the file stands. */
static void grab_seek(GrabState *state, double seconds)
{
    const AVStream *stream = state->format->streams[state->stream];
    (void)av_seek_frame(state->format, state->stream, (int64_t)(seconds / av_q2d(stream->time_base)),
                        AVSEEK_FLAG_BACKWARD);
}

/* The first decoded frame from the current read position. */
static bool grab_decode_frame(GrabState *state)
{
    for (int attempt = 0; attempt < grab_read_attempts; ++attempt) {
        const int read = av_read_frame(state->format, state->packet);
        if (read >= 0 && state->packet->stream_index != state->stream) {
            av_packet_unref(state->packet);
            continue;
        }
        /* At the end of the file, NULL tells the decoder to hand out pictures it still holds back.
           The result is ignored, so a packet the decoder refuses does not end the search. */
        avcodec_send_packet(state->decoder, read >= 0 ? state->packet : NULL);
        av_packet_unref(state->packet);
        /* Failure here usually means that the decoder needs more packets before its first picture. */
        if (avcodec_receive_frame(state->decoder, state->picture) >= 0)
            return true;
        if (read < 0)
            return false;
    }
    return false;
}

static bool grab_scale(GrabState *state, BridgeFrame *frame)
{
    const AVFrame *picture = state->picture;
    if (!picture->data[0] || picture->width <= 0 || picture->height <= 0)
        return false;
    /* The smaller ratio keeps the picture inside the box: 1920 × 1080 gives min(0.25, 0.33) and so
       480 × 270. Smaller pictures are enlarged: 240 × 180 becomes 480 × 360. */
    const double scale = fmin((double)grab_box_width / picture->width, (double)grab_box_height / picture->height);
    /* A side never rounds down to 0: 4000 × 2 would give a height of 0.24 and gets 1. */
    const int width = (int)fmax(1.0, round(picture->width * scale));
    const int height = (int)fmax(1.0, round(picture->height * scale));
    state->scaler = sws_getContext(picture->width, picture->height, (enum AVPixelFormat)picture->format, width, height,
                                   AV_PIX_FMT_RGB24, SWS_BILINEAR, NULL, NULL, NULL);
    /* Rows are packed at three bytes a pixel, with 64 spare bytes after the last. From here on the
       frame owns the pixels, even if scaling fails. */
    frame->pixels = av_malloc((size_t)width * (size_t)height * 3 + 64);
    if (!state->scaler || !frame->pixels)
        return false;
    uint8_t *rows[4] = {frame->pixels, NULL, NULL, NULL};
    const int strides[4] = {width * 3, 0, 0, 0};
    if (sws_scale(state->scaler, (const uint8_t *const *)picture->data, picture->linesize, 0, picture->height, rows,
                  strides) != height)
        return false;
    frame->width = width;
    frame->height = height;
    return true;
}

/* Whether the stream's packets reach (almost) its stated end. */
static bool grab_check_full_length(GrabState *state, double duration)
{
    const AVStream *stream = state->format->streams[state->stream];
    const double base = av_q2d(stream->time_base);
    /* Packet times count from the stream's start time, which need not be 0, so it is added to both
       the seek target and the expected end. */
    const double start = stream->start_time != AV_NOPTS_VALUE ? (double)stream->start_time * base : 0.0;
    const double length = stream->duration > 0 ? (double)stream->duration * base : duration;
    if (av_seek_frame(state->format, state->stream, (int64_t)((fmax(length - 2.0, 0.0) + start) / base),
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    /* Stays below any limit if no usable packet turns up, so the check fails. */
    double lastEnd = -INFINITY;
    while (lastEnd < start + length - 0.1 && av_read_frame(state->format, state->packet) >= 0) {
        const AVPacket *packet = state->packet;
        /* Packets come in decoding order, in which presentation times can step back; hence the
           maximum. */
        if (packet->stream_index == state->stream && packet->pts != AV_NOPTS_VALUE &&
            !(packet->flags & AV_PKT_FLAG_CORRUPT))
            lastEnd = fmax(lastEnd, base * (double)(packet->pts + packet->duration));
        av_packet_unref(state->packet);
    }
    /* The tolerance is 5 % of the length but at most 1 s: a 10 s video must reach 9.5 s, a 60 s
       one 59 s. */
    return start + length - fmin(0.05 * length, 1.0) <= lastEnd;
}

bool bridge_grab_frame(void *reader, bridge_read_fn read, bridge_seek_fn seek, bool full_length, BridgeFrame *frame)
{
    if (!frame)
        return false;
    /* Cleared before any step can fail, as the failure path frees this pointer. */
    frame->pixels = NULL;
    GrabState state = {0};
    double duration = 0;
    bool ok = grab_open(&state, reader, read, seek) && grab_open_decoder(&state, &duration);
    if (ok) {
        /* A tenth of the way in, at most 5 s: a 20 s video is sought to 2 s, one of 50 s or more
           to 5 s. */
        grab_seek(&state, fmin(0.1 * duration, 5.0));
        ok = grab_decode_frame(&state) && grab_scale(&state, frame);
    }
    if (ok) {
        frame->duration = duration;
        /* Comes last because it moves the read position away from the picture. */
        ok = !full_length || grab_check_full_length(&state, duration);
    }
    if (!ok)
        bridge_free_frame(frame);
    grab_release(&state);
    return ok;
}
