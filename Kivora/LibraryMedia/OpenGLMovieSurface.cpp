#include "Kivora/LibraryMedia/OpenGLMovieSurface.h"

#include "Kivora/MediaModule/MediaModule.h"

namespace kivora {

namespace {

/// libmpv's address resolver: the function of the current OpenGL context, or null.
void *openGLFunctionAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

OpenGLMovieSurface::OpenGLMovieSurface(const MpvCalls &mpv)
    : MovieSurface(mpv)
{
    m_offscreen.create();
    if (m_offscreen.isValid())
        m_context.create();
}

OpenGLMovieSurface::~OpenGLMovieSurface()
{
    if (m_target && makeCurrent())
        m_target.reset();
}

bool OpenGLMovieSurface::makeCurrent()
{
    return m_context.isValid() && m_context.makeCurrent(&m_offscreen);
}

mpv_render_context *OpenGLMovieSurface::createRenderContext(mpv_handle *handle)
{
    return m_mpv.createRenderContext(handle, openGLFunctionAddress, nullptr);
}

void OpenGLMovieSurface::draw(mpv_render_context *renderer)
{
    const QSize size = pixelSize();
    if (!m_target || m_target->size() != size)
        m_target = std::make_unique<QOpenGLFramebufferObject>(size);
    if (!m_target->isValid())
        return;
    m_mpv.render(renderer, int(m_target->handle()), size.width(), size.height());
    m_mpv.renderContextReportSwap(renderer);
    // Read back once per drawn frame: the scene graph shows it like any other image.
    m_frame = m_target->toImage();
    emit frameChanged();
}

} // namespace kivora
