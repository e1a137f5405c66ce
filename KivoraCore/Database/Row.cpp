/*
 * Resolves a column given by index or name to a position in the copied values, and turns failures
 * into errors that carry the row's query. The typed readers in the header pass through indexOf
 * first, so a bad column throws before any value is touched.
 */
#include "KivoraCore/Database/Row.h"

#include <sqlite3.h>

namespace kivora {

Row::Row(std::shared_ptr<const Layout> layout, std::vector<SqlValue> values)
    : m_layout(std::move(layout))
    , m_values(std::move(values))
{
}

int Row::findColumn(const QString &name) const
{
    const QStringList &names = m_layout->columnNames;
    // An exact spelling wins over an earlier match that differs in case: with columns "ID" and
    // "id", "id" gives 1 while "Id" falls through to the loop and gives 0.
    const qsizetype exact = names.indexOf(name);
    if (exact >= 0)
        return static_cast<int>(exact);
    for (qsizetype index = 0; index < names.size(); ++index) {
        if (names[index].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(index);
    }
    return -1;
}

int Row::indexOf(const Column &column) const
{
    if (column.isIndex()) {
        // A Column made from a null QString also lands here, with index -1, and is refused.
        if (column.index() < 0 || column.index() >= columnCount())
            throw DatabaseError(SQLITE_RANGE,
                                QStringLiteral("no column at index %1: the row has %2 columns")
                                    .arg(column.index())
                                    .arg(columnCount()),
                                m_layout->sql);
        return column.index();
    }
    const int index = findColumn(column.name());
    if (index < 0)
        throw DatabaseError(SQLITE_RANGE,
                            QStringLiteral("no column named \"%1\": the row has %2")
                                .arg(column.name(), m_layout->columnNames.join(QStringLiteral(", "))),
                            m_layout->sql);
    return index;
}

void Row::throwColumnError(int index, const DatabaseError &error) const
{
    // Keeps the original result code and adds the column name and SQL.
    throw DatabaseError(error.extendedResultCode(),
                        QStringLiteral("column \"%1\": %2").arg(m_layout->columnNames[index], error.message()),
                        m_layout->sql);
}

} // namespace kivora
