#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivora {
class Database;
class Row;
class RowView;
class SqlValue;
}

/// Reading and setting aside ledger rows: what the ledger, its integrity checks and its
/// recovery share. Every function works inside the caller's transaction.
namespace kivora::WalletLedger::Rows {

/// The stored form of an event: its JSON text, which the signing trigger signs.
QByteArray encoded(const WalletEvent &event);
/// The event `data` encodes, or nothing when it does not decode.
std::optional<WalletEvent> decodedEvent(const QByteArray &data);
/// The row's event when the row is intact: it verifies (its "verified" column), its data
/// decodes, and the event's id and day equal the row's columns.
std::optional<WalletEvent> intactEvent(const Row &row);
/// The same for a row read in place whose first four columns are id, day, data and
/// verified: a row as the ledger writes it is checked without copying it out.
std::optional<WalletEvent> intactEvent(const RowView &row);

/// "SELECT familyRequired()"; NULL counts as `whenUnknown`.
bool familyRequired(Database &database, bool whenUnknown = false);
bool ledgerHolds(const QString &id, Database &database);
/// The generation of the stored "policy", for telling a family's wallet from this
/// computer's own; rules that do not decode count as this computer's (0): they are damage
/// that the local check reports and the parent's recovery sets aside.
qint64 storedGeneration(Database &database);
/// An event dated `date`, with the family day and the generation of the rules in force now.
WalletEvent eventUnderRules(const QString &id, WalletEvent::Kind kind, qint64 stars, qint64 seconds, const QString &note,
                            Date date, Database &database);
/// Zero-ticket bookkeeping entry dated `date` under the rules in force now.
WalletEvent securityEvent(const QString &id, const QString &note, Date date, Database &database);

/// Copies the row (id, data, signature) into walletQuarantine, found at `now`.
void quarantine(const Row &row, Date now, Database &database);
/// Deletes the row and its outbox entry, and takes it out of the ledger's seal.
void removeFromLedger(const SqlValue &id, Database &database);

} // namespace kivora::WalletLedger::Rows
