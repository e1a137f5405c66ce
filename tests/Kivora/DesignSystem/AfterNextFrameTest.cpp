#include "Kivora/DesignSystem/AfterNextFrame.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <memory>

using namespace kivora;

class AfterNextFrameTest : public QObject {
    Q_OBJECT

private slots:
    // The work waits for a frame that was synchronized after the request, and runs once.
    void workRunsAfterAFrameOfTheChange()
    {
        // Before the window: a render thread may still count while the window goes.
        std::atomic_int synchronized = 0;
        std::atomic_int swappedAfterSynchronizing = 0;
        QQuickWindow window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        connect(
            &window, &QQuickWindow::afterSynchronizing, this, [&] { ++synchronized; }, Qt::DirectConnection);
        connect(
            &window, &QQuickWindow::frameSwapped, this,
            [&] {
                if (synchronized > 0)
                    ++swappedAfterSynchronizing;
            },
            Qt::DirectConnection);
        QObject context;
        int runs = 0;
        int framesSeenByTheWork = -1;
        AfterNextFrame::run(window, context, [&] {
            ++runs;
            framesSeenByTheWork = swappedAfterSynchronizing;
        });
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY2(framesSeenByTheWork >= 1, "the work ran before a frame of the change was shown");
        // Later frames and the longest wait run nothing more.
        window.update();
        QTest::qWait(AfterNextFrame::longestWaitMilliseconds + 200);
        QCOMPARE(runs, 1);
    }

    // A window that draws no frame (never shown) holds the work back no longer than the
    // longest wait.
    void workRunsWithoutAFrameAfterTheLongestWait()
    {
        QQuickWindow window;
        QObject context;
        int runs = 0;
        QElapsedTimer clock;
        clock.start();
        AfterNextFrame::run(window, context, [&] { ++runs; });
        QTRY_COMPARE(runs, 1);
        // Timers may fire a little early; never far before the wait is over.
        QVERIFY2(clock.elapsed() >= AfterNextFrame::longestWaitMilliseconds * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
    }

    void nothingRunsOnceTheContextIsGone()
    {
        QQuickWindow window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto context = std::make_unique<QObject>();
        int runs = 0;
        AfterNextFrame::run(window, *context, [&] { ++runs; });
        context.reset();
        window.update();
        QTest::qWait(AfterNextFrame::longestWaitMilliseconds + 200);
        QCOMPARE(runs, 0);
    }
};

KIVORA_REGISTER_TEST(AfterNextFrameTest)

#include "AfterNextFrameTest.moc"
