/*
 * Lets libmpv draw into a buffer owned here, which is reallocated when the size changes and shown
 * through an image sharing its memory.
 */
#include "Kivora/LibraryMedia/SoftwareMovieSurface.h"

#include "Kivora/MediaModule/MediaModule.h"

namespace kivora {

namespace {
constexpr size_t softwareRowAlignment = 64;
}

mpv_render_context *SoftwareMovieSurface::createRenderContext(mpv_handle *handle)
{
    return m_mpv.createSoftwareRenderContext(handle);
}

void SoftwareMovieSurface::draw(mpv_render_context *renderer)
{
    const QSize size = pixelSize();
    if (size != m_allocated) {
        // Rounds a row up to a multiple of 64 bytes: 100 pixels take 400 bytes, (400 + 63) / 64
        // gives 7, so the stride is 448.
        m_stride = (size_t(size.width()) * 4 + softwareRowAlignment - 1) / softwareRowAlignment * softwareRowAlignment;
        m_pixels.reset(static_cast<unsigned char *>(std::aligned_alloc(softwareRowAlignment, m_stride * size_t(size.height()))));
        // The empty size after a failed allocation makes the next draw try again.
        m_allocated = m_pixels ? size : QSize();
        if (!m_pixels)
            return;
    }
    m_mpv.renderSoftware(renderer, size.width(), size.height(), m_stride, m_pixels.get());
    // Bytes R, G, B and one unused byte per pixel: the image views the drawn rows.
    m_frame = QImage(m_pixels.get(), size.width(), size.height(), qsizetype(m_stride), QImage::Format_RGBX8888);
    emit frameChanged();
}

} // namespace kivora
