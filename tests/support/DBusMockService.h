#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kivora::test {

/// A python-dbusmock service for one test, on a private bus (never the machine's system
/// bus): `/usr/bin/python3 -m dbusmock --session --template <template>` with the bus's address,
/// ended with the object.
class DBusMockService {
public:
    /// Starts the template (a name shipped with dbusmock, or the path of a .py file) on
    /// the bus at `busAddress` and waits until `serviceName` is owned; see `error()`.
    DBusMockService(const QString &busAddress, const QDBusConnection &bus, const QString &templateName,
                    const QString &serviceName);
    ~DBusMockService();
    DBusMockService(const DBusMockService &) = delete;
    DBusMockService &operator=(const DBusMockService &) = delete;

    /// Empty when the service runs, else why it does not.
    QString error() const { return m_error; }

    /// Calls `method` of dbusmock's control interface (org.freedesktop.DBus.Mock) on the
    /// object at `path`, and waits for the answer.
    QDBusMessage control(const QString &path, const QString &method, const QVariantList &arguments = {});
    /// The names of the methods called on the object at `path` (dbusmock's call log, for
    /// methods added with AddMethod or AddObject), oldest first.
    QStringList calledMethods(const QString &path);
    /// The arguments of the last call of `method` on the object at `path`; empty when none.
    QVariantList lastArguments(const QString &path, const QString &method);

private:
    QDBusConnection m_bus;
    QString m_service;
    QProcess m_process;
    QString m_error;
};

} // namespace kivora::test
