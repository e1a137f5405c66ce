#pragma once

#include "KivoraPlatform/Defaults/ParentSwitch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

/// The small secrets that belong to this computer: generic-password items of one keychain
/// service. Every operation is synchronous, may be called from any thread, keeps no state
/// and either returns or throws a `PairingFailure` carrying one complete sentence.
namespace kivora::DeviceSecret {

inline constexpr const char *service = "com.veltrin.kivora.device";

namespace Account {
inline constexpr const char *walletKey = "ledger-hmac";
inline constexpr const char *videoLibraryKey = "video-library-v1";
inline constexpr const char *parentCenterEntryMethod = "parent-center-entry-method";
inline constexpr const char *localAIPrefix = "local-ai-";          ///< followed by a connection id
inline constexpr const char *chatPhone = "family-chat-phone";
inline constexpr const char *migrationSessionPrefix = "migration-session-"; ///< followed by a job id
/// The key that signs the parent's switches in the settings file (ParentSwitch).
inline constexpr const char *parentSwitchKey = "parent-switch-hmac";
/// The record that a database was sealed (a child's ledger, the assistant's limits), followed
/// by the SHA-256 (hexadecimal) of the database's absolute path.
inline constexpr const char *ledgerRecordPrefix = "ledger-record:";
/// The latest revision of the video library's catalogue (CatalogueRevisionRecord), followed
/// by the SHA-256 (hexadecimal) of the library folder's absolute path.
inline constexpr const char *videoLibraryRevisionPrefix = "video-library-revision:";
} // namespace Account

inline constexpr qsizetype keyLength = 32;

/// The item's bytes, or nothing when there is no item.
std::optional<QByteArray> load(const QString &account);
/// Replaces the item's bytes, adding the item when it is missing.
void store(const QByteArray &value, const QString &account);
/// Removes the item; a missing item is no error.
void remove(const QString &account);

/// The 32-byte key that signs the wish-ticket ledgers, made on first use: only when the
/// keychain answers that the item does not exist. A keychain without a default collection
/// or a locked one is first asked to get ready (the desktop may prompt, and this waits).
QByteArray walletKey();
/// The 32-byte key that seals the parents' AI limits in the assistant's store, derived from
/// the wallet key (made as walletKey makes it): it needs no item of its own, so it moves to
/// another computer with the wallet key.
QByteArray aiLimitsKey();
/// The 32-byte Ed25519 private key with which this computer signs the backups it hands to
/// the household (BackupSignature), derived from the wallet key like aiLimitsKey: it moves
/// with the ledgers, so a signature made before a move still verifies after it.
QByteArray backupSigningKey();
/// The 32-byte key of the enciphered video library, made on first use as the wallet key
/// is; tolerates another writer creating it at the same time.
QByteArray videoLibraryKey();

/// The 32-byte key of the parent's switches, made on first use (then `madeNow`); nothing
/// when the keyring cannot give it, so that the switches read their safe values.
std::optional<ParentSwitch::SigningKey> parentSwitchKey();

/// Whether the keyring records the ledger (or the sealed store) kept in the database at
/// `databasePath` as signed (see LedgerBinding). Throws the read sentence when the keychain cannot tell.
bool isLedgerRecorded(const QString &databasePath);
/// Records the ledger at `databasePath` as signed; recording it again changes nothing.
void recordLedger(const QString &databasePath);

/// The accounts a move to another computer carries, in keychain order.
QStringList migrationAccounts();
bool isMigrationAccount(const QString &account);

/// This computer's identity in the family chat, a random UUID made on first use.
QUuid chatPhoneID();

} // namespace kivora::DeviceSecret
