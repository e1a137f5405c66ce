#include "KivoraPlatform/Cloud/CloudSqlite.h"

#include "KivoraPlatform/Cloud/CloudError.h"

#include <sqlite3.h>

namespace kivora {

namespace CloudSqliteErrors {
CloudError fromDatabase(sqlite3 *database, const QString &action)
{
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

CloudSqlite::CloudSqlite(const QString &path)
{
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &m_database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const CloudError error = CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Open %1").arg(path));
        sqlite3_close(m_database);
        m_database = nullptr;
        throw error;
    }
    // Other processes hold the write lock for one short transaction at a time.
    sqlite3_busy_timeout(m_database, 15000);
    // NORMAL keeps every committed transaction through a crash of any process (the WAL is
    // in the file system); only a power loss may lose the last commits.
    execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
}

CloudSqlite::~CloudSqlite()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close(m_database);
}

void CloudSqlite::execute(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_database));
        sqlite3_free(message);
        throw CloudError::local(QStringLiteral("Cloud store: %1").arg(text));
    }
}

CloudSqliteStatement CloudSqlite::prepare(const char *sql)
{
    const QByteArray key(sql);
    sqlite3_stmt *statement = m_statements.value(key);
    if (!statement) {
        if (sqlite3_prepare_v3(m_database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            throw CloudSqliteErrors::fromDatabase(m_database, QStringLiteral("Cloud store prepare"));
        m_statements.insert(key, statement);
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

CloudSqlite::Transaction::Transaction(CloudSqlite &connection, Kind kind) : m_connection(connection)
{
    connection.execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

CloudSqlite::Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_connection.m_database, "ROLLBACK", nullptr, nullptr, nullptr);
}

void CloudSqlite::Transaction::commit()
{
    m_connection.execute("COMMIT");
    m_open = false;
}

} // namespace kivora
