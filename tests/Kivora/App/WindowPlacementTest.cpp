/*
 * Checks where a window is put: centred over another window or in the free area, and kept inside
 * that area. The first test feeds plain rectangles to centredFrame, which needs no screen. The
 * second places real windows with placeCentred and allows for what the window system does to their
 * frames.
 */
#include "Kivora/DesignSystem/WindowPlacement.h"
#include "tests/support/TestRegistry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace kivora;

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreCentredAndKeptOnTheFreeArea_data()
    {
        QTest::addColumn<QSize>("content");
        // An empty rectangle stands for no window to centre over.
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        // The free area of a 1280 by 800 screen with a 32-point panel at its top.
        const QRect belowPanel(0, 32, 1280, 768);
        // Frame margins of the test: a 30-point title bar and 2-point borders.
        QTest::newRow("centred over the window") << QSize(880, 580) << QRect(80, 40, 1124, 812) << QRect(0, 0, 1280, 900)
                                                 << QRect(199, 139, 884, 612);
        // The content of 880 by 580 grows by the margins to 884 by 612. QRect::center rounds the
        // middle down to 639, 415, and taking off half the frame, 442 and 306, gives 197, 109.
        QTest::newRow("no window: middle of the free area") << QSize(880, 580) << QRect() << belowPanel
                                                            << QRect(197, 109, 884, 612);
        // Centring would give 757, 193. The frame must end at 1280 and 800, so x is held at 1280 -
        // 884 = 396 and y at 800 - 612 = 188.
        QTest::newRow("window near the right edge") << QSize(880, 580) << QRect(900, 300, 600, 400) << belowPanel
                                                    << QRect(396, 188, 884, 612);
        // Centring puts the top far above the screen, so y is raised to 32, while x stays at 299 -
        // 202 = 97.
        QTest::newRow("window above the panel") << QSize(400, 300) << QRect(100, -200, 400, 300) << belowPanel
                                                << QRect(97, 32, 404, 332);
        // With margins the frame would be 1124 by 812. It is cut to the free area in both
        // directions.
        QTest::newRow("larger than the free area") << QSize(1120, 780) << QRect() << QRect(0, 32, 1024, 736)
                                                   << QRect(0, 32, 1024, 736);
    }

    void framesAreCentredAndKeptOnTheFreeArea()
    {
        QFETCH(QSize, content);
        QFETCH(QRect, over);
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QCOMPARE(WindowPlacement::centredFrame(content, QMargins(2, 30, 2, 2), over, available), frame);
    }

    // A fixed-size window larger than the screen's free area is made to fit it.
    void aWindowIsPlacedOverAnotherInsideItsScreen()
    {
        QWindow training;
        training.setGeometry(40, 30, 600, 400);
        training.show();
        // The frame margins of a window are known once it is on the screen, and the placements
        // below rely on them.
        QVERIFY(QTest::qWaitForWindowExposed(&training));
        QWindow settings;
        const QRect available = training.screen()->availableGeometry();
        const QSize tooLarge = available.size() + QSize(100, 100);
        // Equal minimum and maximum make the size fixed.
        settings.setMinimumSize(tooLarge);
        settings.setMaximumSize(tooLarge);
        settings.resize(tooLarge);
        WindowPlacement::placeCentred(settings, &training);
        QVERIFY(available.contains(settings.frameGeometry()));
        // The minimum has to shrink too, or the window could not take the smaller size.
        QVERIFY(settings.minimumSize().width() <= available.width());

        QWindow small;
        small.resize(200, 100);
        WindowPlacement::placeCentred(small, &training);
        // Its own frame is not known before it shows: the other window's margins stand in.
        QVERIFY2((small.frameGeometry().center() - training.frameGeometry().center()).manhattanLength() <= 6,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                                .arg(small.frameGeometry().x()).arg(small.frameGeometry().y())
                                .arg(small.frameGeometry().width()).arg(small.frameGeometry().height())
                                .arg(training.frameGeometry().x()).arg(training.frameGeometry().y())
                                .arg(training.frameGeometry().width()).arg(training.frameGeometry().height())));
        // A window that fits is moved but keeps its size.
        QCOMPARE(small.size(), QSize(200, 100));
    }
};

KIVORA_REGISTER_TEST(WindowPlacementTest)
#include "WindowPlacementTest.moc"
