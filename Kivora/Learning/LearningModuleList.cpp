/*
 * Presents one group of the window's modules as a flat list model. The view state owns the module
 * table, and this model keeps a copy that rebuild() compares with a fresh one to decide between no
 * signal, a change in place and a full reset. Setting the view state or the group leads to
 * rebuild(), as do the window's announcements. The call to action is not stored but worked out
 * from the module when its role is read.
 */
#include "Kivora/Learning/LearningModuleList.h"

#include "Kivora/Learning/TrainingViewState.h"

#include <algorithm>

namespace kivora {

ModuleGroup LearningModuleList::moduleGroup(Group group)
{
    switch (group) {
    case Group::Study:
        return ModuleGroup::study;
    case Group::Play:
        return ModuleGroup::play;
    case Group::Family:
        return ModuleGroup::family;
    }
    // Reached only by a value outside the three enumerators, which falls back to the study group.
    return ModuleGroup::study;
}

QString LearningModuleList::actionText(const Module &module)
{
    switch (module.id) {
    case Trainer::Page::vocabulary:
        return QStringLiteral("去背单词");
    case Trainer::Page::reading:
        // A locked reading card still gets a button text, one that leads to the unlock conditions
        // instead of the practice.
        return module.locked ? QStringLiteral("查看解锁条件") : QStringLiteral("开始练习");
    case Trainer::Page::assistant:
        return QStringLiteral("开始对话");
    default:
        return QString();
    }
}

LearningModuleList::LearningModuleList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void LearningModuleList::setViewState(TrainingViewState *viewState)
{
    if (viewState == m_viewState)
        return;
    // The old window must be cut off first, or its announcements would keep triggering rebuilds
    // here.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewState = viewState;
    // The destroyed signal is queued so that rebuild() runs after the destructor has finished; the
    // QPointer is null by then and the rows are emptied.
    if (viewState) {
        // A new model (the profile set) and every change of progress, wallet, rules or
        // profile details reach the hall through the window's module announcements.
        m_connections = {connect(viewState, &TrainingViewState::modulesChanged, this, &LearningModuleList::rebuild),
                         connect(viewState, &TrainingViewState::profileChanged, this, &LearningModuleList::rebuild),
                         connect(viewState, &QObject::destroyed, this, &LearningModuleList::rebuild,
                                 Qt::QueuedConnection)};
    }
    // The rows are renewed before the signal, so a listener that reads the model already finds the
    // new window's modules.
    rebuild();
    emit viewStateChanged();
}

void LearningModuleList::setGroup(Group group)
{
    if (group == m_group)
        return;
    m_group = group;
    rebuild();
    emit groupChanged();
}

void LearningModuleList::rebuild()
{
    const QList<Module> modules = m_viewState ? m_viewState->modules(moduleGroup(m_group)) : QList<Module>();
    // Many announcements change nothing in this group, and stopping here spares the views any
    // work. It also guarantees that the searches below find a difference.
    if (modules == m_modules)
        return;
    // The same modules with new statuses, badges or locks change in place: the hall's cards
    // stay and only their texts follow.
    const auto samePage = [](const Module &one, const Module &other) { return one.id == other.id; };
    // The four-iterator form also compares lengths, so an added or removed module fails the test
    // and leads to the reset.
    if (std::equal(modules.cbegin(), modules.cend(), m_modules.cbegin(), m_modules.cend(), samePage)) {
        qsizetype first = 0;
        // Neither search needs a bounds check, because the lists have equal length and differ in
        // at least one row. If rows 1 and 3 of five changed, first stops at 1 and last at 3, and
        // row 2 is announced along with them.
        while (modules.at(first) == m_modules.at(first))
            ++first;
        qsizetype last = modules.size() - 1;
        while (modules.at(last) == m_modules.at(last))
            --last;
        m_modules = modules;
        emit dataChanged(index(int(first)), index(int(last)));
        return;
    }
    // The sizes are compared before the assignment overwrites the old list; a reset to other
    // modules of the same number leaves count unannounced.
    const bool countChanges = modules.size() != m_modules.size();
    beginResetModel();
    m_modules = modules;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int LearningModuleList::rowCount(const QModelIndex &parent) const
{
    // In a flat list only the invisible root has rows, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_modules.size());
}

QVariant LearningModuleList::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid, foreign or out-of-range index before it is used to reach into the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Module &module = m_modules.at(index.row());
    switch (role) {
    case PageRole:
        return int(module.id);
    case TitleRole:
    case Qt::DisplayRole:
        return module.title;
    case IconRole:
        return module.icon;
    case ColorRole:
        return module.colorName;
    case SummaryRole:
        return module.summary;
    case StatusRole:
        return module.status;
    case BadgeRole:
        return module.badge;
    case LockedRole:
        return module.locked;
    case ActionTextRole:
        return actionText(module);
    default:
        return {};
    }
}

QHash<int, QByteArray> LearningModuleList::roleNames() const
{
    // QML delegates bind to these names, so renaming one here means changing the delegates as
    // well.
    return {{PageRole, "page"},       {TitleRole, "title"},   {IconRole, "icon"},
            {ColorRole, "colorName"}, {SummaryRole, "summary"}, {StatusRole, "status"},
            {BadgeRole, "badge"},     {LockedRole, "locked"}, {ActionTextRole, "actionText"}};
}

} // namespace kivora
