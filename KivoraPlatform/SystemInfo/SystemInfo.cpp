#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QFile>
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

/// The value of `key` in the "[Desktop Entry]" group of a desktop file.
std::optional<QString> desktopEntryValue(QFile &file, QLatin1String key)
{
    bool inDesktopEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inDesktopEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inDesktopEntry && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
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

bool isLoginItemEnabled(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return desktopEntryValue(file, QLatin1String("Hidden")) != QStringLiteral("true");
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
