#include "KivoraCore/Database/DatabaseError.h"

#include <sqlite3.h>

namespace kivora {

namespace {

std::string describe(int extendedResultCode, const QString &message, const QString &sql)
{
    QString text = QStringLiteral("SQLite error %1 (extended %2): %3")
                       .arg(extendedResultCode & 0xFF)
                       .arg(extendedResultCode)
                       .arg(message);
    if (!sql.isEmpty())
        text += QStringLiteral(" - while executing: ") + sql;
    return text.toStdString();
}

} // namespace

DatabaseError::DatabaseError(int extendedResultCode, const QString &message, const QString &sql)
    : std::runtime_error(describe(extendedResultCode, message, sql))
    , m_extendedResultCode(extendedResultCode)
    , m_message(message)
    , m_sql(sql)
{
}

DatabaseError DatabaseError::lastError(sqlite3 *connection, const QString &sql)
{
    return DatabaseError(sqlite3_extended_errcode(connection), QString::fromUtf8(sqlite3_errmsg(connection)), sql);
}

} // namespace kivora
