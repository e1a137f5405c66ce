// The child's video grid by keyboard: one stop of the Tab order whose keys reach every card
// of a large library, not only the cards the grid has made, and scroll the page to them.
#include "Kivora/ChildVideoLibrary/LibraryVideoCard.h"
#include "Kivora/ChildVideoLibrary/LibraryVideoGridModel.h"
#include "tests/support/TestRegistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

using namespace kivora;

namespace {

// 501 is 125 rows of four and one more, so the last video, index 500, stands alone in its row.
// That makes Right at the end and Up from the end worth testing.
constexpr int libraryVideos = 501;

// The button in front gives Tab a known place to start from. Nothing after the grid takes the
// keyboard, so a Tab out of the grid comes round to the button.
const QByteArray pageSource = R"(
import QtQuick
import QtQuick.Controls
import Kivora.ChildVideoLibrary

ScrollView {
    id: page
    required property LibraryVideoGridModel videos
    contentWidth: availableWidth

    Column {
        width: page.availableWidth
        Button { objectName: "before"; text: "之前" }
        LibraryVideoGrid {
            objectName: "grid"
            width: parent.width
            grid: page.videos
            cardsEnabled: true
        }
    }
}
)";

// Names count from 1: index 0 is "视频 1". The Page Down test reads the number after the blank back
// into an index.
QString videoName(int index)
{
    return QStringLiteral("视频 %1").arg(index + 1);
}

} // namespace

// The model is filled once and shared by the tests, while each test gets its own window. The tests
// send real key presses to that window and judge the result only by focusedCardInView().
class LibraryVideoGridKeysTest : public QObject {
    Q_OBJECT

    LibraryVideoGridModel m_videos;
    // Shows m_videos, so it is declared after the model and destroyed before it.
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *grid() const { return m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("grid")); }

    // The card that has the keyboard, when it lies wholly inside the page's view.
    QString focusedCardInView() const
    {
        QQuickItem *focused = m_view->activeFocusItem();
        // Focus on the button, or on nothing, gives an empty name: a card is recognised by its
        // videoID property.
        if (!focused || !focused->property("videoID").isValid())
            return {};
        const QRectF place = focused->mapRectToItem(m_view->rootObject(), focused->boundingRect());
        // A card cut off at the top or bottom counts as not in view. While the page is still
        // scrolling this returns an empty name, and the callers keep waiting.
        if (place.top() < 0 || place.bottom() > m_view->rootObject()->height())
            return {};
        return focused->property("name").toString();
    }

private slots:
    void initTestCase()
    {
        QList<LibraryVideoCard> cards;
        for (int index = 0; index < libraryVideos; ++index) {
            LibraryVideoCard card;
            card.id = QUuid::createUuid();
            card.name = videoName(index);
            cards.append(card);
        }
        m_videos.setCards(cards);
    }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Keeps the page as large as the window, so the 900 by 600 set below decides the number of
        // columns and the height used in focusedCardInView().
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(900, 600);
        QQmlComponent component(m_view->engine());
        component.setData(pageSource, QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The page's videos property is required, so it must be given while the object is created;
        // setting it afterwards would be too late.
        m_view->setContent(QUrl(), &component,
                           component.createWithInitialProperties(
                               {{QStringLiteral("videos"), QVariant::fromValue(&m_videos)}}));
        m_view->show();
        m_view->requestActivate();
        // Keyboard focus is given only in an active window, so the tests must not send keys before
        // this.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    void cleanup() { m_view.reset(); }

    void keysReachEveryCardAndScrollToIt_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("card");
        const int columns = 4; // 900 wide: four columns of at least 188
        QTest::newRow("Tab enters on the first card") << QList<int>{} << 0;
        // One row down from index 0 is index 4, the column count, in the same column.
        QTest::newRow("Down goes to the card below") << QList<int>{Qt::Key_Down} << columns;
        QTest::newRow("End reaches the last video") << QList<int>{Qt::Key_End} << libraryVideos - 1;
        QTest::newRow("Right stays on the last video") << QList<int>{Qt::Key_End, Qt::Key_Right} << libraryVideos - 1;
        QTest::newRow("Home after End returns to the first")
            << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
        // From index 500 one row up is 496, the first card of the last full row.
        QTest::newRow("Up after End goes a row back")
            << QList<int>{Qt::Key_End, Qt::Key_Up} << libraryVideos - 1 - columns;
    }

    void keysReachEveryCardAndScrollToIt()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, card);
        // The expected indexes in the rows assume four columns. Should the layout change, this
        // fails with the cause and not with a puzzling card name.
        QCOMPARE(grid()->property("columns").toInt(), 4);
        m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("before"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        for (const int key : keys)
            QTest::keyClick(m_view.get(), Qt::Key(key));
        // Waits, because the card may have to be made and scrolled to after the key press.
        QTRY_COMPARE(focusedCardInView(), videoName(card));
    }

    // Page Down moves by the rows the view shows: the cards the grid made at first are
    // passed, and a card below them comes into view.
    void pageDownGoesOnPastTheMadeCards()
    {
        m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("before"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTRY_COMPARE(focusedCardInView(), videoName(0));
        int last = 0;
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(m_view.get(), Qt::Key_PageDown);
            // Waits for a card other than the last one to be wholly in view, so each press has
            // taken effect before the next is sent.
            QTRY_VERIFY(!focusedCardInView().isEmpty() && focusedCardInView() != videoName(last));
            // "视频 5" gives "5" after the blank, and so index 4.
            const int shown = focusedCardInView().section(u' ', 1).toInt() - 1;
            QVERIFY2(shown > last, qPrintable(focusedCardInView()));
            last = shown;
        }
        // Six presses of at least one row of four cards lead to index 24 or beyond.
        QVERIFY(last >= 6 * 4);
    }

    void tabLeavesTheGridAfterOneStop_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("card");
        // The two rows differ in how the card came to be: index 1 is there from the start, index
        // 500 has to be made when End asks for it.
        QTest::newRow("from a card made at the start") << int(Qt::Key_Right) << 1;
        QTest::newRow("from a card made for the keyboard") << int(Qt::Key_End) << libraryVideos - 1;
    }

    // Tab leaves the grid after one stop, whatever cards it made.
    void tabLeavesTheGridAfterOneStop()
    {
        QFETCH(int, key);
        QFETCH(int, card);
        m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("before"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTest::keyClick(m_view.get(), Qt::Key(key));
        QTRY_COMPARE(focusedCardInView(), videoName(card));
        // If the other cards were stops of their own, this Tab would land on one of them and the
        // button would not get the focus.
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTRY_COMPARE(m_view->activeFocusItem()->objectName(), QStringLiteral("before"));
    }
};

KIVORA_REGISTER_TEST(LibraryVideoGridKeysTest)
#include "LibraryVideoGridKeysTest.moc"
