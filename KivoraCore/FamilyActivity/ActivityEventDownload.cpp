// The parents' side: reading the computers' published activity events into the archive.
#include "KivoraCore/FamilyActivity/ParentActivityArchive.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/SkippedRecord.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <exception>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(activityDownloadLog, "ActivityDownload")

const QString downloadRecordPrefix = QStringLiteral("device-audit-");
constexpr int downloadPageSize = 200;

// Cancellation is polled between steps; a cloud call already under way is not interrupted by this.
void throwIfCancelled(const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        throw OperationCancelled();
}

/// The event a fetched record holds, when it belongs in `archive`'s family and `device`'s
/// records; none for an event the parents never see. Throws what reading it throws, and
/// DecodingError for a payload beyond what an uploader writes inline or a value beyond the
/// family records' bounds, before its size costs time here.
std::optional<FamilyActivityEvent> archivedEventOf(const CloudRecord &record, const QUuid &family, const QUuid &device)
{
    const std::optional<QByteArray> payload = record.valueAs<QByteArray>(QStringLiteral("auditPayload"));
    if (!payload)
        throw PairingFailure(QStringLiteral("设备日志不完整。"));
    if (payload->size() > inlinePayloadLimit)
        throw DecodingError(QStringLiteral("auditPayload"), FamilyRecordBounds::refusedSentence);
    const QJsonValue json = Json::parse(*payload);
    FamilyRecordBounds::check(json);
    FamilyActivityEvent event = FamilyActivityEvent::fromJson(json);
    // The record's name must match the event inside it: a record "device-audit-42" that holds
    // event 43 is dropped. Such a mismatch returns no event instead of throwing, so the caller
    // does not list the record as unreadable.
    if (!event.isDeviceAuditEvent() || event.family != family || event.device != device
        || record.recordID().recordName != downloadRecordPrefix + event.id)
        return std::nullopt;
    return event;
}

} // namespace

// Visits the devices one after another, and a failure on one does not keep the others from being
// read. `household` and `cancel` are taken by value because the coroutine outlives the call that
// starts it; `archive` is a reference and must stay alive until the task ends.
QCoro::Task<QList<UnreadableActivityEvent>> FamilyPairing::downloadActivityEvents(Household household,
                                                                                  ParentActivityArchive &archive,
                                                                                  CancellationToken cancel)
{
    // Checked before any cloud call, since the archive's family decides below which events are
    // accepted.
    if (household.id != archive.family())
        throw PairingFailure(QStringLiteral("日志档案与当前家庭不一致。"));
    co_await checkHousehold(household.id, household.zone);

    QList<UnreadableActivityEvent> unreadable;
    std::exception_ptr firstFailure;
    for (const HouseholdDevice &device : std::as_const(household.devices)) {
        throwIfCancelled(cancel);
        try {
            const CloudZoneID zone = DeviceZones::activity(device.id, household.zone.ownerName);
            CloudDatabase db = database(zone);
            const std::optional<CloudRecord> marker = co_await record(QStringLiteral("household"), zone, db);
            const std::optional<QString> familyID =
                marker ? marker->valueAs<QString>(QStringLiteral("familyID")) : std::nullopt;
            // A zone without a marker, or with another family's marker, is passed over without an
            // error. A failure to read the marker does throw and counts as this device's failure.
            if (!familyID || *familyID != uuidText(household.id))
                continue;
            unreadable += co_await downloadDeviceEvents(device, zone, archive, cancel);
        } catch (const OperationCancelled &) {
            // Without this separate handler the one below would hold a cancellation back as a
            // device failure and go on to the next computer.
            throw;
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    // Raised after every device has had its turn. Pages stored by then stay in the archive with
    // their positions, so the next download continues from there.
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return unreadable;
}

// Reads one computer's changes page by page, from the position the archive holds up to the newest.
// Each page takes two fetches, one for the changed names and one for the payloads, and is stored
// before the next begins, so an interruption costs at most the page in progress.
QCoro::Task<QList<UnreadableActivityEvent>> FamilyPairing::downloadDeviceEvents(HouseholdDevice device, CloudZoneID zone,
                                                                                ParentActivityArchive &archive,
                                                                                CancellationToken cancel)
{
    std::optional<QByteArray> token = archive.position(device.id);
    bool restarted = false;
    QList<UnreadableActivityEvent> unreadable;
    for (;;) {
        throwIfCancelled(cancel);
        // True for a token taken from the previous page as well as for the stored one. Noted per
        // round because the handler below can gain nothing from a restart when the failed request
        // had no token.
        const bool fromStoredToken = token.has_value();
        try {
            CloudDatabase db = database(zone);
            // No fields are requested with the changes: type and name are enough to choose the
            // records, and the payloads follow in fetchRecords().
            const QStringList noKeys;
            const CloudZoneChanges changes =
                co_await db.fetchZoneChanges(zone, token.value_or(QByteArray()), noKeys, downloadPageSize);
            QList<CloudRecordID> ids;
            // Deletions among the changes are not read, so an archived event stays when its cloud
            // record is removed.
            for (const CloudRecordResult &changed : changes.modifications.results) {
                // Fails the whole page, which leaves the stored position before it, so the record
                // is asked for again next time.
                if (changed.error)
                    throw *changed.error;
                if (changed.record && changed.record->recordType() == u"KVActivityEvent"
                    && changed.recordID.recordName.startsWith(downloadRecordPrefix))
                    ids.append(changed.recordID);
            }
            QList<FamilyActivityEvent> page;
            if (!ids.isEmpty()) {
                const QStringList payloadKey{QStringLiteral("auditPayload")};
                const CloudRecordResults fetched = co_await db.fetchRecords(ids, payloadKey);
                for (const CloudRecordID &id : std::as_const(ids)) {
                    const CloudRecordResult *entry = fetched.find(id);
                    // A missing answer is an error, because moving on would put the position past
                    // a record nobody has read. UnknownItem below is different: the record was
                    // deleted between the two fetches, so there is nothing to keep.
                    if (!entry)
                        throw PairingFailure(QStringLiteral("设备日志读取不完整。"));
                    if (entry->error) {
                        if (entry->error->code() == CloudErrorCode::UnknownItem)
                            continue;
                        throw *entry->error;
                    }
                    // One record that does not read is skipped and reported: failing the
                    // page would hold this computer's position before it for good.
                    try {
                        if (std::optional<FamilyActivityEvent> event = archivedEventOf(*entry->record, archive.family(), device.id))
                            page.append(*event);
                    } catch (const std::exception &failure) {
                        // Logged here once; the parents see UnreadableActivityEvent::line().
                        skippedRecordLine(activityDownloadLog(), QStringLiteral("设备日志"), id.recordName, failure);
                        unreadable.append({device.id, id.recordName, QString::fromUtf8(failure.what())});
                    }
                }
            }
            // Last point to stop before the archive changes; a page cancelled here is fetched
            // again later.
            throwIfCancelled(cancel);
            // Called for an empty page too, since the position still has to move past changes that
            // hold no event.
            archive.store(page, device.id, changes.changeToken);
            if (!changes.moreComing)
                co_return unreadable;
            token = changes.changeToken;
        } catch (const CloudError &error) {
            // An expired token gets one restart from the beginning of the zone. Events read a
            // second time are ignored by the archive's primary key. A second expiry, or any other
            // cloud error, goes to the caller.
            if (error.code() != CloudErrorCode::ChangeTokenExpired || restarted || !fromStoredToken)
                throw;
            token.reset();
            restarted = true;
        }
    }
}

} // namespace kivora
