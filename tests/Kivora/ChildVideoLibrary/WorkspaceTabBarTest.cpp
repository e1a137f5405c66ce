// The strip of workspace tabs in a window: the width every tab shares, the close buttons of
// the item tabs only, a selected tab that lies out of view scrolled to the middle, and every
// click handed to the owner (a click on the selected tab too).
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace kivora::test;

namespace {

const QByteArray tabStrip = R"(
import QtQuick
import Kivora.DesignSystem
WorkspaceTabBar {
    catalogTitle: "视频库"
    catalogIcon: "film.stack"
    catalogIdentifier: "videoLibraryCatalogTab"
}
)";

/// Items called "第 1 集" … "第 `count` 集", with ids "t1" ….
QVariantList stripItems(int count)
{
    QVariantList items;
    for (int number = 1; number <= count; ++number)
        items.append(QVariantMap{{"id", QStringLiteral("t%1").arg(number)},
                                 {"title", QStringLiteral("第 %1 集").arg(number)},
                                 {"icon", QStringLiteral("play.rectangle.fill")}});
    return items;
}

} // namespace

class WorkspaceTabBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_strip = nullptr;

    void show(int width, int items)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_view->engine());
        component.setData(tabStrip, QUrl());
        m_strip = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(m_strip, qPrintable(component.errorString()));
        m_strip->setProperty("items", stripItems(items));
        m_strip->setWidth(width);
        m_view->setContent(QUrl(), nullptr, m_strip);
        m_view->resize(width, 46);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    /// The part of the item tab "第 `number` 集" that the scrolling area shows, in its own
    /// coordinates: empty when out of view.
    static QQuickItem *itemCalled(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = itemCalled(child, name))
                return found;
        }
        return nullptr;
    }

    QRectF shownPart(int number) const
    {
        QQuickItem *scroller = itemCalled(m_strip, QStringLiteral("itemTabs"));
        QQuickItem *tab = itemCalled(m_strip, QStringLiteral("workspaceTab_t%1").arg(number));
        if (!scroller || !tab)
            return {};
        const QRectF place = tab->mapRectToItem(scroller, QRectF(0, 0, tab->width(), tab->height()));
        return place.intersected(QRectF(0, 0, scroller->width(), scroller->height()));
    }

    bool wholeInView(int number) const
    {
        const double tabWidth = m_strip->property("tabWidth").toDouble();
        return qAbs(shownPart(number).width() - tabWidth) < 0.5;
    }

    /// Whether every item tab is either whole in view or out of it (none shows cut).
    bool tabsInViewAreWhole() const
    {
        const int count = int(m_strip->property("items").toList().size());
        for (int number = 1; number <= count; ++number) {
            if (shownPart(number).width() > 0.5 && !wholeInView(number))
                return false;
        }
        return true;
    }

private slots:
    void cleanup() { m_view.reset(); }

    void everyTabSharesTheWidthButNeverBelow144_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("tabWidth");
        QTest::newRow("catalogue alone") << 600 << 0 << 580.0;
        QTest::newRow("catalogue alone, narrow") << 150 << 0 << 144.0;
        QTest::newRow("three items share 1120") << 1120 << 3 << 270.5;
        QTest::newRow("three items in 600 scroll") << 600 << 3 << 144.0;
    }

    void everyTabSharesTheWidthButNeverBelow144()
    {
        QFETCH(int, width);
        QFETCH(int, items);
        QFETCH(double, tabWidth);
        show(width, items);
        QCOMPARE(m_strip->property("tabWidth").toDouble(), tabWidth);
        QCOMPARE(m_strip->property("implicitHeight").toDouble(), 46.0);
        QQuickItem *catalogue = readerNamed(m_strip, QStringLiteral("视频库"));
        QVERIFY(catalogue);
        QCOMPARE(catalogue->width(), tabWidth);
        QCOMPARE(readerNamedItems(m_strip, QStringLiteral("关闭《视频库》标签页")).size(), 0);
        for (int number = 1; number <= items; ++number)
            QVERIFY(readerNamed(m_strip, QStringLiteral("关闭《第 %1 集》标签页").arg(number)));
    }

    void aSelectedTabOutOfViewComesToTheMiddle()
    {
        show(600, 8);
        QQuickItem *scroller = m_strip->findChild<QQuickItem *>(QStringLiteral("itemTabs"));
        QCOMPARE(scroller->property("contentX").toDouble(), 0.0);
        m_strip->setProperty("selected", QStringLiteral("t7"));
        // The seventh tab comes whole into view, as near the middle as whole tabs allow
        // (here two tabs show: the seventh and the eighth).
        QTRY_VERIFY(wholeInView(7));
        const double scrolled = scroller->property("contentX").toDouble();
        QVERIFY(scrolled > 0);
        QVERIFY(tabsInViewAreWhole());
        // Back to the catalogue: the scroll stays where it is.
        m_strip->setProperty("selected", QString());
        QTest::qWait(50);
        QCOMPARE(scroller->property("contentX").toDouble(), scrolled);
    }

    // Seven games open in the games page's strip: each one is brought into view with the
    // arrows, shows whole, beside the catalogue tab and never under it, and opens on a click.
    void everyTabIsReachedWholeWithTheArrows()
    {
        show(860, 7);
        QQuickItem *forward = readerNamed(m_strip, QStringLiteral("向右滚动标签页"));
        QQuickItem *back = readerNamed(m_strip, QStringLiteral("向左滚动标签页"));
        QVERIFY(forward && back);
        QVERIFY(!back->isEnabled());
        QQuickItem *scroller = m_strip->findChild<QQuickItem *>(QStringLiteral("itemTabs"));
        QQuickItem *catalogue = readerNamed(m_strip, QStringLiteral("视频库"));
        QVERIFY(scroller->mapToItem(m_strip, QPointF()).x() >= catalogue->mapToItem(m_strip, QPointF()).x() + catalogue->width());
        QSignalSpy opened(m_strip, SIGNAL(open(QString)));
        for (int number = 1; number <= 7; ++number) {
            for (int press = 0; press < 7 && !wholeInView(number); ++press)
                clickItem(*m_view, forward);
            QVERIFY2(wholeInView(number), qPrintable(QString::number(number)));
            QVERIFY(tabsInViewAreWhole());
            clickItem(*m_view, readerNamed(m_strip, QStringLiteral("第 %1 集").arg(number)));
            QCOMPARE(opened.takeFirst().first().toString(), QStringLiteral("t%1").arg(number));
        }
        QVERIFY(!forward->isEnabled());
        QVERIFY(back->isEnabled());
        for (int press = 0; press < 7 && !wholeInView(1); ++press)
            clickItem(*m_view, back);
        QVERIFY(wholeInView(1));
        QVERIFY(tabsInViewAreWhole());
    }

    // A tab out of view that takes the keyboard's focus scrolls into view; the wheel scrolls
    // by whole tabs.
    void theFocusAndTheWheelBringTabsIntoView()
    {
        show(860, 7);
        QVERIFY(!wholeInView(7));
        readerNamed(m_strip, QStringLiteral("第 7 集"))->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(wholeInView(7));
        QVERIFY(tabsInViewAreWhole());
        QQuickItem *scroller = m_strip->findChild<QQuickItem *>(QStringLiteral("itemTabs"));
        const QPointF inside = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
        for (int turn = 0; turn < 7; ++turn) {
            QWheelEvent wheel(inside, m_view->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_view.get(), &wheel);
        }
        QTRY_VERIFY(wholeInView(1));
        QVERIFY(tabsInViewAreWhole());
    }

    // A screen reader hears as showing just the tabs the strip shows: a tab scrolled out
    // of it, and its close button, read as not showing, and come back when scrolled in.
    void onlyTheTabsInViewShowToAScreenReader()
    {
        show(860, 7);
        const auto showing = [&](const QString &name) {
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(readerNamed(m_strip, name));
            return reader && !reader->state().invisible;
        };
        const auto tabsShowing = [&] {
            QList<int> numbers;
            for (int number = 1; number <= 7; ++number) {
                const QString title = QStringLiteral("第 %1 集").arg(number);
                const bool tab = showing(title);
                if (tab != showing(QStringLiteral("关闭《%1》标签页").arg(title)))
                    return QList<int>{-number};
                if (tab)
                    numbers.append(number);
            }
            return numbers;
        };
        const auto inView = [&] {
            QList<int> numbers;
            for (int number = 1; number <= 7; ++number) {
                if (wholeInView(number))
                    numbers.append(number);
            }
            return numbers;
        };
        QVERIFY(showing(QStringLiteral("视频库")));
        QVERIFY(inView().size() < 7);
        QCOMPARE(tabsShowing(), inView());
        readerNamed(m_strip, QStringLiteral("第 7 集"))->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(wholeInView(7));
        QCOMPARE(tabsShowing(), inView());
        QVERIFY(!tabsShowing().contains(1));
    }

    void clicksGoToTheOwnerEvenOnTheSelectedTab()
    {
        show(1120, 3);
        m_strip->setProperty("selected", QStringLiteral("t2"));
        QSignalSpy opened(m_strip, SIGNAL(open(QString)));
        QSignalSpy closed(m_strip, SIGNAL(close(QString)));
        QSignalSpy catalogue(m_strip, SIGNAL(catalog()));
        clickItem(*m_view, readerNamed(m_strip, QStringLiteral("第 2 集")));
        clickItem(*m_view, readerNamed(m_strip, QStringLiteral("第 2 集")));
        QCOMPARE(opened.count(), 2);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("t2"));
        clickItem(*m_view, readerNamed(m_strip, QStringLiteral("关闭《第 3 集》标签页")));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toString(), QStringLiteral("t3"));
        clickItem(*m_view, readerNamed(m_strip, QStringLiteral("视频库")));
        QCOMPARE(catalogue.count(), 1);
        // The strip shows what the owner passes back, never a choice of its own.
        QCOMPARE(m_strip->property("selected").toString(), QStringLiteral("t2"));
        QCOMPARE(m_strip->property("items").toList().size(), 3);
    }
};

#include "WorkspaceTabBarTest.moc"
KIVORA_REGISTER_TEST(WorkspaceTabBarTest)
