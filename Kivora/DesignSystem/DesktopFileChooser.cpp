/*
 * Decides before start-up whether Qt should use the desktop portal's file chooser, and later tells
 * QML which folder a chooser opens in. The decision looks only at installed files:
 * `chooseBeforeStart` collects the data folders, `portalChoosesFiles` searches them, and the
 * result reaches Qt through an environment variable. The folder getters share one helper that
 * falls back to the home folder, and they look the folder up again on each call.
 */
#include "Kivora/DesignSystem/DesktopFileChooser.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QStandardPaths>

namespace kivora {

namespace {

/// The user folder of `kind`, or the home folder where the desktop names none.
QUrl userFolderOf(QStandardPaths::StandardLocation kind)
{
    const QString folder = QStandardPaths::writableLocation(kind);
    // A configured folder may have been deleted, so its existence is checked as well as its name.
    return QUrl::fromLocalFile(folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder);
}

/// Whether the portal back end described by `file` offers the file chooser.
bool backEndChoosesFiles(const QString &file)
{
    QFile description(file);
    // A back end's description is a few lines; one that is not is no back end.
    if (!description.open(QIODevice::ReadOnly) || description.size() > 64 * 1024)
        return false;
    for (const QByteArray &line : description.readAll().split('\n')) {
        const QByteArray entry = line.trimmed();
        // The 11 skipped characters are "Interfaces=". The rest is split at semicolons and
        // compared as whole names, so a longer name that merely contains this one does not count.
        if (entry.startsWith("Interfaces=") && entry.mid(11).split(';').contains("org.freedesktop.impl.portal.FileChooser"))
            return true;
    }
    return false;
}

} // namespace

DesktopFileChooser &DesktopFileChooser::shared()
{
    static DesktopFileChooser *chooser = new DesktopFileChooser();
    return *chooser;
}

DesktopFileChooser *DesktopFileChooser::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void DesktopFileChooser::chooseBeforeStart()
{
    // A theme already set in the environment wins, even an empty one, and without a session bus
    // address no portal could be reached.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME") || !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QString dataFolders = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataFolders.isEmpty())
        dataFolders = QStringLiteral("/usr/local/share:/usr/share");
    // Qt reads this variable while the application object is being built, so setting it afterwards
    // would have no effect.
    if (portalChoosesFiles(dataFolders.split(u':', Qt::SkipEmptyParts)))
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
}

bool DesktopFileChooser::portalChoosesFiles(const QStringList &dataFolders)
{
    bool service = false;
    bool backEnd = false;
    for (const QString &folder : dataFolders) {
        // Both flags accumulate over all folders: the service may lie in /usr/share and the back
        // end in /usr/local/share, and together they still count.
        service = service || QFile::exists(folder + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service"));
        const QDir portals(folder + QStringLiteral("/xdg-desktop-portal/portals"));
        for (const QString &name : portals.entryList({QStringLiteral("*.portal")}, QDir::Files))
            backEnd = backEnd || backEndChoosesFiles(portals.filePath(name));
    }
    return service && backEnd;
}

QUrl DesktopFileChooser::videosFolder() const
{
    return userFolderOf(QStandardPaths::MoviesLocation);
}

QUrl DesktopFileChooser::picturesFolder() const
{
    return userFolderOf(QStandardPaths::PicturesLocation);
}

QUrl DesktopFileChooser::documentsFolder() const
{
    return userFolderOf(QStandardPaths::DocumentsLocation);
}

QUrl DesktopFileChooser::folder(Folder folder) const
{
    switch (folder) {
    case Folder::Videos:
        return videosFolder();
    case Folder::Pictures:
        return picturesFolder();
    case Folder::Documents:
        break;
    }
    // Documents leaves the switch and ends here, as would a value outside the enumeration, so
    // there is always a folder to return.
    return documentsFolder();
}

} // namespace kivora
