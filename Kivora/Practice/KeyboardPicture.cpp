#include "Kivora/Practice/KeyboardPicture.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace kivora {

namespace {

constexpr qreal capCornerRadius = 7;
constexpr qreal bodyCornerRadius = 14;

// A rounded rectangle outlined by a line of `lineWidth` centred on its edge.
void paintOutlined(QPainter &painter, const QRectF &shape, qreal cornerRadius, qreal lineWidth, const QColor &fill,
                   const QColor &line)
{
    painter.setPen(QPen(line, lineWidth));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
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
    paintOutlined(*painter, m_body, bodyCornerRadius, 1, m_bodyColour, m_lineColour);
    // A repaint of a few caps skips the others.
    const QRectF visible = painter->hasClipping() ? painter->clipBoundingRect() : QRectF(QPointF(), size() / m_drawingScale);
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
    painter.drawText(cap.shape.adjusted(-line / 2, -line / 2, line / 2, line / 2), Qt::AlignCenter, cap.label);
    if (hasBump(cap.title)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown ? QColor(Qt::white) : m_bumpColour);
        painter.drawRoundedRect(QRectF(cap.shape.center().x() - 4, cap.shape.bottom() - 5, 8, 2), 1, 1);
    }
}

} // namespace kivora
