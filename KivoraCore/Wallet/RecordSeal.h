#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

namespace kivora {
class Database;
class SqlValue;
}

/// Seals of the records outside the ledger that pay tickets or open a page: a mark signed
/// with the ledger key over the record's store, its id, its bytes and the ledger's owner,
/// kept in the table recordSeal beside the record (whose own form stays as it is). A record
/// written outside the program, edited, or copied from another child's database has no seal
/// that vouches for it, and the program neither pays nor opens anything by it.
///
/// Without a ledger key nothing is sealed and every record passes. A record stored before
/// the migration "record-seals" is sealed by it as found only while the keyring does not
/// record the ledger; on a ledger it records, the old record stays unsealed (damage). Every
/// function works inside the caller's transaction.
namespace kivora::RecordSeal {

inline constexpr QLatin1String migrationName{"record-seals"};

/// The stores whose records are sealed.
namespace Store {
inline constexpr QLatin1String rewardState{"rewardState"};
inline constexpr QLatin1String readingSessions{"readingSessions"};
inline constexpr QLatin1String readingAccess{"readingAccess"};
inline constexpr QLatin1String vocabularyAttempt{"vocabularyAttempt"};
inline constexpr QLatin1String vocabularyCounter{"vocabularyCounter"};
inline constexpr QLatin1String boardRoom{"boardRoom"};
} // namespace Store

/// Seals `bytes` as record `id` of `store`, replacing its seal.
void seal(QLatin1String store, const QString &id, const QByteArray &bytes, Database &database);
/// Whether the stored seal vouches for `bytes` as record `id` of `store`.
bool vouchesFor(QLatin1String store, const QString &id, const QByteArray &bytes, Database &database);
/// What the seal of record `id` of `store` signs before the record's bytes: the seal's code
/// is HMAC-SHA256 under the ledger key of this start followed by the bytes (GrowingRecordSeal
/// makes it in steps).
QByteArray formStart(QLatin1String store, const QString &id, Database &database);
/// Stores `signature` as the seal of record `id` of `store`, replacing its seal.
void writeSignature(QLatin1String store, const QString &id, const QByteArray &signature, Database &database);
/// Removes the seal of record `id` of `store`; a missing one is no error.
void forget(QLatin1String store, const QString &id, Database &database);
/// Keeps `original` (the record as it was stored) in walletQuarantine under
/// "<store>:<id>", found at `now`, and removes its seal: the caller removes the record.
void setAside(QLatin1String store, const QString &id, const SqlValue &original, Date now, Database &database);

/// Makes the table recordSeal (the first step of the migration "record-seals").
void createTable(Database &database);
/// Whether records found at the migration may be sealed as they are: there is a ledger key
/// and the keyring does not record the ledger yet.
bool sealsAsFound(Database &database);

} // namespace kivora::RecordSeal
