// Where a child lives: the parents' side keeps each computer's assigned-child records in
// step with the child and moves the child from one computer to the next with its backup;
// the computer lists what is assigned to it.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/SkippedRecord.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/DeviceReceipt.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Cloud/CloudDatabaseReads.h"
#include "KivoraPlatform/Crypto/Crypto.h"

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(householdAssignmentsLog, "HouseholdAssignments")

const QString withdrawnKey = QStringLiteral("withdrawn");
const QStringList withdrawnKeys{withdrawnKey};
const QStringList noExtraKeys;

/// The revision at which the computer was withdrawn; 0 when the field is absent or no integer.
qint64 withdrawnAt(const CloudRecord &record)
{
    return record.valueAs<qint64>(withdrawnKey).value_or(0);
}

/// The receipt of a record, or none when its payload does not decode.
std::optional<DeviceReceipt> decodedReceipt(const CloudRecord &record)
{
    try {
        return decodeRecordPayload<DeviceReceipt>(record);
    } catch (const PairingFailure &) {
    } catch (const DecodingError &) {
    }
    return std::nullopt;
}

/// Whether `record`, in a zone of the parents, was written by them alone: neither made nor
/// last changed by this computer's account. Where this computer runs under the parents' own
/// account nothing tells them apart.
bool writtenByParents(const CloudRecord &record)
{
    if (record.recordID().zoneID.isOwnedByCurrentUser())
        return true;
    const QString self = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    const std::optional<QString> creator = record.creatorUserRecordName();
    const std::optional<QString> modifier = record.lastModifiedUserRecordName();
    return creator && modifier && *creator != self && *modifier != self;
}

/// The record's backup, signed under `signer` for `child` in `generation`, or none with
/// `refusal` set when the file is not the one saved, its signature does not verify, or it
/// does not decode within the family records' bounds: one child's backup does not end the
/// pass.
std::optional<ChildBackup> offeredBackup(const CloudRecord &record, const std::optional<QByteArray> &signer,
                                         const QUuid &child, qint64 generation, std::optional<QString> &refusal)
{
    try {
        return BackupAsset::readSigned(record, signer, child, generation);
    } catch (const PairingFailure &failure) {
        if (failure.message() != BackupAsset::mismatchSentence)
            throw;
        refusal = BackupAsset::mismatchSentence;
    } catch (const DecodingError &) {
        refusal = BackupAsset::unreadableSentence;
    }
    return std::nullopt;
}

/// The child of a live assigned-child record, or none when its payload does not decode.
std::optional<HouseholdChild> storedAssignment(const CloudRecord &record)
{
    try {
        return decodeRecordPayload<HouseholdChild>(record);
    } catch (const PairingFailure &) {
    } catch (const DecodingError &) {
    }
    return std::nullopt;
}

UnreadableAssignment unreadableAssignment(const CloudRecord &record, const QString &reason)
{
    const QString &name = record.recordID().recordName;
    const QUuid child = QUuid::fromString(name);
    return UnreadableAssignment{name, record.recordChangeTag(),
                                child.isNull() || uuidText(child) != name ? std::nullopt : std::optional<QUuid>(child),
                                reason};
}

} // namespace

QCoro::Task<void> FamilyPairing::reconcileAssignment(HouseholdChild child, std::optional<QUuid> device,
                                                     Household household)
{
    const QString name = uuidText(child.id);
    const CloudZoneID householdZone = household.zone;
    const QString owner = householdZone.ownerName;
    std::optional<CloudRecord> childRecord = co_await record(name, householdZone, noExtraKeys);
    if (!childRecord)
        co_return;
    HouseholdChild current = decodeRecordPayload<HouseholdChild>(*childRecord);
    if (current.revision != child.revision || current.device != device)
        co_return; // the parents' copy is stale: a later pass takes the child

    if (current.previousDevice) {
        const CloudZoneID left = DeviceZones::control(*current.previousDevice, owner);
        std::optional<CloudRecord> assigned = co_await record(name, left, withdrawnKeys);
        if (assigned && withdrawnAt(*assigned) < current.revision) {
            const std::optional<CloudRecord> whole = co_await record(name, householdZone, database(householdZone));
            if (!whole || !BackupAsset::copy(*whole, *assigned))
                throw PairingFailure(QStringLiteral("换机备份尚未就绪。"));
            assigned->setValue(withdrawnKey, current.revision);
            assigned->setValue(QStringLiteral("retiredGeneration"), current.generation - 1);
            assigned->removeValue(QStringLiteral("payload"));
            assigned->removeValue(QStringLiteral("largePayload"));
            co_await saveRecord(*assigned);
        }
        current.previousDevice.reset();
        setRecordPayload(*childRecord, current.toJson());
        co_await saveRecord(*childRecord);
        co_return;
    }
    if (!device)
        co_return;

    const CloudZoneID control = DeviceZones::control(*device, owner);
    const CloudZoneID activity = DeviceZones::activity(*device, owner);
    const QStringList receiptKeys{QStringLiteral("generation"), QStringLiteral("released")};
    const std::optional<CloudRecord> receipt = co_await record(name, activity, receiptKeys);
    const QString tag = receipt ? receipt->recordChangeTag() : QString();
    const bool newReceipt = receipt && receipt->valueAs<qint64>(QStringLiteral("generation")) == current.generation
        && !tag.isEmpty() && current.lastReport != tag;
    if (newReceipt) {
        if (const std::optional<DeviceReceipt> decoded = decodedReceipt(*receipt)) {
            const std::optional<qint64> released = receipt->valueAs<qint64>(QStringLiteral("released"));
            if (current.destination && released == current.revision) {
                // The old computer has released the child: its backup goes with the child,
                // under the key the directory holds for that computer.
                const std::optional<CloudRecord> whole = co_await record(name, activity, database(activity));
                if (!whole || whole->recordChangeTag() != tag || !BackupAsset::copy(*whole, *childRecord))
                    co_return;
                const ConfirmedHousehold confirmed = co_await confirmHousehold(household);
                BackupAsset::vouch(*childRecord, confirmed.directory.signingKey(*device));
            }
            if (!current.apply(*decoded, child.generation, released, tag))
                co_return;
            setRecordPayload(*childRecord, current.toJson());
            co_await saveRecord(*childRecord);
            if (current.device != device)
                co_return; // the hand-over has just completed
        }
    }

    std::optional<CloudRecord> assigned = co_await record(name, control, withdrawnKeys);
    std::optional<HouseholdChild> stored;
    if (assigned) {
        if (assigned->hasValue(withdrawnKey)) {
            if (withdrawnAt(*assigned) >= current.revision)
                co_return;
        } else {
            // A copy that does not decode is written again from the child record, which does.
            stored = storedAssignment(*assigned);
            if (stored
                && (current.revision < stored->revision
                    || (current.revision == stored->revision && current.lastReport == stored->lastReport)))
                co_return; // the computer has this state already
            if (current.revision < 1)
                co_return;
        }
    } else {
        if (current.revision < 1)
            co_return;
        assigned = CloudRecord(QStringLiteral("KVAssignedChild"), CloudRecordID(name, control));
    }
    if (current.generation >= 2 && (!stored || stored->generation != current.generation)) {
        const std::optional<CloudRecord> whole = co_await record(name, householdZone, database(householdZone));
        if (!whole || !BackupAsset::copy(*whole, *assigned))
            throw PairingFailure(QStringLiteral("正在等待换机备份。"));
    }
    if (assigned->hasValue(withdrawnKey))
        assigned->removeValue(withdrawnKey);
    setRecordPayload(*assigned, current.toJson());
    co_await saveRecord(*assigned);
}

QCoro::Task<std::optional<MacActivityBinding>> FamilyPairing::macAssignments(QUuid installation)
{
    const std::optional<PairedMacEndpoint> endpoint = co_await pairedEndpoint(installation);
    if (!endpoint)
        co_return std::nullopt;
    const CloudZoneID control = DeviceZones::control(installation, endpoint->activity.ownerName);
    const QList<CloudRecord> listed = co_await records(QStringLiteral("KVAssignedChild"), control);
    // The children's receipts (named as their records) in one request.
    QList<CloudRecordID> receiptIDs;
    for (const CloudRecord &assigned : listed) {
        if (!assigned.hasValue(withdrawnKey))
            receiptIDs.append(CloudRecordID(assigned.recordID().recordName, endpoint->activity));
    }
    auto ownKey = [this] { return std::optional<QByteArray>(ownBackupPublicKey()); };
    std::optional<MacActivityBinding> binding;
    if (receiptIDs.isEmpty()) {
        binding = listedAssignments(*endpoint, listed, std::nullopt, ownKey);
    } else {
        binding = co_await readAssignmentsWithReceipts(*endpoint, listed, receiptIDs);
    }
    if (binding)
        reportUnreadableAssignments(*binding);
    co_return binding;
}

QCoro::Task<std::optional<MacActivityBinding>>
FamilyPairing::readAssignmentsWithReceipts(PairedMacEndpoint endpoint, QList<CloudRecord> listed,
                                           QList<CloudRecordID> receiptIDs)
{
    auto ownKey = [this] { return std::optional<QByteArray>(ownBackupPublicKey()); };
    // The children's records are decoded and their seeds checked on the container's worker,
    // with this computer's public key once it is known; the first pass that needs it reads
    // it here and goes through the listing again.
    using WorkerRead = std::pair<std::optional<MacActivityBinding>, std::optional<CloudRecordResults>>;
    auto onWorker = [endpoint, listed, known = m_backupPublicKey](CloudRecordResults receipts) {
        auto knownKey = [&known] { return known; };
        std::optional<MacActivityBinding> binding = listedAssignments(endpoint, listed, receipts, knownKey);
        if (binding)
            return WorkerRead(std::move(binding), std::nullopt);
        return WorkerRead(std::nullopt, std::move(receipts));
    };
    std::optional<CloudRecordResults> receipts;
    try {
        WorkerRead read =
            co_await database(endpoint.activity).fetchRecordsThenRead(receiptIDs, std::nullopt, std::move(onWorker));
        if (read.first)
            co_return std::move(read.first);
        receipts = std::move(read.second);
    } catch (const CloudError &error) {
        if (!meansAbsentRecord(error))
            throw;
    }
    co_return listedAssignments(endpoint, listed, receipts, ownKey);
}

void FamilyPairing::reportUnreadableAssignments(MacActivityBinding &binding)
{
    const CloudZoneID control = DeviceZones::control(binding.installation, binding.zone.ownerName);
    for (const UnreadableAssignment &record : std::as_const(binding.unreadable)) {
        const CloudRecordID id(record.recordName, control);
        if (!firstSkipOf(id, QJsonValue(record.version)))
            continue;
        binding.problems.append(skippedRecordLine(householdAssignmentsLog(), UnreadableAssignment::kind, record.recordName,
                                                  std::runtime_error(record.reason.toStdString())));
    }
}

QByteArray FamilyPairing::ownBackupPublicKey()
{
    if (!m_backupPublicKey)
        m_backupPublicKey = Crypto::ed25519PublicKey(backupSigningKey());
    return *m_backupPublicKey;
}

std::optional<MacActivityBinding>
FamilyPairing::listedAssignments(const PairedMacEndpoint &endpoint, const QList<CloudRecord> &listed,
                                 const std::optional<CloudRecordResults> &receipts,
                                 const std::function<std::optional<QByteArray>()> &ownKey)
{
    const QUuid installation = endpoint.device;
    MacActivityBinding binding{endpoint.family, installation, endpoint.activity, {}, {}};
    for (const CloudRecord &assigned : listed) {
        if (assigned.hasValue(withdrawnKey))
            continue;
        // A record this computer cannot read is set aside with the child its name gives:
        // leaving it out would read as the child's withdrawal and take the child off.
        std::optional<HouseholdChild> decoded;
        try {
            decoded = decodeRecordPayload<HouseholdChild>(assigned);
        } catch (const DecodingError &failure) {
            binding.unreadable.append(unreadableAssignment(assigned, QString::fromUtf8(failure.what())));
        } catch (const PairingFailure &failure) {
            binding.unreadable.append(unreadableAssignment(assigned, failure.message()));
        }
        if (!decoded)
            continue;
        const HouseholdChild &child = *decoded;
        if (child.device != installation || assigned.recordID().recordName != uuidText(child.id))
            throw InactiveDeviceBinding(QStringLiteral("设备分配数据不一致。"));
        std::optional<QString> refusal;
        // A seed is the backup of the generation before the child's, under the key the
        // parents named for the computer that made it.
        const std::optional<QByteArray> vouched = writtenByParents(assigned)
            ? assigned.valueAs<QByteArray>(BackupAsset::signerField)
            : std::nullopt;
        MacAssignment assignment{endpoint.family, child,
                                 offeredBackup(assigned, vouched, child.id, child.generation - 1, refusal), false,
                                 endpoint.activity};

        const std::optional<CloudRecord> receipt =
            answeredRecord(receipts, CloudRecordID(uuidText(child.id), endpoint.activity));
        if (receipt && receipt->valueAs<qint64>(QStringLiteral("generation")) == child.generation) {
            const bool confirmed = child.lastReport && !receipt->recordChangeTag().isEmpty()
                && receipt->recordChangeTag() == *child.lastReport;
            if (confirmed && BackupAsset::present(*receipt)) {
                // This computer's own backup of this generation, under its own key.
                const std::optional<QByteArray> own = ownKey();
                if (!own)
                    return std::nullopt;
                refusal.reset();
                assignment.seed = offeredBackup(*receipt, *own, child.id, child.generation, refusal);
            } else {
                assignment.awaitingConfirmedSeed = true;
            }
        } else {
            assignment.awaitingConfirmedSeed = child.lastReport.has_value();
        }
        if (refusal) {
            // Nothing of the refused file reaches this computer's databases.
            assignment.seed.reset();
            assignment.awaitingConfirmedSeed = true;
            binding.problems.append(child.name + QStringLiteral("：") + *refusal);
        }
        binding.assignments.append(assignment);
    }
    return binding;
}

QCoro::Task<std::optional<QList<MacAssignment>>> FamilyPairing::macAssignmentList(QUuid installation)
{
    const std::optional<MacActivityBinding> binding = co_await macAssignments(installation);
    if (!binding)
        co_return std::nullopt;
    co_return binding->assignments;
}

} // namespace kivora

#pragma GCC diagnostic pop
