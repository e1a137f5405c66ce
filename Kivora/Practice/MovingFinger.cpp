/*
 * Shows a finger as child items under one shared transform, keeping painting apart from motion.
 * New pictures arrive as a function that is stored while each child is marked; the first marked
 * child the scene graph updates runs it, and the others take their images from the same result.
 * Motion sets just the transform and the children's rectangles, so images already painted are
 * reused.
 */
#include "Kivora/Practice/MovingFinger.h"

#include "Kivora/Practice/ImageNodes.h"
#include "Kivora/Practice/PoolThreadPainting.h"

#include <QMatrix4x4>
#include <QQuickWindow>
#include <QSGImageNode>

namespace kivora {

/// The finger's frame in its parent item.
class MovingFinger::Frame : public QQuickTransform {
public:
    using QQuickTransform::QQuickTransform;

    void set(const QTransform &transform)
    {
        if (transform == m_transform)
            return;
        m_transform = transform;
        update();
    }

    // Multiplying on the right applies the finger's transform to a point first, then what the
    // matrix already held.
    void applyTo(QMatrix4x4 *matrix) const override { *matrix *= QMatrix4x4(m_transform); }

private:
    QTransform m_transform;
};

/// One piece's picture, stretched over the item.
class MovingFinger::Picture : public QQuickItem {
public:
    Picture(MovingFinger *finger, Piece piece) : QQuickItem(finger), m_finger(finger), m_piece(piece)
    {
        setFlag(ItemHasContents);
    }

    void pictureChanged()
    {
        m_pictureChanged = true;
        update();
    }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override
    {
        if (m_pictureChanged)
            m_picture = m_finger->picture(m_piece);
        // With a null picture the node goes, and the flag is cleared here because this return
        // skips the reset below.
        if (m_picture.isNull()) {
            delete oldNode;
            m_pictureChanged = false;
            return nullptr;
        }
        auto *node = static_cast<QSGImageNode *>(oldNode);
        if (!node || m_pictureChanged) {
            node = showImage(*window(), node, m_picture);
            m_pictureChanged = false;
        }
        // Set on every call, since a resize alone comes here with the picture unchanged.
        node->setRect(boundingRect());
        return node;
    }

private:
    MovingFinger *m_finger;
    Piece m_piece;
    QImage m_picture;
    bool m_pictureChanged = false;
};

MovingFinger::MovingFinger(QQuickItem *parent) : QQuickItem(parent), m_frame(new Frame(this))
{
    m_frame->appendToItem(this);
    for (std::size_t piece = 0; piece < PieceCount; ++piece)
        m_pieces[piece] = new Picture(this, Piece(piece));
}

void MovingFinger::setPictures(Painting paint)
{
    m_paint = std::move(paint);
    for (Picture *piece : m_pieces)
        piece->pictureChanged();
}

QImage MovingFinger::picture(Piece piece)
{
    // Runs once per setPictures: clearing m_paint makes the remaining pieces read m_pictures
    // instead of painting again.
    if (m_paint) {
        // On a pool thread, where the raster engine keeps its fills on the painting thread.
        runOnPoolThread([this] { m_pictures = m_paint(); });
        m_paint = nullptr;
    }
    return m_pictures[std::size_t(piece)];
}

void MovingFinger::place(const QTransform &fingerToParent, const std::array<QRectF, PieceCount> &rects)
{
    m_frame->set(fingerToParent);
    for (std::size_t piece = 0; piece < PieceCount; ++piece) {
        m_pieces[piece]->setPosition(rects[piece].topLeft());
        m_pieces[piece]->setSize(rects[piece].size());
        // A rectangle without width or height hides its piece.
        m_pieces[piece]->setVisible(!rects[piece].isEmpty());
    }
}

} // namespace kivora
