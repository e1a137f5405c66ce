#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVersionNumber>

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace kivora::SystemInfo {

namespace {

std::optional<gid_t> groupId(const char *name)
{
    long bufferSize = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? size_t(bufferSize) : 16384);
    group entry{};
    group *found = nullptr;
    while (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    return found->gr_gid;
}

std::optional<std::vector<gid_t>> supplementaryGroups()
{
    const int count = getgroups(0, nullptr);
    if (count < 0)
        return std::nullopt;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (count > 0 && getgroups(count, groups.data()) < 0)
        return std::nullopt;
    return groups;
}

/// The keys and values of the "[Desktop Entry]" group of a desktop file.
QHash<QString, QString> desktopEntryValues(QFile &file)
{
    QHash<QString, QString> values;
    bool inDesktopEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inDesktopEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inDesktopEntry && equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

std::optional<bool> isMemberOfGroup(const char *group)
{
    const std::optional<gid_t> wanted = groupId(group);
    if (!wanted)
        return std::nullopt;
    const std::optional<std::vector<gid_t>> groups = supplementaryGroups();
    if (!groups)
        return std::nullopt;
    for (gid_t id : *groups) {
        if (id == *wanted)
            return true;
    }
    return *wanted == getegid();
}

QString loginItemPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/kivora.desktop");
}

LoginItemStatus loginItemStatus(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return LoginItemStatus::notRegistered;
    if (!file.open(QIODevice::ReadOnly))
        return LoginItemStatus::notFound;
    const QHash<QString, QString> values = desktopEntryValues(file);
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || values.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return LoginItemStatus::requiresApproval;
    return LoginItemStatus::enabled;
}

bool isLoginItemEnabled(const QString &path)
{
    return loginItemStatus(path) == LoginItemStatus::enabled;
}

QString operatingSystemText()
{
    return QSysInfo::prettyProductName();
}

QString kernelName()
{
    const QString type = QSysInfo::kernelType();
    return type == QLatin1String("linux") ? QStringLiteral("Linux") : type;
}

QString kernelVersion()
{
    const QVersionNumber version = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
}

} // namespace kivora::SystemInfo
