#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// A child's photo avatar drawn as a round picture (QML type `AvatarPhoto`).
///
/// `imageData` holds the encoded image (JPEG, PNG...). It is scaled to fill the item
/// (aspect ratio kept, overflow cropped) and clipped to the inscribed circle.
/// `decoded` tells whether the data was a readable image; when not, nothing is drawn and
/// the caller shows a drawn mascot instead.
class AvatarPhoto : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray imageData READ imageData WRITE setImageData NOTIFY imageDataChanged)
    Q_PROPERTY(bool decoded READ isDecoded NOTIFY imageDataChanged)

public:
    explicit AvatarPhoto(QQuickItem *parent = nullptr);

    QByteArray imageData() const { return m_data; }
    void setImageData(const QByteArray &data);
    bool isDecoded() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void imageDataChanged();

private:
    QByteArray m_data;
    QImage m_image;
};

} // namespace kivora
