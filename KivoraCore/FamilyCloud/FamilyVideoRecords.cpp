// This computer's side of the family's videos: the free-video catalogue and the parents'
// requests it reads from its control zone, and the library report, thumbnails and review
// previews it writes into its activity zone.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/PrivateFiles.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QFileInfo>

namespace kivora {

namespace {

/// At most this many records go into one modification.
constexpr qsizetype videoRecordBatch = 400;

const QString videoReportType = QStringLiteral("KVVideoLibraryReport");
const QString videoThumbnailType = QStringLiteral("KVVideoThumbnail");
const QString reviewAssetType = QStringLiteral("KVVideoReviewAsset");
const QString catalogPrefix = QStringLiteral("videos-");
const QString catalogOfAnotherFamily = QStringLiteral("视频库与当前家庭不匹配。");
const QString requestsPrefix = QStringLiteral("video-cache-requests-");
const QString requestsOfAnotherDevice = QStringLiteral("视频缓存请求与设备不匹配。");
const QString deviceMarkerName = QStringLiteral("household");
const QString coverKey = QStringLiteral("coverID");
const QString missingAnswer = QStringLiteral("iCloud 未返回所请求的记录。");
const QString videoKey = QStringLiteral("videoID");
const QString imageKey = QStringLiteral("image");
const QString unconfirmedSave = QStringLiteral("iCloud 未确认保存。");
const QString reportPrefix = QStringLiteral("video-library-");
const QString previewBindingChanged = QStringLiteral("家庭绑定已变化。");
const QString previewEmpty = QStringLiteral("审核文件为空。");
const QString reviewPrefix = QStringLiteral("video-review-");
const QString versionKey = QStringLiteral("version");
const QString sizeKey = QStringLiteral("size");
const QString fileKey = QStringLiteral("file");
const QString previewVersionDiffers = QStringLiteral("审核文件版本不符。");
const QString previewLengthChanged = QStringLiteral("审核文件长度已变化。");
const QString reportBindingChanged = QStringLiteral("视频上报的设备绑定已变化。");

CloudZoneID videoControlZone(const MacActivityBinding &binding)
{
    return DeviceZones::control(binding.installation, binding.zone.ownerName);
}

/// The household a device zone's "household" record names; null when none.
QUuid markedFamily(const std::optional<CloudRecord> &marker)
{
    const auto text = marker ? marker->valueAs<QString>(QStringLiteral("familyID")) : std::nullopt;
    return text ? QUuid::fromString(*text) : QUuid();
}

QString thumbnailName(const QUuid &video)
{
    return QStringLiteral("thumbnail-") + DeviceZones::idText(video);
}

} // namespace

QCoro::Task<FamilyVideoCatalog> FamilyPairing::familyVideoCatalog(MacActivityBinding binding)
{
    const CloudZoneID control = videoControlZone(binding);
    const std::optional<CloudRecord> found =
        co_await record(catalogPrefix + DeviceZones::idText(binding.family), control, database(control));
    if (!found)
        co_return FamilyVideoCatalog::empty(binding.family);
    FamilyVideoCatalog catalog = decodeRecordPayload<FamilyVideoCatalog>(*found);
    if (catalog.family != binding.family)
        throw PairingFailure(catalogOfAnotherFamily);
    co_return catalog;
}

QCoro::Task<FamilyPairing::VideoRequests> FamilyPairing::deviceCacheRequests(MacActivityBinding binding)
{
    const CloudZoneID control = videoControlZone(binding);
    const std::optional<CloudRecord> found = co_await record(
        requestsPrefix + DeviceZones::idText(binding.family), control, database(control));
    if (!found)
        co_return VideoRequests();
    DeviceCacheRequests decoded = decodeRecordPayload<DeviceCacheRequests>(*found);
    if (decoded.family != binding.family || decoded.device != binding.installation)
        throw PairingFailure(requestsOfAnotherDevice);
    co_return VideoRequests{std::move(decoded.requests), std::move(decoded.playbackKey)};
}

QCoro::Task<void> FamilyPairing::publishVideoReport(FamilyVideoDeviceReport report, MacActivityBinding binding,
                                                    CoverLoader covers)
{
    if (report.device != binding.installation || report.family != binding.family)
        throw PairingFailure(reportBindingChanged);
    const CloudZoneID zone = binding.zone;
    CloudDatabase db = database(zone);
    if (markedFamily(co_await record(deviceMarkerName, zone, db)) != binding.family)
        throw PairingFailure(reportBindingChanged);

    // Thumbnails first, so that the parents never read a cover version whose image is not
    // there yet; only those whose cover changed since they were written.
    const QMap<QUuid, QUuid> versions = report.thumbnailVersions.value_or(QMap<QUuid, QUuid>());
    QList<QUuid> videos = versions.keys();
    std::unique_ptr<QTemporaryDir> folder;
    for (qsizetype start = 0; start < videos.size(); start += videoRecordBatch) {
        QList<CloudRecordID> ids;
        for (qsizetype index = start; index < std::min(videos.size(), start + videoRecordBatch); ++index)
            ids.append(CloudRecordID(thumbnailName(videos[index]), zone));
        const CloudRecordResults stored = co_await db.fetchRecords(ids, QStringList(coverKey));
        QList<CloudRecord> saves;
        for (qsizetype index = start; index < std::min(videos.size(), start + videoRecordBatch); ++index) {
            const QUuid video = videos[index];
            const QUuid cover = versions.value(video);
            const CloudRecordID id(thumbnailName(video), zone);
            const CloudRecordResult *entry = stored.find(id);
            if (!entry)
                throw PairingFailure(missingAnswer);
            if (entry->error && entry->error->code() != CloudErrorCode::UnknownItem)
                throw *entry->error;
            CloudRecord thumbnail = entry->record ? *entry->record : CloudRecord(videoThumbnailType, id);
            if (thumbnail.valueAs<QString>(coverKey) == DeviceZones::idText(cover))
                continue;
            const QByteArray image = covers(cover);
            if (!folder)
                folder = newPrivateFolder();
            thumbnail.setValue(videoKey, DeviceZones::idText(video));
            thumbnail.setValue(coverKey, DeviceZones::idText(cover));
            thumbnail.setValue(imageKey, CloudAsset{writePrivateFile(*folder, image)});
            saves.append(thumbnail);
        }
        if (saves.isEmpty())
            continue;
        const CloudModifyResult result = co_await db.modifyRecords(saves, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
        for (const CloudRecord &saved : std::as_const(saves)) {
            const CloudRecordResult *own = result.saveResults.find(saved.recordID());
            if (!own || (!own->error && !own->record))
                throw PairingFailure(unconfirmedSave);
            if (own->error)
                throw *own->error;
        }
    }

    const QString name = reportPrefix + DeviceZones::idText(binding.installation);
    std::optional<CloudRecord> stored = co_await record(name, zone, db);
    CloudRecord written = stored.value_or(CloudRecord(videoReportType, CloudRecordID(name, zone)));
    setRecordPayload(written, report.toJson());
    co_await saveRecord(written);
}

QCoro::Task<void> FamilyPairing::uploadReviewPreview(QString file, QUuid version, MacActivityBinding binding)
{
    const CloudZoneID zone = binding.zone;
    CloudDatabase db = database(zone);
    if (markedFamily(co_await record(deviceMarkerName, zone, db)) != binding.family)
        throw PairingFailure(previewBindingChanged);
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= 0)
        throw PairingFailure(previewEmpty);
    const qint64 size = info.size();
    const QString versionText = DeviceZones::idText(version);
    const QString name = reviewPrefix + versionText;
    std::optional<CloudRecord> stored = co_await record(name, zone, db);
    CloudRecord preview = stored.value_or(CloudRecord(reviewAssetType, CloudRecordID(name, zone)));
    preview.setValue(versionKey, versionText);
    preview.setValue(sizeKey, size);
    preview.setValue(fileKey, CloudAsset{file});
    const CloudRecord saved = co_await saveRecord(preview);
    if (saved.valueAs<QString>(versionKey) != versionText)
        throw PairingFailure(previewVersionDiffers);
    const std::optional<CloudAsset> copy = saved.valueAs<CloudAsset>(fileKey);
    if (!copy || QFileInfo(copy->filePath).size() != size)
        throw PairingFailure(previewLengthChanged);
}

} // namespace kivora
