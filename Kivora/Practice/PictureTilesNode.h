#pragma once

#include <QImage>
#include <QRect>
#include <QSGNode>

class QQuickWindow;

namespace kivora {

/// A picture shown as a grid of textured tiles. A change to part of the picture replaces
/// only the tiles it touches, so the renderer draws again only where the picture changed
/// (a single texture would make it draw the whole picture's area on every change).
class PictureTilesNode : public QSGNode {
public:
    /// Edge of a tile in pixels.
    static constexpr int tileSize = 32;

    /// Shows `picture` (its pixels, at its device pixel ratio) from the item's origin and
    /// replaces the tiles that meet `changed` (pixels); every tile when the picture's size
    /// differs from the last one shown.
    void show(QQuickWindow &window, const QImage &picture, const QRect &changed);

private:
    void rebuild(QQuickWindow &window, const QImage &picture);
    void replaceTile(QQuickWindow &window, const QImage &picture, int index);

    QSize m_pictureSize;
    int m_columns = 0;
    int m_rows = 0;
};

} // namespace kivora
