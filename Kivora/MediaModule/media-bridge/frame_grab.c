/*
 * Opens a video with FFmpeg, from the caller's callbacks or an https address, and returns its
 * duration and one RGB24 picture. Both grabs go through the same stages: open the input, choose
 * the video stream, make its decoder, decode until a frame comes out, scale it. Each stage stores
 * what it allocates in a zeroed GrabState, so it can stop halfway and leave the cleanup to
 * grab_release. Pixels handed out in the BridgeFrame are separate from that state and belong to
 * the caller.
 */
#include "Kivora/MediaModule/media-bridge/frame_grab.h"

#include "Kivora/MediaModule/media-bridge/frame_scale.h"

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>

#include <math.h>
#include <string.h>

enum {
    grab_io_buffer = 32768,
    /* Counts packets of every stream, not just video, so that an input which never yields a
       picture cannot keep the decode loop going without end. */
    grab_read_attempts = 12000,
    grab_box_width = 480,
    grab_box_height = 360,
    remote_box_side = 640,
};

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

/* Copes with a half-filled state, whose unset pointers are NULL. The custom I/O context goes after
   the format context that reads through it; a remote grab has none, because FFmpeg opens its own. */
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
        /* libavformat may have replaced the buffer given to avio_alloc_context, so the current one
           is freed through the context. */
        av_freep(&state->io->buffer);
        avio_context_free(&state->io);
    }
}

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
        state->io = avio_alloc_context(buffer, grab_io_buffer, 0, reader, read, NULL, seek);
        /* Until an I/O context exists nothing else refers to the buffer, and grab_release could
           not find it. */
        if (!state->io)
            av_free(buffer);
    }
    if (!state->format || !state->packet || !state->picture || !state->io)
        return false;
    state->format->pb = state->io;
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->io_open = bridge_refuse_io_open;
    /* avformat_open_input takes out the options it uses and leaves the rest in the dictionary,
       which is why grab_release frees it. */
    av_dict_set(&state->options, "format_whitelist", grab_formats, 0);
    /* A failed open frees the format context (but not the custom I/O context). */
    if (avformat_open_input(&state->format, NULL, NULL, &state->options) < 0)
        return false;
    return avformat_find_stream_info(state->format, NULL) >= 0;
}

/* Chooses the best video stream and its decoder; false for none or for embedded cover art. */
static bool grab_choose_stream(GrabState *state, const AVCodec **codec)
{
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, codec, 0);
    if (state->stream < 0 || !*codec)
        return false;
    return !(state->format->streams[state->stream]->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

/* The container's duration in seconds, else the stream's; not finite or not above 0 when unknown. */
static double grab_duration(const GrabState *state)
{
    /* The container counts in microseconds: 12500000 gives 12.5 s. An unknown value is
       AV_NOPTS_VALUE, which is negative, so the stream's own duration is used; if that is unknown
       too, the result is negative and the callers reject it. */
    const AVStream *stream = state->format->streams[state->stream];
    return state->format->duration > 0 ? (double)state->format->duration / 1000000.0
                                       : (double)stream->duration * av_q2d(stream->time_base);
}

static bool grab_make_decoder(GrabState *state, const AVCodec *codec)
{
    /* The stream's parameters have to be copied in before the decoder is opened, as many codecs
       need the size and extra data found there. */
    state->decoder = avcodec_alloc_context3(codec);
    return state->decoder &&
           avcodec_parameters_to_context(state->decoder, state->format->streams[state->stream]->codecpar) >= 0 &&
           avcodec_open2(state->decoder, codec, NULL) >= 0;
}

/* An unknown duration is a failure here because bridge_grab_frame derives its seek position from
   it. The remote grab calls the stages itself and can do without one. */
static bool grab_open_decoder(GrabState *state, double *duration)
{
    const AVCodec *codec = NULL;
    if (!grab_choose_stream(state, &codec))
        return false;
    const double length = grab_duration(state);
    if (!isfinite(length) || length <= 0)
        return false;
    *duration = length;
    return grab_make_decoder(state, codec);
}

static void grab_seek(GrabState *state, double seconds)
{
    /* Seeks count in the stream's time base: 5 s at 1/90000 is 450000. The backward flag picks a
       key frame at or before that point, where decoding can start. A failed seek is ignored, and
       the grab goes on from where the input then stands. */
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
        /* When reading ends, the NULL packet tells the decoder to drain, so a frame it still holds
           back can come out. If none does, the check after it gives up. */
        avcodec_send_packet(state->decoder, read >= 0 ? state->packet : NULL);
        av_packet_unref(state->packet);
        if (avcodec_receive_frame(state->decoder, state->picture) >= 0)
            return true;
        if (read < 0)
            return false;
    }
    return false;
}

/* Scales the decoded frame into a box of `box_width` × `box_height`; a smaller frame is
 * enlarged only with `enlarge`. */
static bool grab_scale(GrabState *state, int box_width, int box_height, bool enlarge, BridgeFrame *frame)
{
    const AVFrame *picture = state->picture;
    if (!picture->data[0] || picture->width <= 0 || picture->height <= 0)
        return false;
    /* The smaller ratio keeps the proportions: 1920 × 1080 in a 480 × 360 box gives min(0.25,
       0.33), so 480 × 270. A 240 × 180 picture grows to 480 × 360 with `enlarge` and keeps its
       size without. */
    double scale = fmin((double)box_width / picture->width, (double)box_height / picture->height);
    if (!enlarge)
        scale = fmin(scale, 1.0);
    const int width = (int)fmax(1.0, round(picture->width * scale));
    /* A very flat picture would round to nothing: 4000 × 2 in a 640 box has a height of 0.32,
       raised to 1. */
    const int height = (int)fmax(1.0, round(picture->height * scale));
    return bridge_scale_frame(&state->scaler, picture, width, height, frame);
}

/* Whether the stream's packets reach (almost) its stated end. */
static bool grab_check_full_length(GrabState *state, double duration)
{
    const AVStream *stream = state->format->streams[state->stream];
    const double base = av_q2d(stream->time_base);
    const double start = stream->start_time != AV_NOPTS_VALUE ? (double)stream->start_time * base : 0.0;
    const double length = stream->duration > 0 ? (double)stream->duration * base : duration;
    /* Only the tail is read: with a start of 0 and a length of 60 s it begins near 58 s. Clips
       under 2 s are read from their start. */
    if (av_seek_frame(state->format, state->stream, (int64_t)((fmax(length - 2.0, 0.0) + start) / base),
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    double lastEnd = -INFINITY;
    while (lastEnd < start + length - 0.1 && av_read_frame(state->format, state->packet) >= 0) {
        const AVPacket *packet = state->packet;
        /* Packets come in decoding order, so their times can step back; fmax keeps the latest end.
           Corrupt packets and those without a time prove nothing and are passed over. */
        if (packet->stream_index == state->stream && packet->pts != AV_NOPTS_VALUE &&
            !(packet->flags & AV_PKT_FLAG_CORRUPT))
            lastEnd = fmax(lastEnd, base * (double)(packet->pts + packet->duration));
        av_packet_unref(state->packet);
    }
    /* The tolerance is 5% of the length, at most 1 s: a 10 s stream must reach 9.5 s, a 60 s one
       59 s. With no usable packet lastEnd is still minus infinity and the check fails. */
    return start + length - fmin(0.05 * length, 1.0) <= lastEnd;
}

bool bridge_grab_frame(void *reader, bridge_read_fn read, bridge_seek_fn seek, bool full_length, BridgeFrame *frame)
{
    if (!frame)
        return false;
    frame->pixels = NULL;
    GrabState state = {0};
    double duration = 0;
    bool ok = grab_open(&state, reader, read, seek) && grab_open_decoder(&state, &duration);
    if (ok) {
        /* A tenth of the way in, at most 5 s: 2 s for a 20 s video, 5 s for a ten-minute one. */
        grab_seek(&state, fmin(0.1 * duration, 5.0));
        ok = grab_decode_frame(&state) && grab_scale(&state, grab_box_width, grab_box_height, true, frame);
    }
    if (ok) {
        frame->duration = duration;
        /* Comes last because it moves the read position. The pixels are already made by then, so a
           failure here has to free them below. */
        ok = !full_length || grab_check_full_length(&state, duration);
    }
    if (!ok)
        bridge_free_frame(frame);
    grab_release(&state);
    return ok;
}

/* Opens the address through FFmpeg's own https: certificates checked against `ca_file`
 * (the system's when NULL), no other protocol, no other file beside it. */
static bool grab_open_address(GrabState *state, const char *url, const char *ca_file, bridge_interrupt_fn interrupt,
                              void *interrupt_context)
{
    state->format = avformat_alloc_context();
    state->packet = av_packet_alloc();
    state->picture = av_frame_alloc();
    if (!state->format || !state->packet || !state->picture)
        return false;
    /* Must be set before the open, which already waits on the network. */
    state->format->interrupt_callback.callback = interrupt;
    state->format->interrupt_callback.opaque = interrupt_context;
    av_dict_set(&state->options, "format_whitelist", grab_formats, 0);
    /* https runs on top of FFmpeg's tls and tcp protocols, so all three have to be listed. */
    av_dict_set(&state->options, "protocol_whitelist", "https,tls,tcp", 0);
    av_dict_set(&state->options, "tls_verify", "1", 0);
    if (ca_file)
        av_dict_set(&state->options, "ca_file", ca_file, 0);
    if (avformat_open_input(&state->format, url, NULL, &state->options) < 0)
        return false;
    return avformat_find_stream_info(state->format, NULL) >= 0;
}

bool bridge_grab_remote_frame(const char *url, const char *ca_file, bridge_interrupt_fn interrupt,
                              void *interrupt_context, bool want_frame, BridgeFrame *frame)
{
    if (!frame || !url || strncmp(url, "https://", 8) != 0)
        return false;
    frame->pixels = NULL;
    frame->duration = 0;
    GrabState state = {0};
    const AVCodec *codec = NULL;
    bool found = false;
    if (grab_open_address(&state, url, ca_file, interrupt, interrupt_context) && grab_choose_stream(&state, &codec)) {
        const double length = grab_duration(&state);
        /* Duration and picture are found independently: a stream without a known length can still
           give a frame, and a failed decode does not take back a duration already found. */
        if (isfinite(length) && length > 0) {
            frame->duration = length;
            found = true;
        }
        if (want_frame && grab_make_decoder(&state, codec) && grab_decode_frame(&state) &&
            grab_scale(&state, remote_box_side, remote_box_side, false, frame))
            found = true;
        else
            bridge_free_frame(frame);
    }
    grab_release(&state);
    return found;
}
