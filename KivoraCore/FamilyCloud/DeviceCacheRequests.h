#pragma once

#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// The parents' requests for one computer's family videos: the payload of the record
/// "video-cache-requests-<family>" ("KVVideoCacheRequests") in the computer's control zone.
struct DeviceCacheRequests {
    QUuid family;
    QUuid device;
    /// Video id → the one request for that video.
    QMap<QUuid, SharedCacheRequest> requests;
    /// The family's key of the local-network video read service.
    std::optional<QByteArray> playbackKey;
    std::optional<QStringList> playbackMembers;

    static DeviceCacheRequests fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
