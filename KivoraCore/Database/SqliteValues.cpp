/*
 * Carries values between SqlValue and SQLite, switching on the kind on either side. read copies a
 * value out, while bytesOf and cellOf only point into memory SQLite owns, so their results end
 * with the value. bind and setResult go the other way and have SQLite copy text and blobs. Text
 * crosses as UTF-8 with its length in bytes.
 */
#include "KivoraCore/Database/SqliteValues.h"

#include "KivoraCore/Database/DatabaseError.h"

#include <cmath>

namespace kivora::SqliteValues {

namespace {

// SQLite takes a null pointer for an empty text or blob as NULL; these keep them empty.
const char *nonNullData(const QByteArray &bytes)
{
    return bytes.isNull() ? "" : bytes.constData();
}

// Guards bind and setResult alike; infinities pass through unchanged.
double storableReal(double value)
{
    // SQLite would silently store NaN as NULL.
    if (std::isnan(value))
        throw DatabaseError(SQLITE_MISMATCH, QStringLiteral("NaN cannot be stored"));
    return value;
}

} // namespace

SqlValue read(sqlite3_value *value)
{
    // Each case asks only for the form the value already has; sqlite3_value_text on a number would
    // convert it.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT: {
        // The pointer must be fetched before the size (the documented order).
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QString::fromUtf8(text, sqlite3_value_bytes(value));
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        return QByteArray(blob ? blob : "", size);
    }
    default:
        return SqlValue();
    }
}

SqlValue::Type typeOf(sqlite3_value *value)
{
    // The codes are mapped by name, since the numbers differ: NULL is 5 in SQLite but Type::Null
    // is 0.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return SqlValue::Type::Integer;
    case SQLITE_FLOAT:
        return SqlValue::Type::Real;
    case SQLITE_TEXT:
        return SqlValue::Type::Text;
    case SQLITE_BLOB:
        return SqlValue::Type::Blob;
    default:
        return SqlValue::Type::Null;
    }
}

QByteArrayView bytesOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT: {
        // The pointer must be fetched before the size (the documented order).
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QByteArrayView(text, sqlite3_value_bytes(value));
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_value_blob(value));
        // A zero-length blob comes as a null pointer and gives an empty view, just as NULL does;
        // the kind tells them apart.
        return QByteArrayView(blob, blob ? sqlite3_value_bytes(value) : 0);
    }
    default:
        return {};
    }
}

// Asks for the kind once and fills the fields by position: the integer 7 gives kind Integer, no
// bytes, 7 and 0.
RowView::Cell cellOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return {SqlValue::Type::Integer, {}, qint64(sqlite3_value_int64(value)), 0};
    case SQLITE_FLOAT:
        return {SqlValue::Type::Real, {}, 0, sqlite3_value_double(value)};
    case SQLITE_TEXT: {
        // The pointer must be fetched before the size (the documented order).
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return {SqlValue::Type::Text, QByteArrayView(text, sqlite3_value_bytes(value)), 0, 0};
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_value_blob(value));
        return {SqlValue::Type::Blob, QByteArrayView(blob, blob ? sqlite3_value_bytes(value) : 0), 0, 0};
    }
    default:
        return {};
    }
}

// parameterIndex counts from 1, as in SQLite. A NaN throws here instead of giving a result code,
// so there are two ways to fail.
int bind(sqlite3_stmt *statement, int parameterIndex, const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return sqlite3_bind_null(statement, parameterIndex);
    case SqlValue::Type::Integer:
        return sqlite3_bind_int64(statement, parameterIndex, value.toInteger());
    case SqlValue::Type::Real:
        return sqlite3_bind_double(statement, parameterIndex, storableReal(value.toReal()));
    case SqlValue::Type::Text: {
        // The size is counted in bytes after encoding: "é" is one character but two bytes. utf8
        // ends with this block, so SQLITE_TRANSIENT is needed to make SQLite take its own copy
        // before the call returns.
        const QByteArray utf8 = value.toText().toUtf8();
        return sqlite3_bind_text64(statement, parameterIndex, nonNullData(utf8), utf8.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    case SqlValue::Type::Blob: {
        const QByteArray blob = value.toBlob();
        return sqlite3_bind_blob64(statement, parameterIndex, nonNullData(blob), blob.size(), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

void setResult(sqlite3_context *context, const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return sqlite3_result_null(context);
    case SqlValue::Type::Integer:
        return sqlite3_result_int64(context, value.toInteger());
    case SqlValue::Type::Real:
        return sqlite3_result_double(context, storableReal(value.toReal()));
    case SqlValue::Type::Text: {
        const QByteArray utf8 = value.toText().toUtf8();
        return sqlite3_result_text64(context, nonNullData(utf8), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case SqlValue::Type::Blob: {
        // The local bytes are gone before SQLite uses the result, hence SQLITE_TRANSIENT here as
        // well.
        const QByteArray blob = value.toBlob();
        return sqlite3_result_blob64(context, nonNullData(blob), blob.size(), SQLITE_TRANSIENT);
    }
    }
}

} // namespace kivora::SqliteValues
