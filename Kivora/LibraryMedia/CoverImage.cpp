/*
 * Encodes covers as JPEG in memory and decodes pictures down to a size limit. Both thumbnail
 * overloads only choose the reader's source and share one decoding path; encoding reports failure
 * by throwing, decoding by an empty optional.
 */
#include "Kivora/LibraryMedia/CoverImage.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace kivora {

namespace {
constexpr int coverJpegQuality = 83;
}

QByteArray jpegData(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, "jpeg");
    // Only a missing JPEG format is reported here; any other obstacle is left to surface in the
    // write.
    if (!writer.canWrite() && writer.error() == QImageWriter::UnsupportedFormatError)
        throw PairingFailure(QStringLiteral("无法创建封面。"));
    writer.setQuality(coverJpegQuality);
    if (image.isNull() || !writer.write(image))
        throw PairingFailure(QStringLiteral("无法保存封面。"));
    return bytes;
}

namespace {

std::optional<QImage> thumbnailOf(QImageReader &reader, int maxPixelSize)
{
    // Must precede the read, so that width and height below are those of the upright picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || maxPixelSize <= 0)
        return std::nullopt;
    // With a limit of 400, 4000×3000 becomes 400×300, while 300×200 stays as it is.
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

std::optional<QImage> thumbnailImage(const QString &file, int maxPixelSize)
{
    QImageReader reader(file);
    return thumbnailOf(reader, maxPixelSize);
}

std::optional<QImage> thumbnailImage(QIODevice &device, int maxPixelSize)
{
    QImageReader reader(&device);
    return thumbnailOf(reader, maxPixelSize);
}

} // namespace kivora
