/*
 * Builds a throwaway desktop around a temporary home: a session bus, a keyring daemon on it, and
 * the variables that lead programs to both. The constructor makes the folders, the bus, the
 * variables and the keyring in that order, as each step needs the one before, and stops at the
 * first failure. enter() puts the variables into this process, while environment() hands them to a
 * child. With Bus::own the bus ends with the object; otherwise one bus serves the whole process.
 */
#include "tests/support/DesktopSession.h"

#include "tests/support/AppendOnlyFlags.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

namespace kivora::test {

namespace {

// The limit of each single wait, not of the whole start.
constexpr int startMilliseconds = 15000;
const QString secretsService = QStringLiteral("org.freedesktop.secrets");

/// Ends a helper daemon together with the test process, however the test ends.
void endWithParent()
{
    // Runs in the child before the daemon's program is loaded, and the setting stays in force
    // afterwards. Linux counts the thread that started the child as its parent, so the signal
    // comes when that thread ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

/// The first line the process writes to stdout, without its line end.
QString firstLine(QProcess &process)
{
    QDeadlineTimer deadline(startMilliseconds);
    // One read may bring only part of a line, so it waits until the line is complete. The deadline
    // covers all rounds together; when it passes or the process ends, the result is whatever has
    // arrived, perhaps nothing.
    while (!process.canReadLine() && !deadline.hasExpired()) {
        if (!process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

/// A private connection to the bus at `address`, closed when it goes out of scope.
class BusConnection {
public:
    // Qt keeps connections by name, and a name in use would return the existing connection. The
    // counter makes each name new, so closing one object does not cut off another.
    explicit BusConnection(const QString &address)
        : m_name(QStringLiteral("kivora-desktop-session-%1").arg(++s_count))
        , m_connection(QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~BusConnection() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection &operator*() { return m_connection; }
    QDBusConnection *operator->() { return &m_connection; }

private:
    static inline int s_count = 0;
    QString m_name;
    QDBusConnection m_connection;
};

/// Whether the keyring's default collection exists and is unlocked.
bool defaultCollectionUnlocked(QDBusConnection &bus)
{
    QDBusMessage readAlias = QDBusMessage::createMethodCall(secretsService, QStringLiteral("/org/freedesktop/secrets"),
                                                            QStringLiteral("org.freedesktop.Secret.Service"),
                                                            QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> collection = bus.call(readAlias);
    // The Secret Service answers "/" when no collection has the alias, so there is nothing to ask
    // for its lock.
    if (!collection.isValid() || collection.value().path() == QStringLiteral("/"))
        return false;
    QDBusMessage locked = QDBusMessage::createMethodCall(secretsService, collection.value().path(),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    locked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusReply<QDBusVariant> reply = bus.call(locked);
    // A failed read counts as not unlocked, and the caller simply asks again.
    return reply.isValid() && !reply.value().variant().toBool();
}

/// Ends the accessibility bus that the session bus started on demand: it lives in this
/// session's runtime folder, which goes away, and a later session must start its own.
void stopAccessibilityBus(const QString &sessionBusAddress)
{
    BusConnection bus(sessionBusAddress);
    const QString launcher = QStringLiteral("org.a11y.Bus");
    const QDBusReply<uint> pid = bus->interface()->servicePid(launcher);
    // Without an owner there is nothing to stop. A 0 must not reach kill(), which would signal the
    // whole process group of the test.
    if (!pid.isValid() || pid.value() == 0)
        return;
    ::kill(pid_t(pid.value()), SIGTERM);
    // Waits for the name to be given up, so the daemon is gone from the bus before the session's
    // folders are removed.
    const QDeadlineTimer deadline(5000);
    while (bus->interface()->isServiceRegistered(launcher) && !deadline.hasExpired())
        QThread::msleep(20);
}

} // namespace

DesktopSession::DesktopSession(Bus bus)
{
    if (!m_home.isValid()) {
        m_failure = QStringLiteral("no temporary home: ") + m_home.errorString();
        return;
    }
    const QString runtime = m_home.filePath(QStringLiteral("runtime"));
    // Access for the owner alone, as the XDG specification demands of a runtime folder.
    if (!QDir().mkpath(runtime) || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_failure = QStringLiteral("no runtime folder");
        return;
    }
    if (bus == Bus::own) {
        // The accessibility bus this bus starts on demand would name itself on the X
        // display's root window, where Qt programs look first: two desktops on one display
        // would share the last one's. Without a display it is found through this bus only.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        m_ownBus.setProcessEnvironment(environment);
    }
    const QString address = bus == Bus::own ? startBus(m_ownBus, m_failure) : busAddress(m_failure);
    // m_variables is still empty here, which tells the destructor that there is no bus to tidy up.
    if (address.isEmpty())
        return;
    m_variables = {
        {QStringLiteral("HOME"), m_home.path()},
        {QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data"))},
        {QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config"))},
        {QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache"))},
        {QStringLiteral("XDG_RUNTIME_DIR"), runtime},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address},
    };
    // The results need no further handling, since both methods put their reason into m_failure.
    if (startKeyring())
        waitForUnlockedKeyring();
}

DesktopSession::~DesktopSession()
{
    // Comes first because the accessibility bus is found through the session bus, which must still
    // be running.
    if (m_variables.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
        stopAccessibilityBus(m_variables.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000)) {
            m_keyring.kill();
            m_keyring.waitForFinished(5000);
        }
    }
    // For a shared bus this process was never started, so the block is skipped and the bus runs
    // on.
    if (m_ownBus.state() != QProcess::NotRunning) {
        m_ownBus.terminate();
        if (!m_ownBus.waitForFinished(5000)) {
            m_ownBus.kill();
            m_ownBus.waitForFinished(5000);
        }
    }
    // After the daemons have ended, and before m_home is destroyed and deletes the folder, which
    // an append-only file would prevent.
    clearAppendOnlyFlags(m_home.path());
    for (auto saved = m_saved.cbegin(); saved != m_saved.cend(); ++saved) {
        // An empty optional means that the variable was not set before enter(), so it is removed
        // again and not set to an empty text. Without a call of enter() there is nothing to
        // restore.
        if (saved.value())
            qputenv(saved.key().toLocal8Bit().constData(), *saved.value());
        else
            qunsetenv(saved.key().toLocal8Bit().constData());
    }
}

QString DesktopSession::dataHome() const
{
    return m_variables.value(QStringLiteral("XDG_DATA_HOME"));
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted over the process's own variables, so the session's values win.
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    return environment;
}

void DesktopSession::enter()
{
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable) {
        const QByteArray name = variable.key().toLocal8Bit();
        // Only the first call saves a value; a second enter() would otherwise store the session's
        // own values as the ones to restore.
        if (!m_saved.contains(variable.key()))
            m_saved.insert(variable.key(), qEnvironmentVariableIsSet(name.constData())
                                               ? std::optional<QByteArray>(qgetenv(name.constData()))
                                               : std::nullopt);
        qputenv(name.constData(), variable.value().toLocal8Bit());
    }
}

QString DesktopSession::busAddress(QString &failure)
{
    // Never deleted: the bus must outlive every connection of the process (see the class).
    static QProcess *bus = nullptr;
    static QString address;
    // The pointer is set by the first call, so this process starts the shared bus at most once.
    if (bus)
        return address;
    bus = new QProcess;
    address = startBus(*bus, failure);
    return address;
}

QString DesktopSession::startBus(QProcess &bus, QString &failure)
{
    bus.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as the direct child, which QProcess can watch and end.
    // --print-address=1 writes the address to descriptor 1, the stdout that firstLine() reads.
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    bus.setChildProcessModifier(endWithParent);
    bus.start();
    if (!bus.waitForStarted(startMilliseconds)) {
        failure = QStringLiteral("dbus-daemon did not start: ") + bus.errorString();
        return {};
    }
    const QString address = firstLine(bus);
    if (address.isEmpty())
        failure = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(bus.readAllStandardError());
    return address;
}

bool DesktopSession::startKeyring()
{
    // Services the bus starts on demand (the accessibility bus) run in this home too.
    BusConnection bus(m_variables.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    // The bus was started before these variables were known. A shared bus also outlives one
    // session, and without this update it would start services in the home of an earlier one.
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    // Qt can send the map only once its type is registered; it then travels as a dictionary of
    // strings, as this method requires.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> activation;
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable)
        activation.insert(variable.key(), variable.value());
    update << QVariant::fromValue(activation);
    bus->call(update);

    m_keyring.setProcessEnvironment(environment());
    m_keyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
    // --unlock makes the daemon read the password from its stdin, and --foreground keeps it as the
    // child that the destructor ends.
    m_keyring.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    m_keyring.setChildProcessModifier(endWithParent);
    m_keyring.start();
    if (!m_keyring.waitForStarted(startMilliseconds)) {
        m_failure = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    // The login keyring's password, which also creates the keyring in the fresh home.
    m_keyring.write("kivora-test");
    m_keyring.waitForBytesWritten(startMilliseconds);
    // The end of the input tells the daemon that the password is complete.
    m_keyring.closeWriteChannel();
    return true;
}

bool DesktopSession::waitForUnlockedKeyring()
{
    BusConnection bus(m_variables.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    QDeadlineTimer deadline(startMilliseconds);
    while (!deadline.hasExpired()) {
        // A daemon that has ended will not take the name any more, so the rest of the time is not
        // waited out.
        if (m_keyring.state() == QProcess::NotRunning)
            break;
        // The owner is checked first, since a call to a name without one could make the bus start
        // a service for it.
        if (bus->interface()->isServiceRegistered(secretsService).value() && defaultCollectionUnlocked(*bus))
            return true;
        QThread::msleep(50);
    }
    // Reached after a timeout or an early end; the text says which, followed by what the daemon
    // printed.
    m_failure = QStringLiteral("the keyring did not come up unlocked (%1): ")
                    .arg(m_keyring.state() == QProcess::NotRunning ? QStringLiteral("it ended") : QStringLiteral("it runs"))
        + QString::fromLocal8Bit(m_keyring.readAllStandardError() + m_keyring.readAllStandardOutput());
    return false;
}

} // namespace kivora::test
