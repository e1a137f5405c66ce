#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudAssetFolder.h"
#include "KivoraPlatform/Cloud/CloudCaller.h"
#include "KivoraPlatform/Cloud/CloudDatabaseChanges.h"
#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudFault.h"
#include "KivoraPlatform/Cloud/CloudModifyResult.h"
#include "KivoraPlatform/Cloud/CloudPush.h"
#include "KivoraPlatform/Cloud/CloudReadCache.h"
#include "KivoraPlatform/Cloud/CloudSequence.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Cloud/CloudShareMetadata.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"
#include "KivoraPlatform/Cloud/CloudSubscription.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"
#include "KivoraPlatform/Cloud/CloudZoneChanges.h"

#include <QJsonObject>
#include <QHash>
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
/// (CloudWorker), or on their own thread only through a store that only reads or never
/// waits (CloudSession). One store object serves one thread at a time.
/// Operations throw CloudError: service errors with the service's codes, local errors when
/// the folder cannot be used. Names of records, zones and fields are bound as values only.
///
/// The service's limits hold here too, so that callers must batch as they must with the
/// real service: a modification of more than `maximumItemsPerModify` records and ids, or
/// larger than `maximumRequestBytes`, fails whole with LimitExceeded (27); so does, as its
/// own item, a record whose fields take more than `maximumRecordBytes`.
class CloudStore {
public:
    static constexpr const char *databaseFileName = "cloud.sqlite";
    static constexpr const char *assetsFolderName = "assets";
    static constexpr const char *pushSignalFileName = "push-signal";
    static constexpr int maximumItemsPerModify = 400;
    /// Field names and inline values of one record (asset files do not count).
    static constexpr qint64 maximumRecordBytes = 1024 * 1024;
    /// Names, field names and inline values of all the records and ids of one modification.
    static constexpr qint64 maximumRequestBytes = 2 * 1024 * 1024;

    /// Opens the store in `folder`. CreateWhenMissing makes the folder, its files and tables
    /// when missing (CloudFolder::prepare); ExistingOnly opens a store that is already there,
    /// failing with CloudError::storeUnavailable when there is none. ReadOnly opens one that
    /// is already there for readWithoutFaults alone.
    CloudStore(const QString &folder, CloudSqlite::Opening opening);

    const QString &folder() const { return m_folder; }
    /// Opened with CloudSqlite::Opening::ReadOnly.
    bool isReadOnly() const { return m_readOnly; }
    QString pushSignalFilePath() const;
    /// A random number that tells this store from another one put in its folder.
    qint64 storeID();
    /// Whether the database file was found removed or replaced; the store is then of no use.
    bool hasMoved() const { return m_database.hasMoved(); }
    /// Whether SQLite finds the database whole (its quick check).
    bool passesQuickCheck();
    /// Makes this store one whose operations never wait: see CloudSqlite::neverWait().
    void neverWait() { m_database.neverWait(); }
    /// Whether the write-ahead log has grown enough since the last checkpoint this gave the
    /// turn to (after a commit of a store that never waits): once per SQLite's own
    /// automatic threshold of new pages, as its automatic checkpoints would run.
    bool takeCheckpointTurn();
    void checkpoint() { m_database.checkpoint(); }
    /// Write transactions committed; see CloudSqlite::commitCount().
    quint64 commitCount() const { return m_database.commitCount(); }

    // Accounts. Every account is made on first use, available and without e-mail address.
    CloudAccountStatus accountStatus(const QString &account);
    /// Throws NotAuthenticated (9) unless the account is available.
    void requireAvailable(const QString &account);
    QByteArray identityToken(const QString &account);
    void setAccountStatus(const QString &account, CloudAccountStatus status);
    /// Throws ServerRejectedRequest (15) when another account has that address.
    void setEmailAddress(const QString &account, const QString &email);
    CloudShareParticipant participantForEmail(const CloudCaller &caller, const QString &email);
    /// The participant for a user record name. A name of the form the containers make ("_"
    /// and 32 lower-case hex digits) is an account even before it used the cloud (made here,
    /// as on its first use); any other unknown name fails with UnknownItem (11).
    CloudShareParticipant participantForUser(const CloudCaller &caller, const QString &userRecordName);

    // Zones.
    void saveZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID);
    void deleteZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID);
    /// Throws ZoneNotFound (26) when the caller does not see it.
    void checkZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID);
    QList<CloudZoneID> allZones(const CloudCaller &caller, CloudDatabaseScope scope);

    // Records. A modification is atomic per zone, as the service's is: with `atomic`, a
    // record that fails undoes every other change of its zone (they report
    // BatchRequestFailed, 22), while the changes in the other zones of the batch stand.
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
    /// An acceptance changes the share record (new change tag, in the zone's change feed and
    /// the pushes of "cloudkit.share" subscriptions).
    CloudShare acceptShare(const CloudCaller &caller, const QUrl &url);

    // Pushes and the state other processes watch.
    qint64 latestPushID();
    /// Pushes of `account` after `cursor` made by other containers than `origin`; moves the
    /// cursor on.
    QList<CloudPush> pushesAfter(const QString &account, const QString &origin, qint64 &cursor);

    // Test hooks (used through CloudFaults).
    void addFault(const CloudFault &fault);
    /// The planted fault of the whole operation about to run, if any. Also notes whether
    /// any fault is planted at all, so that the operation looks for record and zone faults
    /// only then, and the account's status for the operation's first status check.
    std::optional<CloudFault> takeFault(CloudOperation operation, const QString &account);
    /// Forgets the status read by takeFault, once the operation has run.
    void endOperation() { m_operationStatus.reset(); }
    /// Runs `work`, an operation that only reads, in one read transaction together with the
    /// check for planted faults and the account's status: a read then costs one
    /// transaction. Gives false, having run nothing, when faults are planted: the caller
    /// then takes its fault (takeFault) and runs the operation the usual way. A read-only
    /// store also gives false for an account the store does not have yet (making it is a
    /// write).
    template <typename Work>
    bool readWithoutFaults(const QString &account, Work work);
    /// Runs `work`, which calls modifyRecords once, with the check for planted faults and
    /// the account's status made inside the modification's own write transaction (and
    /// answered from the cache while the file is unchanged): a modification then costs one
    /// transaction. Gives false, having changed nothing, when faults are planted or the
    /// account is new to the store: the caller then takes its fault and runs it the usual way.
    template <typename Work>
    bool modifyWithoutFaults(const QString &account, Work work);
    void clearFaults();
    void expireChangeTokens();

private:
    struct SavedRecord;
    struct ModifyItem;
    class WriteTransaction;
    /// Thrown inside modifyRecords, before it changed anything, when modifyWithoutFaults
    /// finds faults planted.
    struct FaultsPlanted {};

    void ensureAccount(const QString &account);
    /// Reads the account's status and whether faults are planted (see takeFault).
    void readStatusAndFaults(const QString &account);
    qint64 counter(const char *name);
    void touchPushSignal() const;
    /// The zone, as CloudZoneAccess::resolve gives it, unless a test planted a zone fault.
    CloudZoneRow resolveZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID,
                             CloudZoneAccess::Need need);
    /// CloudZoneAccess::resolve, answered from the read cache inside a read transaction.
    CloudZoneRow resolveZoneRow(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID,
                                CloudZoneAccess::Need need);
    /// The errors tests planted for records of `ids` in this operation, by record name
    /// (each planted fault used once); taken before the operation's transaction.
    QHash<QString, CloudError> takeRecordFaults(CloudOperation operation, const CloudCaller &caller,
                                                const QList<CloudRecordID> &ids);
    static void checkRequestLimits(const QList<CloudRecord> &saves, const QList<CloudRecordID> &deletions);
    void runModifyItems(const CloudCaller &caller, CloudDatabaseScope scope, QList<ModifyItem> &items,
                        CloudSavePolicy policy, bool atomic, CloudChangeNotes &notes);
    /// Saves or deletes one item, in a savepoint of its own when `inSavepoint`; false when
    /// it failed (whatever it wrote is then undone only with the savepoint).
    bool attemptModifyItem(const CloudCaller &caller, CloudDatabaseScope scope, ModifyItem &item,
                           CloudSavePolicy policy, CloudChangeNotes &notes, bool inSavepoint);
    void markShareChanged(const CloudCaller &caller, const CloudZoneRow &zone, CloudChangeNotes &notes);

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
    bool m_readOnly = false;
    CloudAssetFolder m_assets;
    CloudSqlite m_database;
    CloudZoneAccess m_access;
    CloudSequence m_sequence;
    QSet<QString> m_knownAccounts;
    /// The pages of the write-ahead log when takeCheckpointTurn() last said yes.
    int m_walPagesAtCheckpoint = 0;
    /// Some test fault is planted (set by takeFault at the start of each operation).
    bool m_faultsPlanted = false;
    /// The operation's account has a row in the store (set with m_faultsPlanted).
    bool m_accountFound = false;
    /// The status takeFault read, for the operation's first status check only.
    std::optional<CloudAccountStatus> m_operationStatus;
    QString m_operationAccount;
    /// The next modifyRecords checks status and faults inside its transaction.
    bool m_checkInsideModify = false;
    CloudReadCache m_readCache;
};

template <typename Work>
bool CloudStore::readWithoutFaults(const QString &account, Work work)
{
    if (!m_readOnly)
        ensureAccount(account);
    CloudSqlite::Transaction transaction(m_database, CloudSqlite::Transaction::Kind::Read);
    readStatusAndFaults(account);
    if (m_faultsPlanted || !m_accountFound)
        return false;
    work();
    return true;
}

template <typename Work>
bool CloudStore::modifyWithoutFaults(const QString &account, Work work)
{
    ensureAccount(account);
    // Record faults are looked for only once faults are known to be planted: never here.
    m_faultsPlanted = false;
    m_checkInsideModify = true;
    try {
        work();
    } catch (const FaultsPlanted &) {
        m_checkInsideModify = false;
        return false;
    } catch (...) {
        m_checkInsideModify = false;
        throw;
    }
    m_checkInsideModify = false;
    return true;
}

} // namespace kivora
