/*
 * Carries out the operations of a record service on one SQLite file and a folder of asset files.
 * An operation on records checks the account's status, resolves the zone the caller names and
 * reads or writes rows inside a transaction. Writes draw numbers from one sequence for the whole
 * store; a number serves as change tag and as position in the change feeds. Asset files lie
 * outside the transactions, so copies are made before one and dropped files removed after its
 * commit. Account status, fault flag and read cache are members that one call leaves for the next,
 * so the order of calls matters.
 */
#include "KivoraPlatform/Cloud/CloudStore.h"

#include "KivoraPlatform/Cloud/CloudChangeNotes.h"
#include "KivoraPlatform/Cloud/CloudChangeToken.h"
#include "KivoraPlatform/Cloud/CloudContainerIdentifier.h"
#include "KivoraPlatform/Cloud/CloudFaultTable.h"
#include "KivoraPlatform/Cloud/CloudFieldsCoding.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Cloud/CloudShareBook.h"
#include "KivoraPlatform/Cloud/CloudStoreSchema.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace kivora {

using CloudTransaction = CloudSqlite::Transaction;

/// What one save or deletion changed, for the notes and the asset clean-up after commit.
struct CloudStore::SavedRecord {
    // Filled by a save only. A deletion leaves it empty, and its result then has neither a record
    // nor an error.
    std::optional<CloudRecord> record;
    CloudZoneRow zone;
    QString recordType;
    // The number stored with the row or with its tombstone.
    qint64 sequence = 0;
    /// Asset files no longer referenced once the transaction commits.
    QStringList releasedAssets;
};

/// One record or id of a modification, with where its result goes.
struct CloudStore::ModifyItem {
    CloudRecordID id;
    const CloudRecord *record = nullptr; ///< the record to save; none for a deletion
    std::optional<CloudError> earlyError; ///< failed before the transaction (asset copy)
    CloudRecordResult result;
    // Empty when the item failed and also when a deletion found no record. Only items with a
    // change are noted for others, and without any the transaction is not committed.
    std::optional<SavedRecord> change;
};

/// A write transaction of the store with its change numbers, which are written back just
/// before the commit and forgotten whatever happens.
class CloudStore::WriteTransaction {
public:
    explicit WriteTransaction(CloudStore &store)
        : m_database(store.m_database), m_sequence(store.m_sequence),
          m_transaction(store.m_database, CloudTransaction::Kind::Write)
    {
    }
    ~WriteTransaction() { m_sequence.forget(); }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit()
    {
        m_sequence.store();
        // The count moves only when an outermost write transaction commits. Nested in another one,
        // this commit leaves it as it was, and the sequence is not told that its numbers are
        // final, because the outer transaction may still roll back.
        const quint64 commits = m_database.commitCount();
        m_transaction.commit();
        if (m_database.commitCount() != commits)
            m_sequence.committed();
    }

private:
    CloudSqlite &m_database;
    CloudSequence &m_sequence;
    // Declared last, so it is destroyed after the destructor's body has run: the sequence forgets
    // its numbers first, then an uncommitted transaction rolls back.
    CloudTransaction m_transaction;
};

namespace CloudStoreOpening {
/// The folder, made ready first when the store may be made there.
QString preparedFolder(const QString &folder, CloudSqlite::Opening opening)
{
    // Opening the database can make the file but not the folder around it, so the folder has to be
    // there before m_database is constructed. The other ways of opening leave the folder as it is.
    if (opening == CloudSqlite::Opening::CreateWhenMissing)
        CloudFolder::prepare(folder);
    return folder;
}
} // namespace CloudStoreOpening

CloudStore::CloudStore(const QString &folder, CloudSqlite::Opening opening)
    : m_folder(CloudStoreOpening::preparedFolder(folder, opening)),
      m_readOnly(opening == CloudSqlite::Opening::ReadOnly),
      m_assets(QDir(folder).filePath(QString::fromLatin1(assetsFolderName))),
      m_database(QDir(folder).filePath(QString::fromLatin1(databaseFileName)), opening),
      m_access(m_database),
      m_sequence(m_database)
{
    if (m_readOnly)
        return; // its writer made the tables and the signal file
    CloudStoreSchema::ensure(m_database);
    // Makes the file when it is missing, so that there is something to watch, and wakes the
    // processes already watching it.
    touchPushSignal();
}

qint64 CloudStore::storeID()
{
    return counter("storeID");
}

// A sound file gives one row with "ok", a damaged one gives rows that describe the damage, so the
// first row decides. When the check itself cannot run, next() throws instead of answering false.
bool CloudStore::passesQuickCheck()
{
    auto check = m_database.prepare("PRAGMA quick_check");
    return check.next() && check.text(0) == QLatin1String("ok");
}

// Answers true once for each 1000 pages the write-ahead log has grown; the checkpoint itself is
// left to the caller. With the mark at 0, 999 pages give false and 1000 give true and move the
// mark to 1000, so the next turn comes at 2000. If the count then falls to 40, the mark returns to
// 0. The count comes from the hook that neverWait() installs; without it, it stays 0 and the
// answer is false.
bool CloudStore::takeCheckpointTurn()
{
    // SQLite's own threshold for its automatic checkpoints.
    constexpr int walPagesForCheckpoint = 1000;
    const int pages = m_database.walPagesAfterCommit();
    if (pages < m_walPagesAtCheckpoint)
        m_walPagesAtCheckpoint = 0; // the log started again from its beginning
    if (pages < m_walPagesAtCheckpoint + walPagesForCheckpoint)
        return false;
    m_walPagesAtCheckpoint = pages;
    return true;
}

QString CloudStore::pushSignalFilePath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(pushSignalFileName));
}

// Other processes watch this file; any write to it makes them look for new pushes and a
// changed account status. Written in place so that their watch stays on the same file.
void CloudStore::touchPushSignal() const
{
    // No O_TRUNC and no O_EXCL: an existing file is opened as it is, and a missing one is made for
    // the user alone.
    const int descriptor = ::open(pushSignalFilePath().toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return; // the watchers' slow poll still finds the pushes
    // The eight bytes at offset 0 replace the stamp before them, so the file does not grow. A
    // failed write is passed over for the same reason as a failed open.
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    [[maybe_unused]] const ssize_t written = ::pwrite(descriptor, &stamp, sizeof stamp, 0);
    ::close(descriptor);
}

// A counter without a row reads as 0. Inside a transaction the value belongs to its snapshot,
// which is how zoneChanges gets counters that agree with the rows it reads.
qint64 CloudStore::counter(const char *name)
{
    auto select = m_database.prepare("SELECT value FROM counters WHERE name = ?");
    select.bind(name);
    return select.next() ? select.integer(0) : 0;
}

// Accounts ----------------------------------------------------------------------------

void CloudStore::ensureAccount(const QString &account)
{
    // The set spares later calls the write lock. A name enters it only after the commit, so an
    // insert that failed is tried again next time.
    if (m_knownAccounts.contains(account))
        return;
    if (account.isEmpty())
        throw CloudError(CloudErrorCode::NotAuthenticated, QStringLiteral("No cloud account"));
    // Refused with an error while a read transaction is open. Callers therefore check the account
    // before they begin one.
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Write);
    // Another process may have made the account meanwhile: OR IGNORE then keeps its status and
    // identity, and the random bytes made here are dropped.
    m_database
        .prepare("INSERT OR IGNORE INTO accounts(name, email, status, identity) VALUES (?, NULL, ?, randomblob(16))")
        .bind(account, int(CloudAccountStatus::Available))
        .run();
    transaction.commit();
    m_knownAccounts.insert(account);
}

CloudAccountStatus CloudStore::accountStatus(const QString &account)
{
    // The status that readStatusAndFaults left is good for one answer and for the same account
    // only. The exchange empties it, so a second call reads the table again and sees a status that
    // changed in between.
    if (m_operationStatus && m_operationAccount == account)
        return *std::exchange(m_operationStatus, std::nullopt);
    ensureAccount(account);
    auto select = m_database.prepare("SELECT status FROM accounts WHERE name = ?");
    select.bind(account);
    return select.next() ? CloudAccountStatus(select.integer(0)) : CloudAccountStatus::CouldNotDetermine;
}

void CloudStore::requireAvailable(const QString &account)
{
    if (accountStatus(account) != CloudAccountStatus::Available)
        throw CloudError(CloudErrorCode::NotAuthenticated, QStringLiteral("The cloud account is not available"));
}

// The identity is drawn once, when the account's row is made, and stays the same for as long as
// the row does. The account's status plays no part here, so an unavailable account has a token
// too.
QByteArray CloudStore::identityToken(const QString &account)
{
    ensureAccount(account);
    auto select = m_database.prepare("SELECT identity FROM accounts WHERE name = ?");
    select.bind(account);
    return select.next() ? select.blob(0) : QByteArray();
}

void CloudStore::setAccountStatus(const QString &account, CloudAccountStatus status)
{
    ensureAccount(account);
    m_database.prepare("UPDATE accounts SET status = ? WHERE name = ?").bind(int(status), account).run();
    // Comes after the update, so that a process woken by the signal reads the new status.
    touchPushSignal();
}

void CloudStore::setEmailAddress(const QString &account, const QString &email)
{
    ensureAccount(account);
    // The check and the update share one write transaction. Otherwise two processes could both
    // find the address free and both take it.
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Write);
    {
        // The account's own row does not count, so setting the same address again goes through.
        // The braces reset the statement before the transaction goes on.
        auto other = m_database.prepare("SELECT 1 FROM accounts WHERE email = ? AND name <> ?");
        other.bind(email, account);
        if (other.next())
            throw CloudError(CloudErrorCode::ServerRejectedRequest, QStringLiteral("E-mail address already in use"));
    }
    m_database.prepare("UPDATE accounts SET email = ? WHERE name = ?").bind(email, account).run();
    transaction.commit();
}

CloudShareParticipant CloudStore::participantForEmail(const CloudCaller &caller, const QString &email)
{
    requireAvailable(caller.account);
    CloudChangeNotes notes(m_database, m_access, m_sequence);
    CloudShareBook book(m_database, m_access, notes);
    if (const auto participant = book.participantForEmail(caller, email))
        return *participant;
    // An address of nobody: a participant without a user record, as the service answers.
    CloudShareParticipant stranger;
    // The other fields keep the struct's defaults: a private user with read-only permission whose
    // acceptance is pending.
    stranger.emailAddress = email;
    return stranger;
}

CloudShareParticipant CloudStore::participantForUser(const CloudCaller &caller, const QString &userRecordName)
{
    requireAvailable(caller.account);
    static const QRegularExpression accountForm(QStringLiteral("^_[0-9a-f]{32}$"));
    const QString account = caller.accountFromCaller(userRecordName);
    // Only a name in the form of an account, an underscore and 32 lower-case hexadecimal digits,
    // gets a row made for it. Any other name has to be known already, so a mistyped one ends in
    // UnknownItem and leaves nothing behind.
    if (accountForm.match(account).hasMatch())
        ensureAccount(account);
    CloudChangeNotes notes(m_database, m_access, m_sequence);
    CloudShareBook book(m_database, m_access, notes);
    if (const auto participant = book.participantForAccount(caller, account))
        return *participant;
    throw CloudError(CloudErrorCode::UnknownItem, QStringLiteral("No such user"));
}

// Zones -------------------------------------------------------------------------------

void CloudStore::saveZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID)
{
    requireAvailable(caller.account);
    if (scope != CloudDatabaseScope::Private || caller.accountFromCaller(zoneID.ownerName) != caller.account)
        throw CloudError(CloudErrorCode::PermissionFailure, QStringLiteral("Zones are made in the owner's private database"));
    if (zoneID.zoneName.isEmpty())
        throw CloudError(CloudErrorCode::ServerRejectedRequest, QStringLiteral("A zone needs a name"));
    // The write lock is taken before the lookup, so no other process can make the same zone
    // between the check and the insert. The early return below leaves the transaction uncommitted,
    // with nothing in it to lose.
    WriteTransaction transaction(*this);
    {
        auto existing = m_database.prepare("SELECT 1 FROM zones WHERE owner = ? AND name = ?");
        existing.bind(caller.account, zoneID.zoneName);
        if (existing.next())
            return; // saving a zone again changes nothing
    }
    // A zone deleted and made again under the same name gets a new incarnation. The number is part
    // of the zone's change tokens, which keeps the tokens of the two zones apart.
    const qint64 incarnation = m_sequence.next();
    m_database.prepare("INSERT INTO zones(owner, name, incarnation) VALUES (?, ?, ?)")
        .bind(caller.account, zoneID.zoneName, incarnation)
        .run();
    // The row id has to be read right here: the next insert on this connection, such as one made
    // for a note, would replace it.
    const CloudZoneRow zone{m_database.lastInsertRowId(), caller.account, zoneID.zoneName, true, true, incarnation};
    CloudChangeNotes notes(m_database, m_access, m_sequence);
    notes.zoneChanged(caller.account, CloudDatabaseScope::Private, zone);
    transaction.commit();
}

void CloudStore::deleteZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID)
{
    requireAvailable(caller.account);
    if (scope != CloudDatabaseScope::Private)
        throw CloudError(CloudErrorCode::PermissionFailure, QStringLiteral("Only the owner deletes a zone"));
    WriteTransaction transaction(*this);
    const CloudZoneRow zone = resolveZone(caller, scope, zoneID, CloudZoneAccess::Need::Write);
    CloudChangeNotes notes(m_database, m_access, m_sequence);
    // Participants are asked for while the zone still exists. They see it in their shared database
    // and the owner in the private one, so each is told for a different scope.
    for (const QString &participant : m_access.acceptedParticipants(zone.id))
        notes.zoneGone(participant, CloudDatabaseScope::Shared, zone);
    notes.zoneGone(zone.owner, CloudDatabaseScope::Private, zone);
    QStringList assets;
    {
        // Once the records are gone, nothing tells which asset files belonged to them, so the
        // names are gathered first.
        auto select = m_database.prepare("SELECT fields FROM records WHERE zone = ?");
        select.bind(zone.id);
        while (select.next())
            assets += CloudFieldsCoding::assetNames(CloudFieldsCoding::fromStored(select.blob(0)));
    }
    m_database.prepare("DELETE FROM zones WHERE id = ?").bind(zone.id).run();
    transaction.commit();
    // Only after the commit: if the files went first and the transaction then rolled back, records
    // would be left naming files that no longer exist.
    m_assets.remove(assets);
}

// Has no result of its own. It returns when the caller may read the zone and otherwise throws what
// resolveZone throws, including a fault planted for the zone.
void CloudStore::checkZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID)
{
    requireAvailable(caller.account);
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
    resolveZone(caller, scope, zoneID, CloudZoneAccess::Need::Read);
}

QList<CloudZoneID> CloudStore::allZones(const CloudCaller &caller, CloudDatabaseScope scope)
{
    requireAvailable(caller.account);
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
    return m_access.visibleZones(caller, scope);
}

// Records -----------------------------------------------------------------------------

std::optional<CloudRecord> CloudStore::readRecord(const CloudCaller &caller, const CloudZoneRow &zone,
                                                  const QString &name, const std::optional<QStringList> &desiredKeys)
{
    // Builds the record as this caller sees it: the zone's ID and the user names are translated
    // for the caller, so two accounts can get different IDs for one row. Empty when the zone has
    // no record of that name.
    CloudRecord record;
    QMap<QString, CloudValue> values;
    CloudRecord::SystemFields system;
    {
        // The braces reset this cached statement before the share book runs queries of its own.
        auto select = m_database.prepare(
            "SELECT type, fields, tag, created, modified, creator, modifier FROM records WHERE zone = ? AND name = ?");
        select.bind(zone.id, name);
        if (!select.next())
            return std::nullopt;
        record = CloudRecord(select.text(0), {name, CloudZoneAccess::zoneIDFor(caller, zone)});
        values = CloudFieldsCoding::decodeStored(select.blob(1), m_assets.path(), desiredKeys);
        system.changeTag = select.text(2);
        system.creationDate = CloudDate{select.real(3)};
        system.modificationDate = CloudDate{select.real(4)};
        system.creatorUserRecordName = caller.nameForCaller(select.text(5));
        system.lastModifiedUserRecordName = caller.nameForCaller(select.text(6));
    }
    record.setValuesUnchanged(values);
    record.setSystemFields(system);
    // Participants and URL are not among the stored fields, because saveRecord takes them out. A
    // share gets them from the share book on each read.
    if (CloudShare::fromRecord(record)) {
        CloudChangeNotes notes(m_database, m_access, m_sequence);
        CloudShareBook(m_database, m_access, notes).fillIn(caller, zone, record);
    }
    return record;
}

CloudRecordResults CloudStore::fetchRecords(const CloudCaller &caller, CloudDatabaseScope scope,
                                            const QList<CloudRecordID> &ids,
                                            const std::optional<QStringList> &desiredKeys)
{
    requireAvailable(caller.account);
    // Taken before the read transaction begins, since a write transaction inside a read one is
    // refused.
    const QHash<QString, CloudError> planted = takeRecordFaults(CloudOperation::FetchRecords, caller, ids);
    // One transaction for the whole list, so the records all come from the same state of the store
    // even while others write.
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
    CloudRecordResults results;
    for (const CloudRecordID &id : ids) {
        try {
            if (const auto fault = planted.constFind(id.recordName); fault != planted.constEnd())
                throw *fault;
            const CloudZoneRow zone = resolveZone(caller, scope, id.zoneID, CloudZoneAccess::Need::Read);
            if (auto record = readRecord(caller, zone, id.recordName, desiredKeys))
                results.results.append({id, std::move(record), std::nullopt});
            else
                results.results.append({id, std::nullopt, CloudError(CloudErrorCode::UnknownItem, QStringLiteral("Record not found"))});
        } catch (const CloudError &error) {
            // A service error concerns one record: it becomes that record's result and the loop
            // goes on. Any other error ends the whole call. The results keep the order of the ids,
            // one for each, duplicates included.
            if (!error.isServiceError())
                throw;
            results.results.append({id, std::nullopt, error});
        }
    }
    return results;
}

void CloudStore::checkRecordSize(const CloudRecord &record)
{
    // Only inline bytes count, which is why moving large values into assets helps. A record of
    // exactly the maximum passes.
    if (record.inlineByteCount() > maximumRecordBytes)
        throw CloudError(CloudErrorCode::LimitExceeded, QStringLiteral("The record is too large; use assets"));
}

void CloudStore::checkRequestLimits(const QList<CloudRecord> &saves, const QList<CloudRecordID> &deletions)
{
    // The count is checked first, so an overlong list is refused without measuring its records.
    if (saves.size() + deletions.size() > maximumItemsPerModify)
        throw CloudError(CloudErrorCode::LimitExceeded,
                         QStringLiteral("More than %1 items in one request").arg(maximumItemsPerModify));
    qint64 bytes = 0;
    auto idBytes = [](const CloudRecordID &id) {
        // Names are counted in UTF-16 units: record "note1" in zone "Main" of owner "_a" adds 5 +
        // 4 + 2 = 11.
        return qint64(id.recordName.size() + id.zoneID.zoneName.size() + id.zoneID.ownerName.size());
    };
    for (const CloudRecord &record : saves)
        bytes += record.inlineByteCount() + record.recordType().size() + idBytes(record.recordID());
    for (const CloudRecordID &id : deletions)
        bytes += idBytes(id);
    if (bytes > maximumRequestBytes)
        throw CloudError(CloudErrorCode::LimitExceeded, QStringLiteral("The request is too large"));
}

void CloudStore::checkShareRecord(const CloudRecord &record)
{
    const bool shareType = record.recordType() == QLatin1String(CloudShare::recordType);
    const bool shareName = record.recordID().recordName == QLatin1String(CloudShare::zoneWideShareRecordName);
    // Refuses both mixtures: the share type under another name, and another type under the share's
    // name. Because the two go together, deleteRecord can tell a share by its name alone.
    if (shareType != shareName)
        throw CloudError(CloudErrorCode::ServerRejectedRequest,
                         QStringLiteral("Only the zone-wide share record may have the share type"));
}

// Returns the record with each copied asset's path replaced by the name of the copy, which is the
// form saveRecord stores. Under ChangedKeys only changed assets are copied. If a copy throws,
// `copied` already holds the names made before it, so the caller can remove them.
CloudRecord CloudStore::copyAssetsIn(const CloudRecord &record, CloudSavePolicy policy, QStringList &copied) const
{
    CloudRecord prepared = record;
    const QStringList keys = policy == CloudSavePolicy::ChangedKeys ? record.changedKeys() : record.allKeys();
    for (const QString &key : keys) {
        if (const auto asset = record.valueAs<CloudAsset>(key)) {
            const QString name = m_assets.copyIn(asset->filePath);
            copied.append(name);
            prepared.setValue(key, CloudAsset{name});
        }
    }
    return prepared;
}

// Writes one record inside the caller's write transaction and reports what changed. The checks run
// before the first write; then the fields are merged or replaced, the row is written, and its
// tombstone and share entries are brought into line. No asset file is touched here: a rollback
// could not bring one back, so the names no longer needed go to modifyRecords.
CloudStore::SavedRecord CloudStore::saveRecord(const CloudCaller &caller, CloudDatabaseScope scope,
                                               const CloudRecord &record, CloudSavePolicy policy,
                                               CloudChangeNotes &notes)
{
    const CloudRecordID &id = record.recordID();
    const CloudZoneRow zone = resolveZone(caller, scope, id.zoneID, CloudZoneAccess::Need::Write);
    checkShareRecord(record);
    const auto share = CloudShare::fromRecord(record);
    if (share && zone.owner != caller.account)
        throw CloudError(CloudErrorCode::PermissionFailure, QStringLiteral("Only the owner changes a share"));
    if (record.recordType().isEmpty() || id.recordName.isEmpty())
        throw CloudError(CloudErrorCode::ServerRejectedRequest, QStringLiteral("A record needs a name and a type"));
    checkRecordSize(record);

    // Also serves as the sign that the row exists. For a new record the creator is the caller and
    // the creation date is now; the row read below replaces both.
    std::optional<QJsonObject> existingFields;
    QString existingType, existingTag, creator = caller.account;
    const double now = CloudDate::now().secondsSinceReferenceDate;
    double created = now;
    {
        auto select = m_database.prepare(
            "SELECT type, fields, tag, created, creator FROM records WHERE zone = ? AND name = ?");
        select.bind(zone.id, id.recordName);
        if (select.next()) {
            existingType = select.text(0);
            existingFields = CloudFieldsCoding::fromStored(select.blob(1));
            existingTag = select.text(2);
            created = select.real(3);
            creator = select.text(4);
        }
    }
    // The save must be based on the stored version. If the row has the tag "2s" and the record was
    // fetched with "2r", someone saved in between and the save is refused. A record without a tag
    // is refused in the same way when the name is taken.
    if (existingFields && policy == CloudSavePolicy::IfServerRecordUnchanged
        && record.recordChangeTag() != existingTag) {
        CloudError conflict(CloudErrorCode::ServerRecordChanged, QStringLiteral("The server's record changed"));
        // The caller gets the current record along with the error and can merge into it. The
        // result cannot be empty, since the row was read a moment ago in the same write
        // transaction.
        conflict.setServerRecord(*readRecord(caller, zone, id.recordName, std::nullopt));
        throw conflict;
    }
    // The update clause below does not write the type, so a different one has to be refused here
    // and not quietly dropped.
    if (existingFields && existingType != record.recordType())
        throw CloudError(CloudErrorCode::ServerRejectedRequest, QStringLiteral("A record keeps its type"));
    // A tag without a row means that the record was deleted after the caller fetched it. A new
    // record has no tag and passes. Under the other policies a deleted record is made again.
    if (!existingFields && policy == CloudSavePolicy::IfServerRecordUnchanged && !record.recordChangeTag().isEmpty())
        throw CloudError(CloudErrorCode::UnknownItem, QStringLiteral("The record to update no longer exists"));

    // Like the service, only AllKeys replaces the stored fields: the other policies send the
    // changed keys, so a record fetched with some of its fields keeps the others.
    const QString participantsKey = QString::fromLatin1(CloudShare::participantsKey);
    const QString urlKey = QString::fromLatin1(CloudShare::urlKey);
    QByteArray storedFields;
    QStringList keptAssets;
    if (existingFields && policy != CloudSavePolicy::AllKeys) {
        QJsonObject fields = *existingFields;
        for (const QString &key : record.changedKeys()) {
            // A changed key without a value is a field the caller removed. Keys that are not in
            // changedKeys() stay as stored.
            if (const auto value = record.value(key))
                fields.insert(key, CloudFieldsCoding::encodeValue(*value));
            else
                fields.remove(key);
        }
        // These two belong to the share book, and readRecord fills them in from there. Stored here
        // as well, they would go out of date with the next acceptance.
        fields.remove(participantsKey);
        fields.remove(urlKey);
        storedFields = CloudFieldsCoding::toStored(fields);
        keptAssets = CloudFieldsCoding::assetNames(fields);
    } else {
        // A new record also comes this way under any policy, as there are no stored fields to
        // merge with.
        QMap<QString, CloudValue> values = record.values();
        values.remove(participantsKey);
        values.remove(urlKey);
        storedFields = CloudFieldsCoding::encodeStored(values);
        for (const CloudValue &value : std::as_const(values)) {
            if (const auto *asset = std::get_if<CloudAsset>(&value))
                keptAssets.append(asset->filePath); // the stored file's name (copyAssetsIn)
        }
    }

    // One number is used for both the feed and the tag. In base 36, sequence 1000 becomes the tag
    // "rs" (27 * 36 + 28).
    const qint64 sequence = m_sequence.next();
    const QString changeTag = QString::number(sequence, 36);
    // Creation date, creator and type are missing from the update clause, so an existing row keeps
    // them and the values bound for them count only for a new row.
    m_database
        .prepare("INSERT INTO records(zone, name, type, fields, tag, created, modified, creator, modifier, seq) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(zone, name) DO UPDATE SET "
                 "fields = excluded.fields, tag = excluded.tag, modified = excluded.modified, "
                 "modifier = excluded.modifier, seq = excluded.seq")
        .bind(zone.id, id.recordName, record.recordType(), storedFields, changeTag, now, now, caller.account,
              caller.account, sequence)
        .run();
    // A live record has no tombstone: only a record that was not there may have one.
    if (!existingFields)
        m_database.prepare("DELETE FROM tombstones WHERE zone = ? AND name = ?").bind(zone.id, id.recordName).run();
    // After the record's row is written, and in the same transaction, so the share record and its
    // participants change together or not at all.
    if (share)
        CloudShareBook(m_database, m_access, notes).applySave(caller, zone, *share);

    SavedRecord saved{std::nullopt, zone, record.recordType(), sequence, {}};
    if (share) {
        saved.record = readRecord(caller, zone, id.recordName, std::nullopt); // with its participants and URL
    } else {
        // The record as a fetch would now give it, made from what was just written.
        CloudRecord written(record.recordType(), {id.recordName, CloudZoneAccess::zoneIDFor(caller, zone)});
        // Decoded from the bytes just stored and not copied from `record`: after a merge, the
        // caller's record may lack fields that the row still has.
        written.setValuesUnchanged(CloudFieldsCoding::decodeStored(storedFields, m_assets.path(), std::nullopt));
        CloudRecord::SystemFields system;
        system.changeTag = changeTag;
        system.creationDate = CloudDate{created};
        system.modificationDate = CloudDate{now};
        system.creatorUserRecordName = caller.nameForCaller(creator);
        system.lastModifiedUserRecordName = caller.nameForCaller(caller.account);
        written.setSystemFields(system);
        saved.record = std::move(written);
    }
    if (existingFields) {
        // A file is released when the old row named it and the new one does not. With a and b
        // stored before and b and c now, only a is released.
        for (const QString &name : CloudFieldsCoding::assetNames(*existingFields)) {
            if (!keptAssets.contains(name))
                saved.releasedAssets.append(name);
        }
    }
    return saved;
}

// Removes one record inside the caller's write transaction and leaves a tombstone in its place, so
// that zoneChanges can report the deletion. As with saveRecord, the asset files are left to the
// caller.
std::optional<CloudStore::SavedRecord> CloudStore::deleteRecord(const CloudCaller &caller, CloudDatabaseScope scope,
                                                                const CloudRecordID &id, CloudChangeNotes &notes)
{
    const CloudZoneRow zone = resolveZone(caller, scope, id.zoneID, CloudZoneAccess::Need::Write);
    const bool share = id.recordName == QLatin1String(CloudShare::zoneWideShareRecordName);
    if (share && zone.owner != caller.account)
        throw CloudError(CloudErrorCode::PermissionFailure, QStringLiteral("Only the owner deletes a share"));
    SavedRecord deleted{std::nullopt, zone, {}, 0, {}};
    {
        auto select = m_database.prepare("SELECT type, fields FROM records WHERE zone = ? AND name = ?");
        select.bind(zone.id, id.recordName);
        if (!select.next())
            return std::nullopt; // already gone: deleting is idempotent
        // Read before the row goes. The type lives on in the tombstone, and the feed hands it out
        // with the deletion.
        deleted.recordType = select.text(0);
        deleted.releasedAssets = CloudFieldsCoding::assetNames(CloudFieldsCoding::fromStored(select.blob(1)));
    }
    // Drawn only now that a row was found, so deleting a missing record uses no number and changes
    // nothing.
    deleted.sequence = m_sequence.next();
    m_database.prepare("DELETE FROM records WHERE zone = ? AND name = ?").bind(zone.id, id.recordName).run();
    // The new number is higher than those handed out before, so a client whose token predates it
    // sees the deletion in its next fetch.
    m_database.prepare("INSERT OR REPLACE INTO tombstones(zone, name, type, seq) VALUES (?, ?, ?, ?)")
        .bind(zone.id, id.recordName, deleted.recordType, deleted.sequence)
        .run();
    if (share)
        CloudShareBook(m_database, m_access, notes).applyDelete(zone);
    return deleted;
}

QHash<QString, CloudError> CloudStore::takeRecordFaults(CloudOperation operation, const CloudCaller &caller,
                                                      const QList<CloudRecordID> &ids)
{
    QHash<QString, CloudError> planted;
    // The flag is the one readStatusAndFaults last set. With no faults planted, the usual case,
    // this costs no query.
    if (!m_faultsPlanted)
        return planted;
    for (const CloudRecordID &id : ids) {
        // Faults are looked up and kept by record name, so a name that occurs twice takes one
        // fault, and both items then get it.
        if (planted.contains(id.recordName))
            continue;
        if (const auto fault = CloudFaultTable::takeForRecord(m_database, operation, caller.account, id.recordName))
            planted.insert(id.recordName, *fault->error());
    }
    return planted;
}

// Runs one save or deletion and turns a service error into the item's result. The return value
// tells whether it succeeded; a deletion that found nothing counts as success. An early error is
// thrown inside the try, so it takes the same way out as an error from the save itself.
bool CloudStore::attemptModifyItem(const CloudCaller &caller, CloudDatabaseScope scope, ModifyItem &item,
                                   CloudSavePolicy policy, CloudChangeNotes &notes, bool inSavepoint)
{
    if (inSavepoint)
        m_database.run("SAVEPOINT cloud_item");
    try {
        if (item.earlyError)
            throw *item.earlyError;
        item.change = item.record ? std::optional(saveRecord(caller, scope, *item.record, policy, notes))
                                  : deleteRecord(caller, scope, item.id, notes);
        if (inSavepoint)
            m_database.run("RELEASE cloud_item");
        item.result = {item.id, item.change ? item.change->record : std::nullopt, std::nullopt};
        return true;
    } catch (const CloudError &error) {
        // Leaves with the savepoint still open. The error ends the whole modification, and the
        // rollback of the transaction clears the savepoint too.
        if (!error.isServiceError())
            throw;
        if (inSavepoint) {
            // ROLLBACK TO undoes the item's writes but keeps the savepoint open; RELEASE then
            // takes it away, so the next item can use the name afresh.
            m_database.run("ROLLBACK TO cloud_item");
            m_database.run("RELEASE cloud_item");
        }
        item.change.reset();
        item.result = {item.id, std::nullopt, error};
        return false;
    }
}

void CloudStore::runModifyItems(const CloudCaller &caller, CloudDatabaseScope scope, QList<ModifyItem> &items,
                                CloudSavePolicy policy, bool atomic, CloudChangeNotes &notes)
{
    // The only item needs no savepoint: when it fails, nothing is committed (modifyRecords).
    if (items.size() == 1) {
        // `atomic` makes no difference for one item: it stands or falls alone either way.
        attemptModifyItem(caller, scope, items.front(), policy, notes, false);
        return;
    }
    // Each item in a savepoint of its own: a refused item leaves nothing half written.
    // Atomic per zone, as the service is: the items of each zone, in the order the zones
    // first appear, stand or fall together.
    QList<CloudZoneID> zones;
    // A QHash has no order of its own, so `zones` keeps it. Items in zones A, B, A give the zones
    // [A, B] with the groups A: [0, 2] and B: [1].
    QHash<CloudZoneID, QList<qsizetype>> itemsOfZone;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QList<qsizetype> &group = itemsOfZone[items[i].id.zoneID];
        if (group.isEmpty())
            zones.append(items[i].id.zoneID);
        group.append(i);
    }
    for (const CloudZoneID &zone : std::as_const(zones)) {
        const QList<qsizetype> &group = itemsOfZone[zone];
        // Encloses the savepoints of the zone's items. Releasing an item's savepoint only merges
        // it into this one, so a later failure in the zone can still undo it.
        if (atomic)
            m_database.run("SAVEPOINT cloud_zone");
        // The attempt stands on the left of the `||` below, so each item is tried even after one
        // failed, and each failing item gets an error of its own.
        bool failed = false;
        for (const qsizetype i : group)
            failed = !attemptModifyItem(caller, scope, items[i], policy, notes, true) || failed;
        if (!atomic)
            continue;
        // Items that failed themselves keep their error, and the rest of the zone is reported as
        // BatchRequestFailed. If item 0 of zone A conflicts and item 2 would have been saved, item
        // 0 gives ServerRecordChanged and item 2 BatchRequestFailed, while item 1 in zone B
        // stands.
        if (failed) {
            m_database.run("ROLLBACK TO cloud_zone");
            for (const qsizetype i : group) {
                if (items[i].result.error)
                    continue;
                items[i].change.reset();
                items[i].result = {items[i].id, std::nullopt,
                                   CloudError(CloudErrorCode::BatchRequestFailed, QStringLiteral("Batch request failed"))};
            }
        }
        // Needed after a rollback as well as after success, since the savepoint is open in both
        // cases.
        m_database.run("RELEASE cloud_zone");
    }
}

// Saves and deletes a list of records in one write transaction. The order is faults, asset copies,
// the items, notes for others, commit, and only then the removal of files and the signal. Refused
// items come back as errors in the result; what is thrown concerns the whole request, and nothing
// copied for it is kept.
CloudModifyResult CloudStore::modifyRecords(const CloudCaller &caller, CloudDatabaseScope scope,
                                            QList<CloudRecord> saves, const QList<CloudRecordID> &deletions,
                                            CloudSavePolicy policy, bool atomic)
{
    // The flag holds for one call and is cleared even when this call throws. When it is set,
    // status and limits are checked under the write lock, where no other process can change the
    // status before the commit.
    const bool checkInside = std::exchange(m_checkInsideModify, false);
    if (!checkInside) {
        requireAvailable(caller.account);
        checkRequestLimits(saves, deletions);
    }
    // Saves take the first places and deletions the rest. With 2 saves and 3 deletions, items 2 to
    // 4 are deletions 0 to 2. The code below relies on items[i] belonging to saves[i] for each i
    // below saves.size().
    QList<ModifyItem> items(saves.size() + deletions.size());
    for (qsizetype i = 0; i < saves.size(); ++i)
        items[i].id = saves[i].recordID();
    for (qsizetype i = 0; i < deletions.size(); ++i)
        items[saves.size() + i].id = deletions[i];
    QList<CloudRecordID> ids;
    for (const ModifyItem &item : std::as_const(items))
        ids.append(item.id);
    const QHash<QString, CloudError> planted = takeRecordFaults(CloudOperation::ModifyRecords, caller, ids);

    // Assets are copied before the transaction so that it holds the write lock only briefly.
    QList<QStringList> copiedPerSave(saves.size());
    auto removeCopies = [&](auto shouldRemove) {
        for (qsizetype i = 0; i < saves.size(); ++i) {
            if (shouldRemove(i))
                m_assets.remove(copiedPerSave[i]);
        }
    };
    try {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (const auto fault = planted.constFind(items[i].id.recordName); fault != planted.constEnd())
                items[i].earlyError = *fault;
        }
        for (qsizetype i = 0; i < saves.size(); ++i) {
            try {
                // An item that is to fail anyway gets no copies.
                if (!items[i].earlyError)
                    saves[i] = copyAssetsIn(saves[i], policy, copiedPerSave[i]);
            } catch (const CloudError &error) {
                if (!error.isServiceError())
                    throw;
                items[i].earlyError = error;
            }
            // Points into `saves`, which must not grow or shrink from here on. The element by now
            // holds the prepared record with the names of its copies.
            items[i].record = &saves[i];
        }

        WriteTransaction transaction(*this);
        if (checkInside) {
            readStatusAndFaults(caller.account);
            // Gives up before any row is written, either because faults need the longer way or
            // because the account has no row yet. The handler at the end removes the asset copies.
            if (m_faultsPlanted || !m_accountFound)
                throw FaultsPlanted{};
            // Takes the status that readStatusAndFaults has just left, so the table is not read a
            // second time.
            requireAvailable(caller.account);
            checkRequestLimits(saves, deletions);
        }
        CloudChangeNotes notes(m_database, m_access, m_sequence);
        runModifyItems(caller, scope, items, policy, atomic, notes);

        // Keyed by the zone's row id, so each zone is noted once, with the set of record types
        // that changed in it, however many items it had.
        QHash<qint64, QPair<CloudZoneRow, QSet<QString>>> touched;
        bool sharesTouched = false;
        for (const ModifyItem &item : std::as_const(items)) {
            if (!item.change)
                continue;
            touched[item.change->zone.id].first = item.change->zone;
            touched[item.change->zone.id].second.insert(item.change->recordType);
            sharesTouched = sharesTouched || item.change->recordType == QLatin1String(CloudShare::recordType);
        }
        // A share in the request may have changed who takes part, so the notes then have to ask
        // the database and not the cache.
        if (!sharesTouched)
            notes.useCache(m_readCache);
        for (const auto &zone : std::as_const(touched))
            notes.recordsChanged(zone.first, zone.second, caller.origin);
        // Without a change there is nothing to keep, and a failed only item may have
        // written part of itself: the transaction then rolls back as it ends.
        if (!touched.isEmpty()) {
            // Has to be asked before the commit: afterwards no transaction is open and the answer
            // would be empty.
            const std::optional<unsigned> begunAt = m_database.readSnapshotVersion();
            transaction.commit();
            // Records changed, not accounts, zones or who shares them: what the cache
            // knows still holds.
            const std::optional<unsigned> now = m_database.versionAfterLastCommit();
            if (!sharesTouched && begunAt && now)
                m_readCache.carryOver(*begunAt, *now);
        }

        CloudModifyResult result;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The commit is behind us, so no stored record names these files any more.
            if (items[i].change)
                m_assets.remove(items[i].change->releasedAssets);
            (i < saves.size() ? result.saveResults : result.deleteResults).results.append(items[i].result);
        }
        // Besides saves that were refused themselves, this covers those undone with their zone:
        // their files were copied but no row refers to them.
        removeCopies([&](qsizetype i) { return items[i].result.error.has_value(); });
        // After the commit, so that the processes it wakes can already see the queued pushes.
        if (!touched.isEmpty() && notes.pushesQueued())
            touchPushSignal();
        return result;
    } catch (...) {
        // Names were listed as each file was copied, so this also finds the copies of a record
        // whose copying broke off halfway.
        removeCopies([](qsizetype) { return true; });
        throw;
    }
}

CloudZoneChanges CloudStore::zoneChanges(const CloudCaller &caller, CloudDatabaseScope scope,
                                         const CloudZoneID &zoneID, const QByteArray &token,
                                         const std::optional<QStringList> &desiredKeys, int resultsLimit)
{
    // Lists what changed in a zone since the token, oldest first, and gives a new token to go on
    // from. A record appears once, in its latest state, however often it was saved in between.
    requireAvailable(caller.account);
    CloudZoneChanges answer;
    {
        // The rows, the counters and the records read below come from one snapshot. Otherwise the
        // new token could pass over a change committed between two reads.
        CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
        const CloudZoneRow zone = resolveZone(caller, scope, zoneID, CloudZoneAccess::Need::Read);
        const qint64 epoch = counter("tokenEpoch");
        const qint64 since = CloudChangeToken::sequence(token, CloudChangeToken::Feed::Zone, zone.incarnation, epoch);

        struct Change {
            QString name;
            QString type;
            qint64 sequence;
            bool deleted;
        };
        QList<Change> changes;
        {
            // Column 3 is the sequence, which puts saves and deletions into one order. One row
            // more than the limit is asked for, to learn whether anything is left; -1 means no
            // limit to SQLite.
            auto select = m_database.prepare(
                "SELECT name, type, seq, 0 FROM records WHERE zone = ?1 AND seq > ?2 UNION ALL "
                "SELECT name, type, seq, 1 FROM tombstones WHERE zone = ?1 AND seq > ?2 ORDER BY 3 LIMIT ?3");
            select.bind(zone.id, since, resultsLimit > 0 ? qint64(resultsLimit) + 1 : qint64(-1));
            while (select.next())
                changes.append({select.text(0), select.text(1), select.integer(2), select.integer(3) != 0});
        }
        answer.moreComing = resultsLimit > 0 && changes.size() > resultsLimit;
        if (answer.moreComing)
            changes.resize(resultsLimit);
        // With a limit of 2 and changes 5, 8 and 9, the answer holds 5 and 8 and the token stands
        // at 8, so the next call begins with 9. When nothing is left, the token takes the store's
        // counter: if that is 20, numbers used by other zones are passed over too.
        const qint64 seen = answer.moreComing ? changes.last().sequence : counter("sequence");
        answer.changeToken = CloudChangeToken::make(CloudChangeToken::Feed::Zone, zone.incarnation, epoch, seen);
        const CloudZoneID visibleZone = CloudZoneAccess::zoneIDFor(caller, zone);
        for (const Change &change : changes) {
            const CloudRecordID id{change.name, visibleZone};
            if (change.deleted)
                answer.deletions.append({id, change.type});
            else
                answer.modifications.results.append({id, readRecord(caller, zone, change.name, desiredKeys), std::nullopt});
        }
    }
    // Faults planted for single records of the feed come back as those records' errors.
    QList<CloudRecordID> changed;
    for (const CloudRecordResult &item : std::as_const(answer.modifications.results))
        changed.append(item.recordID);
    // The read transaction has ended by now. Only saved records can carry a fault here; deletions
    // are not looked up.
    const QHash<QString, CloudError> planted = takeRecordFaults(CloudOperation::ZoneChanges, caller, changed);
    for (CloudRecordResult &item : answer.modifications.results) {
        if (const auto fault = planted.constFind(item.recordID.recordName); fault != planted.constEnd())
            item = {item.recordID, std::nullopt, *fault};
    }
    return answer;
}

CloudDatabaseChanges CloudStore::databaseChanges(const CloudCaller &caller, CloudDatabaseScope scope,
                                                 const QByteArray &token, int resultsLimit)
{
    requireAvailable(caller.account);
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
    const qint64 epoch = counter("tokenEpoch");
    const qint64 since = CloudChangeToken::sequence(token, CloudChangeToken::Feed::Database, int(scope), epoch);
    CloudDatabaseChanges answer;
    qint64 last = 0;
    int count = 0;
    // Declared after the transaction and so destroyed before it: the statement is reset before the
    // transaction ends, also when the loop stops early.
    auto select = m_database.prepare(
        "SELECT owner, zone, seq, deleted FROM database_changes WHERE account = ? AND scope = ? AND seq > ? "
        "ORDER BY seq LIMIT ?");
    select.bind(caller.account, int(scope), since, resultsLimit > 0 ? qint64(resultsLimit) + 1 : qint64(-1));
    while (select.next()) {
        // The extra row only shows that more is left. The loop stops before `last` moves on to it,
        // so the next call starts with that row.
        if (resultsLimit > 0 && ++count > resultsLimit) {
            answer.moreComing = true;
            break;
        }
        const CloudZoneID zone{select.text(1), caller.nameForCaller(select.text(0))};
        (select.integer(3) != 0 ? answer.deletedZones : answer.changedZones).append(zone);
        last = select.integer(2);
    }
    // As in zoneChanges: the last row handed out when there is more, otherwise the counter, so
    // that an empty answer also moves the token forward.
    const qint64 seen = answer.moreComing ? last : counter("sequence");
    answer.changeToken = CloudChangeToken::make(CloudChangeToken::Feed::Database, int(scope), epoch, seen);
    return answer;
}

// Subscriptions -----------------------------------------------------------------------

void CloudStore::saveSubscription(const CloudCaller &caller, CloudDatabaseScope scope,
                                  const CloudSubscription &subscription)
{
    requireAvailable(caller.account);
    if (subscription.subscriptionID.isEmpty() || subscription.recordType.isEmpty())
        throw CloudError(CloudErrorCode::ServerRejectedRequest, QStringLiteral("A subscription needs an id and a record type"));
    // Saving under an id already in use replaces the record type and adds no second subscription.
    // A single statement needs no transaction around it.
    m_database
        .prepare("INSERT INTO subscriptions(account, scope, id, type) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT(account, scope, id) DO UPDATE SET type = excluded.type")
        .bind(caller.account, int(scope), subscription.subscriptionID, subscription.recordType)
        .run();
}

CloudSubscription CloudStore::fetchSubscription(const CloudCaller &caller, CloudDatabaseScope scope, const QString &id)
{
    requireAvailable(caller.account);
    auto select = m_database.prepare("SELECT type FROM subscriptions WHERE account = ? AND scope = ? AND id = ?");
    select.bind(caller.account, int(scope), id);
    if (!select.next())
        throw CloudError(CloudErrorCode::UnknownItem, QStringLiteral("Subscription not found"));
    return {id, select.text(0), true};
}

void CloudStore::deleteSubscription(const CloudCaller &caller, CloudDatabaseScope scope, const QString &id)
{
    requireAvailable(caller.account);
    m_database.prepare("DELETE FROM subscriptions WHERE account = ? AND scope = ? AND id = ?")
        .bind(caller.account, int(scope), id)
        .run();
    // Refers to the delete just run, so no other statement may come between them. Unlike the
    // deletion of a record, deleting a subscription twice is an error.
    if (m_database.changes() == 0)
        throw CloudError(CloudErrorCode::UnknownItem, QStringLiteral("Subscription not found"));
}

// Shares ------------------------------------------------------------------------------

CloudError CloudStore::shareNotFound()
{
    // The same answer for a URL that names no share and for a caller who is not on the share, so
    // the caller cannot learn from it whether the share exists.
    return CloudError(CloudErrorCode::UnknownItem, QStringLiteral("Share not found"));
}

// A missing record and a record that does not read as a share end in the same error.
CloudShare CloudStore::readShare(const CloudCaller &caller, const CloudZoneRow &zone)
{
    const auto record = readRecord(caller, zone, QString::fromLatin1(CloudShare::zoneWideShareRecordName), std::nullopt);
    const auto share = record ? CloudShare::fromRecord(*record) : std::nullopt;
    if (!share)
        throw shareNotFound();
    return *share;
}

CloudShareMetadata CloudStore::shareMetadata(const CloudCaller &caller, const QUrl &url)
{
    requireAvailable(caller.account);
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
    CloudChangeNotes notes(m_database, m_access, m_sequence);
    CloudShareBook book(m_database, m_access, notes);
    const auto zone = book.zoneForURL(url);
    // The caller's entry is looked up only when the URL led to a zone. Both have to be there
    // before anything about the share is given out.
    const auto entry = zone ? book.participantEntry(caller, *zone) : std::nullopt;
    if (!entry)
        throw shareNotFound();
    CloudShareMetadata metadata;
    metadata.containerIdentifier = QString::fromLatin1(cloudContainerIdentifier);
    metadata.url = url;
    metadata.share = readShare(caller, *zone);
    // The owner's name as stored, not translated for the caller.
    metadata.zoneID = {zone->name, zone->owner};
    metadata.ownerUserRecordName = zone->owner;
    metadata.participantRole = entry->role;
    metadata.participantPermission = entry->permission;
    metadata.participantStatus = entry->acceptanceStatus;
    return metadata;
}

CloudShare CloudStore::acceptShare(const CloudCaller &caller, const QUrl &url)
{
    requireAvailable(caller.account);
    WriteTransaction transaction(*this);
    CloudChangeNotes notes(m_database, m_access, m_sequence);
    CloudShareBook book(m_database, m_access, notes);
    const auto zone = book.zoneForURL(url);
    if (!zone || !book.participantEntry(caller, *zone))
        throw shareNotFound();
    // The owner has nothing to accept. For the others, the share is marked as changed only when
    // accept() answers true; otherwise no number is drawn and no push is queued here.
    if (zone->owner != caller.account && book.accept(caller, *zone))
        markShareChanged(caller, *zone, notes);
    // Read after the acceptance and before the commit, so the share shows the caller's new status
    // and no other process's later change.
    const CloudShare share = readShare(caller, *zone);
    transaction.commit();
    if (notes.pushesQueued())
        touchPushSignal();
    return share;
}

// Stamps the share's record after an acceptance, which changes the share book but none of the
// record's fields. The new number puts the share into the zone's change feed, and the new tag
// makes a save based on the older version conflict. Needs an open WriteTransaction, which stores
// the number drawn here.
void CloudStore::markShareChanged(const CloudCaller &caller, const CloudZoneRow &zone, CloudChangeNotes &notes)
{
    const qint64 sequence = m_sequence.next();
    m_database
        .prepare("UPDATE records SET tag = ?, seq = ?, modified = ?, modifier = ? WHERE zone = ? AND name = ?")
        .bind(QString::number(sequence, 36), sequence, CloudDate::now().secondsSinceReferenceDate, caller.account,
              zone.id, QString::fromLatin1(CloudShare::zoneWideShareRecordName))
        .run();
    notes.recordsChanged(zone, {QString::fromLatin1(CloudShare::recordType)}, caller.origin);
}

// Pushes and test hooks ---------------------------------------------------------------

qint64 CloudStore::latestPushID()
{
    // max() over an empty table gives NULL; coalesce makes it 0.
    auto select = m_database.prepare("SELECT coalesce(max(id), 0) FROM pushes");
    return select.next() ? select.integer(0) : 0;
}

QList<CloudPush> CloudStore::pushesAfter(const QString &account, const QString &origin, qint64 &cursor)
{
    CloudTransaction transaction(m_database, CloudTransaction::Kind::Read);
    QList<CloudPush> pushes;
    {
        // Pushes that came from the caller's own origin are left out.
        auto select = m_database.prepare(
            "SELECT scope, subscription FROM pushes WHERE id > ? AND account = ? AND origin <> ? ORDER BY id");
        select.bind(cursor, account, origin);
        while (select.next())
            pushes.append({select.text(1), CloudDatabaseScope(select.integer(0))});
    }
    // Moves past the pushes that did not match as well: with the cursor at 10, a match at 12 and
    // the newest push at 14, it becomes 14. Both queries see one snapshot, so a push added
    // meanwhile is not skipped. std::max keeps the cursor from going back when the table holds
    // only older pushes or none.
    cursor = std::max(cursor, latestPushID());
    return pushes;
}

void CloudStore::addFault(const CloudFault &fault)
{
    // The flag that guards the fault lookups is not set here; it follows when readStatusAndFaults
    // next reads the store.
    CloudFaultTable::add(m_database, fault);
}

std::optional<CloudFault> CloudStore::takeFault(CloudOperation operation, const QString &account)
{
    ensureAccount(account);
    // Leaves the status behind for the operation's own check and sets the flag that
    // takeRecordFaults and resolveZone go by. The account's row is made first, since without it
    // neither could be read.
    readStatusAndFaults(account);
    if (!m_faultsPlanted)
        return std::nullopt;
    return CloudFaultTable::take(m_database, operation, account);
}

void CloudStore::readStatusAndFaults(const QString &account)
{
    // Inside a read transaction, a file unchanged since the last read answers from the cache.
    const std::optional<unsigned> version = m_database.readSnapshotVersion();
    // Outside a transaction there is no version to tie an answer to, so the cache is then neither
    // asked nor filled.
    if (version)
        m_readCache.keepFor(*version);
    std::optional<CloudReadCache::AccountFacts> facts = version ? m_readCache.account(account) : std::nullopt;
    if (!facts) {
        // One read for both: whether faults are planted, and the account's status, which the
        // operation's own check then takes from here instead of reading it again.
        auto select = m_database.prepare("SELECT status, EXISTS(SELECT 1 FROM faults) FROM accounts WHERE name = ?");
        select.bind(account);
        if (select.next()) {
            facts = {CloudAccountStatus(select.integer(0)), select.integer(1) != 0};
            if (version)
                m_readCache.rememberAccount(account, *facts);
        }
    }
    // The four members are set together and belong to this account. Without a row the fault flag
    // is false whatever the fault table holds, so m_accountFound is needed to tell that case
    // apart.
    m_operationStatus = facts ? facts->status : CloudAccountStatus::CouldNotDetermine;
    m_operationAccount = account;
    m_faultsPlanted = facts && facts->faultsPlanted;
    m_accountFound = facts.has_value();
}

CloudZoneRow CloudStore::resolveZone(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID,
                                     CloudZoneAccess::Need need)
{
    // Access is decided first, so a caller who may not use the zone gets that error and not the
    // planted one.
    const CloudZoneRow zone = resolveZoneRow(caller, scope, zoneID, need);
    if (m_faultsPlanted) {
        // Looked up by the owner and name of the row found, so it does not matter how the caller
        // wrote the zone's ID.
        if (const auto fault = CloudFaultTable::zoneFault(m_database, caller.account, zone.owner, zone.name))
            throw *fault->error();
    }
    return zone;
}

CloudZoneRow CloudStore::resolveZoneRow(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID,
                                        CloudZoneAccess::Need need)
{
    const std::optional<unsigned> version = m_database.readSnapshotVersion();
    if (!version)
        return m_access.resolve(caller, scope, zoneID, need);
    // The cache has to be told the version before it is asked, so that it answers for the state
    // this transaction sees.
    m_readCache.keepFor(*version);
    // All that the answer depends on is part of the question, including whether reading or writing
    // is needed: leave to read a zone must not pass for leave to write.
    const CloudReadCache::ZoneQuestion question{caller.account, scope, zoneID.ownerName, zoneID.zoneName, need};
    if (const std::optional<CloudZoneRow> known = m_readCache.zone(question))
        return *known;
    const CloudZoneRow zone = m_access.resolve(caller, scope, zoneID, need);
    // Reached only when resolve() did not throw, so refusals are not remembered and are worked out
    // afresh each time.
    m_readCache.rememberZone(question, zone);
    return zone;
}

void CloudStore::clearFaults()
{
    CloudFaultTable::clear(m_database);
}

void CloudStore::expireChangeTokens()
{
    // The epoch goes into the zone and database tokens alike, so one step sets the tokens handed
    // out so far apart from new ones. The addition happens inside the statement, so two processes
    // doing this at once both count.
    m_database.prepare("UPDATE counters SET value = value + 1 WHERE name = 'tokenEpoch'").run();
}

} // namespace kivora
