#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// A picture of the chat (JPEG bytes) fitted into `maxSide` points square, its aspect
/// ratio kept, corners rounded by 5 points. Data that cannot be decoded draws nothing.
class PictureThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray picture READ picture WRITE setPicture NOTIFY pictureChanged)
    Q_PROPERTY(qreal maxSide READ maxSide WRITE setMaxSide NOTIFY maxSideChanged)
    /// Whether the data decoded into a picture.
    Q_PROPERTY(bool decoded READ decoded NOTIFY pictureChanged)

public:
    explicit PictureThumbnail(QQuickItem *parent = nullptr);

    QByteArray picture() const { return m_picture; }
    void setPicture(const QByteArray &picture);
    qreal maxSide() const { return m_maxSide; }
    void setMaxSide(qreal side);
    bool decoded() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void pictureChanged();
    void maxSideChanged();

private:
    void fitSize();

    QByteArray m_picture;
    QImage m_image;
    qreal m_maxSide = 54;
};

} // namespace kivora
