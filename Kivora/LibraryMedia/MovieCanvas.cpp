/*
 * Keeps a movie's drawing size in step with the item and turns its frames into a scene graph
 * texture. A frame signal just marks the texture stale and asks for a repaint; `updatePaintNode`
 * uploads it later, while the scene graph synchronises and the GUI thread is held, so the fields
 * need no lock.
 */
#include "Kivora/LibraryMedia/MovieCanvas.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace kivora {

MovieCanvas::MovieCanvas(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void MovieCanvas::setMovie(LibraryMovie *movie)
{
    if (movie == m_movie)
        return;
    if (m_movie)
        m_movie->view().setPixelSize({});
    disconnect(m_frameConnection);
    m_movie = movie;
    // Connected before the size is set, because `setPixelSize` can draw at once and that
    // `frameChanged` would otherwise be missed.
    if (m_movie)
        m_frameConnection = connect(&m_movie->view(), &MovieSurface::frameChanged, this, [this] {
            m_frameDirty = true;
            update();
        });
    updateSurfaceSize();
    update();
    emit movieChanged();
}

void MovieCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    updateSurfaceSize();
}

void MovieCanvas::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        updateSurfaceSize();
}

/// The surface draws at the canvas's size in device pixels, and only while it is in a window.
void MovieCanvas::updateSurfaceSize()
{
    if (!m_movie)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Fractions are cut off: a width of 100.5 at ratio 1.5 is 150.75, which gives 150 pixels.
    const QSize size = window() ? QSize(int(width() * ratio), int(height() * ratio)) : QSize();
    // A size with a zero side becomes the one empty size, so going from one such size to another
    // causes no redraw.
    m_movie->view().setPixelSize(size.isEmpty() ? QSize() : size);
}

QSGNode *MovieCanvas::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    const QImage frame = m_movie ? m_movie->view().frame() : QImage();
    if (frame.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    auto *image = static_cast<QSGImageNode *>(node);
    if (!image) {
        image = window()->createImageNode();
        // The node then deletes its old texture on each `setTexture`; otherwise every new frame
        // would leak one.
        image->setOwnsTexture(true);
        // A new node has no texture, even when no frame has arrived since the last upload.
        m_frameDirty = true;
    }
    if (m_frameDirty) {
        // The frame's rows are redrawn in place by the next frame: the texture takes a copy.
        image->setTexture(window()->createTextureFromImage(frame.copy()));
        m_frameDirty = false;
    }
    image->setRect(boundingRect());
    image->setFiltering(QSGTexture::Linear);
    return image;
}

} // namespace kivora
