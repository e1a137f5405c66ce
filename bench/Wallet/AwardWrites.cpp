/*
 * Builds a database from the statements in a store's own schema, fills it with signed rows and
 * then times single award transactions on it. The constructor creates the tables, prepares the
 * statements, fills the ledger in one transaction, empties the log and runs warm-up commits.
 * Filling and timed commits write through the same append(), which carries a running count and
 * digest from row to row into the seal. SQL errors in these writes are printed as warnings and do
 * not stop the run, so a figure counts only if none appeared.
 */
#include "bench/Wallet/AwardWrites.h"

#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDate>
#include <QList>
#include <QElapsedTimer>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>

using namespace kivora;

namespace {

// The awards' family day, and the ledger's rows on the days before it, as many a day as
// the bench's filler.
const QDate firstAwardDay(2026, 3, 1);
constexpr int rowsPerDay = 300;
// Enough commits to fill the log once to the store's checkpoint size, as the bench's
// warm-up does: an award writes some six pages.
const int warmCommits = LogCheckpoints::workerPages() / 5;
// Made once per process and part of each seal's signed text, so all seals written in a run name
// the same ledger.
const QByteArray owner = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

void execute(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("warning: %s failed: %s\n", sql, error);
        sqlite3_free(error);
    }
}

// The caller owns the statement and must finalize it; it is null if the SQL does not compile, for
// instance because a table is absent.
sqlite3_stmt *prepared(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    return statement;
}

void bindBytes(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// An insert skipped by OR IGNORE also ends in SQLITE_DONE and gives no warning. The reset is
// needed before the next bind, which SQLite refuses on a statement that has been stepped and not
// reset.
void run(sqlite3_stmt *statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        std::printf("warning: a write of the award's writes failed\n");
    sqlite3_reset(statement);
}

/// An event's row text of the ledger's shape and size.
QByteArray eventText(const QByteArray &id, const QByteArray &day, qint64 index)
{
    // The values go into the JSON unescaped, so id and day must hold no quotes or backslashes.
    return "{\"date\":" + QByteArray::number(794491200 + index) + ".25,\"day\":\"" + day
        + "\",\"generation\":0,\"id\":\"" + id + "\",\"kind\":\"typing\",\"note\":\"" + QStringLiteral("指法训练").toUtf8()
        + "\",\"seconds\":0,\"stars\":1}";
}

/// The statements that made the store's ledger tables, their indexes and triggers, tables first.
QList<QByteArray> ledgerSchema(const QString &storePath)
{
    sqlite3 *store = nullptr;
    sqlite3_open_v2(storePath.toUtf8().constData(), &store, SQLITE_OPEN_READONLY, nullptr);
    // tbl_name also matches the indexes and triggers of the three tables. Rows with null sql are
    // indexes SQLite makes itself along with a table, so there is nothing to replay for them.
    sqlite3_stmt *query = prepared(store, "SELECT sql FROM sqlite_master WHERE tbl_name IN "
                                          "('rewardEvent','rewardOutbox','rewardState') AND sql IS NOT NULL "
                                          "ORDER BY type<>'table', rowid");
    QList<QByteArray> statements;
    while (sqlite3_step(query) == SQLITE_ROW)
        statements.append(reinterpret_cast<const char *>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    sqlite3_close(store);
    if (statements.size() != 5)
        std::printf("warning: the store's ledger tables were made by %d statements, not 5\n", int(statements.size()));
    return statements;
}

} // namespace

AwardWrites::AwardWrites(const QString &path, const QString &storePath, int rows)
    : m_signer(Crypto::randomBytes(32))
    , m_digest(32, '\0')
{
    sqlite3_open(path.toUtf8().constData(), &m_db);
    execute(m_db, "PRAGMA journal_mode=WAL");
    m_checkpoints = std::make_unique<LogCheckpoints>(m_db, path);
    for (const QByteArray &statement : ledgerSchema(storePath))
        execute(m_db, statement.constData());
    // Statements can be prepared only now that the tables exist.
    m_row = prepared(m_db, "INSERT OR IGNORE INTO rewardEvent (id,day,data,signature,copyData,copySignature) "
                           "VALUES (?,?,?,?,?,?)");
    m_outbox = prepared(m_db, "INSERT INTO rewardOutbox VALUES (?)");
    m_seal = prepared(m_db, "INSERT INTO rewardState VALUES ('ledgerSeal',?) ON CONFLICT(key) DO UPDATE SET "
                            "data=excluded.data");
    execute(m_db, "BEGIN");
    // Days run backwards in blocks: rows 0 to 299 fall on 2026-02-28, row 300 on 2026-02-27.
    for (int index = 0; index < rows; ++index)
        append(firstAwardDay.addDays(-1 - index / rowsPerDay).toString(Qt::ISODate).toLatin1());
    execute(m_db, "COMMIT");
    m_rowsBeforeAwards = m_count;
    // The filling's pages leave the log, which then starts empty, as the store's does.
    execute(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
    // These commits come after m_rowsBeforeAwards is set, so they count as awards and use up the
    // first places of the award days.
    for (int index = 0; index < warmCommits; ++index)
        commit();
}

AwardWrites::~AwardWrites()
{
    // The checkpoints were given this connection, so they go before it closes. The statements are
    // finalized first too, as sqlite3_close() refuses while any is open.
    m_checkpoints.reset();
    sqlite3_finalize(m_row);
    sqlite3_finalize(m_outbox);
    sqlite3_finalize(m_seal);
    sqlite3_close(m_db);
}

// Opens no transaction itself: the caller must, so that row, outbox and seal are stored together.
void AwardWrites::append(const QByteArray &day)
{
    const QByteArray id = WalletEventID::typingRound(QUuid::createUuid()).toLatin1();
    const QByteArray data = eventText(id, day, m_count);
    const QByteArray signature = m_signer.sign(data);
    sqlite3_bind_text(m_row, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m_row, 2, day.constData(), int(day.size()), SQLITE_TRANSIENT);
    bindBytes(m_row, 3, data);
    bindBytes(m_row, 4, signature);
    bindBytes(m_row, 5, data);
    bindBytes(m_row, 6, signature);
    run(m_row);
    sqlite3_bind_text(m_outbox, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    run(m_outbox);
    // The seal: a count and the XOR of a keyed code per id, signed with its owner.
    const QByteArray code = m_signer.sign("rewardEvent.id:" + id);
    // XOR folds in one id without reading the others, and their order does not matter; a byte 0x5a
    // with code 0x0f becomes 0x55.
    for (int index = 0; index < m_digest.size(); ++index)
        m_digest[index] = char(m_digest[index] ^ code[index]);
    ++m_count;
    // Signed after the count is raised, so the seal covers the row just added. The digest is
    // signed as raw bytes but stored as base64.
    const QByteArray sealSignature = m_signer.sign(QByteArray::number(m_count) + ':' + m_digest + ':' + owner);
    const QByteArray seal = "{\"count\":" + QByteArray::number(m_count) + ",\"digest\":\"" + m_digest.toBase64()
        + "\",\"ledger\":\"" + owner + "\",\"signature\":\"" + sealSignature.toBase64() + "\"}";
    bindBytes(m_seal, 1, seal);
    run(m_seal);
}

// Signing and both transaction statements are timed, the choice of day is not. Award 299 is dated
// 2026-03-01, award 300 the day after.
qint64 AwardWrites::commit()
{
    const qint64 awards = m_count - m_rowsBeforeAwards;
    const QByteArray day = firstAwardDay.addDays(awards / rowsPerDay).toString(Qt::ISODate).toLatin1();
    QElapsedTimer timer;
    timer.start();
    execute(m_db, "BEGIN IMMEDIATE");
    append(day);
    execute(m_db, "COMMIT");
    return timer.nsecsElapsed();
}
