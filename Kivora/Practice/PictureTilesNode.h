#pragma once

#include <QImage>
#include <QRect>
#include <QSGTransformNode>

#include <vector>

class QQuickWindow;
class QSGImageNode;

namespace kivora {

/// A picture shown as a grid of textured tiles. A change to part of the picture replaces
/// only the tiles whose pixels it changed, so the renderer draws again only where the
/// picture changed (a single texture would make it draw the whole picture's area on every
/// change). A tile with nothing but clear pixels has no node: the renderer, which visits
/// every node on every frame, has fewer to visit.
///
/// A transform node that moves nothing: Qt's software renderer places a node that joins
/// the tree later from the state of the nearest transform node above it; under a plain
/// node, a tile added after the first picture was drawn at the window's origin instead
/// of the item's.
class PictureTilesNode : public QSGTransformNode {
public:
    /// Edge of a tile in pixels. Under a hundred: Qt's raster engine draws a picture of a
    /// hundred lines or more as parts on its thread pool, waking it for each. Not much
    /// smaller: the software renderer walks every tile's node on every frame.
    static constexpr int tileSize = 64;

    /// Shows `picture` (its pixels, at its device pixel ratio) from the item's origin and
    /// replaces the tiles that meet `changed` (pixels) and differ from what they show;
    /// every tile when the picture's size differs from the last one shown.
    void show(QQuickWindow &window, const QImage &picture, const QRect &changed);

private:
    struct Tile {
        /// The part of the picture the tile shows.
        QImage pixels;
        /// Nothing while those pixels are all clear.
        QSGImageNode *node = nullptr;
    };

    void rebuild(QQuickWindow &window, const QImage &picture);
    void updateTile(QQuickWindow &window, const QImage &picture, std::size_t index);

    QSize m_pictureSize;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Tile> m_tiles;
};

} // namespace kivora
