#pragma once

#include "KivoraCore/Database/Row.h"
#include "KivoraCore/Database/SqlValue.h"

#include <QByteArrayView>

namespace kivora {

class Statement;

/// The current row of a running statement, read in place (see Database::forEach): nothing
/// is copied until asked for, so a scan over many rows pays only for what it reads. Valid
/// only inside the callback that received it; what `bytes` points to lasts until the next
/// read of the same column or the next row.
class RowView {
public:
    explicit RowView(Statement &statement) : m_statement(statement) {}
    RowView(const RowView &) = delete;
    RowView &operator=(const RowView &) = delete;

    /// One column's value, read at once: its kind, and the bytes (text, blob) or the number
    /// (integer, real) that kind has; the rest is empty or 0. A scan reading every column
    /// fetches each value once this way, where `type` and then `bytes` fetch it twice.
    struct Cell {
        SqlValue::Type type = SqlValue::Type::Null;
        QByteArrayView bytes;
        qint64 integer = 0;
        double real = 0;
    };

    int columnCount() const;
    Cell cell(int column) const;
    /// The kind of value the column holds in this row.
    SqlValue::Type type(int column) const;
    /// The bytes of a text (UTF-8) or blob column; empty for any other kind.
    QByteArrayView bytes(int column) const;
    /// The value of an integer column; 0 for any other kind.
    qint64 integer(int column) const;
    /// The value of a real column; 0 for any other kind.
    double real(int column) const;
    /// The whole row, copied out as Database::fetchAll gives it.
    Row row() const;

private:
    Statement &m_statement;
};

} // namespace kivora
