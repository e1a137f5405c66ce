// Signed backups: a computer signs the backup it hands to the household with a key of its
// keyring and publishes the public key in its activity zone; the parents' side keeps the
// key it first found there in the directory and names it beside every copy of that
// computer's backup, so the computer that restores the backup can tell that the computer
// the parents know made it.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoroFuture>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// Writes `json` to a new file only this user can read, in `folder`.
QString writeBackupFile(const QTemporaryDir &folder, const QByteArray &json)
{
    QSaveFile file(folder.filePath(uuidText(QUuid::createUuid())));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(json) != json.size() || !file.commit())
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    return file.fileName();
}

bool isCallerName(const std::optional<QString> &name, const QString &me)
{
    return name && (*name == me || *name == QLatin1String(CloudZoneID::currentUserDefaultName));
}

/// A backup record ready to save, and the folder its asset file stays in until it is saved.
struct PreparedBackup {
    CloudRecord record;
    std::shared_ptr<QTemporaryDir> folder;
};

/// Attaches `backup` to `record` as a file, with its digest and, for `signedFor`, the
/// signature made with `signingKey`.
PreparedBackup prepareBackupRecord(CloudRecord record, const ChildBackup &backup,
                                   const std::optional<std::pair<QUuid, qint64>> &signedFor,
                                   const QByteArray &signingKey)
{
    auto folder =
        std::make_shared<QTemporaryDir>(QDir(AppPaths::privateTempDir()).filePath(QStringLiteral("backup-XXXXXX")));
    if (!folder->isValid())
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    const QByteArray json = Json::serialize(backup.toJson());
    const QString digest = BackupAsset::digest(json);
    record.setValue(BackupAsset::field, CloudAsset{writeBackupFile(*folder, json)});
    record.setValue(BackupAsset::digestField, digest);
    if (signedFor) {
        const QByteArray message = BackupAsset::signedMessage(signedFor->first, signedFor->second, digest);
        record.setValue(BackupAsset::signatureField, Crypto::ed25519Sign(signingKey, message));
    } else if (record.hasValue(BackupAsset::signatureField)) {
        record.removeValue(BackupAsset::signatureField);
    }
    // Only the parents' side names a signer.
    BackupAsset::vouch(record, std::nullopt);
    return {std::move(record), std::move(folder)};
}

} // namespace

QByteArray FamilyPairing::backupSigningKey()
{
    if (!m_backupSigningKey)
        m_backupSigningKey = DeviceSecret::backupSigningKey();
    return *m_backupSigningKey;
}

QCoro::Task<CloudRecord> FamilyPairing::save(CloudRecord record, std::optional<ChildBackup> backup)
{
    co_return co_await saveBackupRecord(std::move(record), std::move(backup), std::nullopt);
}

QCoro::Task<CloudRecord> FamilyPairing::saveBackupRecord(CloudRecord record, std::optional<ChildBackup> backup,
                                                          std::optional<std::pair<QUuid, qint64>> signedFor)
{
    if (!backup)
        co_return co_await saveRecord(record);
    const QByteArray signingKey = signedFor ? backupSigningKey() : QByteArray();
    // The backup's file is written (and synced to the disk) and signed on the thread pool,
    // so a sync pass keeps the GUI thread free. A named future: GCC 12 mishandles
    // temporaries that capture by value in a co_await.
    QFuture<PreparedBackup> preparing = runOffThread([record, backup = *backup, signedFor, signingKey] {
        return prepareBackupRecord(record, backup, signedFor, signingKey);
    });
    co_await preparing;
    // Taken out of the future, so the folder goes with this call even when it fails: the
    // pool's task may still hold the future's results for a moment after it finished.
    PreparedBackup prepared = preparing.takeResult();
    std::optional<CloudRecord> saved;
    std::exception_ptr failure;
    try {
        saved = co_await saveRecord(prepared.record);
    } catch (...) {
        failure = std::current_exception();
    }
    // Removing the synced file waits for the disk, so the folder goes on the thread pool
    // too, before this call ends.
    QFuture<void> removed = runOffThread([folder = std::move(prepared.folder)]() mutable { folder.reset(); });
    co_await removed;
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*saved);
}

QCoro::Task<void> FamilyPairing::publishSigningKey(CloudZoneID activity)
{
    const QString zone = activity.zoneName + u'/' + activity.ownerName;
    if (m_signingKeyZone == zone)
        co_return;
    const QByteArray publicKey = ownBackupPublicKey();
    std::optional<CloudRecord> stored = co_await record(BackupAsset::keyRecordName, activity, database(activity));
    if (!stored)
        stored = CloudRecord(BackupAsset::keyRecordType, CloudRecordID(BackupAsset::keyRecordName, activity));
    if (stored->valueAs<QByteArray>(BackupAsset::keyField) != publicKey) {
        stored->setValue(BackupAsset::keyField, publicKey);
        co_await saveRecord(*stored);
    }
    m_signingKeyZone = zone;
}

QCoro::Task<std::optional<QByteArray>> FamilyPairing::publishedSigningKey(HouseholdDevice device, QString me)
{
    const CloudZoneID activity =
        DeviceZones::activity(device.id, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
    const std::optional<CloudRecord> published =
        co_await record(BackupAsset::keyRecordName, activity, database(activity));
    if (!published)
        co_return std::nullopt;
    // Written by the computer's own account, and by no one else since.
    const bool sameAccount = isCallerName(device.account, me);
    for (const std::optional<QString> &writer : {published->creatorUserRecordName(), published->lastModifiedUserRecordName()}) {
        if (sameAccount ? !isCallerName(writer, me) : writer != device.account)
            co_return std::nullopt;
    }
    const std::optional<QByteArray> key = published->valueAs<QByteArray>(BackupAsset::keyField);
    if (!key || key->size() != Crypto::ed25519KeyLength)
        co_return std::nullopt;
    co_return key;
}

} // namespace kivora

#pragma GCC diagnostic pop
