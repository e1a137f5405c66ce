/*
 * Holds a logind inhibitor that delays sleep for as long as its file descriptor stays open. take
 * asks for it asynchronously and release closes it; m_wanted records the latest wish, so a reply
 * that comes late is judged by it.
 */
#include "KivoraPlatform/SystemEvents/SleepDelayLock.h"

#include "KivoraPlatform/SystemEvents/SystemEventsLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace kivora {

SleepDelayLock::SleepDelayLock(const QDBusConnection &systemBus, const QString &who, const QString &why,
                               QObject *parent)
    : QObject(parent), m_bus(systemBus), m_who(who), m_why(why)
{
}

SleepDelayLock::~SleepDelayLock()
{
    closeDescriptor();
}

void SleepDelayLock::take()
{
    m_wanted = true;
    // One request at a time: a second descriptor would overwrite the first, which would then stay
    // open and go on delaying sleep.
    if (held() || m_asking || !m_bus.isConnected())
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // "delay" only postpones sleep, up to a limit logind sets, where "block" would prevent it.
    call << QStringLiteral("sleep") << m_who << m_why << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
        if (reply.isError()) {
            qCDebug(lcSystemEvents) << "no sleep delay from logind:" << reply.error().message();
            return;
        }
        // The descriptor in the reply closes with the reply: keep a copy of our own.
        const int descriptor = fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0)
            return;
        // release() may have come while the request was under way. If take() followed again, the
        // wish stands and this reply serves it.
        if (!m_wanted) {
            ::close(descriptor);
            return;
        }
        m_descriptor = descriptor;
        emit taken();
    });
}

void SleepDelayLock::release()
{
    m_wanted = false;
    closeDescriptor();
}

void SleepDelayLock::closeDescriptor()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        // Marks it closed, so a later release or the destructor cannot close a number since reused
        // for another file.
        m_descriptor = -1;
    }
}

} // namespace kivora
