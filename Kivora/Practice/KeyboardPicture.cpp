#include "Kivora/Practice/KeyboardPicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cmath>

namespace kivora {

namespace {

constexpr qreal capCornerRadius = 7;
constexpr qreal bodyCornerRadius = 14;

// A rounded rectangle outlined by a line of `lineWidth` centred on its edge. Its outer edge
// is put on whole pixels, as the scene graph puts its rectangles: a thin outline stays crisp.
void paintOutlined(QPainter &painter, const QRectF &shape, qreal cornerRadius, qreal lineWidth, const QColor &fill,
                   const QColor &line)
{
    const QTransform transform = painter.transform();
    const qreal scale = transform.m11();
    const QRectF outer = transform.mapRect(shape.adjusted(-lineWidth / 2, -lineWidth / 2, lineWidth / 2, lineWidth / 2));
    const QRectF aligned(std::round(outer.x()), std::round(outer.y()), std::round(outer.width()), std::round(outer.height()));
    const qreal width = lineWidth * scale;
    painter.save();
    painter.resetTransform();
    painter.setPen(QPen(line, width));
    painter.setBrush(fill);
    painter.drawRoundedRect(aligned.adjusted(width / 2, width / 2, -width / 2, -width / 2), cornerRadius * scale,
                            cornerRadius * scale);
    painter.restore();
}

// Draws `text` centred in `area` as a text item of its own size would lie there: its width
// and height rounded up to whole points.
void drawCentredText(QPainter &painter, const QRectF &area, const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal width = std::ceil(metrics.horizontalAdvance(text));
    const qreal height = std::ceil(metrics.height());
    const QPointF topLeft(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    painter.drawText(topLeft + QPointF(0, metrics.ascent()), text);
}

bool hasBump(const QString &title)
{
    return title == QLatin1String("f") || title == QLatin1String("j");
}

} // namespace

KeyboardPicture::KeyboardPicture(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void KeyboardPicture::setCaps(const QVariantList &caps)
{
    if (caps == m_capsValue)
        return;
    m_capsValue = caps;
    m_caps.clear();
    for (const QVariant &value : caps) {
        const QVariantMap cap = value.toMap();
        m_caps.push_back({cap.value(QStringLiteral("title")).toString(), cap.value(QStringLiteral("label")).toString(),
                          cap.value(QStringLiteral("labelSize"), 14).toReal(),
                          QRectF(cap.value(QStringLiteral("x")).toReal(), cap.value(QStringLiteral("y")).toReal(),
                                 cap.value(QStringLiteral("width")).toReal(), cap.value(QStringLiteral("height")).toReal())});
    }
    emit capsChanged();
    update();
}

void KeyboardPicture::setShownKey(const QString &key)
{
    if (key == m_shownKey)
        return;
    repaintCapsTitled(m_shownKey);
    m_shownKey = key;
    repaintCapsTitled(m_shownKey);
    emit shownKeyChanged();
}

void KeyboardPicture::repaintCapsTitled(const QString &title)
{
    // Under a graphics API, Qt's painted items lost the rest of the picture on a repaint of
    // a part: there the whole picture is painted again.
    if (!window() || window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        update();
        return;
    }
    for (const Cap &cap : m_caps) {
        if (cap.title != title)
            continue;
        // The outline of a shown cap reaches a point past its shape.
        const QRectF area(cap.shape.topLeft() * m_drawingScale, cap.shape.size() * m_drawingScale);
        update(area.adjusted(-m_drawingScale - 1, -m_drawingScale - 1, m_drawingScale + 1, m_drawingScale + 1).toAlignedRect());
    }
}

void KeyboardPicture::setDrawingScale(qreal scale)
{
    if (scale == m_drawingScale)
        return;
    m_drawingScale = scale;
    emit drawingScaleChanged();
    update();
}

void KeyboardPicture::setBody(const QRectF &body)
{
    if (body == m_body)
        return;
    m_body = body;
    emit bodyChanged();
    update();
}

void KeyboardPicture::setColour(QColor &member, const QColor &colour)
{
    if (colour == member)
        return;
    member = colour;
    emit coloursChanged();
    update();
}

void KeyboardPicture::setBodyColour(const QColor &colour)
{
    setColour(m_bodyColour, colour);
}

void KeyboardPicture::setCapColour(const QColor &colour)
{
    setColour(m_capColour, colour);
}

void KeyboardPicture::setLineColour(const QColor &colour)
{
    setColour(m_lineColour, colour);
}

void KeyboardPicture::setLabelColour(const QColor &colour)
{
    setColour(m_labelColour, colour);
}

void KeyboardPicture::setBumpColour(const QColor &colour)
{
    setColour(m_bumpColour, colour);
}

void KeyboardPicture::setAccent(const QColor &colour)
{
    setColour(m_accent, colour);
}

void KeyboardPicture::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->scale(m_drawingScale, m_drawingScale);
    // A repaint of a few caps skips the others, and fills the body plainly when it stays
    // clear of the body's rounded outline.
    const QRectF visible = painter->hasClipping() ? painter->clipBoundingRect() : QRectF(QPointF(), size() / m_drawingScale);
    const qreal clearOfOutline = bodyCornerRadius + 1;
    if (m_body.adjusted(clearOfOutline, clearOfOutline, -clearOfOutline, -clearOfOutline).contains(visible))
        painter->fillRect(visible, m_bodyColour);
    else
        paintOutlined(*painter, m_body, bodyCornerRadius, 1, m_bodyColour, m_lineColour);
    for (const Cap &cap : m_caps) {
        if (cap.shape.adjusted(-1, -1, 1, 1).intersects(visible))
            paintCap(*painter, cap);
    }
}

void KeyboardPicture::paintCap(QPainter &painter, const Cap &cap) const
{
    const bool shown = cap.title == m_shownKey;
    paintOutlined(painter, cap.shape, capCornerRadius, shown ? 2 : 1, shown ? m_accent : m_capColour,
                  shown ? m_accent : m_lineColour);
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(qRound(cap.labelSize));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(shown ? QColor(Qt::white) : m_labelColour);
    const qreal line = shown ? 2 : 1;
    drawCentredText(painter, cap.shape.adjusted(-line / 2, -line / 2, line / 2, line / 2), cap.label);
    if (hasBump(cap.title)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown ? QColor(Qt::white) : m_bumpColour);
        painter.drawRoundedRect(QRectF(cap.shape.center().x() - 4, cap.shape.bottom() - 5, 8, 2), 1, 1);
    }
}

} // namespace kivora
