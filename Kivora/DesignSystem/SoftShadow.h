#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// A soft shadow of a rounded rectangle (QML type `SoftShadow`), drawn by any scene-graph
/// backend, the software one included: the rectangle filled with `color`, moved down by
/// `verticalOffset` and blurred with a Gaussian of `blurRadius` (deviation
/// (blurRadius + 1) / 3.3333), all in points.
///
/// The shadowed rectangle is the item's bounds inset by `reach` on every side: place the
/// item over its surface with margins of -reach so the blur has room to fade out. The
/// blurred picture is kept and computed again only when the size, the pixel ratio or a
/// property changes. GUI thread.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal verticalOffset READ verticalOffset WRITE setVerticalOffset NOTIFY appearanceChanged)
    Q_PROPERTY(qreal reach READ reach NOTIFY appearanceChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    /// Below 0 counts as 0 (a hard-edged shadow).
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    qreal verticalOffset() const { return m_verticalOffset; }
    void setVerticalOffset(qreal offset);
    /// How far the shadow may spread beyond the shadowed rectangle, in whole points.
    qreal reach() const;

    /// The shadow of a `size` rectangle (pixels) with corners of `cornerRadius` pixels,
    /// moved down by `offset` and blurred by `blurRadius` pixels, centred in a premultiplied
    /// picture `2 * margin` pixels wider and taller. Transparent for an empty size.
    static QImage render(QSize size, qreal cornerRadius, qreal blurRadius, qreal offset, const QColor &color,
                         int margin);

    void paint(QPainter *painter) override;

signals:
    void appearanceChanged();

private:
    void changed();

    QColor m_color = Qt::transparent;
    qreal m_cornerRadius = 0;
    qreal m_blurRadius = 0;
    qreal m_verticalOffset = 0;
    QImage m_picture;
};

} // namespace kivora
