#pragma once

#include "KivoraCore/Database/SqlValue.h"

#include <sqlite3.h>

/// Moving SqlValues in and out of the SQLite C API (internal to the toolkit).
namespace kivora::SqliteValues {

SqlValue read(sqlite3_value *value);
/// Returns the SQLite result code of the bind.
int bind(sqlite3_stmt *statement, int parameterIndex, const SqlValue &value);
void setResult(sqlite3_context *context, const SqlValue &value);

} // namespace kivora::SqliteValues
