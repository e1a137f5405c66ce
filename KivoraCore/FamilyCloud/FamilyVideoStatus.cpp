// The parents' side of one computer's videos: its requests record with the family's playback
// key, the read of its library report and thumbnails, and the requests the parents send it.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/VideoRecordNames.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QJsonArray>

#include <algorithm>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(familyVideoStatusLog, "FamilyVideoStatus")

const QString cacheRequestsType = QStringLiteral("KVVideoCacheRequests");
const QString reviewChanged = QStringLiteral("审核状态已变化。");

// Looks in the household value the caller passed in; it does not ask the cloud.
bool listsDevice(const Household &household, const QUuid &device)
{
    return std::any_of(household.devices.cbegin(), household.devices.cend(),
                       [&](const HouseholdDevice &candidate) { return candidate.id == device; });
}

/// Whether `request` decides on exactly the review of `video` that waits for the parents.
bool decidesWaitingReview(const std::optional<FamilyVideoDeviceReport> &report, const QUuid &video,
                          const SharedCacheRequest &request)
{
    if (!report)
        return false;
    const auto reported = std::find_if(report->videos.cbegin(), report->videos.cend(),
                                       [&](const ReportedVideo &candidate) { return candidate.id == video; });
    // The version ties a decision to the review the parent saw. If the request names version A and
    // the computer has since reported version B, the answer is false, even though a review of the
    // same video is still waiting.
    return reported != report->videos.cend() && reported->review && reported->review->needsParentDecision()
        && request.version == reported->review->version;
}

} // namespace

// Loads the requests of one computer together with their record, so that callers can change the
// value and save it on the record it was read from.
QCoro::Task<FamilyPairing::CacheRequestsRecord> FamilyPairing::cacheRequestsRecord(QUuid family, QUuid device,
                                                                                  CloudZoneID zone)
{
    const QString name = VideoRecordNames::cacheRequests(family);
    const std::optional<CloudRecord> found = co_await record(name, zone, database(zone));
    // With no record yet, the caller gets a blank value bound to this family and device; nothing
    // is written until the caller saves it.
    if (!found)
        co_return CacheRequestsRecord{CloudRecord(cacheRequestsType, CloudRecordID(name, zone)),
                                      DeviceCacheRequests::blank(family, device)};
    DeviceCacheRequests value = decodeRecordPayload<DeviceCacheRequests>(*found);
    // The ids inside the payload must match as well, so requests meant for another computer are
    // neither shown nor extended.
    if (value.family != family || value.device != device)
        throw PairingFailure(QStringLiteral("视频缓存请求与设备不匹配。"));
    // A request that does not decode is left out, logged once, and saved back as it was.
    for (const DeviceCacheRequests::Unreadable &request : value.unreadable)
        logSkippedEntryOnce(familyVideoStatusLog(), QStringLiteral("视频请求"), found->recordID(),
                            QJsonArray{request.video, request.request}, request.reason);
    co_return CacheRequestsRecord{*found, std::move(value)};
}

QCoro::Task<void> FamilyPairing::ensurePlaybackKey(QUuid family, QUuid device, CloudZoneID zone, QStringList members)
{
    CacheRequestsRecord stored = co_await cacheRequestsRecord(family, device, zone);
    // An accepted key is left alone and nothing is written. Making a new one on each call would
    // replace the key the computer reads from this record.
    if (stored.value.hasKeyFor(members))
        co_return;
    // Key and members change in one save, so the record never pairs a new key with the old member
    // list. The requests already in the record are kept.
    stored.value.playbackKey = Crypto::randomBytes(DeviceCacheRequests::playbackKeyBytes);
    stored.value.playbackMembers = members;
    setRecordPayload(stored.record, stored.value.toJson());
    co_await saveRecord(stored.record);
}

// Gives back the undecoded record, since the caller also needs its id for the log.
QCoro::Task<std::optional<CloudRecord>> FamilyPairing::videoLibraryRecord(Household household, CloudZoneID zone)
{
    co_return co_await record(VideoRecordNames::report(household.id), zone, database(zone));
}

// Reads in two zones: the marker and the library report come from the computer's activity zone,
// the requests and the playback key from its control zone. The result carries the key, which
// videoStatus removes before passing the status on.
QCoro::Task<FamilyPairing::DeviceVideoStatus> FamilyPairing::videoStatusWithKey(QUuid device, Household household)
{
    if (!listsDevice(household, device))
        throw PairingFailure(QStringLiteral("请重新选择家庭设备。"));
    const QString owner = household.zone.ownerName;
    const CloudZoneID activity = DeviceZones::activity(device, owner);
    const CloudZoneID control = DeviceZones::control(device, owner);
    // A computer without this family's marker yields an empty status, not an error. A review
    // decision sent to it is still refused, because decidesWaitingReview finds no report.
    if (!VideoRecordNames::marksFamily(co_await record(VideoRecordNames::deviceMarker(), activity, database(activity)),
                                       household.id))
        co_return DeviceVideoStatus();

    DeviceVideoStatus status;
    // A missing report is allowed: status.report stays empty, and the requests and key are still
    // read.
    if (const std::optional<CloudRecord> reportRecord = co_await videoLibraryRecord(household, activity)) {
        status.report = decodeRecordPayload<FamilyVideoDeviceReport>(*reportRecord);
        if (status.report->family != household.id || status.report->device != device)
            throw PairingFailure(QStringLiteral("视频状态与家庭设备不匹配。"));
        // A video that does not decode is left out and logged once; the others are shown.
        for (const FamilyVideoDeviceReport::Unreadable &video : status.report->unreadable)
            logSkippedEntryOnce(familyVideoStatusLog(), QStringLiteral("视频状态"), reportRecord->recordID(), video.json,
                                video.reason);
    }
    CacheRequestsRecord requests = co_await cacheRequestsRecord(household.id, device, control);
    status.requests = std::move(requests.value.requests);
    status.playbackKey = std::move(requests.value.playbackKey);
    co_return status;
}

QCoro::Task<FamilyPairing::DeviceVideoStatus> FamilyPairing::videoStatus(QUuid device, Household household)
{
    DeviceVideoStatus status = co_await videoStatusWithKey(device, std::move(household));
    // Callers that just show the status do not receive the playback key.
    status.playbackKey.reset();
    co_return status;
}

QCoro::Task<QByteArray> FamilyPairing::thumbnailJPEG(VideoThumbnail thumbnail, Household household)
{
    // Checked before the zone is built from the thumbnail's device, so a thumbnail of another
    // family or of an unlisted computer is never looked up.
    if (thumbnail.family != household.id || !listsDevice(household, thumbnail.device))
        throw PairingFailure(QStringLiteral("封面与家庭设备不匹配。"));
    const CloudZoneID zone = DeviceZones::activity(thumbnail.device, household.zone.ownerName);
    const std::optional<CloudRecord> found = co_await record(thumbnail.recordName(), zone, database(zone));
    const auto jpeg = found ? found->valueAs<QByteArray>(QStringLiteral("jpeg")) : std::nullopt;
    // A missing record and a record without image data end the same way. This can happen in normal
    // use: publishVideoReport deletes the record of the old version when it saves a new one, so a
    // thumbnail taken from an earlier report may be gone.
    if (!jpeg)
        throw PairingFailure(QStringLiteral("视频封面已更新。"));
    co_return *jpeg;
}

// Checks the request against current cloud data, then the computer's marker, and only then adds it
// to the computer's requests record. A failed check throws before anything is written.
QCoro::Task<void> FamilyPairing::sendCacheRequest(SharedCacheRequest request, QUuid video, QUuid device,
                                                  Household household)
{
    if (!listsDevice(household, device))
        throw PairingFailure(QStringLiteral("设备已移除。"));
    // A review decision needs a review that is waiting in the computer's report; other actions
    // need the video to be in the parents' catalogue instead.
    if (isReviewAction(request.action)) {
        // The report is read again here, so the decision is compared with what the computer last
        // published and not with what the caller last displayed.
        const DeviceVideoStatus status = co_await videoStatusWithKey(device, household);
        if (!decidesWaitingReview(status.report, video, request))
            throw PairingFailure(reviewChanged);
    } else {
        const LoadedParentCatalog loaded = co_await loadParentVideoCatalog(household);
        const QList<SharedVideo> &shared = loaded.value.catalog.videos;
        if (std::none_of(shared.cbegin(), shared.cend(), [&](const SharedVideo &entry) { return entry.id == video; }))
            throw PairingFailure(QStringLiteral("分享视频已移除。"));
    }
    const CloudZoneID control = DeviceZones::control(device, household.zone.ownerName);
    // This is the marker of the control zone, where the request will be written;
    // videoStatusWithKey looked at the one in the activity zone, and the catalogue branch has
    // checked none.
    if (!VideoRecordNames::marksFamily(co_await record(VideoRecordNames::deviceMarker(), control, database(control)),
                                       household.id))
        throw PairingFailure(QStringLiteral("这台电脑的家庭绑定已变化。"));
    CacheRequestsRecord stored = co_await cacheRequestsRecord(household.id, device, control);
    // The record is read just before this and written back whole, so requests for other videos,
    // the playback key and its members go back with it.
    stored.value.requests.insert(video, request);
    setRecordPayload(stored.record, stored.value.toJson());
    co_await saveRecord(stored.record);
}

} // namespace kivora
