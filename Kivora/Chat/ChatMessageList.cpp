/*
 * Turns each complete list handed to show into the row changes a Qt view can follow. show builds
 * the wanted rows newest first, merging messages with lost markers, and showRows brings m_rows to
 * that state by removing, updating and inserting rows. tellArrivals then reports new rows at the
 * top. m_showing and m_fetchAsked hold back a fetchMore made during those changes until show is
 * done with the rows.
 */
#include "Kivora/Chat/ChatMessageList.h"

#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <QTimeZone>

#include <utility>

namespace kivora {

ChatMessageList::ChatMessageList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChatMessageList::show(const QList<ChatMessage> &oldestFirst, ChatSide mine, const QSet<QUuid> &pending,
                           const QList<LostChatMessage> &lost)
{
    QList<Row> wanted;
    wanted.reserve(oldestFirst.size() + lost.size());
    // Both lists arrive oldest first, so both are walked backwards in one merge, which relies on
    // each being sorted by date. Messages dated 10 and 20 with a marker dated 15 give 20, 15, 10:
    // before message 10 is added, 10 < 15 releases the marker.
    auto marker = lost.crbegin();
    const auto markersAfter = [&](const std::optional<Date> &date) {
        for (; marker != lost.crend() && (!date || *date < marker->date); ++marker)
            wanted.append(Row{ChatMessage{marker->id, {}, {}, {}, ChatSide::parent, marker->date, {}, {}}, false, false, true});
    };
    for (auto message = oldestFirst.crbegin(); message != oldestFirst.crend(); ++message) {
        markersAfter(message->date);
        wanted.append(Row{*message, message->sender == mine, pending.contains(message->id)});
    }
    // With no date to compare, every marker left over goes to the end, as the oldest rows.
    markersAfter(std::nullopt);
    // Read before showRows, which may put other rows at the top.
    const std::optional<QUuid> newestBefore = m_rows.isEmpty() ? std::nullopt : std::optional(m_rows.first().message.id);
    m_showing = true;
    showRows(wanted);
    m_showing = false;
    // The first show after construction or startOver only sets the flag, so a freshly opened
    // conversation announces nothing.
    if (std::exchange(m_shownOnce, true))
        tellArrivals(newestBefore);
    // A view that asked for older rows while it heard of these changes gets them now.
    if (std::exchange(m_fetchAsked, false))
        fetchMore({});
}

void ChatMessageList::showRows(const QList<Row> &wanted)
{
    QSet<QUuid> ids;
    for (const Row &row : wanted)
        ids.insert(row.message.id);
    // Once these are gone, m_rows holds only wanted ids, which the walk below depends on to meet
    // each shown row again.
    removeMissing(ids);
    // What is left is in the store's order (newest first) as `wanted` is, so one walk
    // inserts every new row where it belongs.
    for (int index = 0; index < wanted.size(); ++index) {
        if (index < m_rows.size() && m_rows[index].message.id == wanted[index].message.id) {
            if (m_rows[index].pending != wanted[index].pending || m_rows[index].mine != wanted[index].mine) {
                m_rows[index] = wanted[index];
                const QModelIndex changed = this->index(index);
                emit dataChanged(changed, changed, {PendingRole, MineRole});
            }
            continue;
        }
        // The rows from here to the next one already shown are new.
        int run = index;
        // Shown C, A with wanted D, C, B, A: at index 0 the run is D alone, C then matches, and at
        // index 2 the run is B.
        while (run < wanted.size() && (index >= m_rows.size() || m_rows[index].message.id != wanted[run].message.id))
            ++run;
        beginInsertRows({}, index, run - 1);
        for (int added = index; added < run; ++added)
            m_rows.insert(added, wanted[added]);
        endInsertRows();
        index = run - 1;
    }
}

void ChatMessageList::tellArrivals(const std::optional<QUuid> &newestBefore)
{
    qsizetype above = 0;
    while (above < m_rows.size() && (!newestBefore || m_rows.at(above).message.id != *newestBefore))
        ++above;
    // Starts just above the old top row and goes up to row 0, so handlers hear the oldest arrival
    // first.
    for (qsizetype row = above - 1; row >= 0; --row) {
        if (!m_rows.at(row).mine && !m_rows.at(row).lost)
            emit arrived(m_rows.at(row).message.preview());
    }
}

void ChatMessageList::removeMissing(const QSet<QUuid> &kept)
{
    // Goes from the end so a removal never shifts rows still to be checked. Of A, B, C, D with A
    // and D kept, index 2 finds first 1, and B and C leave in one change.
    for (int index = int(m_rows.size()) - 1; index >= 0; --index) {
        if (kept.contains(m_rows[index].message.id))
            continue;
        int first = index;
        while (first > 0 && !kept.contains(m_rows[first - 1].message.id))
            --first;
        beginRemoveRows({}, first, index);
        m_rows.remove(first, index - first + 1);
        endRemoveRows();
        index = first;
    }
}

void ChatMessageList::setFetchOlder(std::function<void()> fetchOlder, bool olderExist)
{
    m_fetchOlder = std::move(fetchOlder);
    m_olderExist = olderExist;
}

int ChatMessageList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatMessageList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    // A marker has no text of its own, so the roles that show text get the fixed notice instead.
    if (row.lost && (role == TextRole || role == PreviewRole || role == Qt::DisplayRole))
        return lostText;
    switch (role) {
    case IdRole:
        return uuidText(row.message.id);
    case MineRole:
        return row.mine;
    case TextRole:
        return row.message.text.value_or(QString());
    case VoiceRole:
        return !row.lost && !row.message.text.has_value();
    case PreviewRole:
    case Qt::DisplayRole:
        return row.message.preview();
    case TimeRole:
        return chineseFormatted(row.message.date, DateStyle::Abbreviated, TimeStyle::Shortened, QTimeZone::systemTimeZone());
    case PendingRole:
        return row.pending;
    case LostRole:
        return row.lost;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageList::roleNames() const
{
    return {{IdRole, "messageId"}, {MineRole, "mine"}, {TextRole, "text"},      {VoiceRole, "voice"},
            {PreviewRole, "preview"}, {TimeRole, "time"}, {PendingRole, "pending"}, {LostRole, "lost"}};
}

bool ChatMessageList::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_olderExist && m_fetchOlder;
}

void ChatMessageList::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Asked from a handler of a change this list is making: the rows are read once it ends.
    if (m_showing)
        m_fetchAsked = true;
    else
        m_fetchOlder();
}

} // namespace kivora
