#pragma once

#include "Kivora/LibraryMedia/MovieSurface.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <memory>

namespace kivora {

/// A movie surface drawn by libmpv's OpenGL render API on a graphics card, into a framebuffer
/// object of an OpenGL context of the movie's own on the GUI thread.
class OpenGLMovieSurface : public MovieSurface {
    Q_OBJECT

public:
    explicit OpenGLMovieSurface(const MpvCalls &mpv);
    ~OpenGLMovieSurface() override;

    /// Whether the OpenGL context could be made.
    bool isValid() const { return m_context.isValid(); }

    bool makeCurrent() override;
    mpv_render_context *createRenderContext(mpv_handle *handle) override;
    void draw(mpv_render_context *renderer) override;

private:
    QOffscreenSurface m_offscreen;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_target;
};

} // namespace kivora
