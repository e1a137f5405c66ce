#pragma once

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace kivora::DBusReply {

/// Waits for the answer to an asynchronous D-Bus call without blocking the event loop:
/// the reply message, or the error message when the call failed (no such service, no
/// answer in time, an error sent back by the peer).
QCoro::Task<QDBusMessage> awaitReply(QDBusPendingCall pending);

/// The first argument of `reply`, or an invalid QVariant when it has none (an error).
QVariant firstArgument(const QDBusMessage &reply);

} // namespace kivora::DBusReply
