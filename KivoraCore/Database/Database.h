#pragma once

#include "KivoraCore/Database/Row.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Database/SqlValue.h"
#include "KivoraCore/Database/StatementArguments.h"
#include "KivoraCore/Database/StatementCache.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace kivora {

/// A custom SQL function: receives its arguments with their SQLite types and returns the
/// result. A thrown std::exception becomes an SQL error whose message is its `what()`.
using SqlFunction = std::function<SqlValue(const std::vector<SqlValue> &arguments)>;

/// A custom SQL function of one argument that reads its argument in place and gives a blob:
/// receives the argument's kind and, for a text (UTF-8) or blob, its bytes (empty for other
/// kinds). For functions run on every row of large scans, which an SqlFunction's copies of
/// its values would slow down. A null result is given as an empty blob, never as NULL.
using SqlBytesFunction = std::function<QByteArray(SqlValue::Type type, QByteArrayView bytes)>;

/// Receives one row's values in Database::visitRows, read in place: valid only during the call.
using SqlRowVisitor = std::function<void(std::span<const RowView::Cell> values)>;

/// Whether a custom function always gives the same result for the same arguments. Only
/// deterministic functions may be used in indexes, CHECK constraints and generated columns.
enum class Deterministic : bool { No = false, Yes = true };

/// Whether the triggers, views and other schema objects of a database file may call a custom
/// function. A file can bring schema objects of anyone's making, and they run inside this
/// connection: a function that signs or reveals what only the program may must be refused there.
enum class CalledFromSchema : bool { Allowed = false, Refused = true };

/// One open SQLite connection.
///
/// Not thread-safe on its own: reach it through a DatabaseQueue, which serialises every use
/// and runs each block in a transaction. Every statement takes its values as bound
/// parameters (StatementArguments); SQL texts are handed to SQLite exactly as given. The
/// connection keeps the statements it prepared for the next run of the same text, so a
/// text should carry its values as parameters, not spliced in.
class Database {
public:
    /// Opens the file at `path`, creating it when it does not exist. The path is always taken
    /// as a file path (never as an SQLite URI). Throws DatabaseError on failure.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const { return m_path; }

    /// Runs exactly one statement; any rows it gives are dropped.
    void execute(const QString &sql, const StatementArguments &arguments = {});
    /// Runs several statements separated by semicolons, without arguments (sqlite3_exec).
    void executeScript(const QString &sql);

    std::vector<Row> fetchAll(const QString &sql, const StatementArguments &arguments = {});
    /// Calls `visit` with each row of the query in turn, read in place: for scans over many
    /// rows that need only some of their values. The view is valid only during the call.
    void forEach(const QString &sql, const StatementArguments &arguments,
                 const std::function<void(const RowView &row)> &visit);
    /// Calls `visit` with the values `columns` (a result list) of each row that `source` (what
    /// follows FROM: tables, WHERE...) gives, read in place. For scans of very many rows whose
    /// values are all read: SQLite hands each row to an aggregate of this connection, which
    /// spares forEach's result row and call per value, about a third of such a scan. SQL
    /// promises no order here: a visitor that needs one checks it. `visit` must not use the
    /// database; what it throws ends the scan and is thrown on.
    void visitRows(const QString &columns, const QString &source, const StatementArguments &arguments,
                   const SqlRowVisitor &visit);
    /// The first row, or nothing when the query gives none.
    std::optional<Row> fetchOne(const QString &sql, const StatementArguments &arguments = {});
    /// The first column of the first row as T (see SqlValue::to); a query that gives no row
    /// is a DatabaseError. Use `std::optional<T>` for a value that may be NULL.
    template <typename T>
    T fetchScalar(const QString &sql, const StatementArguments &arguments = {});

    qint64 lastInsertRowId() const;
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    /// Rows this connection inserted, updated or deleted since it opened, those of triggers
    /// and of transactions rolled back later included.
    qint64 totalChanges() const;
    /// Rows of `table` that this connection inserted, updated or deleted so far, those of
    /// triggers and those rolled back later included (a DELETE that SQLite runs as a
    /// truncation of the whole table is not counted). Lets a user tell whether anything but
    /// its own statements changed a table since it last looked.
    qint64 tableChanges(const std::string &table) const;
    /// PRAGMA data_version: changes when another connection commits, never for this
    /// connection's own commits. PRAGMA schema_version: changes with every change of the
    /// schema. Both are read through statements the connection keeps ready, for users that
    /// look at them in every transaction.
    qint64 dataVersion();
    qint64 schemaVersion();

    /// The object of type T kept with this connection, made on first use: for what users
    /// derive from its tables and keep between transactions. Same thread rules as the
    /// connection.
    template <typename T>
    T &attached();

    /// Registers `function` under `name` on this connection (replacing any function of the
    /// same name and argument count). `argumentCount` -1 accepts any number of arguments.
    void createFunction(const QString &name, int argumentCount, Deterministic deterministic,
                        SqlFunction function);

    /// Registers `function` under `name` as a function of one argument (see SqlBytesFunction).
    void createBytesFunction(const QString &name, Deterministic deterministic, SqlBytesFunction function,
                             CalledFromSchema fromSchema = CalledFromSchema::Allowed);

    /// Runs `action` once the transaction open on this connection has committed, on the
    /// thread that committed it, and drops it when the transaction rolls back: for telling
    /// others about a change only when it was really stored. Outside a transaction it runs
    /// at once. An action must not throw and must not use the database or its queue.
    void afterCommit(std::function<void()> action);
    /// Runs `record` in a write transaction of its own once the transaction open on this
    /// connection has ended without committing, and drops it when that transaction commits:
    /// for keeping what a failed transaction found (a damaged record, say), which its
    /// rollback would undo. Through a DatabaseQueue only; what `record` throws rolls back
    /// its own transaction alone and is not passed on.
    void afterRollback(std::function<void(Database &database)> record);

private:
    friend class DatabaseQueue;
    /// The aggregate of visitRows: the visitor in use and what it threw.
    struct RowVisit;

    [[noreturn]] static void throwNoRow(const QString &sql);
    static void countTableChange(void *database, int operation, const char *schema, const char *table,
                                 long long rowid);
    static void visitRow(sqlite3_context *context, int argumentCount, sqlite3_value **arguments);
    qint64 readPragma(StatementCache::Prepared &statement, const char *pragma);
    static void endRowVisit(sqlite3_context *context);

    sqlite3 *m_connection = nullptr;
    QString m_path;
    StatementCache m_statements;
    StatementCache::Prepared m_dataVersion;
    StatementCache::Prepared m_schemaVersion;
    std::unordered_map<std::string, qint64> m_tableChanges;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_attached;
    // Set by DatabaseQueue during a read transaction: statements that could write are refused.
    bool m_refusesWrites = false;
    // Actions waiting for the open transaction to commit (see afterCommit).
    std::vector<std::function<void()>> m_afterCommit;
    // Records waiting for the open transaction to end without committing (see afterRollback).
    std::vector<std::function<void(Database &)>> m_afterRollback;
    // Made, and its aggregate registered, on the first visitRows; outlives the connection.
    std::unique_ptr<RowVisit> m_rowVisit;
};

template <typename T>
T &Database::attached()
{
    std::shared_ptr<void> &slot = m_attached[std::type_index(typeid(T))];
    if (!slot)
        slot = std::make_shared<T>();
    return *static_cast<T *>(slot.get());
}

template <typename T>
T Database::fetchScalar(const QString &sql, const StatementArguments &arguments)
{
    const std::optional<Row> row = fetchOne(sql, arguments);
    if (!row)
        throwNoRow(sql);
    return row->get<T>(0);
}

} // namespace kivora
