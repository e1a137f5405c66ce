#include "Kivora/Migration/MacMigration.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace std::chrono_literals;

namespace {

/// An isolated controller (no files) whose idle time is `idle` and whose idle lock checks
/// every 20 ms, counting how often it asked.
struct IdleComputer {
    double idle = 0;
    int asked = 0;
    MacMigration migration{environment()};

    MacMigration::Environment environment()
    {
        MacMigration::Environment env;
        env.isolated = true;
        env.inputIdleSeconds = [this] {
            ++asked;
            return idle;
        };
        env.idleCheckInterval = 20ms;
        return env;
    }

    /// Runs the event loop until the lock asked `more` times more than now.
    bool waitForChecks(int more)
    {
        const int target = asked + more;
        return QTest::qWaitFor([&] { return asked >= target; }, 5000);
    }

    /// Runs the event loop until the window locked (which stops the checks) or was checked
    /// `checks` times.
    bool waitForLockOrChecks(int checks)
    {
        return QTest::qWaitFor([&] { return asked >= checks || !migration.unlocked(); }, 5000);
    }
};

} // namespace

class MigrationClocksTest : public QObject {
    Q_OBJECT

private slots:
    void idleRule_data()
    {
        QTest::addColumn<double>("idleSeconds");
        QTest::addColumn<bool>("locks");
        QTest::newRow("unknown (no X display)") << -1.0 << false;
        QTest::newRow("just touched") << 0.0 << false;
        QTest::newRow("short of five minutes") << 299.9 << false;
        QTest::newRow("exactly five minutes") << 300.0 << false;
        QTest::newRow("just past five minutes") << 300.5 << true;
        QTest::newRow("an hour") << 3600.0 << true;
    }

    // The unlocked window locks, forgetting the typed code, once the idle time is past
    // five minutes at a check; otherwise it stays as it is, check after check.
    void idleRule()
    {
        QFETCH(double, idleSeconds);
        QFETCH(bool, locks);
        IdleComputer computer;
        computer.migration.setUnlocked(true);
        computer.migration.setCode(QStringLiteral("123456"));
        computer.idle = idleSeconds;
        QVERIFY(computer.waitForLockOrChecks(3));
        QCOMPARE(computer.migration.unlocked(), !locks);
        QCOMPARE(computer.migration.code().isEmpty(), locks);
    }

    // The idle clock runs only while the window is unlocked: locked, nobody is asked; a lock
    // by idleness stops it; a user who came back in time keeps the window open.
    void idleClockRunsWhileUnlocked()
    {
        IdleComputer computer;
        computer.idle = 3600;
        QVERIFY(!computer.migration.watchesIdle());
        QTest::qWait(100);
        QCOMPARE(computer.asked, 0);

        computer.migration.setUnlocked(true);
        QVERIFY(computer.migration.watchesIdle());
        QTRY_VERIFY(!computer.migration.unlocked());
        QVERIFY(!computer.migration.watchesIdle());
        const int asked = computer.asked;
        QTest::qWait(100);
        QCOMPARE(computer.asked, asked);

        computer.idle = 10;
        computer.migration.setUnlocked(true);
        QVERIFY(computer.waitForChecks(2));
        computer.idle = 250;
        QVERIFY(computer.waitForChecks(2));
        QVERIFY(computer.migration.unlocked());
        computer.idle = 301;
        QTRY_VERIFY(!computer.migration.unlocked());
    }

    // The rate lines show the estimate of the moment they appear and follow it every second,
    // without anyone asking, while the window is unlocked and a transfer is measured.
    void rateTextsFollowTheEstimate()
    {
        IdleComputer computer;
        MacMigration &migration = computer.migration;
        QSignalSpy changes(&migration, &MacMigration::estimateChanged);
        const MigrationThroughput::Instant now = MacMigration::continuousNow();
        // 6 MB in the last four seconds, then nothing: 1.5 MB/s now, falling as time passes.
        MigrationThroughput throughput(0, now - 4s);
        throughput.record(6'000'000, now - 3s);
        migration.setThroughput(throughput);
        QVERIFY(!migration.refreshesEstimate());
        QCOMPARE(migration.estimateRate(), MacMigration::estimatingText);
        QCOMPARE(migration.estimateRemaining(), MacMigration::estimatingText);

        migration.setUnlocked(true);
        QVERIFY(migration.refreshesEstimate());
        // At once a measured rate, read at the unlock: 1.5 MB/s unless this machine stalled.
        const QString atUnlock = migration.estimateRate();
        QVERIFY2(atUnlock.endsWith(QStringLiteral(" MB/s")), qPrintable(atUnlock));
        QVERIFY(atUnlock.startsWith(QStringLiteral("1.")));
        QCOMPARE(migration.estimateRemaining(), QStringLiteral("0秒"));
        QCOMPARE(changes.count(), 1);
        // A second later the falling rate shows, no one having asked for it.
        QTRY_VERIFY_WITH_TIMEOUT(migration.estimateRate() != atUnlock, 3000);
        QVERIFY(changes.count() >= 2);

        // Locked, the lines are hidden and nothing refreshes them.
        migration.setUnlocked(false);
        QVERIFY(!migration.refreshesEstimate());
        const QString shown = migration.estimateRate();
        const qsizetype told = changes.count();
        QTest::qWait(1300);
        QCOMPARE(migration.estimateRate(), shown);
        QCOMPARE(changes.count(), told);

        // Unlocked again, a transfer's end stops the refresh.
        migration.setUnlocked(true);
        QVERIFY(migration.refreshesEstimate());
        migration.setThroughput(std::nullopt);
        QVERIFY(!migration.refreshesEstimate());
    }
};

KIVORA_REGISTER_TEST(MigrationClocksTest)

#include "MigrationClocksTest.moc"
