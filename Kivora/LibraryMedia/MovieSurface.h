#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace kivora {

class LibraryMovie;
struct MpvCalls;

/// What a vault movie draws into: a frame of the size its canvas shows, in device pixels.
/// Under Qt Quick's software renderer (no graphics card) libmpv's software render API draws
/// into memory; on a graphics card its OpenGL render API draws into a framebuffer object of a
/// context of the movie's own. Either way the canvas shows `frame` through the scene graph.
/// GUI thread.
class MovieSurface : public QObject {
    Q_OBJECT

public:
    /// The surface the windows' renderer calls for, drawing through `mpv`; null when it cannot
    /// be made.
    static std::unique_ptr<MovieSurface> forWindows(const MpvCalls &mpv);
    /// Whether the windows draw with Qt Quick's software renderer.
    static bool windowsDrawInSoftware();

    /// The movie shown; set while the movie is open, null after its close.
    QPointer<LibraryMovie> movie;

    /// The size to draw at; empty while no canvas shows the surface in a window (nothing is
    /// drawn then). A change redraws the movie's current frame.
    QSize pixelSize() const { return m_pixelSize; }
    void setPixelSize(const QSize &size);
    /// The last frame drawn.
    const QImage &frame() const { return m_frame; }

    /// Makes the surface's drawing context current; false when it cannot.
    virtual bool makeCurrent() = 0;
    /// A render context of the surface's kind on `handle`, the context current; null when
    /// libmpv refuses.
    virtual mpv_render_context *createRenderContext(mpv_handle *handle) = 0;
    /// Draws the render context's current frame at `pixelSize` into `frame`.
    virtual void draw(mpv_render_context *renderer) = 0;

signals:
    /// A new frame was drawn.
    void frameChanged();

protected:
    explicit MovieSurface(const MpvCalls &mpv) : m_mpv(mpv) {}

    const MpvCalls &m_mpv;
    QImage m_frame;

private:
    QSize m_pixelSize;
};

} // namespace kivora
