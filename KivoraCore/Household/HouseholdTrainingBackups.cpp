// What a child's computer reports in its activity zone: the receipt record with its full
// backup of the child, and, once after it was withdrawn, the wallet events it recorded
// after the backup the child continued from.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/DeviceReceipt.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraPlatform/Cloud/CloudDatabaseReads.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QSet>

#include <limits>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// Most late events a late wallet record lists; its count covers them all.
constexpr qsizetype lateEventsListed = 30;

QList<WalletEvent> walletEvents(const ChildBackup &backup)
{
    return backup.history.rewardReport ? backup.history.rewardReport->events : QList<WalletEvent>();
}

/// The sum of the events' tickets, held at the ends of the 64-bit range rather than wrapping.
qint64 ticketBalance(const QList<WalletEvent> &events)
{
    qint64 balance = 0;
    for (const WalletEvent &event : events) {
        qint64 sum = 0;
        if (__builtin_add_overflow(balance, event.stars, &sum))
            sum = event.stars > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        balance = sum;
    }
    return balance;
}

const QString childSettingsChanged = QStringLiteral("孩子设置已变化，请刷新。");

/// What a receipt is saved over: the revision the assigned-child record answers, and the
/// receipt as stored (none before the first).
struct ReceiptBasis {
    qint64 answered = 0;
    std::optional<CloudRecord> receipt;
};

/// The assigned-child record's check, then the receipt, from the answer of both. Uses
/// nothing but its arguments, so any thread may run it.
ReceiptBasis receiptBasis(const CloudRecordResults &answer, const CloudRecordID &assignedID,
                          const CloudRecordID &receiptID, qint64 revision)
{
    const std::optional<CloudRecord> assigned = FamilyPairing::fetchedRecord(answer, assignedID);
    if (!assigned)
        throw PairingFailure(childSettingsChanged);
    const HouseholdChild stored = decodeRecordPayload<HouseholdChild>(*assigned);
    if (stored.revision != revision)
        throw PairingFailure(childSettingsChanged);
    return {stored.revision, FamilyPairing::fetchedRecord(answer, receiptID)};
}

} // namespace

QCoro::Task<std::optional<CloudDate>> FamilyPairing::saveTrainingBackup(ChildBackup backup, MacAssignment assignment)
{
    const HouseholdChild &child = assignment.child;
    if (!child.device)
        throw PairingFailure(QStringLiteral("设备分配已变化。"));
    const QString name = uuidText(child.id);
    const CloudZoneID control = DeviceZones::control(*child.device, assignment.zoneOwner());
    const CloudZoneID activity = assignment.activity;
    // The assigned-child record and the receipt in one request (both zones have one owner,
    // so one database), checked and decoded on the container's worker: a pass sends this
    // for every child whose state changed, and the window keeps drawing meanwhile.
    const CloudRecordID assignedID(name, control);
    const CloudRecordID receiptID(name, activity);
    const QList<CloudRecordID> ids{assignedID, receiptID};
    auto checked = [assignedID, receiptID, revision = child.revision](const CloudRecordResults &answer) {
        return receiptBasis(answer, assignedID, receiptID, revision);
    };
    std::optional<ReceiptBasis> basis;
    try {
        basis = co_await database(control).fetchRecordsThenRead(ids, std::nullopt, std::move(checked));
    } catch (const CloudError &error) {
        if (!meansAbsentRecord(error))
            throw;
    }
    // Their zones were not found: there is no assigned-child record to check against.
    if (!basis)
        throw PairingFailure(childSettingsChanged);
    const qint64 answered = basis->answered;
    std::optional<CloudRecord> receipt = std::move(basis->receipt);
    if (!receipt)
        receipt = CloudRecord(QStringLiteral("KVTrainingBackup"), receiptID);
    const std::optional<qint64> recordedGeneration = receipt->valueAs<qint64>(QStringLiteral("generation"));
    if (child.generation < recordedGeneration.value_or(0))
        throw PairingFailure(QStringLiteral("设备绑定已变化。"));
    if (recordedGeneration == child.generation) {
        if (answered < receipt->valueAs<qint64>(QStringLiteral("policyRevision")).value_or(0))
            throw PairingFailure(QStringLiteral("设备分配已更新。"));
        if (receipt->valueAs<qint64>(QStringLiteral("released")) == answered)
            co_return std::nullopt; // this revision's release is on record already
    }
    receipt->setValue(QStringLiteral("policyRevision"), answered);
    receipt->setValue(QStringLiteral("generation"), child.generation);
    if (child.destination)
        receipt->setValue(QStringLiteral("released"), answered);
    else if (receipt->hasValue(QStringLiteral("released")))
        receipt->removeValue(QStringLiteral("released"));
    // The receipt's text is made on the thread pool while the key record is looked at: a
    // first pass makes one for every child. A named future: GCC 12 mishandles temporaries
    // that capture by value in a co_await.
    QFuture<CloudRecord> receiptMade =
        runOffThread([record = std::move(*receipt), backup, generation = child.generation,
                      commands = child.commands.value_or(QList<RewardCommand>())]() mutable {
            setRecordPayload(record, DeviceReceipt::make(backup, generation, commands).toJson());
            return record;
        });
    // The parents' side takes this computer's key from its activity zone before it can name
    // it beside the backup.
    co_await publishSigningKey(activity);
    co_await receiptMade;
    const CloudRecord withReceipt = receiptMade.takeResult();
    const std::optional<ChildBackup> attached = backup;
    const std::optional<std::pair<QUuid, qint64>> signedFor = std::pair(child.id, child.generation);
    const CloudRecord saved = co_await saveBackupRecord(withReceipt, attached, signedFor);
    co_return saved.modificationDate();
}

QCoro::Task<void> FamilyPairing::lateWallet(ChildBackup backup, QUuid family, QUuid child, QUuid installation,
                                            qint64 generation)
{
    const QString account = co_await accountRecordName();
    const std::optional<QString> remembered = m_defaults.optionalString(QStringLiteral("household.deviceOwner.") + account);
    const QString owner = remembered ? *remembered : QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    const CloudZoneID control = DeviceZones::control(installation, owner);
    const std::optional<CloudRecord> marker = co_await record(QStringLiteral("household"), control, database(control));
    if (!marker || marker->valueAs<QString>(QStringLiteral("familyID")) != uuidText(family))
        co_return;
    const QString childName = uuidText(child);
    const std::optional<CloudRecord> assigned = co_await record(childName, control, database(control));
    if (!assigned || assigned->valueAs<qint64>(QStringLiteral("retiredGeneration")) != generation
        || !assigned->hasValue(QStringLiteral("withdrawn")))
        co_return;
    const CloudZoneID activity = DeviceZones::activity(installation, owner);
    const QString lateName = QStringLiteral("late-") + childName + QLatin1Char('-') + QString::number(generation);
    if (co_await record(lateName, activity, database(activity)))
        co_return; // this generation's late wallet is written already
    const std::optional<ChildBackup> withdrawal = BackupAsset::read(*assigned);
    if (!withdrawal)
        co_return;

    QSet<QString> known;
    for (const WalletEvent &event : walletEvents(*withdrawal))
        known.insert(event.id);
    const QList<WalletEvent> local = walletEvents(backup);
    QList<WalletEvent> late;
    for (const WalletEvent &event : local) {
        if (!known.contains(event.id))
            late.append(event);
    }
    if (late.isEmpty())
        co_return;

    CloudRecord report(QStringLiteral("KVLateWallet"), CloudRecordID(lateName, activity));
    report.setValue(QStringLiteral("lateCount"), qint64(late.size()));
    const QList<WalletEvent> listed = late.mid(std::max<qsizetype>(late.size() - lateEventsListed, 0));
    report.setValue(QStringLiteral("events"), Json::serialize(Json::encode(listed)));
    report.setValue(QStringLiteral("balance"), ticketBalance(local));
    const std::optional<ChildBackup> attached = backup;
    co_await save(report, attached);
}

} // namespace kivora

#pragma GCC diagnostic pop
