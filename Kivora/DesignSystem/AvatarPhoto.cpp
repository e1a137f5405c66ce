/*
 * Decodes the photo once when its bytes change and paints the kept image, cropped and clipped to
 * an ellipse, on each repaint.
 */
#include "Kivora/DesignSystem/AvatarPhoto.h"

#include "Kivora/DesignSystem/AvatarImage.h"

#include <QPainter>
#include <QPainterPath>

namespace kivora {

AvatarPhoto::AvatarPhoto(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AvatarPhoto::setImageData(const QByteArray &data)
{
    if (data == m_data)
        return;
    m_data = data;
    // Decoded before the signal, because the decoded property shares it and must already be
    // current.
    m_image = AvatarImage::decode(data);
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
    // The ellipse spans the whole item, so it is a circle only when the item is square.
    painter->setClipPath(circle);
    painter->drawImage(target, m_image, AvatarImage::fillingSource(m_image.size(), target.size()));
}

} // namespace kivora
