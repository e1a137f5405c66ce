/*
 * Builds the side column's rows from the grouped modules and serves them to QML as a flat list
 * model. rowsOf is a pure function that makes a complete row list, and setRows compares such a
 * list with the one held in m_rows. It then announces nothing, a changed range, or a full reset.
 * rowCount and data read m_rows alone, so each signal has to match what m_rows holds when views
 * read back.
 */
#include "Kivora/Learning/LearningPageList.h"

#include <algorithm>
#include <utility>

namespace kivora {

namespace {

// The fields are filled by position, so this list must follow the member order of Row. The last
// one, groupTitle, stays empty here because only rowsOf knows which row opens a group.
LearningPageList::Row rowOf(const Module &module)
{
    return {module.id, module.pageName(), module.title, module.icon, module.colorName, module.badge, module.locked, {}};
}

} // namespace

QList<LearningPageList::Row> LearningPageList::rowsOf(const QList<QList<Module>> &groups, bool dictionaryLocked)
{
    QList<Row> rows{{Trainer::Page::today, QStringLiteral("today"), QStringLiteral("学习大厅"), QStringLiteral("house.fill"),
                     QStringLiteral("brandPrimary"), {}, false, {}}};
    const QList<ModuleGroup> order = Module::allGroups();
    // Stops at the shorter of the two lists, so a group beyond those of allGroups, which would
    // have no title, adds no rows.
    for (qsizetype group = 0; group < groups.size() && group < order.size(); ++group) {
        bool opensGroup = true;
        for (const Module &module : groups.at(group)) {
            rows.append(rowOf(module));
            // The header must be set before the dictionary is appended, while last() is still the
            // module's own row. A group without modules never gets here and so shows no header.
            // With typing, reading, vocabulary and assistant in the first group, the rows are
            // today, typing with the header, reading, vocabulary, dictionary, assistant.
            if (std::exchange(opensGroup, false))
                rows.last().groupTitle = Module::groupTitle(order.at(group));
            if (module.id == Trainer::Page::vocabulary)
                rows.append({Trainer::Page::dictionary, QStringLiteral("dictionary"), QStringLiteral("字典"),
                             QStringLiteral("book.closed.fill"), QStringLiteral("brandGold"), {}, dictionaryLocked, {}});
        }
    }
    return rows;
}

LearningPageList::LearningPageList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void LearningPageList::setRows(const QList<Row> &rows)
{
    // Besides sparing the views, this return guarantees the scans below that at least one row
    // differs.
    if (rows == m_rows)
        return;
    const auto samePage = [](const Row &one, const Row &other) { return one.page == other.page; };
    // The four-iterator form also compares the lengths, so an added or removed page falls through
    // to the reset.
    if (std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend(), samePage)) {
        qsizetype first = 0;
        // Needs no bounds check: the lists are equally long and known to differ, so both scans
        // stop at a differing row. If rows 1 and 3 changed, first is 1 and last is 3, and the
        // unchanged row 2 is announced with them.
        while (rows.at(first) == m_rows.at(first))
            ++first;
        qsizetype last = rows.size() - 1;
        while (rows.at(last) == m_rows.at(last))
            --last;
        // Stored before the signal, because views call data() while handling dataChanged.
        m_rows = rows;
        emit dataChanged(index(int(first)), index(int(last)));
        return;
    }
    // Taken before m_rows is replaced, as the old size is gone afterwards; a mere reordering
    // resets the list without countChanged.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int LearningPageList::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LearningPageList::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and rows past the end, so at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case PageRole:
        return int(row.page);
    case PageNameRole:
        return row.pageName;
    case TitleRole:
    case Qt::DisplayRole:
        return row.title;
    case IconRole:
        return row.icon;
    case ColorRole:
        return row.colorName;
    case BadgeRole:
        return row.badge;
    case LockedRole:
        return row.locked;
    case GroupTitleRole:
        return row.groupTitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> LearningPageList::roleNames() const
{
    // These are the names QML delegates bind to, so renaming one breaks them at run time rather
    // than at compile time.
    return {{PageRole, "page"},       {PageNameRole, "pageName"}, {TitleRole, "title"},
            {IconRole, "icon"},       {ColorRole, "colorName"},   {BadgeRole, "badge"},
            {LockedRole, "locked"},   {GroupTitleRole, "groupTitle"}};
}

} // namespace kivora
