#pragma once

#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// Everything the parents ask of one computer's video library: the payload of the record
/// "video-cache-requests-<family>" ("KVVideoCacheRequests") in the computer's control zone.
struct DeviceCacheRequests {
    /// A pair of "requests" that does not decode (damaged, or an action of a later version):
    /// left out of `requests`, and written back as it was unless a request for the same
    /// video takes its place.
    struct Unreadable {
        QJsonValue video;
        QJsonValue request;
        /// The decoding failure's sentence.
        QString reason;

        bool operator==(const Unreadable &) const = default;
    };

    QUuid family;
    QUuid device;
    /// Video id → the one request for that video.
    QMap<QUuid, SharedCacheRequest> requests;
    /// The family's key of the local-network video read service.
    std::optional<QByteArray> playbackKey;
    std::optional<QStringList> playbackMembers;
    QList<Unreadable> unreadable{};

    /// A key of any other length counts as no key.
    static constexpr qsizetype playbackKeyBytes = 32;

    /// What a computer without a requests record has: no requests, no key.
    static DeviceCacheRequests blank(const QUuid &family, const QUuid &device);
    /// Whether the stored key is a whole key made for exactly `members`, in that order.
    bool hasKeyFor(const QStringList &members) const;

    /// DecodingError when a member other than one request does not decode.
    static DeviceCacheRequests fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
