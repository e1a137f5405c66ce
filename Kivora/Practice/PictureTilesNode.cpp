#include "Kivora/Practice/PictureTilesNode.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

namespace kivora {

void PictureTilesNode::show(QQuickWindow &window, const QImage &picture, const QRect &changed)
{
    if (picture.size() != m_pictureSize) {
        rebuild(window, picture);
        return;
    }
    const QRect touched = changed.intersected(QRect(QPoint(), m_pictureSize));
    if (touched.isEmpty())
        return;
    for (int row = touched.top() / tileSize; row <= touched.bottom() / tileSize; ++row) {
        for (int column = touched.left() / tileSize; column <= touched.right() / tileSize; ++column)
            replaceTile(window, picture, row * m_columns + column);
    }
}

void PictureTilesNode::rebuild(QQuickWindow &window, const QImage &picture)
{
    while (QSGNode *tile = firstChild()) {
        removeChildNode(tile);
        delete tile;
    }
    m_pictureSize = picture.size();
    m_columns = (m_pictureSize.width() + tileSize - 1) / tileSize;
    m_rows = (m_pictureSize.height() + tileSize - 1) / tileSize;
    for (int index = 0; index < m_columns * m_rows; ++index) {
        QSGImageNode *tile = window.createImageNode();
        tile->setFiltering(QSGTexture::Linear);
        appendChildNode(tile);
        replaceTile(window, picture, index);
    }
}

void PictureTilesNode::replaceTile(QQuickWindow &window, const QImage &picture, int index)
{
    auto *tile = static_cast<QSGImageNode *>(childAtIndex(index));
    const QRect pixels =
        QRect(index % m_columns * tileSize, index / m_columns * tileSize, tileSize, tileSize).intersected(picture.rect());
    QImage part = picture.copy(pixels);
    const qreal ratio = picture.devicePixelRatio();
    part.setDevicePixelRatio(ratio);
    // The node deletes its texture when it goes; the one it replaces goes here.
    std::unique_ptr<QSGTexture> replaced(tile->texture());
    tile->setOwnsTexture(false);
    tile->setTexture(window.createTextureFromImage(part));
    tile->setOwnsTexture(true);
    tile->setRect(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio));
}

} // namespace kivora
