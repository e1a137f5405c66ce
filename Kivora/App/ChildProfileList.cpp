/*
 * Keeps the available profiles of the last list handed in and serves them to a view as flat rows.
 * setProfiles filters and swaps the whole list inside a model reset; rowCount and data then read
 * only that copy.
 */
#include "Kivora/App/ChildProfileList.h"

namespace kivora {

ChildProfileList::ChildProfileList(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChildProfileList::setProfiles(const QList<ChildProfile> &profiles)
{
    QList<ChildProfile> available;
    for (const ChildProfile &profile : profiles) {
        if (profile.available)
            available.append(profile);
    }
    beginResetModel();
    m_profiles = available;
    endResetModel();
    emit countChanged();
}

int ChildProfileList::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gets 0, as a flat list model must answer.
    return parent.isValid() ? 0 : int(m_profiles.size());
}

QVariant ChildProfileList::data(const QModelIndex &index, int role) const
{
    // A row past the end, such as row 2 of 2 profiles, gives an empty value before at() is
    // reached.
    if (!index.isValid() || index.row() >= m_profiles.size())
        return {};
    const ChildProfile &profile = m_profiles.at(index.row());
    switch (role) {
    case ProfileIDRole:
        return profile.id.toString(QUuid::WithoutBraces).toUpper();
    case NameRole:
    case Qt::DisplayRole:
        return profile.name;
    case ProtectedRole:
        return profile.isProtected();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChildProfileList::roleNames() const
{
    return {{ProfileIDRole, "profileID"}, {NameRole, "name"}, {ProtectedRole, "pinProtected"}};
}

} // namespace kivora
