/*
 * Runs python-dbusmock as a child process on a given bus and reads back which calls it received.
 * The constructor blocks until the service name is owned or a reason for failure is stored, so
 * error() is to be read before the other methods are used. These all go through control(), and the
 * two that query the log decode its reply with readCallLog().
 */
#include "tests/support/DBusMockService.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

namespace kivora::test {

namespace {

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

/// One entry of dbusmock's call log (tsav): time, method, arguments.
struct MockCall {
    QString method;
    QVariantList arguments;
};

QList<MockCall> readCallLog(const QDBusMessage &reply)
{
    QList<MockCall> calls;
    // An error reply gives an empty list, which callers cannot tell from a log without calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    const QDBusArgument log = reply.arguments().constFirst().value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        // The time is not used, but must be read: the fields of a structure come strictly in
        // order.
        quint64 time = 0;
        MockCall call;
        log.beginStructure();
        log >> time >> call.method;
        log.beginArray();
        while (!log.atEnd()) {
            QDBusVariant argument;
            log >> argument;
            // Each argument arrives wrapped in a D-Bus variant; the plain value is stored.
            call.arguments << argument.variant();
        }
        log.endArray();
        log.endStructure();
        calls << call;
    }
    log.endArray();
    return calls;
}

} // namespace

DBusMockService::DBusMockService(const QString &busAddress, const QDBusConnection &bus,
                                 const QString &templateName, const QString &serviceName)
    : m_bus(bus)
    , m_service(serviceName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // Never the machine's system bus, whatever the template asks for.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    m_process.setProcessEnvironment(environment);
    // dbusmock logs every call on its output; unread, the pipe would fill and stop it.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter, which has python3-dbusmock, whatever else is first on PATH.
    m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                                QStringLiteral("--session"), QStringLiteral("--template"),
                                                templateName});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("/usr/bin/python3 -m dbusmock does not start: ") + m_process.errorString();
        return;
    }
    // A started process does not own its name yet, so the bus is asked every 20 ms. A process that
    // has ended stops the wait before the 10 seconds are over.
    const QDeadlineTimer deadline(10000);
    while (!m_bus.interface()->isServiceRegistered(serviceName)) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("dbusmock did not take the name ") + serviceName;
            return;
        }
        QThread::msleep(20);
    }
}

DBusMockService::~DBusMockService()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    // Collects the process after kill(); it returns at once if terminate() was enough.
    m_process.waitForFinished(5000);
}

QDBusMessage DBusMockService::control(const QString &path, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, path, mockInterface, method);
    call.setArguments(arguments);
    // Blocks until the reply; a failed call comes back as an error message.
    return m_bus.call(call);
}

QStringList DBusMockService::calledMethods(const QString &path)
{
    QStringList methods;
    for (const MockCall &call : readCallLog(control(path, QStringLiteral("GetCalls"))))
        methods << call.method;
    return methods;
}

QVariantList DBusMockService::lastArguments(const QString &path, const QString &method)
{
    const QList<MockCall> calls = readCallLog(control(path, QStringLiteral("GetCalls")));
    // The log is oldest first, so the search runs backwards: after A(1), B(2), A(3), asking for A
    // gives 3.
    for (auto call = calls.crbegin(); call != calls.crend(); ++call) {
        if (call->method == method)
            return call->arguments;
    }
    return {};
}

} // namespace kivora::test
