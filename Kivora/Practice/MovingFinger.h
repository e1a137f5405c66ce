#pragma once

#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QTransform>

#include <array>
#include <functional>

namespace kivora {

/// A finger in motion, drawn as a few pictures that the scene graph moves, turns and
/// stretches: a frame of the motion sets a transform and a few rectangles instead of
/// painting anything. Its coordinates are those of the finger: the tip at the origin, the y
/// axis running down the finger to its base. Pieces, back to front: the root over the
/// palm, the shaft with its joints (stretched to the finger's length), the tip with its pad.
/// Items rather than nodes of the hand's own: the software renderer follows an item's
/// transform exactly, but misplaces transform nodes that change inside an item.
class MovingFinger : public QQuickItem {
    Q_OBJECT

public:
    enum Piece { Root, Shaft, Tip, PieceCount };
    /// Paints the pieces' pictures; a null picture shows nothing.
    using Painting = std::function<std::array<QImage, PieceCount>()>;

    explicit MovingFinger(QQuickItem *parent);

    /// Gives the pieces new pictures, painted by `paint` when the scene graph next takes
    /// them (on a pool thread, runOnPoolThread, while the scene graph's and the GUI thread
    /// wait): the pictures of several changes before a frame are painted once.
    void setPictures(Painting paint);
    /// Places the finger: `fingerToParent` maps the finger's coordinates to the parent
    /// item's, `rects` are where each piece is drawn in the finger's coordinates.
    void place(const QTransform &fingerToParent, const std::array<QRectF, PieceCount> &rects);

private:
    class Frame;
    class Picture;

    /// A piece's latest picture, painted now if it is still to be painted.
    QImage picture(Piece piece);

    Painting m_paint;
    std::array<QImage, PieceCount> m_pictures;
    Frame *m_frame = nullptr;
    std::array<Picture *, PieceCount> m_pieces{};
};

} // namespace kivora
