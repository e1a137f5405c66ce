// Publishing this computer's device audit events into its activity zone.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

namespace {

const QString uploadRecordType = QStringLiteral("KVActivityEvent");
const QString uploadPayloadField = QStringLiteral("auditPayload");

[[noreturn]] void throwBindingChanged()
{
    throw InactiveDeviceBinding(QStringLiteral("日志的设备或家庭绑定已变化。"));
}

// The name is derived from the event's id, so uploading the same event twice meets the same record
// instead of creating another.
CloudRecord auditRecord(const FamilyActivityEvent &event, const CloudZoneID &zone)
{
    CloudRecord record(uploadRecordType, CloudRecordID(QStringLiteral("device-audit-") + event.id, zone));
    record.setValue(uploadPayloadField, Json::serialize(event.toJson()));
    return record;
}

} // namespace

// Events that are not device audit events are dropped without an error. One remaining event with a
// foreign family or device refuses the whole batch before anything is sent.
QCoro::Task<void> FamilyPairing::uploadActivityEvents(QList<FamilyActivityEvent> events, MacActivityBinding binding)
{
    QList<FamilyActivityEvent> kept;
    for (const FamilyActivityEvent &event : std::as_const(events)) {
        if (event.isDeviceAuditEvent())
            kept.append(event);
    }
    if (kept.isEmpty())
        co_return;
    for (const FamilyActivityEvent &event : std::as_const(kept)) {
        if (event.family != binding.family || event.device != binding.installation)
            throwBindingChanged();
    }

    CloudDatabase db = database(binding.zone);
    const std::optional<CloudRecord> marker = co_await record(QStringLiteral("household"), binding.zone, db);
    const std::optional<QString> familyID = marker ? marker->valueAs<QString>(QStringLiteral("familyID")) : std::nullopt;
    // The zone must still carry this family's marker; a missing marker counts as a changed binding
    // as well.
    if (!familyID || *familyID != uuidText(binding.family))
        throwBindingChanged();

    QList<CloudRecord> records;
    for (const FamilyActivityEvent &event : std::as_const(kept))
        records.append(auditRecord(event, binding.zone));
    const QList<CloudRecordID> noDeletions;
    // The records are newly built, so under this policy a name that already exists on the server
    // is refused with ServerRecordChanged instead of being overwritten. The loop below decides
    // whether that refusal matters.
    const CloudModifyResult result =
        co_await db.modifyRecords(records, noDeletions, CloudSavePolicy::IfServerRecordUnchanged, false);

    // `records` was filled in the order of `kept`, so index i names the same event in both.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const CloudRecordID id = records.at(i).recordID();
        const CloudRecordResult *outcome = result.saveResults.find(id);
        if (!outcome)
            throw PairingFailure(QStringLiteral("iCloud 尚未确认这批日志。"));
        if (!outcome->error)
            continue;
        const CloudError refusal = *outcome->error;
        if (refusal.code() != CloudErrorCode::ServerRecordChanged)
            throw refusal;
        // The refusal may come without the server's record, which is then fetched by name.
        std::optional<CloudRecord> existing = refusal.serverRecord();
        if (!existing) {
            existing = co_await record(id.recordName, binding.zone, db);
            if (!existing)
                throw refusal;
        }
        const std::optional<QByteArray> payload = existing->valueAs<QByteArray>(uploadPayloadField);
        if (existing->recordType() != uploadRecordType || !payload)
            throw refusal;
        const FamilyActivityEvent stored = FamilyActivityEvent::fromJson(Json::parse(*payload));
        // An equal event already on the server counts as uploaded, so repeating a batch whose
        // answer was lost succeeds. A different event under the same id raises the refusal.
        if (!stored.isSameEvent(kept.at(i)))
            throw refusal;
    }
}

} // namespace kivora
