/*
 * Checks how a transfer rate is worked out from timed byte counts: which readings stay in the
 * history, which only replace the latest one, and what rate and remaining time an estimate then
 * gives. No clock is read; each instant is one fixed start plus an offset, so the expected values
 * are exact. The tests share only that start: each builds its own object from a first byte count
 * and time, and most feed it readings before looking at the result.
 */
#include "KivoraCore/Migration/MigrationThroughput.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace std::chrono_literals;

namespace {

constexpr MigrationThroughput::Instant throughputStart = 1000s;

} // namespace

class MigrationThroughputTest : public QObject {
    Q_OBJECT

private slots:
    void readingsThatGoBackStartOverOrAreIgnored()
    {
        MigrationThroughput rate(100, throughputStart);
        rate.record(500, throughputStart + 1s);
        rate.record(900, throughputStart + 500ms); // earlier than the latest: ignored
        QCOMPARE(rate.latestBytes(), 500);
        QCOMPARE(rate.keptSamples(), 2);
        rate.record(50, throughputStart + 2s); // fewer bytes: the transfer restarted
        QCOMPARE(rate.keptSamples(), 1);
        QCOMPARE(rate.latestBytes(), 50);
        QCOMPARE(rate.firstKeptTime(), throughputStart + 2s);
    }

    void closeReadingsUpdateTheLatestOnly()
    {
        MigrationThroughput rate(0, throughputStart);
        for (int i = 1; i <= 6; ++i)
            rate.record(i * 10, throughputStart + i * 200ms);
        QCOMPARE(rate.latestBytes(), 60);
        // Kept: the start, 0.6 s and 1.2 s, each half a second or more after the one before.
        QCOMPARE(rate.keptSamples(), 3);
    }

    void historyKeepsOneSampleBeforeTheWindow()
    {
        MigrationThroughput rate(0, throughputStart);
        for (int i = 1; i <= 12; ++i)
            rate.record(i * 1000, throughputStart + i * 1s);
        // Of twelve readings one second apart, the oldest left is the one at 7 s, five seconds
        // before the latest.
        QCOMPARE(rate.firstKeptTime(), throughputStart + 7s);
        MigrationThroughput sparse(0, throughputStart);
        // Nothing lies between 0 and 12 s, so the start stays however old it is; without it the
        // new reading would have nothing to be measured against.
        sparse.record(10, throughputStart + 12s);
        QCOMPARE(sparse.firstKeptTime(), throughputStart);
    }

    void estimateNeedsHalfASecond()
    {
        const MigrationThroughput rate(0, throughputStart);
        QVERIFY(!rate.estimate(100, throughputStart + 400ms));
        // Half a second is just enough. No bytes have moved, so the rate is a real zero, and the
        // remaining time is absent because it cannot be worked out from that.
        const auto estimate = rate.estimate(100, throughputStart + 500ms);
        QVERIFY(estimate);
        QCOMPARE(estimate->bytesPerSecond, 0.0);
        QVERIFY(!estimate->secondsRemaining);
    }

    void constantFlowGivesRateAndRemainingTime_data()
    {
        QTest::addColumn<qint64>("totalAboveLast");
        QTest::addColumn<double>("remaining");
        QTest::newRow("five seconds to go") << qint64(5'000'000) << 5.0;
        // The total becomes 9'999'997, three bytes below what was recorded; the remaining time
        // must stop at zero and not go negative.
        QTest::newRow("total already reached") << qint64(-3) << 0.0;
    }

    void constantFlowGivesRateAndRemainingTime()
    {
        QFETCH(qint64, totalAboveLast);
        QFETCH(double, remaining);
        MigrationThroughput rate(0, throughputStart);
        for (int i = 1; i <= 10; ++i)
            rate.record(i * 1'000'000LL, throughputStart + i * 1s);
        const auto estimate = rate.estimate(10'000'000 + totalAboveLast, throughputStart + 10s);
        QVERIFY(estimate);
        QCOMPARE(estimate->bytesPerSecond, 1'000'000.0);
        QCOMPARE(estimate->secondsRemaining, std::optional(remaining));
    }

    void stalledTransferFallsToZero()
    {
        MigrationThroughput rate(0, throughputStart);
        for (int i = 1; i <= 4; ++i)
            rate.record(i * 1'000'000LL, throughputStart + i * 1s);
        // The last reading is at 4 s. By 8 s the silence has pulled the rate below the steady
        // 1'000'000 but not to zero; by 9.5 s it is zero.
        const auto falling = rate.estimate(100'000'000, throughputStart + 8s);
        QVERIFY(falling && falling->bytesPerSecond > 0 && falling->bytesPerSecond < 1'000'000);
        const auto stalled = rate.estimate(100'000'000, throughputStart + 9500ms);
        QVERIFY(stalled);
        QCOMPARE(stalled->bytesPerSecond, 0.0);
        QVERIFY(!stalled->secondsRemaining);
    }
};

KIVORA_REGISTER_TEST(MigrationThroughputTest)
#include "MigrationThroughputTest.moc"
