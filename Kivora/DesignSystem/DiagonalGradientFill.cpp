/*
 * Paints a rounded rectangle with a diagonal gradient. The setters ignore unchanged values;
 * otherwise they store the new one, emit the shared signal and request a repaint, and `paint` then
 * builds the gradient afresh from the item's current size.
 */
#include "Kivora/DesignSystem/DiagonalGradientFill.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kivora {

DiagonalGradientFill::DiagonalGradientFill(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DiagonalGradientFill::setColors(const QVariantList &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    emit appearanceChanged();
    update();
}

void DiagonalGradientFill::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit appearanceChanged();
    update();
}

QLinearGradient DiagonalGradientFill::gradient(const QRectF &area, const QVariantList &colors)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    const qsizetype count = colors.size();
    // Three colours land at 0, 0.5 and 1. A single colour is placed at 0 directly, because the
    // division would be 0 / 0.
    for (qsizetype i = 0; i < count; ++i)
        gradient.setColorAt(count == 1 ? 0.0 : qreal(i) / qreal(count - 1), colors.at(i).value<QColor>());
    return gradient;
}

void DiagonalGradientFill::paint(QPainter *painter)
{
    const QRectF area(0, 0, width(), height());
    if (area.isEmpty() || m_colors.isEmpty())
        return;
    // Limits the radius to half the smaller side: at 200 by 40, a radius of 100 becomes 20, which
    // gives a capsule.
    const qreal radius = std::clamp<qreal>(m_cornerRadius, 0, std::min(area.width(), area.height()) / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient(area, m_colors));
    painter->drawRoundedRect(area, radius, radius);
}

} // namespace kivora
