#include "Kivora/Practice/TypingHandDrawing.h"

#include "Kivora/Practice/PoolThreadPainting.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestRegistry.h"

#include <QLineF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

using namespace kivora;
using kivora::test::pixelsDiffering;

namespace {

// A hand like the keyboard guide's: its frame starts 53 points beside "f" or "j".
QVariantMap guideHandShape()
{
    return {{QStringLiteral("baseX"), QVariantList{-45, -19, 8, 37, 53}},
            {QStringLiteral("baseY"), QVariantList{177, 166, 161, 165, 209}},
            {QStringLiteral("fingerWidth"), QVariantList{8, 10, 11, 10.5, 11.5}},
            {QStringLiteral("fingerHalfWidth"), 0.7},
            {QStringLiteral("fingerGapDrop"), 6},
            {QStringLiteral("wristOuterX"), -50},
            {QStringLiteral("wristInnerX"), 14},
            {QStringLiteral("bottom"), 288},
            {QStringLiteral("palmOuterControl"), QVariantMap{{QStringLiteral("x"), -62}, {QStringLiteral("y"), 215}}},
            {QStringLiteral("wristInnerControl"), QVariantMap{{QStringLiteral("x"), 38}, {QStringLiteral("y"), 255}}}};
}

const TypingHandDrawing::Tips restingTips{QPointF(-52, 120), QPointF(-13, 114), QPointF(27, 110), QPointF(53, 116),
                                          QPointF(76, 198)};

QVariantList tipList(const TypingHandDrawing::Tips &tips)
{
    QVariantList list;
    for (const QPointF &tip : tips)
        list.append(QVariantMap{{QStringLiteral("x"), tip.x()}, {QStringLiteral("y"), tip.y()}});
    return list;
}

void setUpHand(TypingHandDrawing &hand, bool right)
{
    hand.setRightHand(right);
    hand.setShape(guideHandShape());
    // The hand's frame starts at x 220 of a drawing space whose part from (100, 20) the
    // item shows, scaled by 1.25.
    hand.setHandOrigin(right ? 400 : 220);
    hand.setReach(right ? QRectF(300, 20, 230, 268) : QRectF(100, 20, 230, 268));
    hand.setDrawingScale(1.25);
    hand.setSize(QSizeF(230 * 1.25, 268 * 1.25));
    hand.setAccent(QColor(40, 110, 220));
}

QImage paintedHand(TypingHandDrawing &hand)
{
    QImage image(hand.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    hand.paint(&painter);
    return image;
}

// Paints `area` of `picture` again, as the item does when part of the hand changed.
void repaintArea(QImage &picture, const TypingHandDrawing &hand, const QRect &area)
{
    paintOnPoolThread(picture, area, [&hand](QPainter &painter) { hand.paint(&painter); });
}

// The most any channel of two same-sized pictures differs by.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)),
                                qAbs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// A hand set up as setUpHand does, alone in a window of the software renderer.
class HandWindow {
public:
    explicit HandWindow(bool right)
    {
        m_window.setColor(Qt::white);
        m_window.resize(320, 360);
        // Not at the window's corner, as the guide's hands are not.
        auto *frame = new QQuickItem(m_window.contentItem());
        frame->setPosition(QPointF(12, 8));
        hand = new TypingHandDrawing(frame);
        hand->setPosition(QPointF(6, 4));
        setUpHand(*hand, right);
        m_window.show();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&m_window); }
    QQuickWindow &window() { return m_window; }
    /// What the window shows now (grabbing renders it).
    QImage shown() { return m_window.grabWindow().convertToFormat(QImage::Format_RGB32); }

    TypingHandDrawing *hand = nullptr;

private:
    QQuickWindow m_window;
};

} // namespace

class TypingHandDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // A moving finger repaints only part of the hand: what lies outside that part must be
    // what a whole new picture shows there.
    void repaintingTheChangedAreaGivesTheWholeNewPicture_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPointF>("tip");
        QTest::newRow("left index reaches up") << false << 3 << QPointF(70, 30);
        QTest::newRow("left index reaches down") << false << 3 << QPointF(80, 150);
        QTest::newRow("left little finger reaches out") << false << 0 << QPointF(-90, 40);
        QTest::newRow("left thumb") << false << 4 << QPointF(90, 190);
        QTest::newRow("right middle finger") << true << 2 << QPointF(15, 45);
        QTest::newRow("right index across") << true << 3 << QPointF(100, 80);
        QTest::newRow("right little finger") << true << 0 << QPointF(-110, 10);
    }

    void repaintingTheChangedAreaGivesTheWholeNewPicture()
    {
        QFETCH(bool, right);
        QFETCH(int, slot);
        QFETCH(QPointF, tip);
        TypingHandDrawing hand;
        setUpHand(hand, right);
        hand.setActiveSlot(slot);
        hand.setTips(tipList(restingTips));
        QImage picture = paintedHand(hand);

        TypingHandDrawing::Tips moved = restingTips;
        moved[std::size_t(slot)] = tip;
        const QRect area = hand.changedArea(restingTips, moved);
        QVERIFY(!area.isEmpty());
        QVERIFY(QRect(QPoint(0, 0), hand.size().toSize()).contains(area));
        hand.setTips(tipList(moved));
        repaintArea(picture, hand, area);
        const QImage whole = paintedHand(hand);
        QVERIFY2(largestDifference(picture, whole) <= 1, "pixels outside the repainted area changed");
    }

    // When another finger starts to glow, only the two fingers' part is painted again.
    void changingTheGlowingFingerRepaintsOnlyItsArea_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("left ring to index") << false << 1 << 3;
        QTest::newRow("right: none to middle") << true << -1 << 2;
        QTest::newRow("left index to none") << false << 3 << -1;
        QTest::newRow("right little to thumb") << true << 0 << 4;
    }

    void changingTheGlowingFingerRepaintsOnlyItsArea()
    {
        QFETCH(bool, right);
        QFETCH(int, from);
        QFETCH(int, to);
        TypingHandDrawing hand;
        setUpHand(hand, right);
        TypingHandDrawing::Tips reaching = restingTips;
        reaching[3] = QPointF(70, 30);
        hand.setTips(tipList(reaching));
        hand.setActiveSlot(from);
        QImage picture = paintedHand(hand);

        const QRect area = hand.activeSlotChangedArea(from, to);
        QVERIFY(!area.isEmpty());
        hand.setActiveSlot(to);
        repaintArea(picture, hand, area);
        QVERIFY2(largestDifference(picture, paintedHand(hand)) <= 1, "pixels outside the repainted area changed");
    }

    void unchangedTipsRepaintNothing()
    {
        TypingHandDrawing hand;
        setUpHand(hand, false);
        QVERIFY(hand.changedArea(restingTips, restingTips).isEmpty());
    }

    void theActiveFingersPadTakesTheAccent_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("left hand") << false;
        QTest::newRow("right hand") << true;
    }

    void theActiveFingersPadTakesTheAccent()
    {
        QFETCH(bool, right);
        TypingHandDrawing hand;
        setUpHand(hand, right);
        hand.setTips(tipList(restingTips));
        hand.setActiveSlot(3);
        const QImage image = paintedHand(hand);
        // The pad lies just below the tip, in the item's coordinates.
        const auto padAt = [&](int slot) {
            const QPointF tip = restingTips[std::size_t(slot)];
            const qreal x = right ? 400 - tip.x() : 220 + tip.x();
            return QPoint(qRound((x - (right ? 300 : 100)) * 1.25), qRound((tip.y() + 3 - 20) * 1.25));
        };
        QCOMPARE(image.pixelColor(padAt(3)), QColor(40, 110, 220));
        QCOMPARE(image.pixelColor(padAt(1)), QColor(255, 212, 199));
        // Outside the hand the picture stays clear.
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    }

    // While it moves, the glowing finger is drawn from pictures the scene graph moves,
    // stretches and turns: it must look like the finger painted in that pose (the pad at
    // the tip, nothing left where it rested; a finger placed wrongly by as little as its
    // item's offset in the window differs in thousands of pixels), and once the motion
    // ends the window must show exactly the painted hand.
    void aMovingFingerLooksLikeTheFingerPaintedThere_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPointF>("tip");
        QTest::newRow("left index up and out") << false << 3 << QPointF(83, 63);
        QTest::newRow("left index far down and out") << false << 3 << QPointF(100, 133);
        QTest::newRow("left little finger to the top row") << false << 0 << QPointF(-77, 63);
        QTest::newRow("left middle finger to the digits") << false << 2 << QPointF(30, 28);
        QTest::newRow("left thumb") << false << 4 << QPointF(110, 175);
        QTest::newRow("right index across") << true << 3 << QPointF(-20, 63);
        QTest::newRow("right ring finger at rest") << true << 1 << restingTips[1];
    }

    void aMovingFingerLooksLikeTheFingerPaintedThere()
    {
        QFETCH(bool, right);
        QFETCH(int, slot);
        QFETCH(QPointF, tip);
        TypingHandDrawing::Tips posed = restingTips;
        posed[std::size_t(slot)] = tip;

        HandWindow painted(right);
        painted.hand->setActiveSlot(slot);
        painted.hand->setTips(tipList(posed));
        QVERIFY(painted.exposed());
        const QImage expected = painted.shown();

        HandWindow moving(right);
        moving.hand->setActiveSlot(slot);
        moving.hand->setTips(tipList(restingTips));
        moving.hand->setMoving(true);
        moving.hand->setAim(tip);
        moving.hand->setReachFactor(0);
        QCOMPARE(moving.hand->movingTip(), restingTips[std::size_t(slot)]);
        QVERIFY(moving.exposed());
        moving.shown();
        // A frame of the motion sets only how far the finger has come.
        moving.hand->setReachFactor(0.5);
        QCOMPARE(moving.hand->movingTip(), (restingTips[std::size_t(slot)] + tip) / 2);
        moving.hand->setReachFactor(1);
        QCOMPARE(moving.hand->movingTip(), tip);
        const QImage frame = moving.shown();

        // Mostly the same pixels; the few that differ lie where the finger meets the palm
        // and along its edges.
        const int differing = pixelsDiffering(frame, expected, 48);
        QVERIFY2(differing < 400, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
        const qreal x = right ? 400 - tip.x() : 220 + tip.x();
        const QPoint pad(18 + qRound((x - (right ? 300 : 100)) * 1.25), 12 + qRound((tip.y() + 3 - 20) * 1.25));
        QCOMPARE(frame.pixelColor(pad), QColor(40, 110, 220));

        // Once the motion ends the window shows exactly the painted hand.
        moving.hand->setTips(tipList(posed));
        moving.hand->setMoving(false);
        QCOMPARE(pixelsDiffering(moving.shown(), expected, 1), 0);
    }

    // A frame of the motion that would move the finger by less than half a pixel is not
    // drawn. The small steps add up, so a slow motion still gets its frames, and the end
    // of the way is drawn however small its last step.
    void aStepTooSmallToSeeIsNotDrawn()
    {
        const QPointF aim(83, 63);
        HandWindow moving(false);
        moving.hand->setActiveSlot(3);
        moving.hand->setTips(tipList(restingTips));
        moving.hand->setMoving(true);
        moving.hand->setAim(aim);
        moving.hand->setReachFactor(0);
        QVERIFY(moving.exposed());
        int frames = 0;
        connect(&moving.window(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        // Starts counting once the window has drawn what it had to.
        moving.window().update();
        QTRY_VERIFY(frames > 0);
        QTest::qWait(50);
        frames = 0;
        // The hand is drawn 1.25 pixels to a unit of its frame.
        const qreal pixelsOfTheWay = QLineF(restingTips[3], aim).length() * 1.25;
        TypingHandDrawing *hand = moving.hand;
        const auto moveTo = [hand, pixelsOfTheWay](qreal pixelsFromRest) {
            hand->setReachFactor(pixelsFromRest / pixelsOfTheWay);
        };
        // No frame can come: the wait is for one that should not.
        const auto noFrameComes = [] { QTest::qWait(100); };
        moveTo(0.2);
        noFrameComes();
        QCOMPARE(frames, 0);
        moveTo(0.4);
        noFrameComes();
        QCOMPARE(frames, 0);
        moveTo(0.6);
        QTRY_COMPARE(frames, 1);
        moveTo(0.9);
        noFrameComes();
        QCOMPARE(frames, 1);
        moveTo(pixelsOfTheWay - 0.1);
        QTRY_COMPARE(frames, 2);
        moveTo(pixelsOfTheWay);
        QTRY_COMPARE(frames, 3);
        QCOMPARE(hand->movingTip(), aim);
    }

    // A pose shown before is shown again from its kept picture, unless the hand's look
    // changed meanwhile: either way the window must show exactly the hand painted now.
    void aPoseShownAgainShowsTheHandAsItLooksNow_data()
    {
        QTest::addColumn<QColor>("accentMeanwhile");
        QTest::newRow("same look") << QColor(40, 110, 220);
        QTest::newRow("new accent meanwhile") << QColor(220, 60, 40);
    }

    void aPoseShownAgainShowsTheHandAsItLooksNow()
    {
        QFETCH(QColor, accentMeanwhile);
        TypingHandDrawing::Tips reaching = restingTips;
        reaching[3] = QPointF(83, 63);

        HandWindow again(false);
        again.hand->setActiveSlot(3);
        again.hand->setTips(tipList(reaching));
        QVERIFY(again.exposed());
        again.shown();
        again.hand->setTips(tipList(restingTips));
        again.hand->setActiveSlot(1);
        again.shown();
        again.hand->setAccent(accentMeanwhile);
        again.shown();
        again.hand->setActiveSlot(3);
        again.hand->setTips(tipList(reaching));
        const QImage shown = again.shown();

        HandWindow painted(false);
        painted.hand->setAccent(accentMeanwhile);
        painted.hand->setActiveSlot(3);
        painted.hand->setTips(tipList(reaching));
        QVERIFY(painted.exposed());
        QCOMPARE(pixelsDiffering(shown, painted.shown(), 1), 0);
    }
};

KIVORA_REGISTER_TEST(TypingHandDrawingTest)
#include "TypingHandDrawingTest.moc"
