#include "Kivora/DesignSystem/AvatarPhoto.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace kivora {

namespace {

QImage decode(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// The part of `imageSize` that fills `target` with the aspect ratio kept, centred.
QRectF croppedSource(const QSizeF &imageSize, const QSizeF &target)
{
    const QSizeF covering = target.scaled(imageSize, Qt::KeepAspectRatio);
    return QRectF(QPointF((imageSize.width() - covering.width()) / 2, (imageSize.height() - covering.height()) / 2),
                  covering);
}

} // namespace

AvatarPhoto::AvatarPhoto(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AvatarPhoto::setImageData(const QByteArray &data)
{
    if (data == m_data)
        return;
    m_data = data;
    m_image = data.isEmpty() ? QImage() : decode(data);
    emit imageDataChanged();
    update();
}

void AvatarPhoto::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF target(0, 0, width(), height());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(target);
    painter->setClipPath(circle);
    painter->drawImage(target, m_image, croppedSource(m_image.size(), target.size()));
}

} // namespace kivora
