#pragma once

#include "KivoraCore/Database/Row.h"
#include "KivoraCore/Database/StatementArguments.h"
#include "KivoraCore/Database/StatementCache.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kivora {

/// One prepared statement with its arguments bound (internal to the toolkit; Database is
/// the public face). With a cache it is taken from there when the cache holds one for the
/// same text and goes back there reset when destroyed; without one it is finalised.
class Statement {
public:
    /// Prepares exactly one statement of `sql` (or takes it from `cache`); trailing
    /// statements, a missing or a surplus argument are DatabaseErrors. With `refuseWrites`, a
    /// statement that could change the database is refused too.
    Statement(sqlite3 *connection, const QString &sql, const StatementArguments &arguments, bool refuseWrites,
              StatementCache *cache = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    /// Advances to the next row; false once the statement has finished.
    bool step();
    /// The current row (after step() returned true).
    Row row();
    /// The prepared statement itself, for reading the current row in place (RowView).
    sqlite3_stmt *handle() const { return m_statement.get(); }

private:
    void prepare();
    void refuseTrailingStatements(const QByteArray &utf8, const char *tail);
    void bind(const StatementArguments &arguments);
    void bindNamed(const std::vector<StatementArguments::NamedValue> &arguments);
    void bindValue(int parameterIndex, const SqlValue &value);
    [[noreturn]] void fail(int resultCode, const QString &message) const;

    sqlite3 *m_connection;
    QString m_sql;
    StatementCache *m_cache;
    StatementCache::Prepared m_statement;
    std::shared_ptr<const Row::Layout> m_layout;
};

} // namespace kivora
