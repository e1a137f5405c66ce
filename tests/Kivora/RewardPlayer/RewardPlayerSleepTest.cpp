// The reward player against a faked logind (python3-dbusmock) on a private bus: it holds a
// sleep delay while the child watches, pauses when logind announces sleep, gives the delay
// back, and the sleep itself charges nothing.

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/KivoraPlatform/SystemEvents/PrivateBus.h"
#include "tests/support/DBusMockService.h"
#include "tests/support/TestRegistry.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QTest>

using namespace kivora;

namespace {

const QString fakeLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString fakeLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

class RewardPlayerSleepTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The mock needs the address of a running bus and an open connection, and SystemEvents
        // comes last so that the fake logind is already there to answer.
        m_bus = std::make_unique<test::PrivateBus>();
        QVERIFY2(m_bus->error().isEmpty(), qPrintable(m_bus->error()));
        m_connection = m_bus->connect(QStringLiteral("kivora-reward-sleep-test"));
        m_logind = std::make_unique<test::DBusMockService>(m_bus->address(), m_connection, QStringLiteral("logind"),
                                                     QStringLiteral("org.freedesktop.login1"));
        QVERIFY2(m_logind->error().isEmpty(), qPrintable(m_logind->error()));
        m_events = std::make_unique<SystemEvents>(m_connection, m_connection);
    }

    void cleanup()
    {
        // Torn down in the reverse order of init(), so the mock goes before the bus whose address
        // it was started with.
        m_events.reset();
        m_logind.reset();
        m_bus.reset();
    }

    void aSleepPausesViewingFirstAndChargesNothing()
    {
        test::RewardViewingBench bench(3600, m_connection, m_events.get());
        bench.watchSite();
        QTRY_VERIFY(bench.player->holdsSleepDelay());
        QCOMPARE(delayInhibitors(), QStringList{QStringLiteral("sleep Kivora delay")});
        // Four seconds stay below the five-second settle, so they are still uncharged when sleep
        // is announced. The 4 checked later shows that the pause settled them.
        bench.watchFor(4);

        announceSleep(true);
        QTRY_VERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), QStringLiteral("已自动休息，回来后可以继续观看"));
        QTRY_COMPARE(delayInhibitors(), QStringList());   // logind may sleep now
        // An hour of wall time passes while the monotonic clock stands still; none of it may
        // appear in the watched seconds.
        bench.clock.sleep(3600);
        announceSleep(false);
        // The viewing must stay at rest after waking. A polling check would pass at once, so the
        // signal first gets a fixed time to arrive.
        QTest::qWait(100);
        QVERIFY(bench.player->resting());
        QCOMPARE(bench.watchedSeconds(), 4);

        // Waking does not resume the viewing; leaving the video tab and coming back does, and that
        // takes a new delay.
        bench.player->switchTab(RewardPlayer::Tab::catalog);
        bench.player->switchTab(RewardPlayer::Tab::video);
        QTRY_VERIFY(!bench.player->resting());
        QTRY_COMPARE(delayInhibitors(), QStringList{QStringLiteral("sleep Kivora delay")});
        bench.player->stopViewing();
        QTRY_COMPARE(delayInhibitors(), QStringList());
    }

private:
    void announceSleep(bool start)
    {
        // EmitSignal takes the interface, the signal name, the D-Bus signature and the arguments.
        // The "b" is one boolean: true before sleeping, false after waking.
        const QDBusMessage reply = m_logind->control(
            fakeLogindPath, QStringLiteral("EmitSignal"),
            {fakeLogindManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"), QVariantList{start}});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    /// logind's inhibitors as "<what> <who> <mode>".
    QStringList delayInhibitors()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), fakeLogindPath,
                                                          fakeLogindManager, QStringLiteral("ListInhibitors"));
        const QDBusMessage reply = m_connection.call(call);
        QStringList inhibitors;
        // A failed call must not look like an empty list, which the test reads as the delay given
        // back.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {QStringLiteral("no answer")};
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint user = 0, process = 0;
            list.beginStructure();
            // logind describes an inhibitor with four strings and two unsigned numbers. All six
            // are read in order, though only three are used.
            list >> what >> who >> why >> mode >> user >> process;
            list.endStructure();
            inhibitors.append(what + u' ' + who + u' ' + mode);
        }
        list.endArray();
        return inhibitors;
    }

    std::unique_ptr<test::PrivateBus> m_bus;
    // QDBusConnection has no default constructor, so this unconnected one stands in until init()
    // assigns the private bus.
    QDBusConnection m_connection{QStringLiteral("none")};
    std::unique_ptr<test::DBusMockService> m_logind;
    std::unique_ptr<SystemEvents> m_events;
};

KIVORA_REGISTER_TEST(RewardPlayerSleepTest)
#include "RewardPlayerSleepTest.moc"
