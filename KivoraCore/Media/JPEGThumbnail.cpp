#include "KivoraCore/Media/JPEGThumbnail.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <optional>

namespace kivora {

namespace {

[[noreturn]] void failToRead()
{
    throw PairingFailure(QStringLiteral("无法读取图片。"));
}

[[noreturn]] void failToSave()
{
    throw PairingFailure(QStringLiteral("图片无法保存，请换一张图片。"));
}

// `size` shrunk to fit `maxPixelSize` on its longer side, keeping its proportions.
QSize fittingSize(QSize size, int maxPixelSize)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize)
        return size;
    const double scale = double(maxPixelSize) / longer;
    return {std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale))};
}

// The image upright and no larger than `maxPixelSize`. Readers that can (JPEG) decode
// straight at the reduced size, so a large photo is never held at full resolution.
QImage readThumbnail(QIODevice &source, int maxPixelSize)
{
    if (maxPixelSize < 1)
        failToRead();
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QSize storedSize = reader.size(); // before the orientation is applied
    if (storedSize.isValid())
        reader.setScaledSize(fittingSize(storedSize, maxPixelSize));
    QImage image = reader.read();
    if (image.isNull())
        failToRead();
    const QSize fitting = fittingSize(image.size(), maxPixelSize);
    if (fitting != image.size())
        image = image.scaled(fitting, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        failToRead();
    return image;
}

QImage centredSquare(const QImage &image)
{
    const int side = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (square.isNull())
        throw PairingFailure(QStringLiteral("无法裁剪照片。"));
    return square;
}

// The JPEG at `quality`, or nothing when the writer fails.
std::optional<QByteArray> encodeJPEG(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.canWrite())
        failToSave();
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

QByteArray makeJPEGThumbnail(QIODevice &source, bool square, int maxPixelSize, qint64 maxBytes)
{
    QImage image = readThumbnail(source, maxPixelSize);
    if (square)
        image = centredSquare(image);
    for (const int quality : {75, 50, 30}) {
        const std::optional<QByteArray> jpeg = encodeJPEG(image, quality);
        if (jpeg && jpeg->size() <= maxBytes)
            return *jpeg;
    }
    failToSave();
}

QByteArray makeJPEGThumbnail(const QByteArray &imageData, bool square, int maxPixelSize, qint64 maxBytes)
{
    QBuffer buffer;
    buffer.setData(imageData);
    buffer.open(QIODevice::ReadOnly);
    return makeJPEGThumbnail(buffer, square, maxPixelSize, maxBytes);
}

} // namespace kivora
