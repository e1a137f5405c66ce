#pragma once

#include "Kivora/DesignSystem/ChildAvatarValue.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class ChildSession;

/// A child's avatar as the avatar button and the avatar chooser show and change it: the
/// profile's display avatar and name, the presets offered, and the storing of a chosen
/// preset or imported photo in the profile. A failure becomes `problem` and changes
/// nothing stored. GUI thread.
class ChildAvatarChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileID NOTIFY profileChanged)
    Q_PROPERTY(QString name READ name NOTIFY profileChanged)
    Q_PROPERTY(kivora::ChildAvatarValue avatar READ avatar NOTIFY profileChanged)
    /// What the shown avatar is called: "兔子", "小熊", "狐狸", "小猫" or "自选照片".
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY profileChanged)
    /// The presets in their order, each {avatar, name}.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    explicit ChildAvatarChooser(QObject *parent = nullptr);
    explicit ChildAvatarChooser(ChildSession &session, QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileID(const QString &id);
    QString name() const;
    ChildAvatarValue avatar() const;
    QString avatarName() const;
    QVariantList presets() const;
    QString problem() const { return m_problem; }

    static QString nameOf(const ChildAvatar &avatar);

    /// Stores `avatar` in the profile and republishes the profiles; true when stored.
    Q_INVOKABLE bool choose(const kivora::ChildAvatarValue &avatar);
    /// Converts the picture file at `fileURL` into a photo avatar and stores it.
    Q_INVOKABLE bool finishImport(const QUrl &fileURL);
    /// Forgets the last problem (the chooser opens afresh).
    Q_INVOKABLE void clearProblem() { setProblem(QString()); }

signals:
    void profileChanged();
    void problemChanged();

private:
    void setProblem(const QString &problem);

    ChildSession &m_session;
    QUuid m_profileID;
    QString m_problem;
};

} // namespace kivora
