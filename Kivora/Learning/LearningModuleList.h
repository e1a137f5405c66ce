#pragma once

#include "Kivora/Learning/Module.h"
#include "Kivora/Learning/TrainingViewState.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The modules of one group of the learning window as the module hall of the today page
/// shows them: the rows of the window's module table (`TrainingViewState::modules`, the
/// same the side column reads), with the hall's call to action, rebuilt whenever the window
/// announces that its modules changed. GUI thread only.
class LearningModuleList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    Q_PROPERTY(Group group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    /// The three groups of the module hall, in the hall's order.
    enum class Group { Study, Play, Family };
    Q_ENUM(Group)

    enum Role {
        PageRole = Qt::UserRole + 1,
        TitleRole,
        IconRole,
        ColorRole,
        SummaryRole,
        StatusRole,
        BadgeRole,
        LockedRole,
        ActionTextRole,
    };

    /// The module table's group shown for the hall's `group`.
    static ModuleGroup moduleGroup(Group group);
    /// The call to action at the foot of a study card ("去背单词"...); empty for the typing
    /// card, which has buttons instead, and for the other groups.
    static QString actionText(const Module &module);

    explicit LearningModuleList(QObject *parent = nullptr);

    TrainingViewState *viewState() const { return m_viewState; }
    void setViewState(TrainingViewState *viewState);
    Group group() const { return m_group; }
    void setGroup(Group group);
    int count() const { return int(m_modules.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void viewStateChanged();
    void groupChanged();
    void countChanged();

private:
    void rebuild();

    QPointer<TrainingViewState> m_viewState;
    QList<QMetaObject::Connection> m_connections;
    Group m_group = Group::Study;
    QList<Module> m_modules;
};

} // namespace kivora
