#include "KivoraPlatform/Cloud/CloudSqlite.h"

#include "KivoraPlatform/Cloud/CloudError.h"

#include <QDeadlineTimer>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora {

namespace CloudSqliteErrors {
CloudError fromDatabase(sqlite3 *database, const QString &action)
{
    const int primary = sqlite3_errcode(database) & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return CloudError::damagedStore();
    return CloudError::local(QStringLiteral("%1: %2").arg(action, QString::fromUtf8(sqlite3_errmsg(database))));
}
} // namespace CloudSqliteErrors

CloudSqliteStatement::CloudSqliteStatement(sqlite3 *database, sqlite3_stmt *statement)
    : m_database(database), m_statement(statement)
{
}

CloudSqliteStatement::~CloudSqliteStatement()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void CloudSqliteStatement::check(int result) const
{
    if (result != SQLITE_OK)
        throw CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Cloud store bind"));
}

void CloudSqliteStatement::bindValue(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void CloudSqliteStatement::bindValue(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
}

void CloudSqliteStatement::bindValue(int index, double value)
{
    check(sqlite3_bind_double(m_statement, index, value));
}

void CloudSqliteStatement::bindValue(int index, const QByteArray &value)
{
    check(sqlite3_bind_blob(m_statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT));
}

void CloudSqliteStatement::bindValue(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(m_statement, index));
}

bool CloudSqliteStatement::next()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Cloud store step"));
}

void CloudSqliteStatement::run()
{
    while (next()) {
    }
}

bool CloudSqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString CloudSqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

qint64 CloudSqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double CloudSqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArray CloudSqliteStatement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArray(data, sqlite3_column_bytes(m_statement, column));
}

CloudSqlite::CloudSqlite(const QString &path, Opening opening) : m_path(path), m_encodedPath(path.toLocal8Bit())
{
    const QByteArray &encoded = m_encodedPath;
    const std::optional<FileIdentity> identity = openedIdentity(encoded, opening);
    if (!identity)
        throw CloudError::storeUnavailable(path);
    m_identity = *identity;
    const int access = opening == Opening::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int result = sqlite3_open_v2(encoded.constData(), &m_database, access | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const CloudError error = CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Open %1").arg(path));
        sqlite3_close(m_database);
        m_database = nullptr;
        throw error;
    }
    // Other processes hold the write lock for one short transaction at a time.
    sqlite3_busy_timeout(m_database, busyTimeoutMilliseconds);
    try {
        // NORMAL keeps every committed transaction through a crash of any process (the WAL
        // is in the file system); only a power loss may lose the last commits.
        if (opening == Opening::ReadOnly)
            execute("PRAGMA foreign_keys = ON;"); // the file is in WAL mode already: its writer made it so
        else
            executeWaitingForLocks("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
    } catch (...) {
        sqlite3_close(m_database);
        m_database = nullptr;
        throw;
    }
}

CloudSqlite::~CloudSqlite()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    if (m_moved) {
        // The last connection of a process checkpoints and then deletes the WAL by its
        // name: that name may now belong to another store's file.
        sqlite3_db_config(m_database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int persist = 1;
        sqlite3_file_control(m_database, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    sqlite3_close(m_database);
}

std::optional<CloudSqlite::FileIdentity> CloudSqlite::openedIdentity(const QByteArray &path, Opening opening)
{
    // Closing any descriptor of a file drops every POSIX lock this process holds on it, and
    // SQLite's connections hold theirs for as long as they are open: another process would
    // then take the file for its own and delete the WAL under them. So the file is made only
    // when missing (its descriptor closed before any connection of ours can have it open),
    // and no connection opens while another thread makes it.
    static std::mutex making;
    std::lock_guard lock(making);
    if (opening == Opening::CreateWhenMissing) {
        // SQLite would make the file 0644; made here first, it is the user's alone, and
        // SQLite gives its WAL and shared-memory files the same mode.
        const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0)
            ::close(descriptor);
        else if (errno != EEXIST)
            throw CloudError::local(QStringLiteral("Cannot create %1").arg(QString::fromLocal8Bit(path)));
    }
    return identityOf(path);
}

std::optional<CloudSqlite::FileIdentity> CloudSqlite::identityOf(const QByteArray &path)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

void CloudSqlite::requireInPlace()
{
    if (!m_moved && identityOf(m_encodedPath) == m_identity)
        return;
    m_moved = true;
    throw CloudError::storeUnavailable(m_path);
}

void CloudSqlite::execute(const char *sql)
{
    if (sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Cloud store"));
}

void CloudSqlite::executeWaitingForLocks(const char *sql)
{
    // Switching a new file to WAL upgrades the connection's read of the header to a write,
    // which SQLite does not retry when another connection (of this or another process) is
    // doing the same at that moment.
    QDeadlineTimer deadline(busyTimeoutMilliseconds);
    for (;;) {
        const int result = sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            return;
        if ((result & 0xff) != SQLITE_BUSY || deadline.hasExpired())
            throw CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Cloud store"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CloudSqliteStatement CloudSqlite::prepare(const char *sql)
{
    sqlite3_stmt *statement = m_statements.value(sql);
    if (!statement) {
        if (sqlite3_prepare_v3(m_database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            throw CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Cloud store prepare"));
        m_statements.insert(sql, statement);
    }
    return CloudSqliteStatement(m_database, statement);
}

qint64 CloudSqlite::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_database);
}

int CloudSqlite::changes() const
{
    return sqlite3_changes(m_database);
}

void CloudSqlite::runQuietly(const char *sql) noexcept
{
    try {
        run(sql);
    } catch (...) {
        // Rolling back cannot fail in a way worth reporting: SQLite rolls back on close.
    }
}

namespace CloudSqliteVersion {
/// The pager's data version: brought up to date when a transaction takes its snapshot, and
/// moved on by every commit of this connection (not by its rollbacks).
unsigned of(sqlite3 *database)
{
    unsigned version = 0;
    if (sqlite3_file_control(database, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        throw CloudError::local(QStringLiteral("Cloud store: cannot read the data version"));
    return version;
}
} // namespace CloudSqliteVersion

std::optional<unsigned> CloudSqlite::readSnapshotVersion()
{
    if (!m_openTransaction)
        return std::nullopt;
    if (!m_snapshotVersion) {
        // A deferred transaction takes its snapshot at its first read: this one reads nothing.
        // (An immediate one took it as it began; its own changes count only once committed.)
        if (*m_openTransaction == Transaction::Kind::Read)
            run("SELECT 1 FROM counters LIMIT 0");
        m_snapshotVersion = CloudSqliteVersion::of(m_database);
    }
    return m_snapshotVersion;
}

void CloudSqlite::neverWait()
{
    sqlite3_busy_timeout(m_database, 0);
    // In place of SQLite's own hook, which checkpoints in the committing connection.
    sqlite3_wal_hook(
        m_database,
        [](void *connection, sqlite3 *, const char *, int pages) {
            static_cast<CloudSqlite *>(connection)->m_walPages = pages;
            return SQLITE_OK;
        },
        this);
}

void CloudSqlite::checkpoint()
{
    // Busy or not, what could be copied was: the next checkpoint copies the rest.
    sqlite3_wal_checkpoint_v2(m_database, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

CloudSqlite::Transaction::Transaction(CloudSqlite &connection, Kind kind) : m_connection(connection)
{
    if (connection.m_openTransaction) {
        if (kind == Kind::Write && *connection.m_openTransaction == Kind::Read)
            throw CloudError::local(QStringLiteral("Cloud store: a write inside a read transaction"));
        m_nested = true;
        return;
    }
    connection.requireInPlace();
    connection.run(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    connection.m_openTransaction = kind;
    connection.m_snapshotVersion.reset();
}

CloudSqlite::Transaction::~Transaction()
{
    if (!m_open || m_nested)
        return;
    m_connection.runQuietly("ROLLBACK");
    m_connection.m_openTransaction.reset();
}

void CloudSqlite::Transaction::commit()
{
    if (m_nested) {
        m_open = false;
        return;
    }
    m_connection.run("COMMIT"); // when it fails, the transaction is still open: rolled back
    m_open = false;
    const bool wrote = *m_connection.m_openTransaction == Kind::Write;
    m_connection.m_openTransaction.reset();
    if (wrote) {
        ++m_connection.m_commits;
        m_connection.m_versionAfterCommit = CloudSqliteVersion::of(m_connection.m_database);
    }
    // A commit into a file that was removed meanwhile is not reported as done.
    m_connection.requireInPlace();
}

} // namespace kivora
