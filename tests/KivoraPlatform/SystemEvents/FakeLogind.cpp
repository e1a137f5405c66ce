#include "tests/KivoraPlatform/SystemEvents/FakeLogind.h"

#include <QDBusConnection>
#include <QDBusError>

namespace kivora::test {

QDBusObjectPath FakeLogindManager::GetSessionByPID(uint pid)
{
    if (!knowsProcesses) {
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                       QStringLiteral("PID %1 does not belong to any known session").arg(pid));
        return {};
    }
    return QDBusObjectPath(QString::fromLatin1(sessionPath));
}

QDBusObjectPath FakeLogindManager::GetSession(const QString &sessionId)
{
    askedSessionId = sessionId;
    return QDBusObjectPath(QString::fromLatin1(sessionPath));
}

} // namespace kivora::test
