#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace kivora {

/// One version of a reported video's cover thumbnail, as the family's cloud records carry it.
struct VideoThumbnail {
    QUuid family;
    /// The computer that reported the video.
    QUuid device;
    QUuid video;
    QUuid version;

    /// "thumbnail-<family>-<video>-<version>": the device is not part of the name.
    QString recordName() const;

    bool operator==(const VideoThumbnail &) const = default;
};

size_t qHash(const VideoThumbnail &thumbnail, size_t seed = 0);

/// Whether `bytes` are a complete JPEG of 1 to 6144 bytes, 1 to 160 pixels wide and high.
bool isValidThumbnailJPEG(const QByteArray &bytes);

} // namespace kivora
