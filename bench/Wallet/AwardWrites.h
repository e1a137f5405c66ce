#pragma once

#include "KivoraPlatform/Crypto/HmacSha256Signer.h"
#include "bench/Wallet/LogCheckpoints.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

/// What a learning award writes, and nothing else, in plain SQLite with HMAC-SHA256: in one
/// synced transaction the signed row with its recovery copy (the ledger's table with its id
/// and day indexes and its signing trigger), the id in the outbox, and the seal's row in the
/// state table, rewritten with a new count, digest and signature. The tables are made by the
/// very statements that made the store's (read from its schema), filled with as many rows as
/// the ledger the awards are settled on, and the log is checkpointed as the store's is. No
/// check, no reading, no statement layer: the floor of the award's own writes on that schema.
class AwardWrites {
public:
    /// A database at `path` with the ledger's tables of the store at `storePath`.
    AwardWrites(const QString &path, const QString &storePath, int rows);
    ~AwardWrites();
    AwardWrites(const AwardWrites &) = delete;
    AwardWrites &operator=(const AwardWrites &) = delete;

    /// One award's writes in their own transaction; the nanoseconds it took.
    qint64 commit();

private:
    void append(const QByteArray &day);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<LogCheckpoints> m_checkpoints;
    sqlite3_stmt *m_row = nullptr;
    sqlite3_stmt *m_outbox = nullptr;
    sqlite3_stmt *m_seal = nullptr;
    kivora::Crypto::HmacSha256Signer m_signer;
    QByteArray m_digest;
    qint64 m_count = 0;
    qint64 m_rowsBeforeAwards = 0;
};
