/*
 * Serves a stored copy of the profiles to QML views: setProfiles replaces the whole copy inside
 * one model reset, and data then answers each role from the stored row. A new role needs a case in
 * data and an entry in roleNames, or delegates cannot read it by name.
 */
#include "Kivora/AppShell/ChildProfileList.h"

#include "Kivora/DesignSystem/ChildAvatarValue.h"
#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

ChildProfileList::ChildProfileList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChildProfileList::setProfiles(const QList<ChildProfile> &profiles)
{
    if (profiles == m_profiles)
        return;
    // Compared before the assignment, after which both sizes would agree. Swapping 2 profiles for
    // 2 others resets the model but does not announce a new count.
    const bool countChanges = profiles.size() != m_profiles.size();
    beginResetModel();
    m_profiles = profiles;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int ChildProfileList::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has 0 children.
    return parent.isValid() ? 0 : int(m_profiles.size());
}

QString ChildProfileList::kindText(const ChildProfile &profile)
{
    return profile.family ? QStringLiteral("家庭档案") : QStringLiteral("本机档案");
}

QVariant ChildProfileList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChildProfile &profile = m_profiles.at(index.row());
    switch (role) {
    case ProfileIDRole:
        return uuidText(profile.id);
    case NameRole:
    case Qt::DisplayRole:
        return profile.name;
    case ProtectedRole:
        return profile.isProtected();
    case GradeTextRole:
        return LearningSettings::gradeTitle(profile.grade());
    case KindTextRole:
        return kindText(profile);
    case AvatarRole:
        return QVariant::fromValue(ChildAvatarValue(profile.displayAvatar()));
    default:
        return {};
    }
}

QHash<int, QByteArray> ChildProfileList::roleNames() const
{
    return {{ProfileIDRole, "profileID"}, {NameRole, "name"},       {ProtectedRole, "pinProtected"},
            {GradeTextRole, "gradeText"}, {KindTextRole, "kindText"}, {AvatarRole, "avatar"}};
}

} // namespace kivora
