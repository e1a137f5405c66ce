/*
 * Converts a decoded frame to RGB24 at the asked size, in a newly allocated block that passes to
 * the caller on success.
 */
#include "Kivora/MediaModule/media-bridge/frame_scale.h"

#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>

enum {
    /* av_image_alloc's alignment of each line and of the block. */
    scale_line_alignment = 64,
};

bool bridge_scale_frame(struct SwsContext **scaler, const struct AVFrame *picture, int width, int height,
                        BridgeFrame *frame)
{
    frame->pixels = NULL;
    if (!picture->data[0] || picture->width <= 0 || picture->height <= 0 || width <= 0 || height <= 0)
        return false;
    *scaler = sws_getCachedContext(*scaler, picture->width, picture->height, (enum AVPixelFormat)picture->format,
                                   width, height, AV_PIX_FMT_RGB24, SWS_BILINEAR, NULL, NULL, NULL);
    /* sws_getCachedContext frees a context that no longer fits, so its result is stored even when
       NULL and the caller is not left with a stale pointer. */
    if (!*scaler)
        return false;
    uint8_t *lines[4] = {NULL, NULL, NULL, NULL};
    int strides[4] = {0, 0, 0, 0};
    /* RGB24 is packed, so only the first plane is used. A width of 100 needs 300 bytes, padded to
       a stride of 320. */
    if (av_image_alloc(lines, strides, width, height + 1, AV_PIX_FMT_RGB24, scale_line_alignment) < 0)
        return false;
    frame->pixels = lines[0];
    if (sws_scale(*scaler, (const uint8_t *const *)picture->data, picture->linesize, 0, picture->height,
                  lines, strides) != height) {
        bridge_free_frame(frame);
        return false;
    }
    frame->width = width;
    frame->height = height;
    frame->stride = strides[0];
    return true;
}
