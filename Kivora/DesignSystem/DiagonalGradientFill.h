#pragma once

#include <QLinearGradient>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// A rounded rectangle filling the item (QML type `DiagonalGradientFill`) painted with a
/// gradient from its top-left to its bottom-right corner, drawn by any scene-graph backend,
/// the software one included. `colors` are spread evenly along the diagonal; a corner
/// radius of half the smaller side makes a capsule or a disc. GUI thread.
class DiagonalGradientFill : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY appearanceChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY appearanceChanged)

public:
    explicit DiagonalGradientFill(QQuickItem *parent = nullptr);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList &colors);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    /// A gradient from `area`'s top-left to its bottom-right corner through `colors` (QColor
    /// values), spread evenly; one colour fills evenly.
    static QLinearGradient gradient(const QRectF &area, const QVariantList &colors);

    void paint(QPainter *painter) override;

signals:
    void appearanceChanged();

private:
    QVariantList m_colors;
    qreal m_cornerRadius = 0;
};

} // namespace kivora
