#pragma once

#include "KivoraCore/Database/Row.h"
#include "KivoraCore/Database/StatementArguments.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kivora {

/// One prepared statement with its arguments bound (internal to the toolkit; Database is
/// the public face). Finalised when destroyed.
class Statement {
public:
    /// Prepares exactly one statement of `sql`; trailing statements, a missing or a surplus
    /// argument are DatabaseErrors. With `refuseWrites`, a statement that could change the
    /// database is refused too.
    Statement(sqlite3 *connection, const QString &sql, const StatementArguments &arguments, bool refuseWrites);
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    /// Advances to the next row; false once the statement has finished.
    bool step();
    /// The current row (after step() returned true).
    Row row();

private:
    void refuseTrailingStatements(const char *tail);
    void bind(const StatementArguments &arguments);
    void bindNamed(const std::vector<StatementArguments::NamedValue> &arguments);
    void bindValue(int parameterIndex, const SqlValue &value);
    [[noreturn]] void fail(int resultCode, const QString &message) const;

    sqlite3 *m_connection;
    QString m_sql;
    QByteArray m_utf8;
    struct Finalizer {
        void operator()(sqlite3_stmt *statement) const;
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    std::shared_ptr<const Row::Layout> m_layout;
};

} // namespace kivora
