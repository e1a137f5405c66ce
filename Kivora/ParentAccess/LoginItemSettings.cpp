#include "Kivora/ParentAccess/LoginItemSettings.h"

#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <array>

namespace kivora::LoginItemSettings {

namespace {

struct StartupSettingsTool {
    const char *desktop; ///< as XDG_CURRENT_DESKTOP names it
    const char *program;
    const char *argument; ///< nullptr: none
};

constexpr std::array<StartupSettingsTool, 5> startupSettingsTools{{
    {"GNOME", "gnome-session-properties", nullptr},
    {"GNOME", "gnome-tweaks", nullptr},
    {"KDE", "systemsettings", "kcm_autostart"},
    {"KDE", "systemsettings5", "kcm_autostart"},
    {"XFCE", "xfce4-session-settings", nullptr},
}};

bool startTool(const StartupSettingsTool &tool)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
    if (path.isEmpty())
        return false;
    QStringList arguments;
    if (tool.argument)
        arguments.append(QString::fromLatin1(tool.argument));
    return QProcess::startDetached(path, arguments);
}

} // namespace

bool open()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    for (const bool currentDesktopOnly : {true, false}) {
        for (const StartupSettingsTool &tool : startupSettingsTools) {
            if (currentDesktopOnly != desktops.contains(QString::fromLatin1(tool.desktop)))
                continue;
            if (startTool(tool))
                return true;
        }
    }
    const QString folder = QFileInfo(SystemInfo::loginItemPath()).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace kivora::LoginItemSettings
