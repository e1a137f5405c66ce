#pragma once

#include "KivoraCore/Foundation/UuidText.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace kivora {

/// Where a playing device reads one cached video: which family, which computer (device),
/// which video and cached version, under the family's 32-byte playback key.
struct VideoPlaybackSource {
    /// The advertised service of the serving computer, addressed by name without browsing.
    struct Endpoint {
        QString name;
        QString type;
        QString domain;

        bool operator==(const Endpoint &) const = default;
    };

    QUuid family;
    QUuid device;
    QUuid video;
    QUuid version;
    QByteArray key;
    /// Always derived from `device`.
    Endpoint endpoint;

    static VideoPlaybackSource make(const QUuid &family, const QUuid &device, const QUuid &video, const QUuid &version,
                                    const QByteArray &key)
    {
        return {family, device, video, version, key,
                {uuidText(device), QStringLiteral("_kivora-video._tcp"), QStringLiteral("local.")}};
    }

    bool operator==(const VideoPlaybackSource &) const = default;
};

} // namespace kivora
