#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudAssetFolder.h"
#include "KivoraPlatform/Cloud/CloudCaller.h"
#include "KivoraPlatform/Cloud/CloudDatabaseChanges.h"
#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudFault.h"
#include "KivoraPlatform/Cloud/CloudModifyResult.h"
#include "KivoraPlatform/Cloud/CloudPush.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Cloud/CloudShareMetadata.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"
#include "KivoraPlatform/Cloud/CloudSubscription.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"
#include "KivoraPlatform/Cloud/CloudZoneChanges.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kivora {

class CloudChangeNotes;

/// The family cloud's store: one SQLite file "cloud.sqlite" (WAL) and the folder "assets" in
/// the cloud folder, shared by every process of the machine that opens the same folder.
///
/// Every operation is one transaction and is synchronous: callers run it on a worker thread
/// (CloudWorker), never on the GUI thread. One store object serves one thread at a time.
/// Operations throw CloudError: service errors with the service's codes, local errors when
/// the folder cannot be used. Names of records, zones and fields are bound as values only.
class CloudStore {
public:
    static constexpr const char *databaseFileName = "cloud.sqlite";
    static constexpr const char *assetsFolderName = "assets";
    static constexpr const char *pushSignalFileName = "push-signal";
    /// The most bytes one field value may carry inside a record; larger data go in assets.
    static constexpr qint64 maximumInlineValueBytes = 350000;

    /// Opens the store in `folder`, making the folder (0700), its files and tables when missing.
    explicit CloudStore(const QString &folder);

    const QString &folder() const { return m_folder; }
    QString pushSignalFilePath() const;

    // Accounts. Every account is made on first use, available and without e-mail address.
    CloudAccountStatus accountStatus(const QString &account);
    /// Throws NotAuthenticated (9) unless the account is available.
    void requireAvailable(const QString &account);
    QByteArray identityToken(const QString &account);
    void setAccountStatus(const QString &account, CloudAccountStatus status);
    /// Throws ServerRejectedRequest (15) when another account has that address.
    void setEmailAddress(const QString &account, const QString &email);
    CloudShareParticipant participantForEmail(const CloudCaller &caller, const QString &email);
    /// Throws UnknownItem (11) when no account has that user record name.
    CloudShareParticipant participantForUser(const CloudCaller &caller, const QString &userRecordName);

    // Zones.
    void saveZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID);
    void deleteZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID);
    /// Throws ZoneNotFound (26) when the caller does not see it.
    void checkZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID);
    QList<CloudZoneID> allZones(const CloudCaller &caller, CloudDatabaseScope scope);

    // Records.
    CloudRecordResults fetchRecords(const CloudCaller &caller, CloudDatabaseScope scope,
                                    const QList<CloudRecordID> &ids, const std::optional<QStringList> &desiredKeys);
    CloudModifyResult modifyRecords(const CloudCaller &caller, CloudDatabaseScope scope, QList<CloudRecord> saves,
                                    const QList<CloudRecordID> &deletions, CloudSavePolicy policy, bool atomic);
    CloudZoneChanges zoneChanges(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID,
                                 const QByteArray &token, const std::optional<QStringList> &desiredKeys,
                                 int resultsLimit);
    CloudDatabaseChanges databaseChanges(const CloudCaller &caller, CloudDatabaseScope scope,
                                         const QByteArray &token, int resultsLimit);

    // Subscriptions.
    void saveSubscription(const CloudCaller &caller, CloudDatabaseScope scope, const CloudSubscription &subscription);
    /// Throws UnknownItem (11) when absent.
    CloudSubscription fetchSubscription(const CloudCaller &caller, CloudDatabaseScope scope, const QString &id);
    void deleteSubscription(const CloudCaller &caller, CloudDatabaseScope scope, const QString &id);

    // Shares. A stranger to the share gets UnknownItem (11), as for an unknown URL.
    CloudShareMetadata shareMetadata(const CloudCaller &caller, const QUrl &url);
    CloudShare acceptShare(const CloudCaller &caller, const QUrl &url);

    // Pushes and the state other processes watch.
    qint64 latestPushID();
    /// Pushes of `account` after `cursor` made by other processes; moves the cursor on.
    QList<CloudPush> pushesAfter(const QString &account, const QString &origin, qint64 &cursor);

    // Test hooks (used through CloudFaults).
    void addFault(const CloudFault &fault);
    std::optional<CloudFault> takeFault(CloudOperation operation, const QString &account);
    void clearFaults();
    void expireChangeTokens();

private:
    struct SavedRecord;

    void ensureAccount(const QString &account);
    qint64 nextSequence();
    qint64 counter(const char *name);
    void touchPushSignal() const;

    std::optional<CloudRecord> readRecord(const CloudCaller &caller, const CloudZoneRow &zone, const QString &name,
                                          const std::optional<QStringList> &desiredKeys);
    CloudRecord copyAssetsIn(const CloudRecord &record, CloudSavePolicy policy, QStringList &copied) const;
    SavedRecord saveRecord(const CloudCaller &caller, CloudDatabaseScope scope, const CloudRecord &record,
                           CloudSavePolicy policy, CloudChangeNotes &notes);
    std::optional<SavedRecord> deleteRecord(const CloudCaller &caller, CloudDatabaseScope scope,
                                            const CloudRecordID &id, CloudChangeNotes &notes);
    CloudShare readShare(const CloudCaller &caller, const CloudZoneRow &zone);
    static CloudError shareNotFound();
    static void checkRecordSize(const CloudRecord &record);
    static void checkShareRecord(const CloudRecord &record);

    QString m_folder;
    CloudAssetFolder m_assets;
    CloudSqlite m_database;
    CloudZoneAccess m_access;
    QSet<QString> m_knownAccounts;
};

} // namespace kivora
