#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

namespace kivora {

/// The keyboard of the keyboard guide (QML type `KeyboardPicture`) as one painted picture:
/// the body, every cap with its label, the bumps of the home keys, and the cap titled
/// `shownKey` in `accent` with a white label. One picture instead of a few items per cap:
/// the software renderer walks every item's nodes on every frame of the guide's motion.
/// The shown cap is a small picture of its own over the keyboard's: a new `shownKey`
/// paints only that cap (once: the last few keys' caps are kept), and the screen changes
/// only where it was and where it is.
///
/// Coordinates: the guide's drawing space scaled by `drawingScale`. `caps` lists the caps
/// in it, each {title, label, labelSize (points), x, y, width, height}. GUI thread.
class KeyboardPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList caps READ caps WRITE setCaps NOTIFY capsChanged)
    Q_PROPERTY(QString shownKey READ shownKey WRITE setShownKey NOTIFY shownKeyChanged)
    Q_PROPERTY(qreal drawingScale READ drawingScale WRITE setDrawingScale NOTIFY drawingScaleChanged)
    Q_PROPERTY(QRectF body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(QColor bodyColour READ bodyColour WRITE setBodyColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor capColour READ capColour WRITE setCapColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor lineColour READ lineColour WRITE setLineColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor labelColour READ labelColour WRITE setLabelColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor bumpColour READ bumpColour WRITE setBumpColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY coloursChanged)
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY coloursChanged)

public:
    explicit KeyboardPicture(QQuickItem *parent = nullptr);

    QVariantList caps() const { return m_capsValue; }
    void setCaps(const QVariantList &caps);
    QString shownKey() const { return m_shownKey; }
    void setShownKey(const QString &key);
    qreal drawingScale() const { return m_drawingScale; }
    void setDrawingScale(qreal scale);
    /// The keyboard's body, in the drawing space.
    QRectF body() const { return m_body; }
    void setBody(const QRectF &body);
    QColor bodyColour() const { return m_bodyColour; }
    void setBodyColour(const QColor &colour);
    QColor capColour() const { return m_capColour; }
    void setCapColour(const QColor &colour);
    /// The outline of the body and of the caps not shown.
    QColor lineColour() const { return m_lineColour; }
    void setLineColour(const QColor &colour);
    QColor labelColour() const { return m_labelColour; }
    void setLabelColour(const QColor &colour);
    QColor bumpColour() const { return m_bumpColour; }
    void setBumpColour(const QColor &colour);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &colour);
    /// The colour the keyboard lies on; clear by default. An opaque one is painted under
    /// the keyboard (any other leaves it clear), and its pictures then have no alpha
    /// channel: when a finger moves over them, the software renderer draws nothing of what
    /// lies beneath them and copies their pixels instead of blending them.
    QColor backdrop() const { return m_backdrop; }
    void setBackdrop(const QColor &colour);

signals:
    void capsChanged();
    void shownKeyChanged();
    void drawingScaleChanged();
    void bodyChanged();
    void coloursChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Cap {
        QString title;
        QString label;
        qreal labelSize = 14;
        QRectF shape;
    };

    void setColour(QColor &member, const QColor &colour);
    /// The whole keyboard is to be painted again, and the shown caps over it.
    void repaintAll();
    /// Gives `root` the keyboard's nodes: the keyboard in strips, then the shown caps.
    void showKeyboard(QSGNode &root, const QRect &whole, qreal ratio);
    /// Paints the shown caps again into the nodes after the keyboard's strips.
    void showShownCaps(QSGNode &root, qreal ratio);
    /// The image of the part `area` (device pixels) of the keyboard with `shownKey` shown.
    QImage picture(const QRect &area, qreal pixelRatio, const QString &shownKey) const;
    /// Paints what of the keyboard lies in `visible` (drawing space).
    void paintPart(QPainter &painter, const QRectF &visible, const QString &shownKey) const;
    void paintCap(QPainter &painter, const Cap &cap, bool shown) const;
    /// Where the caps titled `shownKey` lie, in device pixels: their repaint reaches a
    /// point past the shape for the shown cap's thicker outline.
    std::vector<QRect> shownCapAreas(qreal pixelRatio) const;

    QVariantList m_capsValue;
    std::vector<Cap> m_caps;
    QString m_shownKey;
    qreal m_drawingScale = 1;
    QRectF m_body;
    QColor m_bodyColour;
    QColor m_capColour;
    QColor m_lineColour;
    QColor m_labelColour;
    QColor m_bumpColour;
    QColor m_accent;
    QColor m_backdrop = Qt::transparent;
    bool m_keyboardStale = true;
    /// How many of the root node's first children show the keyboard (scene graph thread).
    int m_stripCount = 0;
    bool m_shownCapsStale = true;
    /// The pictures of the shown caps for the keys shown last, newest first (scene graph
    /// thread): a lesson's strokes show the same few keys again and again.
    struct ShownCapPictures {
        QString key;
        qreal ratio = 1;
        std::vector<QImage> pictures;
    };
    std::vector<ShownCapPictures> m_shownCapPictures;
    /// The pictures of the caps titled `m_shownKey` at `areas`, painted unless kept.
    const std::vector<QImage> &shownCapPictures(const std::vector<QRect> &areas, qreal ratio);
};

} // namespace kivora
