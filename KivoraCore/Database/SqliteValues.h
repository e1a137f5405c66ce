#pragma once

#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Database/SqlValue.h"

#include <QByteArrayView>

#include <sqlite3.h>

/// Moving SqlValues in and out of the SQLite C API (internal to the toolkit).
namespace kivora::SqliteValues {

SqlValue read(sqlite3_value *value);
/// The kind of `value`, without copying it.
SqlValue::Type typeOf(sqlite3_value *value);
/// The bytes of a text (UTF-8) or blob value in place, valid while `value` is; empty for any
/// other kind.
QByteArrayView bytesOf(sqlite3_value *value);
/// The kind of `value` with its number or its bytes in place (see RowView::Cell), valid while
/// `value` is.
RowView::Cell cellOf(sqlite3_value *value);
/// Returns the SQLite result code of the bind.
int bind(sqlite3_stmt *statement, int parameterIndex, const SqlValue &value);
void setResult(sqlite3_context *context, const SqlValue &value);

} // namespace kivora::SqliteValues
