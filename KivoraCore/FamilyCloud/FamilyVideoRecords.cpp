// This computer's side of the family's videos: the free-video catalogue and the parents'
// requests it reads from its control zone, and the library report and thumbnails it writes
// into its activity zone.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/VideoRecordNames.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Media/JPEGThumbnail.h"
#include "KivoraCore/Video/VideoThumbnail.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

Q_LOGGING_CATEGORY(familyVideoReportLog, "com.veltrin.kivora.FamilyVideo")

namespace {

/// Thumbnails saved with one report.
constexpr qsizetype thumbnailBatch = 32;
constexpr qint64 thumbnailBytes = 6144;

const QString videoReportType = QStringLiteral("KVVideoLibraryReport");
const QString videoThumbnailType = QStringLiteral("KVVideoThumbnail");
const QString catalogOfAnotherFamily = QStringLiteral("视频库与当前家庭不匹配。");
const QString requestsOfAnotherDevice = QStringLiteral("视频缓存请求与设备不匹配。");
const QString jpegKey = QStringLiteral("jpeg");
const QString reportBindingChanged = QStringLiteral("视频上报的设备绑定已变化。");

CloudZoneID videoControlZone(const MacActivityBinding &binding)
{
    return DeviceZones::control(binding.installation, binding.zone.ownerName);
}

/// The review versions of `report` that wait for a parent's decision.
QSet<QUuid> versionsAwaitingDecision(const FamilyVideoDeviceReport &report)
{
    QSet<QUuid> versions;
    for (const ReportedVideo &video : report.videos) {
        if (video.review && video.review->needsParentDecision())
            versions.insert(video.review->version);
    }
    return versions;
}

/// The videos whose published thumbnail version is not the wanted one, by the bytes of their id.
QList<QUuid> changedThumbnails(const QMap<QUuid, QUuid> &published, const QMap<QUuid, QUuid> &wanted)
{
    QSet<QUuid> ids(published.keyBegin(), published.keyEnd());
    ids.unite(QSet<QUuid>(wanted.keyBegin(), wanted.keyEnd()));
    QList<QUuid> changed;
    for (const QUuid &id : std::as_const(ids)) {
        if (published.contains(id) != wanted.contains(id) || published.value(id) != wanted.value(id))
            changed.append(id);
    }
    std::sort(changed.begin(), changed.end(),
              [](const QUuid &a, const QUuid &b) { return a.toRfc4122() < b.toRfc4122(); });
    return changed;
}

/// The thumbnail of the cover `version`: at most 160 pixels, else 96, within 6144 bytes;
/// none when the cover cannot be read or made that small (the video is tried again next time).
std::optional<QByteArray> reportedThumbnailJPEG(const FamilyPairing::CoverLoader &covers, const QUuid &version)
{
    QByteArray cover;
    try {
        cover = covers(version);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    for (const int side : {160, 96}) {
        try {
            return makeJPEGThumbnail(cover, false, side, thumbnailBytes);
        } catch (const KivoraError &) {
        }
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<FamilyVideoCatalog> FamilyPairing::familyVideoCatalog(MacActivityBinding binding)
{
    const CloudZoneID control = videoControlZone(binding);
    const std::optional<CloudRecord> found =
        co_await record(VideoRecordNames::catalog(binding.family), control, database(control));
    if (!found)
        co_return FamilyVideoCatalog::empty(binding.family);
    FamilyVideoCatalog catalog = decodeRecordPayload<FamilyVideoCatalog>(*found);
    if (catalog.family != binding.family)
        throw PairingFailure(catalogOfAnotherFamily);
    // A video that does not decode is left out and logged once; the others are offered.
    for (const FamilyVideoCatalog::Unreadable &video : catalog.unreadable)
        logSkippedEntryOnce(familyVideoReportLog(), QStringLiteral("家庭视频"), found->recordID(), video.json, video.reason);
    co_return catalog;
}

QCoro::Task<FamilyPairing::VideoRequests> FamilyPairing::videoCacheRequests(MacActivityBinding binding)
{
    const CloudZoneID control = videoControlZone(binding);
    const std::optional<CloudRecord> found =
        co_await record(VideoRecordNames::cacheRequests(binding.family), control, database(control));
    if (!found)
        co_return VideoRequests();
    DeviceCacheRequests decoded = decodeRecordPayload<DeviceCacheRequests>(*found);
    if (decoded.family != binding.family || decoded.device != binding.installation)
        throw PairingFailure(requestsOfAnotherDevice);
    // A request that does not decode is left out and logged once; the others are answered.
    for (const DeviceCacheRequests::Unreadable &request : decoded.unreadable)
        logSkippedEntryOnce(familyVideoReportLog(), QStringLiteral("视频请求"), found->recordID(),
                            QJsonArray{request.video, request.request}, request.reason);
    co_return VideoRequests{std::move(decoded.requests), std::move(decoded.playbackKey)};
}

QCoro::Task<void> FamilyPairing::publishVideoReport(FamilyVideoDeviceReport report, MacActivityBinding binding,
                                                    CoverLoader covers)
{
    if (report.device != binding.installation || report.family != binding.family)
        throw PairingFailure(reportBindingChanged);
    const CloudZoneID zone = binding.zone;
    CloudDatabase db = database(zone);
    if (!VideoRecordNames::marksFamily(co_await record(VideoRecordNames::deviceMarker(), zone, db), binding.family))
        throw PairingFailure(reportBindingChanged);

    const QString name = VideoRecordNames::report(binding.family);
    const std::optional<CloudRecord> stored = co_await record(name, zone, db);
    QMap<QUuid, QUuid> published;
    if (stored) {
        const FamilyVideoDeviceReport previous = decodeRecordPayload<FamilyVideoDeviceReport>(*stored);
        // A later stored time means this computer's clock went back since; the report in hand
        // is still its current state, and keeping the old one would leave the parents a stale
        // library with no word of why. Concurrent passes are caught by the save's condition.
        if (previous.observedAt > report.observedAt)
            qCInfo(familyVideoReportLog, "The stored video report is dated later than this one; replacing it.");
        const QSet<QUuid> stillWaiting = versionsAwaitingDecision(report);
        for (const ReportedVideo &video : previous.videos) {
            if (video.review && video.review->needsParentDecision() && !stillWaiting.contains(video.review->version))
                co_await removeReviewPreview(video.review->version, zone);
        }
        published = previous.thumbnailVersions.value_or(QMap<QUuid, QUuid>());
    }
    const QMap<QUuid, QUuid> wanted = report.thumbnailVersions.value_or(QMap<QUuid, QUuid>());
    const QList<QUuid> changed = changedThumbnails(published, wanted);

    // Each batch saves the whole report with the thumbnails published so far, so the
    // parents never read a version whose record is not there.
    CloudRecord written = stored.value_or(CloudRecord(videoReportType, CloudRecordID(name, zone)));
    for (qsizetype start = 0; start < std::max<qsizetype>(changed.size(), 1); start += thumbnailBatch) {
        QList<CloudRecord> thumbnails;
        QList<CloudRecordID> deletions;
        for (qsizetype index = start; index < std::min(changed.size(), start + thumbnailBatch); ++index) {
            const QUuid video = changed[index];
            const std::optional<QUuid> old = published.contains(video) ? std::optional(published.value(video)) : std::nullopt;
            if (wanted.contains(video)) {
                const VideoThumbnail thumbnail{report.family, report.device, video, wanted.value(video)};
                const std::optional<QByteArray> jpeg = reportedThumbnailJPEG(covers, thumbnail.version);
                if (!jpeg)
                    continue;
                CloudRecord saved(videoThumbnailType, CloudRecordID(thumbnail.recordName(), zone));
                saved.setValue(jpegKey, *jpeg);
                thumbnails.append(saved);
                published.insert(video, thumbnail.version);
            } else {
                published.remove(video);
            }
            if (old)
                deletions.append(CloudRecordID(VideoThumbnail{report.family, report.device, video, *old}.recordName(), zone));
        }
        report.thumbnailVersions = published;
        setRecordPayload(written, report.toJson());
        written = co_await saveRecord(written, thumbnails, deletions);
    }
}

} // namespace kivora

#pragma GCC diagnostic pop
