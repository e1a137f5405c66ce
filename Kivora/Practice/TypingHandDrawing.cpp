#include "Kivora/Practice/TypingHandDrawing.h"

#include "Kivora/Practice/PictureStripsNode.h"
#include "Kivora/Practice/PoolThreadPainting.h"

#include <QBrush>
#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace kivora {

namespace {

const QColor handSkinOutline = QColor::fromRgbF(0.5f, 0.3f, 0.25f);

QColor withAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// The skin's colours across the hand, in the hand's frame.
QLinearGradient skinGradient()
{
    QLinearGradient skin(-63, 160, 63, 195);
    skin.setColorAt(0, QColor(201, 135, 107));
    skin.setColorAt(1.0 / 3, QColor(242, 186, 150));
    skin.setColorAt(2.0 / 3, QColor(255, 219, 184));
    skin.setColorAt(1, QColor(242, 186, 150));
    return skin;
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

// Where the joint lines cross a finger, as parts of its length from the tip.
constexpr std::array<qreal, 2> jointsAlong{0.41, 0.68};

// Finger-frame painting (see TypingHandDrawing::paintFinger): the tip at the origin, y down
// the finger to its base, `width` the finger's width.
void paintGlow(QPainter &painter, qreal width, qreal length, const QColor &accent)
{
    QLinearGradient glow(0, -4, 0, length);
    glow.setColorAt(0, withAlpha(accent, 0.38));
    glow.setColorAt(0.5, withAlpha(accent, 0.05));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRectF(-width, -4, 2 * width, length + 4), glow);
}

// The pad, in the accent on the glowing finger (`accent` set).
void paintPad(QPainter &painter, qreal width, const std::optional<QColor> &accent)
{
    QPainterPath pad;
    pad.addRoundedRect(QRectF(-0.63 * width, -3, 1.26 * width, 1.34 * width), 0.48 * width, 0.48 * width);
    painter.fillPath(pad, accent ? *accent : QColor(255, 212, 199));
    painter.strokePath(pad, accent ? handPen(Qt::white, 1.6) : handPen(withAlpha(handSkinOutline, 0.58), 0.75));
}

// Where the pad's outline ends, down the finger.
qreal padEnd(qreal width)
{
    return -3 + 1.34 * width + 0.8;
}

void paintJoint(QPainter &painter, qreal width, qreal y)
{
    QPainterPath line(QPointF(-0.5 * width, y));
    line.quadTo(QPointF(0, y + 1.6), QPointF(0.5 * width, y));
    painter.strokePath(line, handPen(withAlpha(handSkinOutline, 0.48), 0.8));
}

// The hand's outline for a painter whose transform is `transform`. At most a pixel and a
// half wide, it is drawn as a one-pixel line, which the raster engine draws far faster
// than the outline of a wider line.
QPen outlinePen(const QTransform &transform)
{
    QPen pen = handPen(handSkinOutline, 1);
    if (transform.map(QLineF(0, 0, 0, 1)).length() <= 1.5)
        pen.setCosmetic(true);
    return pen;
}

// The frame of a finger from `base` to `tip` in the hand's frame (see paintFinger).
QTransform fingerFrame(QPointF base, QPointF tip)
{
    const qreal length = std::max<qreal>(0.001, std::hypot(base.x() - tip.x(), base.y() - tip.y()));
    QTransform frame;
    frame.translate(tip.x(), tip.y());
    frame.rotate(qRadiansToDegrees(std::atan2(-(base.x() - tip.x()) / length, (base.y() - tip.y()) / length)));
    return frame;
}

// What each piece of a moving finger `width` wide covers in its picture, in the finger's
// frame; each is sized to whole pixels at `pixelsPerUnit`. The root is centred on the
// base; the shaft runs from under the pad for `shaftLength`.
std::array<QRectF, MovingFinger::PieceCount> movingFingerAreas(qreal width, qreal halfWidth, qreal shaftLength,
                                                                   qreal pixelsPerUnit)
{
    const auto whole = [pixelsPerUnit](const QRectF &area) {
        return QRectF(area.topLeft(), QSizeF(std::ceil(area.width() * pixelsPerUnit) / pixelsPerUnit,
                                             std::ceil(area.height() * pixelsPerUnit) / pixelsPerUnit));
    };
    const qreal side = halfWidth + 1;
    // The shaft starts a unit under the top of the pad's end, so the tip covers its edge.
    const qreal shaftTop = padEnd(width) - 1;
    const qreal root = halfWidth + 0.8;
    std::array<QRectF, MovingFinger::PieceCount> areas;
    areas[MovingFinger::Root] = whole(QRectF(-root, -root, 2 * root, 2 * root));
    areas[MovingFinger::Shaft] = whole(QRectF(-side, shaftTop, 2 * side, shaftLength));
    areas[MovingFinger::Tip] = whole(QRectF(-side, -side, 2 * side, padEnd(width) + side));
    return areas;
}

} // namespace

template <typename Value>
bool TypingHandDrawing::replaceHandValue(Value &member, const Value &value)
{
    if (member == value)
        return false;
    member = value;
    m_movingFingerStale = true;
    forgetPoses();
    repaintAll();
    showMovingFinger();
    return true;
}

TypingHandDrawing::TypingHandDrawing(QQuickItem *parent) : QQuickItem(parent), m_finger(new MovingFinger(this))
{
    setFlag(ItemHasContents);
    m_finger->setVisible(false);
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
    if (newGeometry.size() != oldGeometry.size()) {
        m_movingFingerStale = true;
        forgetPoses();
        repaintAll();
        showMovingFinger();
    }
}

void TypingHandDrawing::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        m_movingFingerStale = true;
        forgetPoses();
        repaintAll();
        showMovingFinger();
    }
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
        forgetPoses();
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        stale = m_picture.rect();
    }
    auto *node = oldNode ? static_cast<PictureStripsNode *>(oldNode) : new PictureStripsNode;
    stale &= m_picture.rect();
    if (stale.isEmpty() && oldNode)
        return node;
    const Pose pose{m_tips, m_activeSlot, movingSlot()};
    if (const QImage *kept = keptPicture(pose)) {
        m_picture = *kept;
    } else {
        // Painting detaches the picture from a kept one.
        paintOnPoolThread(m_picture, stale, [this, ratio](QPainter &painter) {
            painter.scale(ratio, ratio);
            paint(&painter);
        });
        keepPicture(pose, m_picture);
    }
    node->show(*window(), m_picture, stale);
    emit painted();
    return node;
}

const QImage *TypingHandDrawing::keptPicture(const Pose &pose) const
{
    const auto kept = std::find_if(m_posePictures.cbegin(), m_posePictures.cend(),
                                   [&pose](const auto &entry) { return entry.first == pose; });
    return kept == m_posePictures.cend() ? nullptr : &kept->second;
}

void TypingHandDrawing::keepPicture(const Pose &pose, const QImage &picture)
{
    // A lesson's keys give a hand a few poses each: its finger aiming at each of them,
    // moving, or none glowing.
    constexpr std::size_t keptPoses = 8;
    if (m_posePictures.size() == keptPoses)
        m_posePictures.pop_back();
    m_posePictures.insert(m_posePictures.begin(), {pose, picture});
}

void TypingHandDrawing::showMovingFinger()
{
    if (movingSlot() < 0) {
        if (m_finger->isVisible()) {
            m_finger->setVisible(false);
            emit painted();
        }
        return;
    }
    if (m_movingFingerStale) {
        m_finger->setPictures([this] {
            // Painted for the pose when the frame is drawn; nothing when the finger rests again.
            if (movingSlot() < 0)
                return std::array<QImage, MovingFinger::PieceCount>{};
            return movingFingerPictures(window() ? window()->effectiveDevicePixelRatio() : 1);
        });
        m_movingFingerStale = false;
    }
    placeMovingFinger();
    m_finger->setVisible(true);
    emit painted();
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
    m_movingFingerStale = true;
    forgetPoses();
    emit shapeChanged();
    repaintAll();
    showMovingFinger();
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
    updateMovingTip();
    showMovingFinger();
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
    m_movingFingerStale = true;
    updateMovingTip();
    showMovingFinger();
    emit activeSlotChanged();
}

int TypingHandDrawing::movingSlot() const
{
    return m_moving && m_activeSlot >= 0 && m_activeSlot < 5 ? m_activeSlot : -1;
}

void TypingHandDrawing::setMoving(bool moving)
{
    if (moving == m_moving)
        return;
    const int before = movingSlot();
    m_moving = moving;
    const int slot = std::max(before, movingSlot());
    // The picture gains or loses the finger; the pieces, once shown again, show its pose anew.
    if (slot >= 0) {
        m_movingFingerStale = true;
        repaint(itemPixels(fingerArea(slot, m_tips[std::size_t(slot)])));
    }
    showMovingFinger();
    emit movingChanged();
}

void TypingHandDrawing::setAim(const QVariant &aim)
{
    if (aim == m_aimValue)
        return;
    m_aimValue = aim;
    m_aim = aim.isNull() || !aim.isValid() ? std::nullopt : std::optional<QPointF>(handPoint(aim));
    emit aimChanged();
    if (updateMovingTip() && movingSlot() >= 0)
        showMovingFinger();
}

void TypingHandDrawing::setReachFactor(qreal factor)
{
    if (factor == m_reachFactor)
        return;
    m_reachFactor = factor;
    emit reachFactorChanged();
    // Only the pieces move; the picture stays. A step too small to see waits for the next
    // frame, except at the ends of the way, where the finger must stand exactly.
    if (updateMovingTip() && movingSlot() >= 0 && (factor == 0 || factor == 1 || movedVisibly()))
        showMovingFinger();
}

bool TypingHandDrawing::movedVisibly() const
{
    // A step of under half a pixel only shifts the shading of the finger's edges, which
    // the eye does not follow: it is not worth a frame, and shows with the next step.
    constexpr qreal visibleStep = 0.5;
    return QLineF(m_placedTip, m_movingTip).length() * pixelsPerUnit() >= visibleStep;
}

qreal TypingHandDrawing::pixelsPerUnit() const
{
    return m_drawingScale * (window() ? window()->effectiveDevicePixelRatio() : 1);
}

bool TypingHandDrawing::updateMovingTip()
{
    QPointF tip;
    if (m_activeSlot >= 0 && m_activeSlot < 5) {
        const QPointF rest = m_tips[std::size_t(m_activeSlot)];
        tip = m_aim ? rest + (*m_aim - rest) * m_reachFactor : rest;
    }
    if (tip == m_movingTip)
        return false;
    m_movingTip = tip;
    emit movingTipChanged();
    return true;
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
        if (int(slot) == movingSlot()) {
            // The moving finger is drawn apart: the palm's edge runs straight across its base.
            path.lineTo(side.baseInner);
        } else {
            path.lineTo(side.tipOuter);
            // Half a turn clockwise on screen round the tip, from its outer side.
            path.arcTo(QRectF(tip.x() - half, tip.y() - half, 2 * half, 2 * half), -qRadiansToDegrees(side.angle), -180);
            path.lineTo(side.baseInner);
        }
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
    if (active)
        paintGlow(painter, width, length, m_accent);
    paintPad(painter, width, active ? std::optional<QColor>(m_accent) : std::nullopt);
    for (const qreal along : jointsAlong)
        paintJoint(painter, width, along * length);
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
    painter->fillPath(outline, skinGradient());

    // The pads, glow and creases land only on the hand: drawn over its fill alone, on a
    // picture that is clear elsewhere (cheaper than clipping to the outline).
    // A repaint of part of the picture skips the fingers and creases outside that part.
    const QRectF visible = painter->hasClipping() ? painter->clipBoundingRect() : outline.boundingRect();
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceAtop);
    for (int slot = 0; slot < 5; ++slot) {
        const QPointF base = m_shape.bases[std::size_t(slot)];
        if (slot != movingSlot() && fingerArea(slot, m_tips[std::size_t(slot)]).intersects(visible))
            paintFinger(*painter, slot);
        if (slot < 4 && creaseArea(base).intersects(visible))
            paintCrease(*painter, base);
    }
    painter->restore();

    painter->strokePath(outline, outlinePen(painter->transform()));
}

std::array<QImage, MovingFinger::PieceCount> TypingHandDrawing::movingFingerPictures(qreal ratio) const
{
    const auto at = std::size_t(movingSlot());
    const qreal width = m_shape.fingerWidths[at];
    const qreal half = m_shape.fingerHalfWidth * width;
    const QPointF base = m_shape.bases[at];
    const qreal length = std::max<qreal>(1, std::hypot(base.x() - m_movingTip.x(), base.y() - m_movingTip.y()));
    const qreal pixelsPerUnit = m_drawingScale * ratio;
    // Painted for the finger's length now; the shaft stretches to the length of each frame.
    const qreal shaftLength = std::max<qreal>(8, length - padEnd(width) + 1);
    const auto areas = movingFingerAreas(width, half, shaftLength, pixelsPerUnit);
    // The skin takes its colours from where the finger is now.
    QBrush skin(skinGradient());
    skin.setTransform(fingerFrame(base, m_movingTip).inverted());
    const auto picture = [pixelsPerUnit](const QRectF &area, const std::function<void(QPainter &)> &paintIn) {
        QImage image(qRound(area.width() * pixelsPerUnit), qRound(area.height() * pixelsPerUnit),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelsPerUnit, pixelsPerUnit);
        painter.translate(-area.topLeft());
        paintIn(painter);
        return image;
    };
    // Skin, glow and sides (and pad) of the finger as painted whole, over `bodyLength`.
    const qreal bodyLength = areas[MovingFinger::Shaft].bottom();
    // The joints stretch with the shaft, so they stay at their parts of the finger's length.
    const auto paintBody = [&](QPainter &painter, bool withPad) {
        QPainterPath sides(QPointF(-half, bodyLength));
        sides.lineTo(-half, 0);
        sides.arcTo(QRectF(-half, -half, 2 * half, 2 * half), 180, -180);
        sides.lineTo(half, bodyLength);
        QPainterPath body = sides;
        body.closeSubpath();
        painter.fillPath(body, skin);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        paintGlow(painter, width, bodyLength, m_accent);
        if (withPad)
            paintPad(painter, width, m_accent);
        else
            for (const qreal along : jointsAlong)
                paintJoint(painter, width, along * bodyLength);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.strokePath(sides, outlinePen(painter.transform()));
    };
    std::array<QImage, MovingFinger::PieceCount> pictures;
    pictures[MovingFinger::Root] =
        picture(areas[MovingFinger::Root].translated(0, length), [&](QPainter &painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(skin);
            const qreal root = areas[MovingFinger::Root].width() / 2;
            painter.drawEllipse(QPointF(0, length), root, root);
        });
    pictures[MovingFinger::Shaft] =
        picture(areas[MovingFinger::Shaft], [&](QPainter &painter) { paintBody(painter, false); });
    pictures[MovingFinger::Tip] =
        picture(areas[MovingFinger::Tip], [&](QPainter &painter) { paintBody(painter, true); });
    return pictures;
}

void TypingHandDrawing::placeMovingFinger()
{
    const auto at = std::size_t(movingSlot());
    const qreal width = m_shape.fingerWidths[at];
    const qreal half = m_shape.fingerHalfWidth * width;
    const QPointF base = m_shape.bases[at];
    const QPointF tip = m_movingTip;
    const qreal length = std::max<qreal>(1, std::hypot(base.x() - tip.x(), base.y() - tip.y()));
    // The shaft's own length does not matter here: it is stretched to the finger's.
    const auto areas = movingFingerAreas(width, half, 1, pixelsPerUnit());

    QTransform handToItem;
    handToItem.scale(m_drawingScale, m_drawingScale);
    handToItem.translate(-m_reach.x(), -m_reach.y());
    handToItem.translate(m_handOrigin, 0);
    if (m_rightHand)
        handToItem.scale(-1, 1);

    // The palm's edge runs straight across the base, square to the finger at rest; the
    // root covers the part of that edge the finger, turned away from rest, leaves bare.
    const QPointF rest = m_tips[at] - base;
    const QPointF now = tip - base;
    const qreal restLength = std::max<qreal>(0.001, std::hypot(rest.x(), rest.y()));
    const qreal turned = std::abs(rest.x() * now.y() - rest.y() * now.x()) / (restLength * length);
    const QRectF root = areas[MovingFinger::Root];
    const qreal rootDepth = std::min(root.height() / 2, half * turned + 1.5);

    std::array<QRectF, MovingFinger::PieceCount> rects;
    rects[MovingFinger::Root] = QRectF(root.left(), length - rootDepth, root.width(), 2 * rootDepth);
    const QRectF shaft = areas[MovingFinger::Shaft];
    if (length > shaft.top())
        rects[MovingFinger::Shaft] = QRectF(shaft.left(), shaft.top(), shaft.width(), length - shaft.top());
    rects[MovingFinger::Tip] = areas[MovingFinger::Tip];
    m_finger->place(fingerFrame(base, tip) * handToItem, rects);
    m_placedTip = tip;
}

} // namespace kivora
