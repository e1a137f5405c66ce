#pragma once

#include "KivoraCore/Profiles/ChildProfile.h"

#include <QAbstractListModel>
#include <QList>

namespace kivora {

/// Child profiles as a list for the profile chooser's cards, in the order given. Roles:
/// `profileID` (upper-case UUID text), `name`, `pinProtected` (signs in with a PIN),
/// `gradeText` ("3 年级"), `kindText` ("本机档案" or "家庭档案") and `avatar` (the
/// profile's display avatar as a `childAvatar`).
class ChildProfileList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ProfileIDRole = Qt::UserRole + 1, NameRole, ProtectedRole, GradeTextRole, KindTextRole, AvatarRole };

    explicit ChildProfileList(QObject *parent = nullptr);

    /// Shows `profiles`; nothing is announced when the list is the same.
    void setProfiles(const QList<ChildProfile> &profiles);
    const QList<ChildProfile> &profiles() const { return m_profiles; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_profiles.size()); }

    /// "本机档案" for a profile of no household family, "家庭档案" otherwise.
    static QString kindText(const ChildProfile &profile);

signals:
    void countChanged();

private:
    QList<ChildProfile> m_profiles;
};

} // namespace kivora
