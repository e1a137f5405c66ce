/*
 * Drives SystemEvents with announcements made on a private D-Bus bus and checks which Qt signals
 * come out; one test sets the real wall clock instead. The bus tests share a path: startBus()
 * exports the fakes and takes the service names, startWatching() builds the SystemEvents and waits
 * for its first read of the session, a spy is attached, and announce() sends a bus signal whose
 * effect is then awaited. What the first read should find, such as the session's flags or the
 * environment, has to be set before startWatching(). The fakes outlive a single test, so init()
 * and cleanup() restore the starting state.
 */
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/KivoraPlatform/SystemEvents/FakeLogind.h"
#include "tests/KivoraPlatform/SystemEvents/PrivateBus.h"
#include "tests/support/TestRegistry.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <time.h>
#include <unistd.h>

using namespace kivora;
using kivora::test::FakeLogindManager;
using kivora::test::FakeLogindSession;
using kivora::test::PrivateBus;

namespace {

const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString sessionPath = QString::fromLatin1(FakeLogindManager::sessionPath);
// No object is exported at this path. A bus signal may name any path, so a session that does not
// exist can still be announced.
const QString otherSessionPath = QStringLiteral("/org/freedesktop/login1/session/_99");

// Sets the wall clock to what it already says; the kernel counts that as setting it.
bool setClockToNow(QString *error)
{
    // Read immediately before it is written back, so the clock moves by no more than the time
    // between the two calls. `error` is filled only when the setting fails, for instance with
    // EPERM in a process that lacks the right to do it.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::clock_settime(CLOCK_REALTIME, &now) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A connection that was never opened: looking up an unused name gives a QDBusConnection whose
// isConnected() is false. QDBusConnection has no default constructor, so this also serves as the
// empty value of m_services. The name must stay unused by the connections opened on a PrivateBus.
QDBusConnection noBus()
{
    return QDBusConnection(QStringLiteral("kivora-test-no-bus"));
}

} // namespace

/// A private bus with a fake logind and fake screen savers, and a SystemEvents watching it.
class SystemEventsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clockChangedFiresEachTimeTheClockIsSet();
    void missingBusesAndServicesAreQuiet();
    void busSignalsReachTheirQtSignals_data();
    void busSignalsReachTheirQtSignals();
    void signalsOfOtherSessionsAreIgnored();
    void invalidatedSessionStateIsFetchedAgain();
    void sessionIsFoundByItsIdWhenTheProcessIsNotKnown();
    void aStateIsAnnouncedOnceWhateverAnnouncesIt();

private:
    bool startBus();
    void startWatching();
    void announce(const QString &path, const QString &interface, const QString &member,
                  const QVariantList &arguments);

    // Declared before the connection and the watcher, so that it is destroyed after them even if
    // cleanup() did not run.
    std::unique_ptr<PrivateBus> m_bus;
    // The side that plays the services: it exports both fakes, owns their names and sends each
    // announcement. SystemEvents listens over connections of its own.
    QDBusConnection m_services = noBus();
    FakeLogindManager m_manager;
    FakeLogindSession m_session;
    std::unique_ptr<SystemEvents> m_events;
};

// Qt Test calls this before each test and each data row, on the same object. The read counter must
// go back to zero here, because startWatching() takes any count above zero as proof that the new
// watcher has read the session.
void SystemEventsTest::init()
{
    m_manager.knowsProcesses = true;
    m_manager.askedSessionId.clear();
    m_session.isActive = true;
    m_session.isLocked = false;
    m_session.reads = 0;
}

// Runs after each test or row, also when it failed or was skipped halfway, so each member may
// still be empty here. The watcher goes first, then the services' connection, and the bus last, so
// that nothing is still using the bus when it ends.
void SystemEventsTest::cleanup()
{
    m_events.reset();
    m_services = noBus();
    m_bus.reset();
}

// Returns false when the bus or the connection to it cannot be had; callers then skip their test
// instead of failing it. The half-built state is left for cleanup().
bool SystemEventsTest::startBus()
{
    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->error().isEmpty()) {
        qWarning("%s", qPrintable(m_bus->error()));
        return false;
    }
    m_services = m_bus->connect(QStringLiteral("kivora-test-services"));
    if (!m_services.isConnected())
        return false;
    // The objects are exported before the names are taken: whoever sees a name appear can call its
    // object at once.
    m_services.registerObject(QString::fromLatin1(FakeLogindManager::path), &m_manager,
                              QDBusConnection::ExportAllSlots);
    m_services.registerObject(sessionPath, &m_session, QDBusConnection::ExportAllProperties);
    // One connection owns all three names, so a signal sent through m_services comes from the
    // owner of whichever service it speaks for, and signals of different services keep the order
    // they were sent in.
    for (const char *name : {"org.freedesktop.login1", "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
        m_services.registerService(QString::fromLatin1(name));
    return true;
}

// Starts watching and waits until the session was found and its state read.
void SystemEventsTest::startWatching()
{
    m_events = std::make_unique<SystemEvents>(m_bus->connect(QStringLiteral("kivora-test-system")),
                                              m_bus->connect(QStringLiteral("kivora-test-session")));
    // The state is read asynchronously, so the event loop has to run until the fake has been
    // asked. A signal announced earlier could reach a watcher that does not yet know its session.
    QTRY_VERIFY(m_session.reads > 0);
    // Names the connection opened above, which QDBusConnection finds again by its name; no second
    // one is opened.
    PrivateBus::sync(QDBusConnection(QStringLiteral("kivora-test-session")));
}

// Broadcasts a signal as if the object at `path` had emitted it. send() only queues the message,
// so a caller has to wait for the effect with a QTRY macro and cannot compare right away.
void SystemEventsTest::announce(const QString &path, const QString &interface, const QString &member,
                                const QVariantList &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
    signal.setArguments(arguments);
    QVERIFY(m_services.send(signal));
}

void SystemEventsTest::clockChangedFiresEachTimeTheClockIsSet()
{
    // Checked first because the test needs a privilege. Root may still be refused, as in a
    // container without the capability, which the skip after the first attempt covers.
    if (::geteuid() != 0)
        QSKIP("Setting the wall clock needs root");
    // Built without buses, so the clock is the only source of events in this test.
    SystemEvents events(noBus(), noBus());
    QSignalSpy changed(&events, &SystemEvents::clockChanged);
    QString error;
    if (!setClockToNow(&error))
        QSKIP(qPrintable(QStringLiteral("The wall clock cannot be set here: ") + error));
    QTRY_COMPARE(changed.count(), 1);
    // Re-armed: quiet until the next setting, then signalling again.
    QTest::qWait(100);
    QCOMPARE(changed.count(), 1);
    // A watch that worked only once would pass the first count and stay at 1 here.
    QVERIFY(setClockToNow(&error));
    QTRY_COMPARE(changed.count(), 2);
}

void SystemEventsTest::missingBusesAndServicesAreQuiet()
{
    // Has nothing to compare: constructing and destroying it with two closed connections is the
    // check.
    SystemEvents withoutBuses(noBus(), noBus());
    auto bus = std::make_unique<PrivateBus>();
    if (!bus->error().isEmpty())
        QSKIP(qPrintable(bus->error()));
    // Here the buses answer but nobody owns the service names, so lookups fail rather than
    // connections. Declared after `bus`, it is destroyed before it.
    SystemEvents withoutServices(bus->connect(QStringLiteral("kivora-test-empty-system")),
                                 bus->connect(QStringLiteral("kivora-test-empty-session")));
    QSignalSpy inactive(&withoutServices, &SystemEvents::sessionBecameInactive);
    QSignalSpy locked(&withoutServices, &SystemEvents::sessionLocked);
    // Leaves time for failed lookups to come back. An error reply taken for "not active" or
    // "locked" would show up in the counts.
    QTest::qWait(200);
    QCOMPARE(inactive.count(), 0);
    QCOMPARE(locked.count(), 0);
}

// The two flags are the state the watcher reads at its start, and each row announces a change from
// it. "session unlocked" therefore starts locked and "the screen comes back" starts inactive; from
// the usual start of active and unlocked, neither would change anything.
void SystemEventsTest::busSignalsReachTheirQtSignals_data()
{
    QTest::addColumn<bool>("initiallyActive");
    QTest::addColumn<bool>("initiallyLocked");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QByteArray>("expectedSignal");
    QTest::addColumn<QVariantList>("expectedArguments");

    const QString managerPath = QString::fromLatin1(FakeLogindManager::path);
    // SIGNAL() gives the signature as text in the form QSignalSpy accepts, which lets a table row
    // choose the signal to spy on.
    const QByteArray willSleep = SIGNAL(willSleep());
    QTest::newRow("going to sleep") << true << false << managerPath << managerInterface << "PrepareForSleep"
                                    << QVariantList{true} << willSleep << QVariantList{};
    QTest::newRow("waking") << true << false << managerPath << managerInterface << "PrepareForSleep"
                            << QVariantList{false} << QByteArray(SIGNAL(didWake())) << QVariantList{};
    QTest::newRow("session locked") << true << false << sessionPath << sessionInterface << "Lock" << QVariantList{}
                                    << QByteArray(SIGNAL(sessionLocked())) << QVariantList{};
    QTest::newRow("session unlocked") << true << true << sessionPath << sessionInterface << "Unlock"
                                      << QVariantList{} << QByteArray(SIGNAL(sessionUnlocked())) << QVariantList{};
    QTest::newRow("locked by the screen locker")
        << true << false << sessionPath << propertiesInterface << "PropertiesChanged"
        << QVariantList{sessionInterface, QVariantMap{{"LockedHint", true}}, QStringList{}}
        << QByteArray(SIGNAL(sessionLocked())) << QVariantList{};
    QTest::newRow("another user takes the screen")
        << true << false << sessionPath << propertiesInterface << "PropertiesChanged"
        << QVariantList{sessionInterface, QVariantMap{{"Active", false}}, QStringList{}}
        << QByteArray(SIGNAL(sessionBecameInactive())) << QVariantList{};
    QTest::newRow("the screen comes back")
        << false << false << sessionPath << propertiesInterface << "PropertiesChanged"
        << QVariantList{sessionInterface, QVariantMap{{"Active", true}}, QStringList{}}
        << QByteArray(SIGNAL(sessionBecameActive())) << QVariantList{};
    QTest::newRow("freedesktop screen saver")
        << true << false << "/ScreenSaver" << "org.freedesktop.ScreenSaver" << "ActiveChanged" << QVariantList{true}
        << QByteArray(SIGNAL(screenSleep(bool))) << QVariantList{true};
    QTest::newRow("GNOME screen saver")
        << true << false << "/org/gnome/ScreenSaver" << "org.gnome.ScreenSaver" << "ActiveChanged"
        << QVariantList{true} << QByteArray(SIGNAL(screenSleep(bool))) << QVariantList{true};
}

void SystemEventsTest::busSignalsReachTheirQtSignals()
{
    QFETCH(bool, initiallyActive);
    QFETCH(bool, initiallyLocked);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QByteArray, expectedSignal);
    QFETCH(QVariantList, expectedArguments);
    if (!startBus())
        QSKIP("No private D-Bus bus");
    // Set before the watcher exists, since its first read decides what counts as a change.
    m_session.isActive = initiallyActive;
    m_session.isLocked = initiallyLocked;
    startWatching();

    // Attached after the first read, so that only the announcement is counted.
    QSignalSpy spy(m_events.get(), expectedSignal.constData());
    announce(path, interface, member, arguments);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.first(), expectedArguments);
}

void SystemEventsTest::signalsOfOtherSessionsAreIgnored()
{
    if (!startBus())
        QSKIP("No private D-Bus bus");
    startWatching();
    QSignalSpy locked(m_events.get(), &SystemEvents::sessionLocked);
    QSignalSpy inactive(m_events.get(), &SystemEvents::sessionBecameInactive);

    announce(otherSessionPath, sessionInterface, QStringLiteral("Lock"), {});
    // The path is the watched session's own and the property name fits too; only the interface in
    // the first argument is another. Matching by path and property alone would report the session
    // inactive.
    announce(sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
             {QStringLiteral("org.freedesktop.login1.User"), QVariantMap{{"Active", false}}, QStringList{}});
    // Signals of one sender arrive in order: once this one is seen, the others were passed over.
    announce(sessionPath, sessionInterface, QStringLiteral("Lock"), {});
    QTRY_COMPARE(locked.count(), 1);
    QCOMPARE(inactive.count(), 0);
}

void SystemEventsTest::invalidatedSessionStateIsFetchedAgain()
{
    if (!startBus())
        QSKIP("No private D-Bus bus");
    startWatching();
    QSignalSpy inactive(m_events.get(), &SystemEvents::sessionBecameInactive);
    // Changed before the announcement, because the message carries only the name "Active" and no
    // value: the watcher can learn the new state only by reading the fake again.
    m_session.isActive = false;
    announce(sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
             {sessionInterface, QVariantMap{}, QStringList{QStringLiteral("Active")}});
    QTRY_COMPARE(inactive.count(), 1);
}

void SystemEventsTest::sessionIsFoundByItsIdWhenTheProcessIsNotKnown()
{
    if (!startBus())
        QSKIP("No private D-Bus bus");
    m_manager.knowsProcesses = false;
    const QByteArray previousId = qgetenv("XDG_SESSION_ID");
    // Set only around startWatching(), which returns once the session was read; the lookup by id
    // is over by then and the old value can go back.
    qputenv("XDG_SESSION_ID", "c7");
    startWatching();
    qputenv("XDG_SESSION_ID", previousId);
    QCOMPARE(m_manager.askedSessionId, QStringLiteral("c7"));

    QSignalSpy locked(m_events.get(), &SystemEvents::sessionLocked);
    // Shows that the session found by its id is also the one being watched.
    announce(sessionPath, sessionInterface, QStringLiteral("Lock"), {});
    QTRY_COMPARE(locked.count(), 1);
}

void SystemEventsTest::aStateIsAnnouncedOnceWhateverAnnouncesIt()
{
    if (!startBus())
        QSKIP("No private D-Bus bus");
    startWatching();
    QSignalSpy screen(m_events.get(), &SystemEvents::screenSleep);
    QSignalSpy locked(m_events.get(), &SystemEvents::sessionLocked);
    QSignalSpy unlocked(m_events.get(), &SystemEvents::sessionUnlocked);

    // Four announcements from three paths carry true, true, true, false. Only the first and the
    // last change the state, so two signals are expected.
    announce(QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
             QStringLiteral("ActiveChanged"), {true});
    announce(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
             QStringLiteral("ActiveChanged"), {true});
    announce(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
             QStringLiteral("ActiveChanged"), {true});
    announce(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
             QStringLiteral("ActiveChanged"), {false});
    QTRY_COMPARE(screen.count(), 2);
    QCOMPARE(screen.at(0), QVariantList{true});
    QCOMPARE(screen.at(1), QVariantList{false});

    // The lock is announced in two ways, by the Lock signal and by the LockedHint property, and
    // may be reported once. Unlock is sent last: when it has been seen, both lock announcements
    // were handled and the count of `locked` is final.
    announce(sessionPath, sessionInterface, QStringLiteral("Lock"), {});
    announce(sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
             {sessionInterface, QVariantMap{{"LockedHint", true}}, QStringList{}});
    announce(sessionPath, sessionInterface, QStringLiteral("Unlock"), {});
    QTRY_COMPARE(unlocked.count(), 1);
    QCOMPARE(locked.count(), 1);
}

KIVORA_REGISTER_TEST(SystemEventsTest)
#include "SystemEventsTest.moc"
