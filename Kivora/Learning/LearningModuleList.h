#pragma once

#include "Kivora/Learning/LearningModule.h"
#include "Kivora/Learning/LearningWindowFollower.h"

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class ChildSession;

/// The modules of one group of the learning window, in the module table's order, rebuilt
/// whenever the child's progress, wallet figures, rules or profile change. Read by the
/// module hall of the today page. GUI thread only.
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

    /// The modules of `group`, built from `inputs`.
    static QList<LearningModule> modules(Group group, const LearningModule::Inputs &inputs);
    /// The call to action at the foot of a study card ("去背单词"...); empty for the typing
    /// card, which has buttons instead, and for the other groups.
    static QString actionText(const LearningModule &module);

    explicit LearningModuleList(QObject *parent = nullptr);
    /// A list that reads the profiles of `session` (the program's session for QML).
    LearningModuleList(ChildSession &session, QObject *parent);

    TrainingViewState *viewState() const { return m_follower.viewState(); }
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
    LearningModule::Inputs currentInputs() const;
    void rebuild();

    ChildSession &m_session;
    LearningWindowFollower m_follower;
    Group m_group = Group::Study;
    QList<LearningModule> m_modules;
};

} // namespace kivora
