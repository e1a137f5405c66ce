/*
 * Checks wall, awake and boot time on three kinds of clock: the system's, one moved by hand, and
 * one shifted by a number in a file. Readings are compared with Qt's time, with fixed start values
 * or with the system clock. The slots share no state, but installing a clock changes what
 * Clock::current() gives, so that test confines it to an inner scope.
 */
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Clock/FileOffsetClock.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace kivora;

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void systemClockReadsTheRealClocks()
    {
        Clock &clock = Clock::system();
        const double wallFromQt = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        QVERIFY(std::abs(clock.wallTime() - wallFromQt) < 1.0);
        // Boot time counts sleep, so it is never behind awake time.
        QVERIFY(clock.continuousTime() + 0.001 >= clock.uptime());
        const double before = clock.uptime();
        QTest::qWait(20);
        // The bound sits 5 ms under the requested wait, leaving room for timer rounding.
        QVERIFY(clock.uptime() - before >= 0.015);
    }

    void installedClockReplacesTheSystemClockForItsScope()
    {
        ManualClock manual(1000.0, 50.0, 60.0);
        {
            ScopedClock scope(manual);
            QCOMPARE(Clock::current().wallTime(), 1000.0);
            manual.advance(5);
            QCOMPARE(Clock::current().uptime(), 55.0);
        }
        QCOMPARE(&Clock::current(), &Clock::system());
    }

    void sleepingMovesWallAndContinuousTimeOnly()
    {
        ManualClock manual(1000.0, 50.0, 60.0);
        // 1000 + 100 = 1100 and 60 + 100 = 160, while awake time stays at 50.
        manual.sleep(100);
        QCOMPARE(manual.wallTime(), 1100.0);
        QCOMPARE(manual.uptime(), 50.0);
        QCOMPARE(manual.continuousTime(), 160.0);
    }

    void offsetFileMovesTheAwakeClocksAndKeepsItsLastNumberWhileRewritten()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("clock-offset"));
        const FileOffsetClock clock(path);
        // The two clocks are read a moment apart; rounding to whole seconds hides that gap.
        const auto offset = [&] { return std::round(clock.uptime() - Clock::system().uptime()); };
        const auto write = [&](const QByteArray &text) {
            // File times tick by the kernel's coarse clock: writes a few milliseconds apart.
            QTest::qSleep(20);
            // The file closes when the lambda returns, so the text is on disk before the next
            // offset() reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        QCOMPARE(offset(), 0.0);
        write("28");
        QCOMPARE(offset(), 28.0);
        QCOMPARE(std::round(clock.continuousTime() - Clock::system().continuousTime()), 28.0);
        QVERIFY(std::abs(clock.wallTime() - Clock::system().wallTime()) < 1.0);
        // Truncated, its new number not yet written: a writer caught halfway.
        write("");
        QCOMPARE(offset(), 28.0);
        write("56");
        QCOMPARE(offset(), 56.0);
        QVERIFY(QFile::remove(path));
        // A missing file means no offset, whereas the empty file above kept 28.
        QCOMPARE(offset(), 0.0);
    }
};

KIVORA_REGISTER_TEST(ClockTest)
#include "ClockTest.moc"
