#pragma once

#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"

#include <QByteArray>
#include <QLatin1String>

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kivora {
class Database;
}

/// How far the ledger was last found intact, so that the next whole check reads again only
/// the rows added since: kept under rewardState "ledgerCheckpoint", signed with the ledger
/// key for the ledger's owner (LedgerBinding).
///
/// A checkpoint names the last row (by rowid) of a ledger that passed the whole check, the
/// seal's digest of the ids up to it, and a SHA-256 of every one of those rows as stored
/// (rowid, id, day, data and signature, with their kinds), in rowid order. The rows up to it
/// are trusted again only when they hash to the same value now: any change, insertion,
/// removal or move of a row among them, or of its signature, sends the check back to the
/// first row, as if there were no checkpoint. A checkpoint that does not verify, or none,
/// does the same. Every function works inside the caller's transaction.
namespace kivora::LedgerCheckpoint {

inline constexpr QLatin1String stateKey{"ledgerCheckpoint"};

/// Where a whole check starts, and what it has hashed so far.
class Scan {
public:
    Scan();
    ~Scan();
    Scan(Scan &&) noexcept;
    Scan &operator=(Scan &&) noexcept;

    /// The last row the checkpoint vouches for: the check reads the rows after it alone. None
    /// when every row is to be checked.
    std::optional<qint64> start() const { return m_start; }
    /// The seal's digest of the ids up to `start`, to fold the later rows' codes into.
    const LedgerSeal::Digest &digest() const { return m_digest; }

    /// Adds a row that passed its check, in rowid order: its rowid, id, day, data and
    /// signature, in that order.
    void add(std::span<const RowView::Cell, 5> row);
    /// Stores a checkpoint up to the last row added, with the digest of every id up to it,
    /// unless that is where the check started (an empty ledger stores nothing either).
    void store(const LedgerSeal::Digest &wholeDigest, Database &database);

private:
    friend Scan resume(Database &database);
    /// Hashes the rows encoded so far.
    void flush();

    std::optional<qint64> m_start;
    LedgerSeal::Digest m_digest;
    std::optional<qint64> m_last;
    /// Rows encoded but not hashed yet: hashing them in blocks saves a call per row.
    std::string m_pending;
    std::unique_ptr<Crypto::Sha256Hasher> m_content;
};

/// Reads the stored checkpoint and hashes the rows it covers: the scan goes on after its
/// last row when they are as they were and its signature holds for this ledger, else from
/// the first row. Without a ledger key it always starts from the first row.
Scan resume(Database &database);

} // namespace kivora::LedgerCheckpoint
