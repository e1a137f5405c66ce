// Reading the parents' household: finding its zone, listing its children through the
// zone's record index, re-confirming it before a change, and making it once from the older
// single-child family.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudDatabaseReads.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(householdReadsLog, "HouseholdReads")

constexpr qsizetype recordsPerFetch = 100;
const QString parentsZoneName = QStringLiteral("KivoraParents");

/// The old family's stored JSON value of `key`, when the record has it as bytes.
template <typename T>
std::optional<T> olderFamilyValue(const std::optional<CloudRecord> &family, const QString &key)
{
    const auto bytes = family ? family->valueAs<QByteArray>(key) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    return T::fromJson(Json::parse(*bytes));
}

/// The user record name of the first share participant who is not its owner. The reader's
/// own entry carries the current-user placeholder: then it is `account`.
std::optional<QString> secondParentOf(const CloudShare &share, const QString &account)
{
    for (const CloudShareParticipant &participant : share.participants()) {
        if (participant.role == CloudShareParticipant::Role::Owner)
            continue;
        if (participant.userRecordName == QLatin1String(CloudZoneID::currentUserDefaultName))
            return account;
        return participant.userRecordName;
    }
    return std::nullopt;
}

QUuid uuidOf(const QString &text)
{
    return QUuid::fromString(text);
}

} // namespace

QCoro::Task<std::optional<Household>> FamilyPairing::household(std::optional<FamilyStatus> status)
{
    const QString account = co_await accountRecordName();
    const CloudZoneID own(parentsZoneName);
    const std::optional<CloudRecord> ownRecord = co_await record(QStringLiteral("household"), own, database(own));
    if (ownRecord) {
        const Directory directory = decodeRecordPayload<Directory>(*ownRecord);
        co_return co_await assembleHousehold(own, directory, account);
    }
    if (status && !uuidOf(status->familyID).isNull() && !uuidOf(status->childID).isNull()) {
        const Directory upgraded = co_await upgradeOlderFamily(*status, own);
        co_return co_await assembleHousehold(own, upgraded, account);
    }
    std::optional<CloudZoneID> joined;
    const std::optional<QString> owner = m_defaults.optionalString(QStringLiteral("household.parentOwner.") + account);
    if (owner && !owner->isEmpty())
        joined = CloudZoneID(parentsZoneName, *owner);
    else
        joined = co_await sharedZone(parentsZoneName);
    if (!joined)
        co_return std::nullopt;
    const std::optional<CloudRecord> joinedRecord = co_await record(QStringLiteral("household"), *joined, database(*joined));
    if (!joinedRecord)
        co_return std::nullopt;
    const Directory directory = decodeRecordPayload<Directory>(*joinedRecord);
    co_return co_await assembleHousehold(*joined, directory, account);
}

QCoro::Task<Household> FamilyPairing::assembleHousehold(CloudZoneID zone, Directory directory, QString account)
{
    Household household;
    household.id = directory.id;
    household.name = directory.name;
    household.owner = zone.isOwnedByCurrentUser();
    household.cloudOwner = household.owner ? account : zone.ownerName;
    household.devices = directory.devices;
    household.zone = zone;
    const QString shareName = QString::fromLatin1(CloudShare::zoneWideShareRecordName);
    const std::optional<CloudRecord> shareRecord = co_await record(shareName, zone, database(zone));
    if (const std::optional<CloudShare> share = shareRecord ? CloudShare::fromRecord(*shareRecord) : std::nullopt) {
        household.parentLink = share->url();
        household.secondParent = secondParentOf(*share, account);
    }
    const QList<CloudRecord> childRecords = co_await records(QStringLiteral("KVChild"), zone);
    for (const CloudRecord &childRecord : childRecords) {
        try {
            household.children.append(decodeRecordPayload<HouseholdChild>(childRecord).summary());
        } catch (const std::exception &failure) {
            // One unreadable child must not hide the others; its record stays untouched. The
            // line stays while the record does (the child is missing from the list); the log
            // has it once for each version of the record.
            logSkippedEntryOnce(householdReadsLog(), QStringLiteral("孩子记录"), childRecord.recordID(),
                                QJsonValue(childRecord.recordChangeTag()), QString::fromUtf8(failure.what()));
            household.problems.append(QStringLiteral("有一个孩子的记录无法读取（%1），暂未列出，记录仍保留在云端。")
                                          .arg(childRecord.recordID().recordName));
        }
    }
    HouseholdChild::sortByListOrder(household.children);
    co_return household;
}

QCoro::Task<Directory> FamilyPairing::upgradeOlderFamily(FamilyStatus status, CloudZoneID zone)
{
    CloudDatabase privateDatabase = m_container.privateDatabase();
    co_await privateDatabase.saveZone(zone);
    const Directory directory{uuidOf(status.familyID), status.family, {}};
    CloudRecord householdRecord(QStringLiteral("KVHousehold"), CloudRecordID(QStringLiteral("household"), zone));
    setRecordPayload(householdRecord, directory.toJson());

    const CloudZoneID olderZone(QStringLiteral("FamilyControl"));
    const std::optional<CloudRecord> older = co_await record(QStringLiteral("family"), olderZone, privateDatabase);
    HouseholdChild child;
    child.id = uuidOf(status.childID);
    child.name = status.child;
    child.learning = olderFamilyValue<LearningSettings>(older, QStringLiteral("initialLearning"))
                         .value_or(LearningSettings{3, std::nullopt, std::nullopt});
    child.rewardRules = olderFamilyValue<RewardRules>(older, QStringLiteral("initialRules")).value_or(RewardRules());
    child.generation = 1;
    child.revision = 1;
    CloudRecord childRecord(QStringLiteral("KVChild"), CloudRecordID(uuidText(child.id), zone));
    setRecordPayload(childRecord, child.toJson());

    const QList<CloudRecord> saves{householdRecord, childRecord};
    const CloudModifyResult result = co_await privateDatabase.modifyRecords(saves, QList<CloudRecordID>());
    for (const CloudRecord &saved : saves) {
        const CloudRecordResult *item = result.saveResults.find(saved.recordID());
        if (!item)
            throw PairingFailure(QStringLiteral("iCloud 未确认保存。"));
        if (item->error)
            throw *item->error;
    }
    co_return directory;
}

QCoro::Task<QList<CloudRecord>> FamilyPairing::records(QString type, CloudZoneID zone)
{
    const QString account = co_await accountRecordName();
    const QList<CloudRecordID> ids = co_await zoneIndex(account, type, zone).recordIDs();
    const std::optional<QStringList> keys = type == QLatin1String("KVChild")
        ? std::optional<QStringList>(QStringList{QStringLiteral("payload"), QStringLiteral("largePayload")})
        : std::nullopt;
    QList<CloudRecord> found;
    for (qsizetype start = 0; start < ids.size(); start += recordsPerFetch) {
        const QList<CloudRecordID> batch = ids.mid(start, recordsPerFetch);
        // Each batch is read and checked on the container's worker.
        auto present = [batch](const CloudRecordResults &answer) {
            QList<CloudRecord> records;
            for (const CloudRecordID &id : batch) {
                const CloudRecordResult *entry = answer.find(id);
                if (!entry)
                    throw PairingFailure(QStringLiteral("共享区记录读取不完整。"));
                if (entry->error) {
                    if (entry->error->code() == CloudErrorCode::UnknownItem)
                        continue; // deleted after the index was brought up to date
                    throw *entry->error;
                }
                if (entry->record)
                    records.append(*entry->record);
            }
            return records;
        };
        found += co_await database(zone).fetchRecordsThenRead(batch, keys, std::move(present));
    }
    co_return found;
}

ZoneRecordIndex &FamilyPairing::zoneIndex(const QString &account, const QString &type, const CloudZoneID &zone)
{
    const QString key = QStringLiteral("family.index.v2.%1.%2.%3.%4").arg(account, zone.ownerName, zone.zoneName, type);
    std::shared_ptr<ZoneRecordIndex> &index = m_zoneIndices[key];
    if (!index)
        index = std::make_shared<ZoneRecordIndex>(database(zone), zone, type, key, m_defaults);
    return *index;
}

QCoro::Task<FamilyPairing::ConfirmedHousehold> FamilyPairing::confirmHousehold(Household household)
{
    const std::optional<CloudRecord> found = co_await record(QStringLiteral("household"), household.zone, database(household.zone));
    if (!found)
        throw PairingFailure(QStringLiteral("家庭授权已变化，请刷新。"));
    Directory directory = decodeRecordPayload<Directory>(*found);
    if (directory.id != household.id)
        throw PairingFailure(QStringLiteral("家庭已变化，请刷新。"));
    co_return ConfirmedHousehold{*found, directory};
}

} // namespace kivora

#pragma GCC diagnostic pop
