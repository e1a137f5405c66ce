// The parents' master copy of the family's shared-video catalogue in the household zone, its
// edits, and the copy each computer of the household receives in its control zone.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/VideoRecordNames.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <algorithm>
#include <exception>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(familyCatalogueLog, "FamilyCatalogue")

const QString revisionKey = QStringLiteral("revision");
const QString catalogueChanged = QStringLiteral("家庭视频库已变化。");

} // namespace

// Copies the catalogue into the control zone of each listed computer. Failures are held back until
// the loop ends, and just the last one is thrown, so an exception does not mean that no computer
// was updated.
QCoro::Task<void> FamilyPairing::publishFreeVideos(FamilyVideoCatalog catalog, Household household)
{
    if (catalog.family != household.id)
        throw PairingFailure(catalogueChanged);
    // Revision 0 is the catalogue of a family that never published one, so there is nothing to
    // deliver.
    if (catalog.revision <= 0 || household.devices.isEmpty())
        co_return;
    const QString name = VideoRecordNames::catalog(household.id);
    // One computer's failure never keeps the catalogue from the computers after it.
    std::exception_ptr lastFailure;
    for (const HouseholdDevice &device : std::as_const(household.devices)) {
        try {
            const CloudZoneID zone = DeviceZones::control(device.id, household.zone.ownerName);
            CloudDatabase db = database(zone);
            // A computer whose control zone lacks this family's marker gets no catalogue. It
            // counts as a failure, so the caller learns that the delivery is incomplete.
            if (!VideoRecordNames::marksFamily(co_await record(VideoRecordNames::deviceMarker(), zone, db), household.id)) {
                lastFailure = std::make_exception_ptr(PairingFailure(QStringLiteral("正在等待设备完成家庭配对。")));
                continue;
            }
            const std::optional<CloudRecord> stored = co_await record(name, zone, db);
            const std::optional<qint64> storedRevision = stored ? stored->valueAs<qint64>(revisionKey) : std::nullopt;
            // With 7 stored, a catalogue at 7 or 6 is skipped and one at 8 is written. This keeps
            // an older copy from replacing a newer one and lets callers publish again without
            // needless saves. A record without a revision is written over.
            if (storedRevision && *storedRevision >= catalog.revision)
                continue;
            CloudRecord written = stored.value_or(CloudRecord(QStringLiteral("KVFreeVideos"), CloudRecordID(name, zone)));
            written.setValue(revisionKey, catalog.revision);
            setRecordPayload(written, catalog.toJson());
            co_await saveRecord(written);
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    if (lastFailure)
        std::rethrow_exception(lastFailure);
}

// Returns the decoded value together with the record it came from, so that an edit can be saved on
// that same record.
QCoro::Task<FamilyPairing::LoadedParentCatalog> FamilyPairing::loadParentVideoCatalog(Household household)
{
    co_await checkHousehold(household.id, household.zone);
    const QString name = VideoRecordNames::catalog(household.id);
    const std::optional<CloudRecord> found = co_await record(name, household.zone, database(household.zone));
    // The new record exists only in memory; it reaches the cloud when a caller saves its first
    // edit.
    if (!found)
        co_return LoadedParentCatalog{ParentVideoCatalog{FamilyVideoCatalog::empty(household.id), {}},
                                      CloudRecord(QStringLiteral("KVFamilyVideos"), CloudRecordID(name, household.zone))};
    ParentVideoCatalog value = decodeRecordPayload<ParentVideoCatalog>(*found);
    if (value.catalog.family != household.id)
        throw PairingFailure(catalogueChanged);
    // A video that does not decode is left out, logged once, and saved back as it was.
    for (const FamilyVideoCatalog::Unreadable &video : value.catalog.unreadable)
        logSkippedEntryOnce(familyCatalogueLog(), QStringLiteral("家庭视频"), found->recordID(), video.json, video.reason);
    co_return LoadedParentCatalog{std::move(value), *found};
}

QCoro::Task<FamilyVideoCatalog> FamilyPairing::familyVideoCatalog(Household household)
{
    // The receipts stay behind; callers get the catalogue alone.
    co_return (co_await loadParentVideoCatalog(std::move(household))).value.catalog;
}

QCoro::Task<FamilyVideoCatalog> FamilyPairing::addSharedVideo(DouyinVideo work, QUuid id, Date added,
                                                              std::optional<QStringList> tags, Household household)
{
    LoadedParentCatalog loaded = co_await loadParentVideoCatalog(household);
    // A receipt marks an add with this id as done, so a repeated call edits nothing. Removing a
    // video leaves its receipt in place: after add A and remove A, a late repeat of add A does not
    // bring the video back.
    if (!loaded.value.receipts.contains(id)) {
        loaded.value.receipts.insert(id);
        loaded.value.catalog.add(work, id, added, tags);
        setRecordPayload(loaded.record, loaded.value.toJson());
        co_await saveRecord(loaded.record);
    }
    // Runs even when nothing was edited, so a repeated call can reach computers that an earlier
    // one missed. A failure here comes after the master copy was saved and does not undo it.
    co_await publishFreeVideos(loaded.value.catalog, household);
    co_return loaded.value.catalog;
}

QCoro::Task<void> FamilyPairing::updateSharedVideoTags(QStringList tags, QUuid id, Date selectedAt, Household household)
{
    LoadedParentCatalog loaded = co_await loadParentVideoCatalog(household);
    // A reference into `loaded`, so that loaded.value.toJson() below contains the edit.
    FamilyVideoCatalog &catalog = loaded.value.catalog;
    // updateTags silently ignores an unknown id, so a removed video has to be noticed here.
    if (std::none_of(catalog.videos.cbegin(), catalog.videos.cend(), [&](const SharedVideo &entry) { return entry.id == id; }))
        throw PairingFailure(QStringLiteral("这部视频已被移除。"));
    const QList<SharedVideo> before = catalog.videos;
    catalog.updateTags(tags, id, selectedAt);
    // Compares the entries and not the revision, because choosing the same tags again changes just
    // their time. That time must be saved too, or an older choice could still win later; computers
    // already at this revision are then skipped by the publish.
    if (catalog.videos != before) {
        setRecordPayload(loaded.record, loaded.value.toJson());
        co_await saveRecord(loaded.record);
    }
    co_await publishFreeVideos(catalog, household);
}

QCoro::Task<void> FamilyPairing::removeSharedVideo(QUuid id, Household household)
{
    LoadedParentCatalog loaded = co_await loadParentVideoCatalog(household);
    FamilyVideoCatalog &catalog = loaded.value.catalog;
    const auto entry =
        std::find_if(catalog.videos.begin(), catalog.videos.end(), [&](const SharedVideo &video) { return video.id == id; });
    // A video that is already gone is no error: the removal can be repeated and still publishes.
    if (entry != catalog.videos.end()) {
        catalog.videos.erase(entry);
        // The entry is erased directly, so the revision is raised by hand. Without this, computers
        // holding the current revision would be skipped and would keep the video.
        ++catalog.revision;
        setRecordPayload(loaded.record, loaded.value.toJson());
        co_await saveRecord(loaded.record);
    }
    co_await publishFreeVideos(catalog, household);
}

} // namespace kivora
