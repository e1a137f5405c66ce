#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The file chooser the program opens: the desktop's own, through the XDG desktop portal,
/// where the session has one that chooses files; otherwise Qt's, in Chinese. It starts in
/// the person's own folders (the XDG user folders), never in the program's working folder.
/// QML sees the folders as the singleton `DesktopFileChooser`. GUI thread.
class DesktopFileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl videosFolder READ videosFolder CONSTANT)
    Q_PROPERTY(QUrl picturesFolder READ picturesFolder CONSTANT)
    Q_PROPERTY(QUrl documentsFolder READ documentsFolder CONSTANT)

public:
    /// The person's folder a chooser starts in.
    enum class Folder { Documents, Videos, Pictures };
    Q_ENUM(Folder)

    static DesktopFileChooser &shared();
    static DesktopFileChooser *create(QQmlEngine *, QJSEngine *);

    /// Before the application object: has Qt use the portal's chooser when a portal that
    /// chooses files is installed for the session and the person chose no other theme.
    static void chooseBeforeStart();
    /// Whether one of `dataFolders` (XDG_DATA_DIRS) holds a portal service and a portal
    /// back end that chooses files.
    static bool portalChoosesFiles(const QStringList &dataFolders);

    QUrl videosFolder() const;
    QUrl picturesFolder() const;
    QUrl documentsFolder() const;
    Q_INVOKABLE QUrl folder(kivora::DesktopFileChooser::Folder folder) const;

private:
    using QObject::QObject;
};

} // namespace kivora
