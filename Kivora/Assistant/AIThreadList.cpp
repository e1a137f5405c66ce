/*
 * Brings the shown rows to a new list step by step, matching threads by id, so that views get
 * removals, moves, inserts and changes instead of a reset. With A B C shown and C A D wanted, B is
 * removed, C moves to row 0 and D is inserted at row 2. Ids must be unique within a list.
 */
#include "Kivora/Assistant/AIThreadList.h"

#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

AIThreadList::AIThreadList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AIThreadList::show(const QList<AIThread> &threads)
{
    const int before = count();
    QSet<QUuid> ids;
    for (const AIThread &thread : threads)
        ids.insert(thread.id);
    removeMissing(ids);
    // Every row above `row` is in place, so a row that is not the wanted one is either
    // further down (moved up to here) or new.
    for (int row = 0; row < threads.size(); ++row) {
        if (row >= m_threads.size() || m_threads[row].id != threads[row].id)
            place(threads[row], row);
        // Catches a moved or staying row whose content changed; a row just inserted is already
        // equal.
        if (!(m_threads[row] == threads[row])) {
            m_threads[row] = threads[row];
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed);
        }
    }
    if (count() != before)
        emit countChanged();
}

void AIThreadList::removeMissing(const QSet<QUuid> &kept)
{
    // Runs from the bottom, so a removal does not shift the rows still to be checked. Neighbouring
    // rows go in one signal.
    for (int row = int(m_threads.size()) - 1; row >= 0; --row) {
        if (kept.contains(m_threads[row].id))
            continue;
        int first = row;
        while (first > 0 && !kept.contains(m_threads[first - 1].id))
            --first;
        beginRemoveRows({}, first, row);
        m_threads.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }
}

void AIThreadList::place(const AIThread &thread, int row)
{
    // The caller saw another id at `row`, so a match lies further down. The move is therefore
    // always upward, never onto itself, which Qt would refuse.
    const qsizetype found = rowOf(thread.id, row);
    if (found < 0) {
        beginInsertRows({}, row, row);
        m_threads.insert(row, thread);
        endInsertRows();
        return;
    }
    beginMoveRows({}, int(found), int(found), {}, row);
    m_threads.move(found, row);
    endMoveRows();
}

qsizetype AIThreadList::rowOf(const QUuid &id, qsizetype from) const
{
    for (qsizetype row = from; row < m_threads.size(); ++row) {
        if (m_threads[row].id == id)
            return row;
    }
    return -1;
}

int AIThreadList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AIThreadList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AIThread &thread = m_threads[index.row()];
    switch (role) {
    case IdRole:
        return uuidText(thread.id);
    case TitleRole:
    case Qt::DisplayRole:
        return thread.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> AIThreadList::roleNames() const
{
    return {{IdRole, "threadId"}, {TitleRole, "title"}};
}

} // namespace kivora
