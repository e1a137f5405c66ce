/*
 * Reads single columns of the statement's current row directly from SQLite, with row() as the way
 * to get a whole Row. Results depend on where the statement stands at the time of the call.
 */
#include "KivoraCore/Database/RowView.h"

#include "KivoraCore/Database/SqliteValues.h"
#include "KivoraCore/Database/Statement.h"

#include <sqlite3.h>

namespace kivora {

// The unprotected column values are safe here: the connection is used by one thread at a time.

int RowView::columnCount() const
{
    return sqlite3_column_count(m_statement.handle());
}

RowView::Cell RowView::cell(int column) const
{
    return SqliteValues::cellOf(sqlite3_column_value(m_statement.handle(), column));
}

SqlValue::Type RowView::type(int column) const
{
    return SqliteValues::typeOf(sqlite3_column_value(m_statement.handle(), column));
}

QByteArrayView RowView::bytes(int column) const
{
    // The returned view owns no bytes; copy them before the statement moves on.
    return SqliteValues::bytesOf(sqlite3_column_value(m_statement.handle(), column));
}

qint64 RowView::integer(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement.handle(), column);
    // Checked first because SQLite would convert: text "12" gives 0 here, not 12.
    return sqlite3_value_type(value) == SQLITE_INTEGER ? sqlite3_value_int64(value) : 0;
}

double RowView::real(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement.handle(), column);
    // An integer 3 also gives 0, so callers need type() to tell a stored zero from a mismatch.
    return sqlite3_value_type(value) == SQLITE_FLOAT ? sqlite3_value_double(value) : 0;
}

Row RowView::row() const
{
    return m_statement.row();
}

} // namespace kivora
