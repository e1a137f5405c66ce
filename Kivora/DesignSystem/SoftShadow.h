#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// A soft shadow of a rounded rectangle (QML type `SoftShadow`), drawn by any scene-graph
/// backend, the software one included: the rectangle filled with `color`, moved down by
/// `verticalOffset` and blurred with a Gaussian of `blurRadius` (deviation
/// (blurRadius + 1) / 3.3333), all in points.
///
/// The shadowed rectangle is the item's bounds inset by `reach` on every side: place the
/// item over its surface with margins of -reach so the blur has room to fade out. The
/// blurred picture is computed again only when the size, the pixel ratio or a property
/// changes, and is kept once, as the scene graph's texture: a painted item would keep it
/// three times over (the picture, its backing store and the store's copy made when painting
/// into it while the texture still shares it). GUI thread.
class SoftShadow : public QQuickItem {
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

    /// The picture the item shows at `ratio` device pixels per point: the shadow of the item's
    /// bounds inset by `reach`, reaching past them to the picture's own edges.
    QImage picture(qreal ratio) const;

signals:
    void appearanceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void changed();

    QColor m_color = Qt::transparent;
    qreal m_cornerRadius = 0;
    qreal m_blurRadius = 0;
    qreal m_verticalOffset = 0;
    /// The shown texture no longer matches the item (its size, ratio or properties).
    bool m_stale = true;
};

} // namespace kivora
