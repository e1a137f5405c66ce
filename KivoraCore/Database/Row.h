#pragma once

#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Database/SqlValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kivora {

/// Names a column of a row: by index (from 0) or by name, compared without regard to case
/// as SQL does.
class Column {
public:
    Column(int index) : m_index(index) {}
    Column(const QString &name) : m_name(name) {}
    // A literal only (not any const char *), so that the literal 0 stays an index.
    template <std::size_t N>
    Column(const char (&name)[N]) : m_name(QString::fromUtf8(name, N - 1))
    {
    }

    bool isIndex() const { return m_name.isNull(); }
    int index() const { return m_index; }
    const QString &name() const { return m_name; }

private:
    int m_index = -1;
    QString m_name;
};

/// One fetched row: the values of its columns, copied out of the statement.
///
/// The typed readers fail with a DatabaseError naming the column and the query when the
/// column does not exist or its value has another type (NULL included); they never give a
/// default. Read a column that may be NULL with `get<std::optional<T>>`.
class Row {
public:
    struct Layout {
        QStringList columnNames;
        QString sql;
    };

    Row(std::shared_ptr<const Layout> layout, std::vector<SqlValue> values);

    int columnCount() const { return static_cast<int>(m_values.size()); }
    const QStringList &columnNames() const { return m_layout->columnNames; }
    bool hasColumn(const QString &name) const { return findColumn(name) >= 0; }

    const SqlValue &value(Column column) const { return m_values[indexOf(column)]; }
    bool isNull(Column column) const { return value(column).isNull(); }

    /// The column's value as T (see SqlValue::to for the types).
    template <typename T>
    T get(Column column) const;

    qint64 integer(Column column) const { return get<qint64>(column); }
    double real(Column column) const { return get<double>(column); }
    QString text(Column column) const { return get<QString>(column); }
    QByteArray blob(Column column) const { return get<QByteArray>(column); }
    bool boolean(Column column) const { return get<bool>(column); }
    Date date(Column column) const { return get<Date>(column); }

private:
    int findColumn(const QString &name) const;
    int indexOf(const Column &column) const;
    [[noreturn]] void throwColumnError(int index, const DatabaseError &error) const;

    std::shared_ptr<const Layout> m_layout;
    std::vector<SqlValue> m_values;
};

template <typename T>
T Row::get(Column column) const
{
    const int index = indexOf(column);
    try {
        return m_values[index].template to<T>();
    } catch (const DatabaseError &error) {
        throwColumnError(index, error);
    }
}

} // namespace kivora
