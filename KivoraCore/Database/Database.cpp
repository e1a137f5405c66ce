#include "KivoraCore/Database/Database.h"

#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Database/SqliteValues.h"
#include "KivoraCore/Database/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <exception>
#include <utility>

namespace kivora {

namespace {

/// Calls the function of type F registered with `context` through `call`; what it throws
/// becomes the SQL error of the statement.
template <class F, class Call>
void invokeCustomFunction(sqlite3_context *context, Call &&call)
{
    // The cast is unchecked: F must be the type registerCustomFunction allocated for this
    // function.
    const auto &function = *static_cast<const F *>(sqlite3_user_data(context));
    // An exception must not unwind through SQLite's C frames, so both handlers end it here.
    try {
        call(function);
    } catch (const std::exception &error) {
        // With length -1 SQLite reads up to the terminating zero and keeps its own copy, so the
        // text may die with the exception.
        sqlite3_result_error(context, error.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "unknown error in a custom SQL function", -1);
    }
}

// SQLite hands back the untyped pointer it was registered with; F has to match the type given to
// new.
template <class F>
void destroyCustomFunction(void *function)
{
    delete static_cast<F *>(function);
}

void invokeFunction(sqlite3_context *context, int argumentCount, sqlite3_value **arguments)
{
    invokeCustomFunction<SqlFunction>(context, [&](const SqlFunction &function) {
        std::vector<SqlValue> values;
        values.reserve(argumentCount);
        for (int index = 0; index < argumentCount; ++index)
            values.push_back(SqliteValues::read(arguments[index]));
        // The result is set inside the guarded call, so an exception while converting it becomes
        // an SQL error too.
        SqliteValues::setResult(context, function(values));
    });
}

// The argument count goes unused because createBytesFunction registers exactly one argument, so
// arguments[0] exists.
void invokeBytesFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    invokeCustomFunction<SqlBytesFunction>(context, [&](const SqlBytesFunction &function) {
        const QByteArray result = function(SqliteValues::typeOf(arguments[0]), SqliteValues::bytesOf(arguments[0]));
        // A null pointer would make the result NULL; an empty blob stays an empty blob.
        sqlite3_result_blob64(context, result.isNull() ? "" : result.constData(), sqlite3_uint64(result.size()),
                              SQLITE_TRANSIENT);
    });
}

/// Registers `function` under `name`, called through `invoke`.
template <class F>
void registerCustomFunction(sqlite3 *connection, const QString &name, int argumentCount, Deterministic deterministic,
                            F function, void (*invoke)(sqlite3_context *, int, sqlite3_value **),
                            CalledFromSchema fromSchema = CalledFromSchema::Allowed)
{
    // SQLITE_DIRECTONLY makes SQLite refuse the function inside triggers, views and other schema
    // objects; a deterministic, refused function carries all three flags.
    const int flags = SQLITE_UTF8 | (deterministic == Deterministic::Yes ? SQLITE_DETERMINISTIC : 0)
                      | (fromSchema == CalledFromSchema::Refused ? SQLITE_DIRECTONLY : 0);
    // SQLite owns the callable from here on and destroys it with destroyCustomFunction, also on failure.
    auto *callable = new F(std::move(function));
    // A call function with null step and final functions registers a scalar function. The
    // destructor also runs when the function is replaced or the connection closes.
    if (sqlite3_create_function_v2(connection, name.toUtf8().constData(), argumentCount, flags, callable, invoke,
                                   nullptr, nullptr, &destroyCustomFunction<F>)
        != SQLITE_OK)
        throw DatabaseError::lastError(connection, QStringLiteral("(creating SQL function %1)").arg(name));
}

/// The aggregate visitRows runs its scans through; refused in triggers and views, which a
/// database file brings along.
constexpr char rowVisitFunction[] = "kivora_visit_rows";

} // namespace

// What a running scan shares with its aggregate callback. A null visit means that no scan is
// running; values keeps its capacity from row to row, so rows of equal width need no new
// allocation.
struct Database::RowVisit {
    const SqlRowVisitor *visit = nullptr;
    std::vector<RowView::Cell> values;
    std::exception_ptr failure;
};

Database::Database(const QString &path)
{
    // SQLite would take an empty name as a private temporary database and lose the data on
    // closing.
    if (path.isEmpty())
        throw DatabaseError(SQLITE_CANTOPEN, QStringLiteral("no database path given"));
    // An absolute path never starts with "file:", so SQLite cannot read it as a URI.
    m_path = QFileInfo(path).absoluteFilePath();
    // SQLITE_OPEN_EXRESCODE makes calls on this connection return extended codes, which
    // DatabaseError expects.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
    const int result = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_connection, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message; it is null when
        // SQLite could not allocate one. The error is therefore built before the handle is closed.
        const DatabaseError error(m_connection ? sqlite3_extended_errcode(m_connection) : result,
                                  QStringLiteral("cannot open %1: %2")
                                      .arg(m_path, QString::fromUtf8(m_connection ? sqlite3_errmsg(m_connection)
                                                                                  : sqlite3_errstr(result))));
        // The destructor does not run when the constructor throws, so the handle is released here.
        sqlite3_close_v2(m_connection);
        throw error;
    }
    // The hook keeps this address for the connection's life, which the deleted copy operations
    // keep valid.
    sqlite3_update_hook(m_connection, &Database::countTableChange, this);
}

Database::~Database()
{
    // Prepared statements go first: sqlite3_close_v2 would otherwise leave the connection open
    // until the last of them is finalised.
    m_statements.clear();
    m_dataVersion.reset();
    m_schemaVersion.reset();
    sqlite3_close_v2(m_connection);
}

void Database::afterCommit(std::function<void()> action)
{
    // Autocommit is off exactly while a transaction is open.
    if (sqlite3_get_autocommit(m_connection))
        action();
    else
        m_afterCommit.push_back(std::move(action));
}

void Database::afterRollback(std::function<void(Database &database)> record)
{
    // Only queues the record: unlike afterCommit, nothing runs at once when no transaction is
    // open.
    m_afterRollback.push_back(std::move(record));
}

void Database::execute(const QString &sql, const StatementArguments &arguments)
{
    Statement statement(m_connection, sql, arguments, m_refusesWrites, &m_statements);
    // A statement that gives rows finishes only when stepped to its end, so one step would not do.
    while (statement.step()) {
    }
}

void Database::executeScript(const QString &sql)
{
    // SQLite stops at the first failing statement and allocates this message, which sqlite3_free
    // must release after the text is copied.
    char *message = nullptr;
    const int result = sqlite3_exec(m_connection, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (result == SQLITE_OK)
        return;
    const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(result));
    sqlite3_free(message);
    const int code = sqlite3_extended_errcode(m_connection);
    throw DatabaseError(code, text, sql, DatabaseError::systemErrorOf(m_connection, code));
}

std::vector<Row> Database::fetchAll(const QString &sql, const StatementArguments &arguments)
{
    Statement statement(m_connection, sql, arguments, m_refusesWrites, &m_statements);
    std::vector<Row> rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

void Database::forEach(const QString &sql, const StatementArguments &arguments,
                       const std::function<void(const RowView &row)> &visit)
{
    Statement statement(m_connection, sql, arguments, m_refusesWrites, &m_statements);
    // One view serves the whole scan, since it reads whichever row the statement stands on.
    const RowView view(statement);
    while (statement.step())
        visit(view);
}

void Database::visitRows(const QString &columns, const QString &source, const StatementArguments &arguments,
                         const SqlRowVisitor &visit)
{
    if (!m_rowVisit) {
        auto rowVisit = std::make_unique<RowVisit>();
        // The aggregate takes any number of columns. SQLite gets a plain pointer without a
        // destructor, so m_rowVisit stays the owner; it is set only after success, and a failed
        // registration is tried again next time.
        if (sqlite3_create_function_v2(m_connection, rowVisitFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                       rowVisit.get(), nullptr, &Database::visitRow, &Database::endRowVisit, nullptr)
            != SQLITE_OK)
            throw DatabaseError::lastError(m_connection,
                                           QStringLiteral("(creating SQL function %1)").arg(rowVisitFunction));
        m_rowVisit = std::move(rowVisit);
    }
    // A visitor that starts another scan is refused here, before the guard exists, so the outer
    // scan keeps its visitor.
    if (m_rowVisit->visit)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("rows are visited one scan at a time"));
    m_rowVisit->visit = &visit;
    // Runs on success and failure alike; a visitor left behind would dangle and block the next
    // scan.
    const auto done = qScopeGuard([this] {
        m_rowVisit->visit = nullptr;
        m_rowVisit->failure = nullptr;
    });
    try {
        // Columns "id, date" and source "t WHERE x = ?" give "SELECT kivora_visit_rows(id, date)
        // FROM t WHERE x = ?". Without GROUP BY an aggregate gives one result row, even for no
        // input rows, so the single step below runs the whole scan.
        const QString sql =
            QStringLiteral("SELECT %1(%2) FROM %3").arg(QLatin1String(rowVisitFunction), columns, source);
        Statement statement(m_connection, sql, arguments, m_refusesWrites, &m_statements);
        statement.step();
    } catch (const DatabaseError &) {
        // SQLite knows the visitor's failure only as a generic SQL error; the stored exception
        // brings back its type and message.
        if (m_rowVisit->failure)
            std::rethrow_exception(m_rowVisit->failure);
        throw;
    }
}

void Database::visitRow(sqlite3_context *context, int argumentCount, sqlite3_value **arguments)
{
    RowVisit &rowVisit = *static_cast<RowVisit *>(sqlite3_user_data(context));
    // SQL that names the aggregate itself, outside a scan, gets an error instead of a call through
    // a null visitor.
    if (!rowVisit.visit)
        return sqlite3_result_error(context, "rows are visited only through Database::visitRows", -1);
    rowVisit.values.resize(size_t(argumentCount));
    for (int index = 0; index < argumentCount; ++index)
        rowVisit.values[size_t(index)] = SqliteValues::cellOf(arguments[index]);
    try {
        (*rowVisit.visit)(rowVisit.values);
    } catch (...) {
        // The SQL error stops the scan, so no later row overwrites the stored exception.
        rowVisit.failure = std::current_exception();
        sqlite3_result_error(context, "the row visitor failed", -1);
    }
}

void Database::endRowVisit(sqlite3_context *context)
{
    // SQLite requires a final callback for an aggregate; visitRows ignores the value.
    sqlite3_result_null(context);
}

std::optional<Row> Database::fetchOne(const QString &sql, const StatementArguments &arguments)
{
    Statement statement(m_connection, sql, arguments, m_refusesWrites, &m_statements);
    if (!statement.step())
        return std::nullopt;
    return statement.row();
}

qint64 Database::lastInsertRowId() const
{
    // Gives 0 until this connection has inserted into a table with rowids.
    return sqlite3_last_insert_rowid(m_connection);
}

qint64 Database::changes() const
{
    return sqlite3_changes64(m_connection);
}

qint64 Database::totalChanges() const
{
    return sqlite3_total_changes64(m_connection);
}

qint64 Database::tableChanges(const std::string &table) const
{
    // A table without counted changes has no entry and reads as 0.
    const auto found = m_tableChanges.find(table);
    return found == m_tableChanges.end() ? 0 : found->second;
}

qint64 Database::dataVersion()
{
    return readPragma(m_dataVersion, "PRAGMA data_version");
}

qint64 Database::schemaVersion()
{
    return readPragma(m_schemaVersion, "PRAGMA schema_version");
}

qint64 Database::readPragma(StatementCache::Prepared &statement, const char *pragma)
{
    if (!statement) {
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v3(m_connection, pragma, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
            throw DatabaseError::lastError(m_connection, QString::fromLatin1(pragma));
        statement.reset(prepared);
    }
    const auto reset = qScopeGuard([&statement] { sqlite3_reset(statement.get()); });
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        throw DatabaseError::lastError(m_connection, QString::fromLatin1(pragma));
    return sqlite3_column_int64(statement.get(), 0);
}

// SQLite calls this once per changed row, in the middle of a statement, so it must not use the
// connection. Counts go by table name alone: inserting three rows adds 3.
void Database::countTableChange(void *database, int, const char *, const char *table, long long)
{
    ++static_cast<Database *>(database)->m_tableChanges[table];
}

void Database::createFunction(const QString &name, int argumentCount, Deterministic deterministic,
                              SqlFunction function)
{
    registerCustomFunction(m_connection, name, argumentCount, deterministic, std::move(function), &invokeFunction);
}

void Database::createBytesFunction(const QString &name, Deterministic deterministic, SqlBytesFunction function,
                                   CalledFromSchema fromSchema)
{
    registerCustomFunction(m_connection, name, 1, deterministic, std::move(function), &invokeBytesFunction, fromSchema);
}

void Database::throwNoRow(const QString &sql)
{
    throw DatabaseError(SQLITE_NOTFOUND, QStringLiteral("the query gave no row"), sql);
}

} // namespace kivora
