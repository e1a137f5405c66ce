/*
 * Keeps a picture on screen as a grid of square pieces, held row by row in one vector. A change
 * reaches just the tiles its rectangle meets, and of these the ones whose pixels differ get a new
 * image or lose their node; a new picture size rebuilds the grid.
 */
#include "Kivora/Practice/PictureTilesNode.h"

#include "Kivora/Practice/ImageNodes.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace kivora {

namespace {

// Premultiplied: a clear pixel is all zero.
bool isClear(const QImage &pixels)
{
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        if (!std::all_of(line, line + pixels.width(), [](QRgb pixel) { return pixel == 0; }))
            return false;
    }
    return true;
}

} // namespace

void PictureTilesNode::show(QQuickWindow &window, const QImage &picture, const QRect &changed)
{
    if (picture.size() != m_pictureSize) {
        rebuild(window, picture);
        return;
    }
    // Clipping keeps the indices below within the grid even when the change reaches past the
    // picture.
    const QRect touched = changed.intersected(QRect(QPoint(), m_pictureSize));
    if (touched.isEmpty())
        return;
    for (int row = touched.top() / tileSize; row <= touched.bottom() / tileSize; ++row) {
        for (int column = touched.left() / tileSize; column <= touched.right() / tileSize; ++column)
            updateTile(window, picture, std::size_t(row * m_columns + column));
    }
}

void PictureTilesNode::rebuild(QQuickWindow &window, const QImage &picture)
{
    // The nodes must go before the assignment below drops the pointers to them.
    while (QSGNode *tile = firstChild()) {
        removeChildNode(tile);
        delete tile;
    }
    m_pictureSize = picture.size();
    // Rounded up so that a partial tile covers the rest: 200 pixels give 4 columns, the last 8
    // wide.
    m_columns = (m_pictureSize.width() + tileSize - 1) / tileSize;
    m_rows = (m_pictureSize.height() + tileSize - 1) / tileSize;
    m_tiles.assign(std::size_t(m_columns * m_rows), Tile());
    for (std::size_t index = 0; index < m_tiles.size(); ++index)
        updateTile(window, picture, index);
}

void PictureTilesNode::updateTile(QQuickWindow &window, const QImage &picture, std::size_t index)
{
    Tile &tile = m_tiles[index];
    const int at = int(index);
    // Turns the index back into a place: with 4 columns, index 6 is column 2 of row 1, at (128,
    // 64). Tiles at the right and bottom edges are cut to the picture.
    const QRect pixels =
        QRect(at % m_columns * tileSize, at / m_columns * tileSize, tileSize, tileSize).intersected(picture.rect());
    QImage part = picture.copy(pixels);
    const qreal ratio = picture.devicePixelRatio();
    part.setDevicePixelRatio(ratio);
    // A new tile starts with no pixels, so it is always shown.
    if (part == tile.pixels)
        return;
    tile.pixels = part;
    if (isClear(part)) {
        // A tile that turned clear gives up its node; later pixels add a new one.
        if (tile.node) {
            removeChildNode(tile.node);
            delete tile.node;
            tile.node = nullptr;
        }
        return;
    }
    const bool added = !tile.node;
    tile.node = showImage(window, tile.node, part);
    if (added) {
        tile.node->setRect(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio));
        appendChildNode(tile.node);
    }
}

} // namespace kivora
