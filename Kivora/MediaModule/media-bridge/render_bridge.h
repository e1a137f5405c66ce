/* The C side of the vault movie's drawing: libmpv's render-interface parameter records for
 * the OpenGL and the software render API, and the one load command of a vault video. */
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Looks up an OpenGL function of the current context by name; none when it has none. */
typedef void *(*bridge_proc_address_fn)(void *context, const char *name);

/* An OpenGL render context on `handle`, resolving functions with `resolver`; the caller makes
 * its OpenGL context current first. NULL when libmpv refuses. */
mpv_render_context *bridge_create_render_context(mpv_handle *handle, bridge_proc_address_fn resolver,
                                                 void *resolver_context);
/* A render context of libmpv's software render API (no OpenGL); NULL when libmpv refuses. */
mpv_render_context *bridge_create_software_render_context(mpv_handle *handle);
/* Draws the current frame into the framebuffer object `framebuffer` of width × height pixels,
 * flipped for OpenGL's bottom-up rows, without waiting for the frame's display time. */
void bridge_render(mpv_render_context *context, int framebuffer, int width, int height);
/* Draws the current frame into `pixels` (width × height, `stride` bytes a row, bytes R, G, B
 * and one unused byte per pixel), without waiting for the frame's display time. */
void bridge_render_software(mpv_render_context *context, int width, int height, size_t stride, void *pixels);
/* Sends "loadfile kivoravault://video replace" (reply id 1); negative when sending fails. */
int bridge_load_vault_video(mpv_handle *handle);

#ifdef __cplusplus
}
#endif
