/*
 * Keeps a conversation oldest first but presents it newest first, exposing only the newest
 * `m_shown` turns as rows. show compares ids to choose between extending the rows and a reset, and
 * fetchMore uncovers older turns already held in memory.
 */
#include "Kivora/Assistant/AITurnList.h"

#include "KivoraCore/Foundation/UuidText.h"

#include <algorithm>

namespace kivora {

namespace {

const QString childRole = QStringLiteral("user");

} // namespace

AITurnList::AITurnList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AITurnList::show(const QList<ChatTurn> &turns)
{
    const int shown = m_shown;
    if (continues(turns))
        extend(turns);
    else
        replace(turns);
    if (m_shown != shown)
        emit countChanged();
}

// The held turns must be the start of the new list; an empty model continues anything, so a first
// conversation is inserted, not reset. The size check also keeps std::equal from reading past the
// end of `turns`.
bool AITurnList::continues(const QList<ChatTurn> &turns) const
{
    if (turns.size() < m_turns.size())
        return false;
    return std::equal(m_turns.cbegin(), m_turns.cend(), turns.cbegin(),
                      [](const ChatTurn &shown, const ChatTurn &wanted) { return shown.id == wanted.id; });
}

void AITurnList::replace(const QList<ChatTurn> &turns)
{
    beginResetModel();
    m_turns = turns;
    m_shown = int(std::min<qsizetype>(pageSize, turns.size()));
    endResetModel();
}

void AITurnList::extend(const QList<ChatTurn> &turns)
{
    // A conversation opened shows its newest page; turns that arrive in it show all.
    const int arrived = int(turns.size() - m_turns.size());
    // Opening 100 turns adds 40 rows; two more arriving later add 2, which makes 42.
    const int added = m_turns.isEmpty() ? std::min(pageSize, arrived) : arrived;
    const qsizetype firstShown = m_turns.size() - m_shown;
    QList<int> changedRows;
    for (qsizetype turn = firstShown; turn < m_turns.size(); ++turn) {
        // Compared before m_turns is overwritten, but numbered for the time after the insert: when
        // 100 turns become 102, the turn at index 99 is row 102 - 1 - 99 = 2.
        if (!(m_turns[turn] == turns[turn]))
            changedRows.append(int(turns.size() - 1 - turn));
    }
    // An insert of no rows would give Qt a last row before the first, so that case only swaps the
    // data.
    if (added > 0) {
        beginInsertRows({}, 0, added - 1);
        m_turns = turns;
        m_shown += added;
        endInsertRows();
    } else {
        m_turns = turns;
    }
    for (const int row : std::as_const(changedRows)) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
}

int AITurnList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant AITurnList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatTurn &turn = turnAt(index.row());
    switch (role) {
    case IdRole:
        return uuidText(turn.id);
    case FromChildRole:
        return turn.role == childRole;
    case TextRole:
    case Qt::DisplayRole:
        return turn.text;
    case PicturesRole: {
        QVariantList pictures;
        for (const QByteArray &picture : turn.images)
            pictures.append(picture);
        return pictures;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> AITurnList::roleNames() const
{
    return {{IdRole, "turnId"}, {FromChildRole, "fromChild"}, {TextRole, "text"}, {PicturesRole, "pictures"}};
}

bool AITurnList::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_shown < m_turns.size();
}

void AITurnList::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Older turns join at the end: with 80 of 100 shown, rows 80 to 99 are added.
    const int more = int(std::min<qsizetype>(pageSize, m_turns.size() - m_shown));
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
    emit countChanged();
}

} // namespace kivora
