#include "Kivora/Practice/TypingHandDrawing.h"

#include "Kivora/Practice/PictureTilesNode.h"
#include "Kivora/Practice/PoolThreadPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivora {

namespace {

const QColor handSkinOutline = QColor::fromRgbF(0.5f, 0.3f, 0.25f);

QColor withAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QPen handPen(const QColor &colour, qreal width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPointF handPoint(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    if (!map.isEmpty())
        return QPointF(map.value(QStringLiteral("x")).toReal(), map.value(QStringLiteral("y")).toReal());
    return value.toPointF();
}

/// The two sides of a finger `2 * half` wide from `base` to `tip`; `angle` (radians, y
/// down) points from the tip to its outer side, where the arc round the tip starts.
struct FingerSides {
    qreal angle = 0;
    QPointF baseOuter;
    QPointF tipOuter;
    QPointF baseInner;
};

FingerSides fingerSidesOf(QPointF base, QPointF tip, qreal half)
{
    const qreal length = std::max<qreal>(0.001, std::hypot(tip.x() - base.x(), tip.y() - base.y()));
    const QPointF normal(-(tip.y() - base.y()) / length, (tip.x() - base.x()) / length);
    return {std::atan2(-normal.y(), -normal.x()), base - normal * half, tip - normal * half, base + normal * half};
}

} // namespace

template <typename Value>
bool TypingHandDrawing::replaceHandValue(Value &member, const Value &value)
{
    if (member == value)
        return false;
    member = value;
    repaintAll();
    return true;
}

TypingHandDrawing::TypingHandDrawing(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void TypingHandDrawing::repaint(const QRectF &area)
{
    m_stale |= area;
    update();
}

void TypingHandDrawing::repaintAll()
{
    repaint(QRectF(0, 0, width(), height()));
}

void TypingHandDrawing::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        repaintAll();
}

void TypingHandDrawing::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        repaintAll();
}

QSGNode *TypingHandDrawing::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (pixels.isEmpty()) {
        delete oldNode;
        m_picture = QImage();
        return nullptr;
    }
    QRect stale = QRectF(m_stale.topLeft() * ratio, m_stale.size() * ratio).toAlignedRect();
    m_stale = QRectF();
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        stale = m_picture.rect();
    }
    auto *node = oldNode ? static_cast<PictureTilesNode *>(oldNode) : new PictureTilesNode;
    stale &= m_picture.rect();
    if (stale.isEmpty() && oldNode)
        return node;
    paintOnPoolThread(m_picture, stale, [this, ratio](QPainter &painter) {
        painter.scale(ratio, ratio);
        paint(&painter);
    });
    node->show(*window(), m_picture, stale);
    emit painted();
    return node;
}

void TypingHandDrawing::setRightHand(bool right)
{
    if (replaceHandValue(m_rightHand, right))
        emit rightHandChanged();
}

void TypingHandDrawing::setHandOrigin(qreal x)
{
    if (replaceHandValue(m_handOrigin, x))
        emit handOriginChanged();
}

void TypingHandDrawing::setDrawingScale(qreal scale)
{
    if (replaceHandValue(m_drawingScale, scale))
        emit drawingScaleChanged();
}

void TypingHandDrawing::setReach(const QRectF &reach)
{
    if (replaceHandValue(m_reach, reach))
        emit reachChanged();
}

void TypingHandDrawing::setShape(const QVariantMap &shape)
{
    if (shape == m_shapeValue)
        return;
    m_shapeValue = shape;
    HandShape parsed;
    const QVariantList baseX = shape.value(QStringLiteral("baseX")).toList();
    const QVariantList baseY = shape.value(QStringLiteral("baseY")).toList();
    const QVariantList widths = shape.value(QStringLiteral("fingerWidth")).toList();
    for (int slot = 0; slot < 5; ++slot) {
        parsed.bases[std::size_t(slot)] = QPointF(baseX.value(slot).toReal(), baseY.value(slot).toReal());
        parsed.fingerWidths[std::size_t(slot)] = widths.value(slot).toReal();
    }
    parsed.fingerHalfWidth = shape.value(QStringLiteral("fingerHalfWidth"), parsed.fingerHalfWidth).toReal();
    parsed.fingerGapDrop = shape.value(QStringLiteral("fingerGapDrop"), parsed.fingerGapDrop).toReal();
    parsed.wristOuterX = shape.value(QStringLiteral("wristOuterX")).toReal();
    parsed.wristInnerX = shape.value(QStringLiteral("wristInnerX")).toReal();
    parsed.bottom = shape.value(QStringLiteral("bottom")).toReal();
    parsed.palmOuterControl = handPoint(shape.value(QStringLiteral("palmOuterControl")));
    parsed.wristInnerControl = handPoint(shape.value(QStringLiteral("wristInnerControl")));
    m_shape = parsed;
    emit shapeChanged();
    repaintAll();
}

void TypingHandDrawing::setTips(const QVariantList &tips)
{
    Tips points{};
    for (int slot = 0; slot < 5; ++slot)
        points[std::size_t(slot)] = slot < tips.size() ? handPoint(tips.at(slot)) : QPointF();
    m_tipsValue = tips;
    if (points == m_tips)
        return;
    const QRect area = changedArea(m_tips, points);
    m_tips = points;
    emit tipsChanged();
    // Only the moving fingers' part of the picture changes.
    repaint(area);
}

QRect TypingHandDrawing::changedArea(const Tips &from, const Tips &to) const
{
    QRectF changed;
    for (int slot = 0; slot < 5; ++slot) {
        const auto at = std::size_t(slot);
        if (from[at] != to[at])
            changed |= fingerArea(slot, from[at]) | fingerArea(slot, to[at]);
    }
    return itemPixels(changed);
}

QRect TypingHandDrawing::activeSlotChangedArea(int from, int to) const
{
    // Only the finger that stops glowing and the one that starts change.
    QRectF changed;
    for (const int slot : {from, to}) {
        if (slot >= 0 && slot < 5)
            changed |= fingerArea(slot, m_tips[std::size_t(slot)]);
    }
    return itemPixels(changed);
}

QRectF TypingHandDrawing::fingerArea(int slot, QPointF tip) const
{
    const auto at = std::size_t(slot);
    const QPointF base = m_shape.bases[at];
    // The finger with its glow, pad and outline, and the curves into the gaps beside it,
    // which run between the neighbouring fingers' bases and dip below them.
    const qreal reach = m_shape.fingerWidths[at] + 4;
    QRectF area = QRectF(base, tip).normalized().adjusted(-reach, -reach, reach, reach);
    for (const int neighbour : {slot - 1, slot + 1}) {
        if (neighbour < 0 || neighbour > 4)
            continue;
        const auto next = std::size_t(neighbour);
        const qreal half = m_shape.fingerHalfWidth * m_shape.fingerWidths[next] + 2;
        area |= QRectF(m_shape.bases[next], QSizeF()).adjusted(-half, -half, half, half + m_shape.fingerGapDrop);
    }
    area.adjust(0, 0, 0, m_shape.fingerGapDrop + 2);
    // The palm's curves from the little finger and the thumb down to the wrist.
    if (slot == 0)
        area |= QRectF(m_shape.palmOuterControl, QPointF(m_shape.wristOuterX, m_shape.bottom)).normalized();
    if (slot == 4)
        area |= QRectF(m_shape.wristInnerControl, QPointF(m_shape.wristInnerX, m_shape.bottom)).normalized();
    return area.adjusted(-2, -2, 2, 2);
}

QRect TypingHandDrawing::itemPixels(const QRectF &handArea) const
{
    return itemArea(handArea).toAlignedRect().intersected(QRect(0, 0, int(std::ceil(width())), int(std::ceil(height()))));
}

QRectF TypingHandDrawing::itemArea(const QRectF &handArea) const
{
    if (handArea.isNull())
        return {};
    const qreal left = m_rightHand ? m_handOrigin - handArea.right() : m_handOrigin + handArea.left();
    const QRectF drawing(left, handArea.top(), handArea.width(), handArea.height());
    return QRectF((drawing.topLeft() - m_reach.topLeft()) * m_drawingScale, drawing.size() * m_drawingScale)
        .adjusted(-1, -1, 1, 1);
}

void TypingHandDrawing::setActiveSlot(int slot)
{
    if (slot == m_activeSlot)
        return;
    repaint(activeSlotChangedArea(m_activeSlot, slot));
    m_activeSlot = slot;
    emit activeSlotChanged();
}

void TypingHandDrawing::setAccent(const QColor &accent)
{
    if (replaceHandValue(m_accent, accent))
        emit accentChanged();
}

// Palm and fingers as one closed outline: up the outer side of each finger, round its tip,
// down into the gap before the next, and from the thumb down to the wrist.
QPainterPath TypingHandDrawing::silhouette() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(m_shape.wristOuterX, m_shape.bottom);
    std::optional<QPointF> previous;
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const qreal half = m_shape.fingerHalfWidth * m_shape.fingerWidths[slot];
        const QPointF tip = m_tips[slot];
        const FingerSides side = fingerSidesOf(m_shape.bases[slot], tip, half);
        if (!previous) {
            path.quadTo(m_shape.palmOuterControl, side.baseOuter);
        } else {
            const QPointF dip((previous->x() + side.baseOuter.x()) / 2,
                              std::max(previous->y(), side.baseOuter.y()) + m_shape.fingerGapDrop);
            path.quadTo(dip, side.baseOuter);
        }
        path.lineTo(side.tipOuter);
        // Half a turn clockwise on screen round the tip, from its outer side.
        path.arcTo(QRectF(tip.x() - half, tip.y() - half, 2 * half, 2 * half), -qRadiansToDegrees(side.angle), -180);
        path.lineTo(side.baseInner);
        previous = side.baseInner;
    }
    path.quadTo(m_shape.wristInnerControl, QPointF(m_shape.wristInnerX, m_shape.bottom));
    path.closeSubpath();
    return path;
}

// A finger in a frame at its tip whose y axis runs down the finger to its base.
void TypingHandDrawing::paintFinger(QPainter &painter, int slot) const
{
    const QPointF base = m_shape.bases[std::size_t(slot)];
    const QPointF tip = m_tips[std::size_t(slot)];
    const qreal width = m_shape.fingerWidths[std::size_t(slot)];
    const qreal length = std::hypot(base.x() - tip.x(), base.y() - tip.y());
    if (length < 1)
        return;
    const bool active = slot == m_activeSlot;
    painter.save();
    painter.translate(tip);
    painter.rotate(qRadiansToDegrees(std::atan2(-(base.x() - tip.x()) / length, (base.y() - tip.y()) / length)));
    if (active) {
        QLinearGradient glow(0, -4, 0, length);
        glow.setColorAt(0, withAlpha(m_accent, 0.38));
        glow.setColorAt(0.5, withAlpha(m_accent, 0.05));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(-width, -4, 2 * width, length + 4), glow);
    }
    QPainterPath pad;
    pad.addRoundedRect(QRectF(-0.63 * width, -3, 1.26 * width, 1.34 * width), 0.48 * width, 0.48 * width);
    painter.fillPath(pad, active ? m_accent : QColor(255, 212, 199));
    painter.strokePath(pad, active ? handPen(Qt::white, 1.6) : handPen(withAlpha(handSkinOutline, 0.58), 0.75));
    const QPen joint = handPen(withAlpha(handSkinOutline, 0.48), 0.8);
    for (const qreal along : {0.41, 0.68}) {
        const qreal y = along * length;
        QPainterPath line(QPointF(-0.5 * width, y));
        line.quadTo(QPointF(0, y + 1.6), QPointF(0.5 * width, y));
        painter.strokePath(line, joint);
    }
    painter.restore();
}

namespace {

// The crease of the palm under a finger's base: from 6 points below the base, curving down.
QPainterPath creaseUnder(QPointF base)
{
    QPainterPath crease(QPointF(base.x(), base.y() + 6));
    crease.quadTo(QPointF(base.x() * 0.8, base.y() + 34), QPointF(0.46 * base.x(), 233));
    return crease;
}

} // namespace

QRectF TypingHandDrawing::creaseArea(QPointF base)
{
    return creaseUnder(base).controlPointRect().adjusted(-1, -1, 1, 1);
}

void TypingHandDrawing::paintCrease(QPainter &painter, QPointF base) const
{
    painter.strokePath(creaseUnder(base), handPen(QColor(255, 219, 184, int(std::lround(0.65 * 255))), 1.4));
}

void TypingHandDrawing::paint(QPainter *painter) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(m_drawingScale, m_drawingScale);
    painter->translate(-m_reach.x(), -m_reach.y());
    painter->translate(m_handOrigin, 0);
    if (m_rightHand)
        painter->scale(-1, 1);

    const QPainterPath outline = silhouette();
    QLinearGradient skin(-63, 160, 63, 195);
    skin.setColorAt(0, QColor(201, 135, 107));
    skin.setColorAt(1.0 / 3, QColor(242, 186, 150));
    skin.setColorAt(2.0 / 3, QColor(255, 219, 184));
    skin.setColorAt(1, QColor(242, 186, 150));
    painter->fillPath(outline, skin);

    // The pads, glow and creases land only on the hand: drawn over its fill alone, on a
    // picture that is clear elsewhere (cheaper than clipping to the outline).
    // A repaint of part of the picture skips the fingers and creases outside that part.
    const QRectF visible = painter->hasClipping() ? painter->clipBoundingRect() : outline.boundingRect();
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceAtop);
    for (int slot = 0; slot < 5; ++slot) {
        const QPointF base = m_shape.bases[std::size_t(slot)];
        if (fingerArea(slot, m_tips[std::size_t(slot)]).intersects(visible))
            paintFinger(*painter, slot);
        if (slot < 4 && creaseArea(base).intersects(visible))
            paintCrease(*painter, base);
    }
    painter->restore();

    // At most a pixel and a half wide, the outline is drawn as a one-pixel line, which
    // the raster engine draws far faster than the outline of a wider line.
    QPen outlinePen = handPen(handSkinOutline, 1);
    if (painter->transform().map(QLineF(0, 0, 0, 1)).length() <= 1.5) {
        outlinePen.setWidthF(1);
        outlinePen.setCosmetic(true);
    }
    painter->strokePath(outline, outlinePen);
}

} // namespace kivora
