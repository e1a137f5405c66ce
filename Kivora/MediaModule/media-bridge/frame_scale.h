/* One decoded frame scaled by libswscale into RGB24 pixels of the program's own. */
#pragma once

#include "Kivora/MediaModule/media-bridge/frame_grab.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AVFrame;
struct SwsContext;

/* Scales `picture` to `width` × `height` RGB24 into `frame` (pixels and stride set; free with
 * bridge_free_frame), through `*scaler`, made or remade for the picture as needed and freed by
 * the caller. The destination is laid out as libswscale asks of it: av_image_alloc's padded
 * lines, for one line more than the picture, since its vector code writes whole words past the
 * end of a line (40 bytes past a 2 × 2 picture). False, with no pixels, when the scaler cannot
 * be made, memory runs out or the picture is not scaled whole. */
bool bridge_scale_frame(struct SwsContext **scaler, const struct AVFrame *picture, int width, int height,
                        BridgeFrame *frame);

#ifdef __cplusplus
}
#endif
