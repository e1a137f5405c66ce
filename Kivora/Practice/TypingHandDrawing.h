#pragma once

#include "Kivora/Practice/MovingFinger.h"

#include <QColor>
#include <QRect>
#include <QPointF>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <array>
#include <vector>
#include <optional>

class QPainterPath;

namespace kivora {

/// One hand of the keyboard guide (QML type `TypingHandDrawing`), painted with QPainter:
/// the silhouette of palm and fingers with its skin gradient, each finger's pad, joint
/// lines and the creases of the palm clipped to it, and the outline; the active finger
/// glows in `accent`. Drawn by any scene-graph backend, and again only when a property
/// changes; a new fingertip repaints only the part of the picture round that finger, and
/// the scene graph then draws again only the strips of the picture that part touches. The
/// pictures of the last few poses are kept, so a pose shown again is not painted again.
///
/// Coordinates: the guide's drawing space is scaled by `drawingScale`; the item covers the
/// drawing space's `reach`. The hand's own frame has its x axis from `handOrigin` in the
/// drawing space, mirrored for the right hand; `shape` gives the hand's fixed geometry in
/// that frame (keys "baseX", "baseY", "fingerWidth": five numbers, little to thumb;
/// "fingerHalfWidth", "fingerGapDrop", "wristOuterX", "wristInnerX", "bottom": numbers;
/// "palmOuterControl", "wristInnerControl": {x, y}), and `tips` the five fingertips in it.
///
/// While `moving` is set, the glowing finger follows `movingTip` (hand's frame) instead of
/// its point in `tips`: `reachFactor` of the way from its point in `tips` to `aim` (a point
/// of the hand's frame, or undefined: no aim, the finger stays in its place). A frame of
/// the motion only sets `reachFactor`. The picture then shows the palm without that finger, and the
/// finger itself is a few pictures the scene graph turns and stretches from frame to
/// frame, so a frame of the motion paints nothing; one that would move the tip by less
/// than half a pixel draws nothing either, its step shown with a later one (the two ends
/// of the way always show exactly). Those frames are close to, not exactly,
/// the hand painted in that pose; once `moving` is cleared the picture is exact again.
/// GUI thread.
class TypingHandDrawing : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool rightHand READ rightHand WRITE setRightHand NOTIFY rightHandChanged)
    Q_PROPERTY(qreal handOrigin READ handOrigin WRITE setHandOrigin NOTIFY handOriginChanged)
    Q_PROPERTY(qreal drawingScale READ drawingScale WRITE setDrawingScale NOTIFY drawingScaleChanged)
    Q_PROPERTY(QRectF reach READ reach WRITE setReach NOTIFY reachChanged)
    Q_PROPERTY(QVariantMap shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(QVariantList tips READ tips WRITE setTips NOTIFY tipsChanged)
    Q_PROPERTY(int activeSlot READ activeSlot WRITE setActiveSlot NOTIFY activeSlotChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
    Q_PROPERTY(QVariant aim READ aim WRITE setAim NOTIFY aimChanged)
    Q_PROPERTY(qreal reachFactor READ reachFactor WRITE setReachFactor NOTIFY reachFactorChanged)
    Q_PROPERTY(QPointF movingTip READ movingTip NOTIFY movingTipChanged)

public:
    /// Fingertips in the hand's frame, little finger to thumb.
    using Tips = std::array<QPointF, 5>;

    explicit TypingHandDrawing(QQuickItem *parent = nullptr);

    bool rightHand() const { return m_rightHand; }
    void setRightHand(bool right);
    qreal handOrigin() const { return m_handOrigin; }
    void setHandOrigin(qreal x);
    qreal drawingScale() const { return m_drawingScale; }
    void setDrawingScale(qreal scale);
    QRectF reach() const { return m_reach; }
    void setReach(const QRectF &reach);
    QVariantMap shape() const { return m_shapeValue; }
    void setShape(const QVariantMap &shape);
    /// Five {x, y} points, little finger to thumb; missing points count as (0, 0).
    QVariantList tips() const { return m_tipsValue; }
    void setTips(const QVariantList &tips);
    /// The slot (0 little ... 4 thumb) of the finger that glows; -1 for none.
    int activeSlot() const { return m_activeSlot; }
    void setActiveSlot(int slot);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    bool moving() const { return m_moving; }
    void setMoving(bool moving);
    QVariant aim() const { return m_aimValue; }
    void setAim(const QVariant &aim);
    qreal reachFactor() const { return m_reachFactor; }
    void setReachFactor(qreal factor);
    QPointF movingTip() const { return m_movingTip; }

    /// The part of the item (whole pixels, inside it) whose pixels can differ between the
    /// hand drawn with fingertips `from` and with `to`; empty when they are the same.
    QRect changedArea(const Tips &from, const Tips &to) const;
    /// The same when the glowing finger changes from slot `from` to slot `to` (-1: none).
    QRect activeSlotChangedArea(int from, int to) const;

    /// Paints the whole hand with `painter`, in this item's coordinates.
    void paint(QPainter *painter) const;

signals:
    void rightHandChanged();
    void handOriginChanged();
    void drawingScaleChanged();
    void reachChanged();
    void shapeChanged();
    void tipsChanged();
    void activeSlotChanged();
    void accentChanged();
    void movingChanged();
    void aimChanged();
    void reachFactorChanged();
    void movingTipChanged();
    /// After every new picture of the hand (a repaint, or the moving finger moved or hidden).
    void painted();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    struct HandShape {
        std::array<QPointF, 5> bases{};
        std::array<qreal, 5> fingerWidths{};
        qreal fingerHalfWidth = 0.7;
        qreal fingerGapDrop = 6;
        qreal wristOuterX = 0;
        qreal wristInnerX = 0;
        qreal bottom = 0;
        QPointF palmOuterControl;
        QPointF wristInnerControl;
    };

    /// Sets `member` to `value` and repaints; false when it already had that value.
    template <typename Value>
    bool replaceHandValue(Value &member, const Value &value);
    /// Marks `area` (item coordinates) of the picture to be painted again.
    void repaint(const QRectF &area);
    void repaintAll();
    QPainterPath silhouette() const;
    /// What a finger at `slot` with its tip at `tip` can cover, in the hand's frame.
    QRectF fingerArea(int slot, QPointF tip) const;
    /// A rectangle of the hand's frame in this item's coordinates.
    QRectF itemArea(const QRectF &handArea) const;
    /// The whole pixels of the item that a rectangle of the hand's frame touches.
    QRect itemPixels(const QRectF &handArea) const;
    void paintFinger(QPainter &painter, int slot) const;
    /// The slot of the finger drawn apart from the picture while it moves; -1 for none.
    int movingSlot() const;
    /// The moving finger's pieces, painted for its current pose (see MovingFinger).
    std::array<QImage, MovingFinger::PieceCount> movingFingerPictures(qreal ratio) const;
    /// Works out `movingTip` again; whether it changed. The caller shows the finger there.
    bool updateMovingTip();
    /// Whether the moving finger's tip is far enough from where it was last placed for
    /// the window to show the step.
    bool movedVisibly() const;
    /// Device pixels to a unit of the hand's frame in the window it is shown in.
    qreal pixelsPerUnit() const;
    /// Puts the moving finger's pieces where its tip is now.
    void placeMovingFinger();
    /// Shows the moving finger where its tip is now, or hides it when nothing moves.
    void showMovingFinger();
    void paintCrease(QPainter &painter, QPointF base) const;
    /// What the crease under a finger's base covers, in the hand's frame.
    static QRectF creaseArea(QPointF base);

    bool m_rightHand = false;
    qreal m_handOrigin = 0;
    qreal m_drawingScale = 1;
    QRectF m_reach;
    QVariantMap m_shapeValue;
    HandShape m_shape;
    QVariantList m_tipsValue;
    Tips m_tips{};
    int m_activeSlot = -1;
    QColor m_accent = Qt::blue;
    bool m_moving = false;
    QVariant m_aimValue;
    std::optional<QPointF> m_aim;
    qreal m_reachFactor = 1;
    QPointF m_movingTip;
    /// Where the moving finger's pieces show its tip.
    QPointF m_placedTip;
    /// The moving finger's pieces are to be painted again (it changed, or its look did).
    bool m_movingFingerStale = true;
    MovingFinger *m_finger = nullptr;
    /// What of the picture changes from stroke to stroke; everything else is its look.
    struct Pose {
        Tips tips{};
        int activeSlot = -1;
        int movingSlot = -1;

        bool operator==(const Pose &) const = default;
    };
    /// The picture of `pose` if one of the last poses shown, else null.
    const QImage *keptPicture(const Pose &pose) const;
    void keepPicture(const Pose &pose, const QImage &picture);
    /// Forgets the kept pictures: the look changed.
    void forgetPoses() { m_posePictures.clear(); }

    /// The picture as last shown, in device pixels.
    QImage m_picture;
    /// The pictures of the poses shown last, newest first: the strokes of a lesson come back
    /// to the same few poses, which are then shown without painting.
    std::vector<std::pair<Pose, QImage>> m_posePictures;
    /// What of the picture to paint again, in item coordinates.
    QRectF m_stale;
};

} // namespace kivora
