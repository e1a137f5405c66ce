/*
 * Decodes avatar bytes and computes the crop that lets a picture fill a target.
 */
#include "Kivora/DesignSystem/AvatarImage.h"

#include <QBuffer>
#include <QImageReader>

namespace kivora::AvatarImage {

QImage decode(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file's metadata.
    reader.setAutoTransform(true);
    return reader.read();
}

QRectF fillingSource(const QSizeF &imageSize, const QSizeF &target)
{
    // Largest area of the target's shape inside the image: 400×300 for a 100×100 target gives
    // 300×300 at (50, 0).
    const QSizeF covering = target.scaled(imageSize, Qt::KeepAspectRatio);
    return QRectF(QPointF((imageSize.width() - covering.width()) / 2, (imageSize.height() - covering.height()) / 2),
                  covering);
}

} // namespace kivora::AvatarImage
