/*
 * Names, hashes and checks cover thumbnails; the check goes from cheap to costly, from byte count
 * through format and size to a full decode.
 */
#include "KivoraCore/Video/VideoThumbnail.h"

#include "KivoraCore/Foundation/UuidText.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace kivora {

namespace {

QString thumbnailIdText(const QUuid &id)
{
    return uuidText(id);
}

} // namespace

QString VideoThumbnail::recordName() const
{
    return QStringLiteral("thumbnail-") + thumbnailIdText(family) + u'-' + thumbnailIdText(video) + u'-'
        + thumbnailIdText(version);
}

size_t qHash(const VideoThumbnail &thumbnail, size_t seed)
{
    // Takes the same four fields as the equality, so one version reported by two computers makes
    // two keys although recordName() is equal.
    return qHashMulti(seed, thumbnail.family, thumbnail.device, thumbnail.video, thumbnail.version);
}

bool isValidThumbnailJPEG(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > 6144)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (reader.format() != "jpeg")
        return false;
    // The size comes from the header, so a larger picture is refused before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (size.width() < 1 || size.width() > 160 || size.height() < 1 || size.height() > 160)
        return false;
    // A picture cut short decodes with an error or not at all.
    return !reader.read().isNull() && reader.error() == QImageReader::UnknownError;
}

} // namespace kivora
