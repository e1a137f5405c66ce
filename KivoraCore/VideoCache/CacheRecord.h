#pragma once

#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VideoReview.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kivora {

/// What the cache knows about one stored copy, kept sealed as "record" in its entry folder.
/// Only `review` changes after the record is first written.
struct CacheRecord {
    QUuid videoID;
    std::optional<QUuid> family;
    LibraryWebPage page;
    QString name;
    VaultMedia media;
    qint64 encryptedBytes = 0;
    double duration = 0;
    std::optional<VideoReview> review;

    /// Whether this copy is of `video`: same id, same family (both none or equal), and the
    /// video's source is exactly this page (address and sub-frames).
    bool belongsTo(const LibraryVideo &video) const;

    bool operator==(const CacheRecord &) const = default;

    static CacheRecord fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// A cache-managed web video, independent of transfers and copies: its family, id and page
/// address (sub-frames take no part).
struct SharedCacheKey {
    std::optional<QUuid> family;
    QUuid videoID;
    QUrl page;

    /// The key of a web video; none for a vault-file video.
    static std::optional<SharedCacheKey> of(const LibraryVideo &video);
    /// The key of a stored copy.
    static SharedCacheKey of(const CacheRecord &record);

    bool operator==(const SharedCacheKey &other) const
    {
        return family == other.family && videoID == other.videoID && page.toString(QUrl::FullyEncoded) == other.page.toString(QUrl::FullyEncoded);
    }

    static SharedCacheKey fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

size_t qHash(const SharedCacheKey &key, size_t seed = 0);

/// What a pending download needs to be finished after a restart, sealed as "descriptor" in
/// its pending folder.
struct DownloadDescriptor {
    LibraryVideo video;
    double duration = 0;

    static DownloadDescriptor fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
