#include "KivoraAI/Pictures/PicturePreparation.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace kivora {

namespace {

const QString unreadablePicture = QStringLiteral("无法读取图片，请选择小于 50 MB 的图片。");

QSize pictureTargetSize(QSize size)
{
    if (size.width() <= PicturePreparation::maximumSide && size.height() <= PicturePreparation::maximumSide)
        return size;
    return size.scaled(PicturePreparation::maximumSide, PicturePreparation::maximumSide, Qt::KeepAspectRatio)
        .expandedTo(QSize(1, 1));
}

// The reader scales while it decodes (a JPEG at a fraction of its size), then turns the
// result upright: the scaled size is that of the stored, unturned pixels.
QImage decodedPicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid())
        reader.setScaledSize(pictureTargetSize(stored));
    QImage image = reader.read();
    if (image.isNull())
        throw PairingFailure(unreadablePicture);
    return image;
}

QByteArray encodedPicture(const QImage &picture)
{
    // A view of the pixels alone: the source's texts (which the JPEG writer would keep as
    // comments) and every other property stay behind.
    const QImage pixels(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                        picture.format());
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.canWrite())
        throw PairingFailure(QStringLiteral("无法转换图片。"));
    writer.setQuality(PicturePreparation::quality);
    if (!writer.write(pixels) || jpeg.size() > PicturePreparation::maximumBytes)
        throw PairingFailure(QStringLiteral("图片过大，请裁小后再发送。"));
    return jpeg;
}

QImage scaledPicture(const QImage &image)
{
    const QSize target = pictureTargetSize(image.size());
    return target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QByteArray preparePicture(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > PicturePreparation::maximumSourceBytes)
        throw PairingFailure(unreadablePicture);
    // A decoder that could not honour the scaled size leaves the picture large.
    return encodedPicture(scaledPicture(decodedPicture(data)));
}

QByteArray preparePicture(const QImage &image)
{
    if (image.isNull())
        throw PairingFailure(unreadablePicture);
    return encodedPicture(scaledPicture(image));
}

} // namespace kivora
