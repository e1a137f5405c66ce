/* One frame and the duration of a video read through custom I/O callbacks, for covers. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;

/* The grabbed frame: RGB24 rows of width × 3 bytes, each `stride` bytes after the one before,
 * owned by the caller after a success (free with bridge_free_frame); pixels is NULL after a
 * failure. */
typedef struct BridgeFrame {
    int32_t width;
    int32_t height;
    int32_t stride;
    double duration;
    uint8_t *pixels;
} BridgeFrame;

typedef int (*bridge_read_fn)(void *reader, uint8_t *buffer, int size);
typedef int64_t (*bridge_seek_fn)(void *reader, int64_t offset, int whence);

/* Decodes one frame a little way into the best video stream of the input that `read` and
 * `seek` give, scaled into a 480 × 360 box, and the duration in seconds. With `full_length`
 * the last seconds of the stream must be there too. True on success. */
bool bridge_grab_frame(void *reader, bridge_read_fn read, bridge_seek_fn seek, bool full_length, BridgeFrame *frame);
/* Asked now and then during network waits: non-zero stops the work. */
typedef int (*bridge_interrupt_fn)(void *context);

/* The duration and, with `want_frame`, the first frame (scaled down into 640 × 640, never
 * enlarged) of the media at the https address `url`, read through FFmpeg's https with the
 * certificate checked against `ca_file` (the system's trust when NULL); `interrupt` ends the
 * network waits. True when anything was found: a duration above 0 (else 0) or pixels (else
 * NULL). */
bool bridge_grab_remote_frame(const char *url, const char *ca_file, bridge_interrupt_fn interrupt,
                              void *interrupt_context, bool want_frame, BridgeFrame *frame);
/* Refuses every file or address a demuxer tries to open beside its input: AVERROR(EACCES). */
int bridge_refuse_io_open(struct AVFormatContext *format, struct AVIOContext **io, const char *url, int flags,
                          struct AVDictionary **options);
/* Frees the frame's pixels and sets them to NULL. */
void bridge_free_frame(BridgeFrame *frame);

#ifdef __cplusplus
}
#endif
