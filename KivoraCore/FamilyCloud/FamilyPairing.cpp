#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/FamilyAccessFollowers.h"
#include "KivoraCore/FamilyCloud/PrivateFiles.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/SkippedRecord.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace kivora {

namespace {

bool meansAbsent(const CloudError &error)
{
    return error.code() == CloudErrorCode::UnknownItem || error.code() == CloudErrorCode::ZoneNotFound;
}

/// The record of an answer's entry: none when it or its zone is missing; its other failure
/// thrown.
std::optional<CloudRecord> recordOfEntry(const CloudRecordResult &entry)
{
    if (entry.error) {
        if (meansAbsent(*entry.error))
            return std::nullopt;
        throw *entry.error;
    }
    return entry.record;
}

/// Moves an oversized "payload" into the asset "largePayload"; the file lives in `folder`.
/// A record whose payload is not being written keeps its "largePayload": dropping it would
/// lose the only copy of the value.
void applyPayloadRule(CloudRecord &record, std::unique_ptr<QTemporaryDir> &folder)
{
    const auto payload = record.valueAs<QByteArray>(QStringLiteral("payload"));
    if (!payload)
        return;
    if (payload->size() <= inlinePayloadLimit) {
        if (record.hasValue(QStringLiteral("largePayload")))
            record.removeValue(QStringLiteral("largePayload"));
        return;
    }
    folder = newPrivateFolder();
    record.setValue(QStringLiteral("largePayload"), CloudAsset{writePrivateFile(*folder, *payload)});
    record.removeValue(QStringLiteral("payload"));
}

/// The saved record, judged by the first record's own result alone: a conflict of a further
/// record reaches the first as BatchRequestFailed (22), which passes through unchanged. A
/// failure of a further record while the first was saved (the service is atomic per zone
/// only) is thrown as the partial failure: those records were not written.
CloudRecord saveOutcome(const CloudModifyResult &result, const CloudRecordID &id)
{
    const CloudRecordResult *own = result.saveResults.find(id);
    if (!own || (!own->error && !own->record))
        throw PairingFailure(QStringLiteral("iCloud 未确认保存。"));
    if (own->error) {
        if (own->error->code() == CloudErrorCode::ServerRecordChanged)
            throw PairingFailure(QStringLiteral("云端记录刚被更新，请核对最新内容后重试。"));
        throw *own->error;
    }
    if (const std::optional<CloudError> failure = result.partialFailure())
        throw *failure;
    return *own->record;
}

} // namespace

FamilyPairing::FamilyPairing(CloudContainer &container, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_container(container), m_defaults(defaults)
{
}

FamilyPairing::FamilyPairing(std::shared_ptr<CloudContainer> container, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_keptContainer(std::move(container)), m_container(*m_keptContainer), m_defaults(defaults)
{
}

std::shared_ptr<FamilyPairing> FamilyPairing::keptWhileWaiting()
{
    return weak_from_this().lock();
}

void FamilyPairing::followFamilyAccess()
{
    m_ownFollowers = std::make_unique<FamilyAccessFollowers>(*this);
    m_accessFollowers = m_ownFollowers.get();
}

QCoro::Task<bool> FamilyPairing::sharedZoneVisible(CloudZoneID zone)
{
    try {
        co_await m_container.sharedDatabase().fetchZone(zone);
        co_return true;
    } catch (const CloudError &error) {
        // Missing, deleted or no longer shared with this account: all mean "not joined yet".
        const CloudErrorCode code = error.code();
        if (code != CloudErrorCode::ZoneNotFound && code != CloudErrorCode::UnknownItem
            && code != CloudErrorCode::PermissionFailure)
            throw;
    }
    co_return false;
}

QCoro::Task<QString> FamilyPairing::accountRecordName()
{
    const std::optional<QString> name = co_await m_container.availableUserRecordName();
    if (!name)
        throw PairingFailure(QStringLiteral("此设备的 iCloud 账户暂不可用。请检查 iCloud 登录和网络后刷新。"));
    co_return *name;
}

QCoro::Task<std::optional<CloudRecord>> FamilyPairing::record(QString name, CloudZoneID zone, CloudDatabase database)
{
    // A missing record is read from the answer, not thrown and caught: a pass asks for
    // several records that are not there.
    const CloudRecordID id(name, zone);
    const QList<CloudRecordID> ids{id};
    const std::optional<CloudRecordResults> answer = co_await recordsByID(ids, database);
    co_return answer ? fetchedRecord(*answer, id) : std::nullopt;
}

QCoro::Task<CloudRecord> FamilyPairing::saveRecord(CloudRecord record, QList<CloudRecord> others,
                                                   QList<CloudRecordID> deletions)
{
    std::unique_ptr<QTemporaryDir> payloadFolder;
    applyPayloadRule(record, payloadFolder);
    QList<CloudRecord> saves{record};
    saves += others;
    const CloudModifyResult result = co_await database(record.recordID().zoneID)
                                         .modifyRecords(saves, deletions, CloudSavePolicy::IfServerRecordUnchanged, true);
    co_return saveOutcome(result, record.recordID());
}

CloudDatabase FamilyPairing::database(const CloudZoneID &zone) const
{
    return zone.isOwnedByCurrentUser() ? m_container.privateDatabase() : m_container.sharedDatabase();
}

QCoro::Task<std::optional<CloudRecord>> FamilyPairing::record(QString name, CloudZoneID zone, QStringList keys)
{
    const CloudRecordID id(name, zone);
    const QStringList desired = QStringList{QStringLiteral("payload"), QStringLiteral("largePayload")} + keys;
    const QList<CloudRecordID> ids{id};
    const std::optional<CloudRecordResults> answer = co_await recordsByID(ids, database(zone), desired);
    co_return answeredRecord(answer, id);
}

QCoro::Task<std::optional<CloudRecordResults>> FamilyPairing::recordsByID(QList<CloudRecordID> ids,
                                                                          CloudDatabase database,
                                                                          std::optional<QStringList> desiredKeys)
{
    try {
        co_return co_await database.fetchRecords(ids, desiredKeys);
    } catch (const CloudError &error) {
        if (!meansAbsent(error))
            throw;
    }
    co_return std::nullopt;
}

bool FamilyPairing::meansAbsentRecord(const CloudError &error)
{
    return meansAbsent(error);
}

std::optional<CloudRecord> FamilyPairing::fetchedRecord(const CloudRecordResults &answer, const CloudRecordID &id)
{
    const CloudRecordResult *entry = answer.find(id);
    if (!entry)
        throw cloudDatabaseMissingResult();
    return recordOfEntry(*entry);
}

std::optional<CloudRecord> FamilyPairing::answeredRecord(const std::optional<CloudRecordResults> &answer,
                                                         const CloudRecordID &id)
{
    if (!answer)
        return std::nullopt;
    const CloudRecordResult *entry = answer->find(id);
    if (!entry)
        throw PairingFailure(QStringLiteral("iCloud 未返回所请求的记录。"));
    return recordOfEntry(*entry);
}

void FamilyPairing::logSkippedEntryOnce(const QLoggingCategory &category, const QString &what, const CloudRecordID &id,
                                        const QJsonValue &entry, const QString &reason)
{
    if (firstSkipOf(id, entry))
        skippedRecordLine(category, what, id.recordName, std::runtime_error(reason.toStdString()));
}

bool FamilyPairing::firstSkipOf(const CloudRecordID &id, const QJsonValue &entry)
{
    const QByteArray digest = QCryptographicHash::hash(Json::serialize(entry), QCryptographicHash::Sha256).toHex();
    const QString key = QStringList{id.zoneID.ownerName, id.zoneID.zoneName, id.recordName, QString::fromLatin1(digest)}
                            .join(QChar(u'\n'));
    if (m_loggedSkips.contains(key))
        return false;
    m_loggedSkips.insert(key);
    return true;
}

} // namespace kivora
