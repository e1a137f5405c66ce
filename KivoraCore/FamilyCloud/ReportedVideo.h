#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoReview.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// How far this computer's copy of a video has come, as the parents see it.
enum class ReportedCachePhase {
    missing,
    queued,
    preparing,
    downloading,
    verifying,
    cached,
    paused,
    onlineOnly,
    failed,
    imported,
    unavailable,
};

constexpr auto jsonRawValues(ReportedCachePhase)
{
    using P = ReportedCachePhase;
    return Json::rawValues<P>({{P::missing, "missing"},
                               {P::queued, "queued"},
                               {P::preparing, "preparing"},
                               {P::downloading, "downloading"},
                               {P::verifying, "verifying"},
                               {P::cached, "cached"},
                               {P::paused, "paused"},
                               {P::onlineOnly, "onlineOnly"},
                               {P::failed, "failed"},
                               {P::imported, "imported"},
                               {P::unavailable, "unavailable"}});
}

/// The cached copy of one video: phase, bytes held and expected, and a detail line.
struct ReportedVideoCache {
    ReportedCachePhase phase = ReportedCachePhase::missing;
    qint64 bytes = 0;
    qint64 expected = 0;
    std::optional<QString> detail;

    bool operator==(const ReportedVideoCache &) const = default;

    static ReportedVideoCache fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// One video of this computer's library in its report to the parents, with the answer to
/// their last request about it.
struct ReportedVideo {
    QUuid id;
    QString name;
    /// Whether the video cache manages it (a family-shared video or one under review).
    bool shared = false;
    QStringList tags;
    std::optional<double> duration;
    bool resumable = false;
    ReportedVideoCache cache;
    /// The request last applied to the video.
    std::optional<QUuid> appliedRequest;
    /// The vault file the local-network read service serves for it.
    std::optional<QUuid> playbackVersion;
    std::optional<VideoReview> review;
    /// The request that failed in the last run, with its error.
    std::optional<QUuid> failedRequest;
    std::optional<QString> requestError;

    /// The entry of a library video; the review, playback version and request failure are
    /// filled in afterwards by the report's builder.
    static ReportedVideo fromLibrary(const LibraryVideo &video, const QStringList &tags,
                                     const ReportedVideoCache &cache, std::optional<QUuid> appliedRequest);

    bool operator==(const ReportedVideo &) const = default;

    static ReportedVideo fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
