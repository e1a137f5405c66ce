#pragma once

#include <QImage>
#include <QRect>
#include <QSGTransformNode>

#include <vector>

class QQuickWindow;
class QSGImageNode;

namespace kivora {

/// A picture shown as strips of its whole width, `stripHeight` lines each. A change to part
/// of the picture replaces only the strips whose pixels it changed, so the renderer draws
/// again only where the picture changed (a single texture would make it draw the whole
/// picture's area on every change). A strip with nothing but clear pixels has no node.
/// Strips rather than square tiles: Qt's software renderer visits every node on every
/// frame, and the regions it works out for each grow with their count; the rows of a
/// picture are a few nodes where tiles of the same height are four times as many.
///
/// A transform node that moves nothing: Qt's software renderer places a node that joins
/// the tree later from the state of the nearest transform node above it; under a plain
/// node, a strip added after the first picture was drawn at the window's origin instead
/// of the item's.
class PictureStripsNode : public QSGTransformNode {
public:
    /// Lines of a strip. Under a hundred: Qt's raster engine draws a picture of a hundred
    /// lines or more as parts on its thread pool, waking it for each.
    static constexpr int stripHeight = 64;

    /// Shows `picture` (its pixels, at its device pixel ratio) from the item's origin and
    /// replaces the strips that meet `changed` (pixels) and differ from what they show;
    /// every strip when the picture's size differs from the last one shown.
    void show(QQuickWindow &window, const QImage &picture, const QRect &changed);

private:
    struct Strip {
        /// The lines of the picture the strip shows.
        QImage pixels;
        /// Nothing while those pixels are all clear.
        QSGImageNode *node = nullptr;
    };

    void rebuild(QQuickWindow &window, const QImage &picture);
    void updateStrip(QQuickWindow &window, const QImage &picture, std::size_t index);

    QSize m_pictureSize;
    std::vector<Strip> m_strips;
};

} // namespace kivora
