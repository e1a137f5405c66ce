/*
 * Decodes picture bytes once when they are set, derives the item's implicit size from the image
 * and the side limit, and paints the image centred in whatever size the item really gets. Both
 * setters refit the size before they signal and request a repaint.
 */
#include "Kivora/Assistant/PictureThumbnail.h"

#include <QPainter>
#include <QPainterPath>

namespace kivora {

PictureThumbnail::PictureThumbnail(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    fitSize();
}

void PictureThumbnail::setPicture(const QByteArray &picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    m_image = QImage::fromData(picture);
    fitSize();
    emit pictureChanged();
    update();
}

void PictureThumbnail::setMaxSide(qreal side)
{
    if (qFuzzyCompare(side, m_maxSide))
        return;
    m_maxSide = side;
    fitSize();
    emit maxSideChanged();
    update();
}

void PictureThumbnail::fitSize()
{
    if (m_image.isNull()) {
        setImplicitSize(0, 0);
        return;
    }
    // Small pictures are enlarged as well: with a side of 54, both 400 by 200 and 20 by 10 give 54
    // by 27.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(m_maxSide, m_maxSide, Qt::KeepAspectRatio);
    setImplicitSize(fitted.width(), fitted.height());
}

void PictureThumbnail::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QSizeF fitted = QSizeF(m_image.size()).scaled(width(), height(), Qt::KeepAspectRatio);
    // Centres the picture in the spare space: a 2:1 image in a 100 by 100 item is drawn 100 by 50,
    // starting 25 from the top.
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(target, 5, 5);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

} // namespace kivora
