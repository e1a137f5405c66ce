// The IBus and Fcitx input sources over a real D-Bus: a private dbus-daemon with a fake
// IBus daemon or Fcitx controller in another process.
#include "Kivora/Typing/Fcitx5InputSources.h"
#include "Kivora/Typing/IBusInputSources.h"
#include "Kivora/Typing/InputSources.h"
#include "tests/support/TestRegistry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace kivora;

namespace {

/// A dbus-daemon of the test's own, stopped with the object.
class PrivateBus {
public:
    // The constructor fails silently: if the daemon can't start or prints nothing within five
    // seconds, the address stays empty. initTestCase therefore checks address() before anything
    // uses the bus.
    PrivateBus()
    {
        // --nofork keeps the daemon as this QProcess's direct child, so terminate() in the
        // destructor reaches it. --print-address=1 writes the bus address to standard output,
        // where readLine() picks it up.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        // Stopped, not killed: the daemon removes its socket from the temporary folder on the way out.
        m_daemon.terminate();
        // Waits for the exit, since a QProcess destroyed while its program still runs kills it,
        // and the socket clean-up would be cut short.
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

/// The fake input method framework on a bus.
class FakeFramework {
public:
    // Blocks until the helper program prints "ready" or five seconds pass. A test must check
    // isReady() before it builds an input source, or it may talk to a bus with no framework on it.
    FakeFramework(const QString &kind, const QString &address, bool withEnglish = true)
    {
        QStringList arguments{kind, address};
        if (!withEnglish)
            arguments << QStringLiteral("no-english");
        m_process.start(QStringLiteral(FAKE_INPUT_METHOD_SERVICE), arguments);
        m_ready = m_process.waitForReadyRead(5000) && m_process.readLine().trimmed() == "ready";
    }
    ~FakeFramework()
    {
        // Nothing needs a clean exit here. Waiting for the end matters more: once the process is
        // gone its bus connection closes, and the bus gives up the service name for the next test.
        m_process.kill();
        m_process.waitForFinished();
    }
    bool isReady() const { return m_ready; }

    /// The user picks `id` in the desktop's own menu.
    static bool switchElsewhere(const QDBusConnection &bus, const QString &service, const QString &id)
    {
        // The control object belongs to the fake, not to the real framework's interface. The call
        // blocks for the reply, so true means that the fake has answered without an error.
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, QStringLiteral("/control"), QStringLiteral("com.veltrin.kivora.test.FakeInputMethod"),
            QStringLiteral("SetCurrent"));
        message << id;
        return bus.call(message).type() == QDBusMessage::ReplyMessage;
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Qt hands back the existing connection when a name is already in use. Both IBus tests use
// "test-ibus", so without the disconnect the second would get the connection left over from the
// first.
QDBusConnection freshConnection(const QString &address, const QString &name)
{
    QDBusConnection::disconnectFromBus(name);
    return QDBusConnection::connectToBus(address, name);
}

// Each test runs its fake in a separate process. The sources under test use a named connection of
// their own, while switchElsewhere goes through the session bus, so an outside switch really comes
// from another client.
class InputSourcesDBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must hold before the variable below is set: with an empty address the later tests would
        // have no private bus to run on.
        QVERIFY(!m_session.address().isEmpty());
        // The process's session bus is the private one (before anything opens it).
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.address().toUtf8());
        // Points at a file that does not exist, so an IBus already running on the desktop is not
        // found in place of the fake.
        qputenv("IBUS_ADDRESS_FILE", QByteArray("/nonexistent/ibus-address"));
    }

    // detectFindsTheRunningFramework sets this variable. QtTest runs cleanup() after a failed test
    // too, so the address of a stopped bus can't leak into the next one.
    void cleanup() { qunsetenv("IBUS_ADDRESS"); }

    void ibusReadsSwitchesAndFollows()
    {
        FakeFramework ibus(QStringLiteral("ibus"), m_session.address());
        QVERIFY(ibus.isReady());
        IBusInputSources sources(freshConnection(m_session.address(), QStringLiteral("test-ibus")));
        QCOMPARE(sources.currentSource(), (InputSource{"pinyin", "zh_CN"}));
        QVERIFY(isChineseInputSource(*sources.currentSource()));

        const std::optional<InputSource> english = sources.sourceForLanguage(QStringLiteral("en"));
        QCOMPARE(english, (InputSource{"xkb:us::eng", "en"}));
        QVERIFY(sources.select(*english));
        QCOMPARE(sources.currentSource(), english);
        // The fake has no such engine, and select() has to report that as false.
        QVERIFY(!sources.select(InputSource{"xkb:fr::fra", "fr"}));

        // Created after the select() calls, so that the count covers just the switch made from
        // outside. QTRY_COMPARE runs the event loop, without which the D-Bus signal would not be
        // delivered.
        QSignalSpy changes(&sources, &InputSourceProvider::currentSourceChanged);
        QVERIFY(FakeFramework::switchElsewhere(QDBusConnection::sessionBus(), "org.freedesktop.IBus", "pinyin"));
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(sources.currentSource()->id, QStringLiteral("pinyin"));
    }

    void ibusWithoutEnglishEngine()
    {
        FakeFramework ibus(QStringLiteral("ibus"), m_session.address(), false);
        QVERIFY(ibus.isReady());
        IBusInputSources sources(freshConnection(m_session.address(), QStringLiteral("test-ibus")));
        // No English engine gives an empty optional, not a fallback to some other source.
        QVERIFY(!sources.sourceForLanguage(QStringLiteral("en")));
    }

    void fcitxReadsSwitchesAndFollows()
    {
        FakeFramework fcitx(QStringLiteral("fcitx"), m_session.address());
        QVERIFY(fcitx.isReady());
        Fcitx5InputSources sources(freshConnection(m_session.address(), QStringLiteral("test-fcitx")));
        QCOMPARE(sources.currentSource(), (InputSource{"pinyin", "zh_CN"}));

        const std::optional<InputSource> english = sources.sourceForLanguage(QStringLiteral("en"));
        QCOMPARE(english, (InputSource{"keyboard-us", "en"}));
        QVERIFY(sources.select(*english));
        QCOMPARE(sources.currentSource(), english);
        // Fcitx ignores unknown names without an error: the switch still counts as failed.
        QVERIFY(!sources.select(InputSource{"keyboard-fr", "fr"}));

        QSignalSpy changes(&sources, &InputSourceProvider::currentSourceChanged);
        QVERIFY(FakeFramework::switchElsewhere(QDBusConnection::sessionBus(), "org.fcitx.Fcitx5", "pinyin"));
        // This source notices changes by polling, so the wait allows three intervals. It returns
        // as soon as the first signal arrives.
        QVERIFY(changes.wait(3 * Fcitx5InputSources::pollIntervalMs));
        QCOMPARE(sources.currentSource()->id, QStringLiteral("pinyin"));
    }

    void detectFindsTheRunningFramework()
    {
        // With no framework running, detect() still returns an object that can be dereferenced:
        // its framework is Unknown and its current source is empty.
        QCOMPARE(InputSources::detect()->framework(), InputSourceProvider::Framework::Unknown);
        QVERIFY(!InputSources::detect()->currentSource());
        {
            // The inner scope ends the Fcitx fake before the IBus half begins.
            FakeFramework fcitx(QStringLiteral("fcitx"), m_session.address());
            QVERIFY(fcitx.isReady());
            QCOMPARE(InputSources::detect()->framework(), InputSourceProvider::Framework::Fcitx);
        }
        // IBus on a bus of its own, found through its address.
        PrivateBus ibusBus;
        // Declared after its bus and so destroyed before it: the fake goes first, then the daemon
        // it is connected to.
        FakeFramework ibus(QStringLiteral("ibus"), ibusBus.address());
        QVERIFY(ibus.isReady());
        // The process has ended, but the bus may take a moment to drop its name. Going on too
        // early could let detect() find Fcitx again.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.fcitx.Fcitx5").value());
        qputenv("IBUS_ADDRESS", ibusBus.address().toUtf8());
        const std::unique_ptr<InputSourceProvider> found = InputSources::detect();
        QCOMPARE(found->framework(), InputSourceProvider::Framework::IBus);
        QCOMPARE(found->currentSource()->id, QStringLiteral("pinyin"));
    }

private:
    // A member, so that one daemon serves all the tests and outlives the fakes and sources, which
    // are locals of the test functions.
    PrivateBus m_session;
};

} // namespace

KIVORA_REGISTER_TEST(InputSourcesDBusTest)
#include "InputSourcesDBusTest.moc"
