#pragma once

#include "KivoraCore/Video/LibrarySource.h"
#include "KivoraCore/Video/VideoReview.h"

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// One video of the library. `id` never changes.
struct LibraryVideo {
    QUuid id;
    QString name;
    /// The parent's tags attached to the video.
    QSet<QUuid> tagIDs;
    LibrarySource source;
    /// Seconds; none while unknown.
    std::optional<double> duration;
    /// The family whose shared catalogue the video comes from; none for this computer's own.
    std::optional<QUuid> sharedFamily;
    /// Tag names that come with a family-shared video, normalised.
    QStringList sharedTags;
    /// This computer's screening review of its own stored copy.
    std::optional<VideoReview> localReview;
    bool resumable = false;
    /// The sealed cover in the library folder.
    std::optional<QUuid> coverID;

    /// A new video of this computer's own: no family, shared tags, review or cover.
    static LibraryVideo make(const QUuid &id, const QString &name, const QSet<QUuid> &tagIDs, LibrarySource source,
                             std::optional<double> duration, bool resumable);

    /// Whether the video cache manages the video's playable copy.
    bool usesCache() const { return sharedFamily.has_value() || localReview.has_value(); }
    /// The vault file the video plays from; null for a web video.
    const VaultMedia *vaultMedia() const { return std::get_if<VaultMedia>(&source); }

    bool operator==(const LibraryVideo &) const = default;

    /// Reads the legacy "category" and "sharedCategory" when the current keys are absent.
    static LibraryVideo fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
