/*
 * Runs one SQL statement from text to rows. The constructor takes a prepared statement from the
 * cache or prepares one, refuses a writing one if asked to, and binds the arguments, so the caller
 * only has to step. After step has returned true, row copies the current row out. With a cache,
 * the destructor hands the statement back for the next run of the same text.
 */
#include "KivoraCore/Database/Statement.h"

#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Database/SqliteValues.h"

#include <sqlite3.h>

#include <algorithm>

namespace kivora {

namespace {

bool isNamedParameterKey(const QString &key, const QString &parameterName)
{
    // SQLite reports names with their prefix (":id"); callers may leave it out ("id").
    return key == parameterName || QStringView(parameterName).mid(1) == key;
}

} // namespace

// If a check or a binding throws, the destructor does not run: the statement is finalised by its
// unique_ptr and does not return to the cache.
Statement::Statement(sqlite3 *connection, const QString &sql, const StatementArguments &arguments,
                     bool refuseWrites, StatementCache *cache)
    : m_connection(connection)
    , m_sql(sql)
    , m_cache(cache)
{
    if (m_cache)
        m_statement = m_cache->take(m_sql);
    if (!m_statement)
        prepare();
    // Also needed for a cached statement: an INSERT kept from a run that could write may be taken
    // here by one that must not.
    if (refuseWrites && !sqlite3_stmt_readonly(m_statement.get()))
        fail(SQLITE_READONLY, QStringLiteral("a read transaction cannot change the database"));
    bind(arguments);
}

Statement::~Statement()
{
    if (!m_cache || !m_statement)
        return;
    // The result of the last step was already reported by step().
    sqlite3_reset(m_statement.get());
    // Otherwise the cached statement would hold on to its copies of bound texts and blobs.
    sqlite3_clear_bindings(m_statement.get());
    m_cache->put(m_sql, std::move(m_statement));
}

void Statement::prepare()
{
    const QByteArray utf8 = m_sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *prepared = nullptr;
    const unsigned int flags = m_cache ? SQLITE_PREPARE_PERSISTENT : 0;
    const int result =
        sqlite3_prepare_v3(m_connection, utf8.constData(), static_cast<int>(utf8.size()), flags, &prepared, &tail);
    // Owned from here on, so the throws below finalise it.
    m_statement.reset(prepared);
    if (result != SQLITE_OK)
        throw DatabaseError::lastError(m_connection, m_sql);
    // Blank text or a lone comment prepares without error but yields no statement.
    if (!m_statement)
        fail(SQLITE_MISUSE, QStringLiteral("the SQL text holds no statement"));
    refuseTrailingStatements(utf8, tail);
}

// Lets SQLite parse what follows the first statement: "SELECT 1; -- done" passes, as a comment
// yields no statement, while "SELECT 1; SELECT 2" is refused. A tail that does not parse is
// refused too.
void Statement::refuseTrailingStatements(const QByteArray &utf8, const char *tail)
{
    const char *end = utf8.constData() + utf8.size();
    sqlite3_stmt *next = nullptr;
    const int result = sqlite3_prepare_v3(m_connection, tail, static_cast<int>(end - tail), 0, &next, nullptr);
    sqlite3_finalize(next);
    if (result != SQLITE_OK || next)
        fail(SQLITE_MISUSE, QStringLiteral("only one statement may be run at a time; use executeScript for several"));
}

void Statement::bind(const StatementArguments &arguments)
{
    if (arguments.isNamed())
        return bindNamed(arguments.named());
    // This is the highest parameter index, not the number of question marks: "?3" alone needs
    // three values.
    const int parameterCount = sqlite3_bind_parameter_count(m_statement.get());
    const auto &values = arguments.positional();
    if (static_cast<int>(values.size()) != parameterCount)
        fail(SQLITE_RANGE, QStringLiteral("the statement has %1 parameters, %2 arguments were given")
                               .arg(parameterCount)
                               .arg(values.size()));
    for (int index = 0; index < parameterCount; ++index)
        bindValue(index + 1, values[index]);
}

// Walks the statement's parameters and looks up an argument for each, then looks for arguments
// left over. The first match wins, so with both "a" and ":a" given the second stays unused and is
// refused.
void Statement::bindNamed(const std::vector<StatementArguments::NamedValue> &arguments)
{
    std::vector<bool> used(arguments.size(), false);
    for (int index = 1; index <= sqlite3_bind_parameter_count(m_statement.get()); ++index) {
        const char *utf8Name = sqlite3_bind_parameter_name(m_statement.get(), index);
        // A bare "?" has no name, so it cannot be mixed with named arguments.
        if (!utf8Name)
            fail(SQLITE_RANGE, QStringLiteral("parameter %1 has no name but named arguments were given").arg(index));
        const QString name = QString::fromUtf8(utf8Name);
        const auto match = std::find_if(arguments.begin(), arguments.end(),
                                        [&name](const auto &argument) { return isNamedParameterKey(argument.first, name); });
        if (match == arguments.end())
            fail(SQLITE_RANGE, QStringLiteral("no argument for parameter %1").arg(name));
        bindValue(index, match->second);
        used[match - arguments.begin()] = true;
    }
    const auto unused = std::find(used.begin(), used.end(), false);
    if (unused != used.end())
        fail(SQLITE_RANGE, QStringLiteral("argument \"%1\" matches no parameter").arg(arguments[unused - used.begin()].first));
}

void Statement::bindValue(int parameterIndex, const SqlValue &value)
{
    if (SqliteValues::bind(m_statement.get(), parameterIndex, value) != SQLITE_OK)
        throw DatabaseError::lastError(m_connection, m_sql);
}

bool Statement::step()
{
    const int result = sqlite3_step(m_statement.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw DatabaseError::lastError(m_connection, m_sql);
}

Row Statement::row()
{
    const int columnCount = sqlite3_column_count(m_statement.get());
    // Built for the first row and shared by the later ones, so the column names are read once per
    // Statement.
    if (!m_layout) {
        auto layout = std::make_shared<Row::Layout>();
        layout->sql = m_sql;
        for (int column = 0; column < columnCount; ++column)
            layout->columnNames.append(QString::fromUtf8(sqlite3_column_name(m_statement.get(), column)));
        m_layout = std::move(layout);
    }
    std::vector<SqlValue> values;
    values.reserve(columnCount);
    // The unprotected column values are safe here: the connection is used by one thread at a time.
    for (int column = 0; column < columnCount; ++column)
        values.push_back(SqliteValues::read(sqlite3_column_value(m_statement.get(), column)));
    return Row(m_layout, std::move(values));
}

void Statement::fail(int resultCode, const QString &message) const
{
    throw DatabaseError(resultCode, message, m_sql);
}

} // namespace kivora
