/*
 * Checks which playing video the probe reports as current. Messages go in through handleMessage()
 * with the web view they came from, and currentSample() picks from the stored samples for a given
 * time. Time comes from a ManualClock that no test here advances, so samples age only through the
 * time passed to currentSample().
 */
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;

namespace {

// The default title has spaces and a line break around it, so tests that expect the bare title
// also check that it is trimmed.
QJsonObject playingMessage(const QString &frame, double area, const QString &title = QStringLiteral(" 小熊 \n"))
{
    return {{QStringLiteral("frame"), frame}, {QStringLiteral("area"), area}, {QStringLiteral("title"), title},
            {QStringLiteral("id"), QStringLiteral("https://v.example/1|https://v.example/a.mp4|") + title}};
}

} // namespace

// The watch probe's samples: which frame plays, for how long a report counts, and which
// web view is listened to.
class WatchProbeTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Plain objects are enough to stand for web views, as the tests use them only to tell one
    // sender from another.
    QObject m_web;
    QObject m_otherWeb;

private slots:
    // The clock is shared by the whole process, so cleanup() takes it out again before m_clock
    // goes away.
    void init() { Clock::setCurrent(&m_clock); }
    void cleanup() { Clock::setCurrent(nullptr); }

    void theBiggestFreshVideoIsCurrent()
    {
        WebVideoPlaybackProbe probe;
        probe.attach(&m_web);
        // Two frames play at once with areas 300 and 900; B wins by its size, and A stays stored
        // behind it.
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("A"), 300));
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("B"), 900, QStringLiteral("大熊")));
        const auto sample = probe.currentSample(m_clock.continuousTime());
        QVERIFY(sample);
        QCOMPARE(sample->title, QStringLiteral("大熊"));
        QCOMPARE(sample->area, 900.0);
        // The frame alone says it stopped.
        probe.handleMessage(&m_web, QJsonObject{{QStringLiteral("frame"), QStringLiteral("B")}});
        // With B gone, A is current again without having sent a new message.
        QCOMPARE(probe.currentSample(m_clock.continuousTime())->title, QStringLiteral("小熊"));
    }

    void samplesLastUnderASecond()
    {
        WebVideoPlaybackProbe probe;
        probe.attach(&m_web);
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("A"), 300));
        const double sent = m_clock.continuousTime();
        QVERIFY(probe.currentSample(sent + 0.999));
        // The limit itself is already too old: 0.999 seconds still counts, 1.0 does not. This call
        // also removes the sample, which the next check relies on.
        QVERIFY(!probe.currentSample(sent + 1.0));
        // Dropped for good, not only hidden.
        QVERIFY(!probe.currentSample(sent));
    }

    void listensOnlyToTheAttachedView()
    {
        WebVideoPlaybackProbe probe;
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("A"), 300));
        QVERIFY(!probe.currentSample(m_clock.continuousTime()));
        probe.attach(&m_web);
        probe.handleMessage(&m_otherWeb, playingMessage(QStringLiteral("A"), 300));
        probe.handleMessage(nullptr, playingMessage(QStringLiteral("A"), 300));
        QVERIFY(!probe.currentSample(m_clock.continuousTime()));
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("A"), 300));
        QVERIFY(probe.currentSample(m_clock.continuousTime()));
        // Attaching the same view again also forgets the samples taken so far.
        probe.attach(&m_web);
        QVERIFY(!probe.currentSample(m_clock.continuousTime()));
        probe.attach(nullptr);
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("A"), 300));
        QVERIFY(!probe.currentSample(m_clock.continuousTime()));
    }

    // A message that names its frame but lacks a usable area or title ends that frame's earlier
    // sample. One without a readable frame cannot be matched to any, so the earlier sample stays.
    void malformedMessages_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<bool>("keepsSample");
        QJsonObject textArea = playingMessage(QStringLiteral("A"), 1);
        textArea.insert(QStringLiteral("area"), QStringLiteral("big"));
        QTest::newRow("area as text") << QJsonValue(textArea) << false;
        QJsonObject noTitle = playingMessage(QStringLiteral("A"), 1);
        noTitle.remove(QStringLiteral("title"));
        QTest::newRow("no title") << QJsonValue(noTitle) << false;
        QTest::newRow("not a dictionary") << QJsonValue(QStringLiteral("A")) << true;
        QTest::newRow("frame as number") << QJsonValue(QJsonObject{{QStringLiteral("frame"), 1}}) << true;
    }
    void malformedMessages()
    {
        QFETCH(QJsonValue, body);
        QFETCH(bool, keepsSample);
        WebVideoPlaybackProbe probe;
        probe.attach(&m_web);
        // A valid sample of frame A comes first, so the result shows whether the malformed message
        // removed it.
        probe.handleMessage(&m_web, playingMessage(QStringLiteral("A"), 300));
        probe.handleMessage(&m_web, body);
        QCOMPARE(probe.currentSample(m_clock.continuousTime()).has_value(), keepsSample);
    }
};

KIVORA_REGISTER_TEST(WatchProbeTest)
#include "WatchProbeTest.moc"
