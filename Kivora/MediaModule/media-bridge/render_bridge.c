/*
 * Packs plain arguments into the parameter lists that libmpv's render API and commands take. A
 * context made for OpenGL is drawn with bridge_render, a software one with bridge_render_software.
 */
#include "Kivora/MediaModule/media-bridge/render_bridge.h"

mpv_render_context *bridge_create_render_context(mpv_handle *handle, bridge_proc_address_fn resolver,
                                                 void *resolver_context)
{
    mpv_opengl_init_params gl = {.get_proc_address = resolver, .get_proc_address_ctx = resolver_context};
    /* libmpv reads the list up to the MPV_RENDER_PARAM_INVALID entry, so that entry must stay
       last. */
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, (void *)MPV_RENDER_API_TYPE_OPENGL},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, NULL},
    };
    mpv_render_context *context = NULL;
    if (mpv_render_context_create(&context, handle, params) < 0)
        return NULL;
    return context;
}

mpv_render_context *bridge_create_software_render_context(mpv_handle *handle)
{
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, (void *)MPV_RENDER_API_TYPE_SW},
        {MPV_RENDER_PARAM_INVALID, NULL},
    };
    mpv_render_context *context = NULL;
    if (mpv_render_context_create(&context, handle, params) < 0)
        return NULL;
    return context;
}

void bridge_render(mpv_render_context *context, int framebuffer, int width, int height)
{
    mpv_opengl_fbo fbo = {.fbo = framebuffer, .w = width, .h = height, .internal_format = 0};
    /* OpenGL's default framebuffer has its origin at the bottom left, hence the flip. With
       blocking off, the call does not wait for the frame's display time. */
    int flip = 1;
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, NULL},
    };
    mpv_render_context_render(context, params);
}

void bridge_render_software(mpv_render_context *context, int width, int height, size_t stride, void *pixels)
{
    int size[2] = {width, height};
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, (void *)"rgb0"},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, NULL},
    };
    mpv_render_context_render(context, params);
}

int bridge_load_vault_video(mpv_handle *handle)
{
    /* The scheme is not one of libmpv's own: a stream handler for it must be registered on this
       handle first. */
    const char *arguments[] = {"loadfile", "kivoravault://video", "replace", NULL};
    /* Returns once the command is queued; the outcome arrives later as an event carrying the id 1. */
    return mpv_command_async(handle, 1, arguments);
}
