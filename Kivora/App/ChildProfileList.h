#pragma once

#include "KivoraCore/Profiles/ChildProfile.h"

#include <QAbstractListModel>
#include <QList>

namespace kivora {

/// The available child profiles as a list for the profile chooser. Roles: `profileID`
/// (upper-case UUID text), `name`, `pinProtected` (signs in with a PIN).
class ChildProfileList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ProfileIDRole = Qt::UserRole + 1, NameRole, ProtectedRole };

    explicit ChildProfileList(QObject *parent = nullptr);

    /// Shows the available ones of `profiles`, in their order.
    void setProfiles(const QList<ChildProfile> &profiles);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_profiles.size()); }

signals:
    void countChanged();

private:
    QList<ChildProfile> m_profiles;
};

} // namespace kivora
