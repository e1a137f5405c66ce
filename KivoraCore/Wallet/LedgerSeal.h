#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace kivora {
class Database;
class SqlValue;
}

/// The ledger's seal: a mark signed with the ledger key over how many events the ledger
/// holds and which ids, and over the ledger's owner (LedgerBinding), kept under
/// rewardState "ledgerSeal". Row signatures vouch for each
/// row that is there; the seal shows that none has gone. It is a running digest (count and
/// XOR of one keyed code per id), so an append or a removal updates it in constant time, in
/// the same transaction as the row.
///
/// The seal applies once the migration that introduced it is recorded and while a ledger
/// key signs; without a key nothing is sealed or checked. Every function works inside the
/// caller's transaction.
namespace kivora::LedgerSeal {

inline constexpr QLatin1String stateKey{"ledgerSeal"};

/// The SQL expression of the keyed code of a rewardEvent row's id. Codes and the seal's
/// signature come from walletSignature, like the rows' signatures; their inputs start with
/// text that no row's JSON data can start with.
inline constexpr QLatin1String idCodeColumn{"walletSignature('rewardEvent.id:'||id)"};

/// Which ids a ledger holds, folded into count and XOR of their codes.
struct Digest {
    qint64 count = 0;
    QByteArray codes = QByteArray(32, '\0');

    /// Adds an id's code, or takes it away again (XOR is its own inverse).
    void fold(QByteArrayView code, qint64 countChange);
    friend bool operator==(const Digest &, const Digest &) = default;
};

/// The stored text of a seal over `digest` with its `signature`, for `owner` (none: unbound).
QByteArray sealText(const Digest &digest, const QByteArray &signature, const std::optional<QString> &owner);

/// After a new row `id` was inserted. A stored seal that does not verify (or none on a
/// ledger that already had rows) is left as it is, so the damage stays visible; for an
/// event that moves tickets or seconds that throws WalletIntegrityFailure instead.
void added(const QString &id, bool movesTickets, Database &database);
/// After the row `id` (as its column held it) was deleted; a seal that does not verify is
/// left as it is. The ledger's running figures (SealedLedgerFigures) are removed.
void removed(const SqlValue &id, Database &database);

/// Whether the stored seal vouches for `digest`, read from the ledger's rows: signed for
/// this ledger's owner (an unbound seal only while the keyring does not record the ledger).
/// An empty ledger the keyring does not record needs no seal; without a ledger key every
/// digest passes.
bool vouchesFor(const Digest &digest, Database &database);
/// The digest the stored seal holds, unchecked; nothing without a seal that parses.
std::optional<Digest> storedDigest(Database &database);
/// Whether the seal vouches for the rows the ledger holds now (reads every id).
bool isIntact(Database &database);
/// Whether the stored seal is signed as `vouchesFor` asks and counts as many rows as the
/// ledger holds, without reading the ids' codes: a removed row shows, a replaced one only
/// to `isIntact`. True where the seal does not apply and without a ledger key.
bool countsRows(Database &database);
/// Seals the rows the ledger holds now, whatever was sealed before (repairs).
void reseal(Database &database);
/// Seals the rows for the connection's owner when the seal vouches for them now: the first
/// opening of a ledger that the keyring does not record yet.
void bindToOwner(Database &database);
/// The body of the migration "wallet-ledger-seal": seals the rows already there, unless the
/// keyring records the ledger as signed (the migration's record was lost): then the seal is
/// broken instead, and the ledger stays damaged until a repair.
void migrate(Database &database);
/// Seals the rows the ledger holds now for the connection's owner (with a ledger key); the
/// running figures, which no longer follow the seal, are removed.
void sealAsFound(Database &database);
/// Stores a seal that vouches for nothing, and removes the running figures: the ledger is
/// damaged from here on.
void markBroken(Database &database);
/// Whether the stored seal is the one markBroken stores.
bool isMarkedBroken(Database &database);

} // namespace kivora::LedgerSeal
