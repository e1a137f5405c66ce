/*
 * Lets a coroutine await a pending D-Bus call, suspending only while the call is unfinished.
 */
#include "KivoraPlatform/DBus/DBusReply.h"

#include <QCoroSignal>
#include <QDBusPendingCallWatcher>

namespace kivora::DBusReply {

QCoro::Task<QDBusMessage> awaitReply(QDBusPendingCall pending)
{
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
    co_return watcher.reply();
}

QVariant firstArgument(const QDBusMessage &reply)
{
    // An error message can carry its text as an argument, so the type is tested too.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

} // namespace kivora::DBusReply
