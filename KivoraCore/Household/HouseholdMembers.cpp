// The parents' side of the household's children and computers: creating and editing a
// child, adding a computer by its device code.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/DeviceCode.h"
#include "KivoraCore/Household/DeviceZones.h"

namespace kivora {

namespace {

// These two edits need a complete backup in hand before editChild lets them through.
bool takesTheChildOff(const ChildEdit &edit)
{
    return edit.kind == ChildEdit::Kind::unpair || edit.kind == ChildEdit::Kind::recoverLost;
}

/// The receipt record when it is the one last applied to `child` and carries a backup.
std::optional<CloudRecord> currentBackup(const std::optional<CloudRecord> &receipt, const HouseholdChild &child)
{
    if (!receipt)
        return std::nullopt;
    // Both marks must match: with the child at generation 3, a receipt from generation 2 is
    // refused, and so is one whose change tag differs from the last report noted in the child.
    const auto generation = receipt->valueAs<qint64>(QStringLiteral("generation"));
    if (!generation || *generation != child.generation || receipt->recordChangeTag() != child.lastReport
        || !BackupAsset::present(*receipt))
        return std::nullopt;
    return receipt;
}

} // namespace

QCoro::Task<void> FamilyPairing::addChild(QString name, Household household)
{
    // Throws when the household record is gone or carries another id, so no child is written into
    // a zone that changed meanwhile.
    co_await confirmHousehold(household);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw PairingFailure(QStringLiteral("请填写孩子昵称。"));
    HouseholdChild child;
    child.id = QUuid::createUuid();
    child.name = trimmed;
    child.generation = 1;
    child.revision = 1;
    child.learning = LearningSettings{3, std::nullopt, std::nullopt};
    child.rewardRules = RewardRules();
    // The record is named by the child's id, which is how editChild finds it again.
    CloudRecord record(QStringLiteral("KVChild"), CloudRecordID(uuidText(child.id), household.zone));
    setRecordPayload(record, child.toJson());
    co_await saveRecord(record);
}

QCoro::Task<void> FamilyPairing::editChild(HouseholdChild child, Household household, ChildEdit edit)
{
    const ConfirmedHousehold confirmed = co_await confirmHousehold(household);
    const QString name = uuidText(child.id);
    // The local variable hides the method of the same name, hence the explicit this.
    std::optional<CloudRecord> record = co_await this->record(name, household.zone, QStringList());
    if (!record)
        throw PairingFailure(QStringLiteral("找不到这个孩子。"));
    HouseholdChild current = decodeRecordPayload<HouseholdChild>(*record);
    std::optional<CloudRecord> backup;
    // Remembered before apply changes the child, because vouching below needs the key of the
    // computer that made the backup.
    const std::optional<QUuid> backupDevice = current.device;
    if (takesTheChildOff(edit)) {
        if (!current.device || !current.hasReport())
            throw PairingFailure(QStringLiteral("请先等待电脑的完整备份。"));
        const CloudZoneID activity = DeviceZones::activity(*current.device, household.zone.ownerName);
        backup = currentBackup(co_await this->record(name, activity, database(activity)), current);
        if (!backup)
            throw PairingFailure(QStringLiteral("找不到本代设备的完整备份。"));
    }
    QSet<QUuid> devices;
    for (const HouseholdDevice &device : confirmed.directory.devices)
        devices.insert(device.id);
    // Passes the revision the caller saw, not the one just read: a caller still at 4 while the
    // record is at 5 hands apply both numbers.
    current.apply(edit, child.revision, devices);
    // Backup and changed child go out in one record save, so the child is not taken off without
    // its backup. A backup is found only after current.device was checked, so backupDevice is set
    // here.
    if (backup) {
        BackupAsset::copy(*backup, *record);
        BackupAsset::vouch(*record, confirmed.directory.signingKey(*backupDevice));
    }
    setRecordPayload(*record, current.toJson());
    co_await saveRecord(*record);
}

QCoro::Task<void> FamilyPairing::addMac(QString code, QString name, Household household)
{
    const DeviceCode parsed = parseDeviceCode(code);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw PairingFailure(QStringLiteral("请填写电脑名称。"));
    // Named first: g++ 12 destroys a braced aggregate inside a co_await expression twice.
    const HouseholdDevice device{parsed.installation, trimmed, parsed.account, {}, false, std::nullopt};
    co_await registerDevice(device, household);
}

// Repeating a registration is harmless: maintainDevices calls this again for a computer already
// listed whose child is not yet assigned.
QCoro::Task<void> FamilyPairing::registerDevice(HouseholdDevice device, Household household)
{
    ConfirmedHousehold confirmed = co_await confirmHousehold(household);
    for (const HouseholdDevice &known : confirmed.directory.devices) {
        if (known.id != device.id)
            continue;
        // An id stays bound to its first account. With the same account nothing is saved, so the
        // listed name, links and signing key stay, even if the new entry has another name.
        if (known.account != device.account)
            throw PairingFailure(QStringLiteral("设备绑定的账户已变化。"));
        co_return;
    }
    // A new entry from addMac has no links yet; refreshDeviceLinks fills them in once the zones
    // are shared.
    confirmed.directory.devices.append(device);
    setRecordPayload(confirmed.record, confirmed.directory.toJson());
    co_await saveRecord(confirmed.record);
}

QCoro::Task<QString> FamilyPairing::deviceCode(QUuid installation)
{
    const QString account = co_await accountRecordName();
    // Carries the two values addMac takes from a parsed code, the installation id and the account
    // this computer runs under; the computer's name is typed in by the parent.
    co_return QStringLiteral("KV2.") + uuidText(installation) + QLatin1Char('.') + account;
}

} // namespace kivora
