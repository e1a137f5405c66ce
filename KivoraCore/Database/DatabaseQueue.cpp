#include "KivoraCore/Database/DatabaseQueue.h"

#include "KivoraCore/Database/DatabaseError.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace kivora {

namespace {

// The queues whose block the current thread is running, to refuse a block that waits for its own queue.
thread_local std::vector<const DatabaseQueue *> queuesInUse;

// For cleanup on the way out of a transaction, where a second failure must not hide the first.
void executeQuietly(sqlite3 *connection, const char *sql)
{
    sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
}

} // namespace

DatabaseQueue::DatabaseQueue(const QString &path, DatabaseConfiguration configuration)
    : m_database(std::make_unique<Database>(path))
    , m_worker(std::make_unique<QThreadPool>())
{
    m_worker->setMaxThreadCount(1);
    Database &database = *m_database;
    sqlite3_busy_timeout(database.m_connection,
                         static_cast<int>(std::clamp<qint64>(configuration.busyTimeout.count(), 0, INT_MAX)));
    database.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    const QString journalMode = database.fetchScalar<QString>(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (journalMode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(SQLITE_ERROR,
                            QStringLiteral("cannot use WAL journaling for %1 (journal mode stays %2)")
                                .arg(database.path(), journalMode));
    if (configuration.backgroundCheckpointPages > 0) {
        m_checkpoints.backgroundCheckpointPages = configuration.backgroundCheckpointPages;
        m_checkpoints.committingCheckpointPages = configuration.committingCheckpointPages;
        // Replaces SQLite's automatic checkpoint, which is a hook of the same kind.
        sqlite3_wal_hook(database.m_connection, &DatabaseQueue::logCommitted, this);
    }
    if (configuration.prepareConnection)
        configuration.prepareConnection(database);
}

int DatabaseQueue::logCommitted(void *queue, sqlite3 *connection, const char *name, int pages)
{
    auto &self = *static_cast<DatabaseQueue *>(queue);
    if (pages >= self.m_checkpoints.committingCheckpointPages)
        sqlite3_wal_checkpoint_v2(connection, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= self.m_checkpoints.backgroundCheckpointPages && !self.m_checkpointQueued.exchange(true))
        self.enqueue([&self] { self.checkpointLog(); });
    return SQLITE_OK;
}

void DatabaseQueue::checkpointLog()
{
    try {
        if (!m_checkpointer)
            m_checkpointer = std::make_unique<Database>(m_database->path());
        // Passive: copies what no reader still needs and waits for no one; what is left goes
        // with a later checkpoint. As a statement, which reads the file's header first: that
        // tells the new connection the file keeps a log.
        m_checkpointer->fetchOne(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const DatabaseError &) {
        // Not opened: the next commit past the size asks again, and the guard still holds.
    }
    m_checkpointQueued = false;
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::rejectReentrance() const
{
    if (std::find(queuesInUse.begin(), queuesInUse.end(), this) != queuesInUse.end())
        throw DatabaseError(SQLITE_MISUSE,
                            QStringLiteral("a block running on the database queue of %1 used the same queue again, "
                                           "which would wait for itself; use the Database the block was given")
                                .arg(path()));
}

void DatabaseQueue::enqueue(std::function<void()> job)
{
    m_worker->start(std::move(job));
}

void DatabaseQueue::letCallersGoFirst()
{
    for (int callers = m_callers.load(); callers > 0; callers = m_callers.load())
        m_callers.wait(callers);
}

DatabaseQueue::ThreadEntry::ThreadEntry(const DatabaseQueue &queue) : m_queue(queue)
{
    queue.rejectReentrance();
    queuesInUse.push_back(&queue);
}

DatabaseQueue::ThreadEntry::~ThreadEntry()
{
    queuesInUse.erase(std::find(queuesInUse.begin(), queuesInUse.end(), &m_queue));
}

DatabaseQueue::Transaction::Transaction(DatabaseQueue &queue, TransactionKind kind)
    : m_queue(queue)
    , m_kind(kind)
    , m_entry(queue)
    , m_lock(queue.m_mutex)
{
    try {
        if (m_kind == TransactionKind::Read)
            database().execute(QStringLiteral("PRAGMA query_only = 1"));
        database().execute(m_kind == TransactionKind::Read ? QStringLiteral("BEGIN DEFERRED")
                                                            : QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        end();
        throw;
    }
    // Besides query_only, which SQLite enforces everywhere, statements are refused up front
    // with a message that names the cause.
    database().m_refusesWrites = m_kind == TransactionKind::Read;
}

DatabaseQueue::Transaction::~Transaction()
{
    end();
}

void DatabaseQueue::Transaction::commit()
{
    if (sqlite3_get_autocommit(database().m_connection))
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("the block ended the transaction of the database queue itself"));
    database().execute(QStringLiteral("COMMIT"));
    m_committed = true;
    database().m_afterRollback.clear();
    for (const std::function<void()> &action : std::exchange(database().m_afterCommit, {}))
        action();
}

void DatabaseQueue::Transaction::end()
{
    Database &database = this->database();
    // SQLite may already have rolled back on its own (after SQLITE_FULL, SQLITE_IOERR ...).
    if (!m_committed && !sqlite3_get_autocommit(database.m_connection))
        executeQuietly(database.m_connection, "ROLLBACK");
    // What was waiting for this transaction never happened.
    database.m_afterCommit.clear();
    if (m_kind == TransactionKind::Read) {
        database.m_refusesWrites = false;
        executeQuietly(database.m_connection, "PRAGMA query_only = 0");
    }
    for (const auto &record : std::exchange(database.m_afterRollback, {}))
        recordAfterRollback(database, record);
}

void DatabaseQueue::Transaction::recordAfterRollback(Database &database, const std::function<void(Database &)> &record)
{
    // Still holding the queue: nothing else comes between the rollback and the record.
    try {
        database.execute(QStringLiteral("BEGIN IMMEDIATE"));
        record(database);
        database.execute(QStringLiteral("COMMIT"));
        for (const std::function<void()> &action : std::exchange(database.m_afterCommit, {}))
            action();
    } catch (...) {
        if (!sqlite3_get_autocommit(database.m_connection))
            executeQuietly(database.m_connection, "ROLLBACK");
        database.m_afterCommit.clear();
    }
    database.m_afterRollback.clear();
}

} // namespace kivora
