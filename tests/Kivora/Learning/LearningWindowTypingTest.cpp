#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using kivora::test::XKeyInjector;

namespace {

using Page = Trainer::Page;

/// The learning window of the test child in a real window on the X display.
const char *windowSource = R"(
import QtQuick
import Kivora.Learning
Window {
    width: 1120; height: 780; visible: true
    property alias view: view
    TrainingView { id: view; anchors.fill: parent; profileID: "%1" }
}
)";

} // namespace

class LearningWindowTypingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppPaths::configure(true);
        m_session = &ChildSession::shared();
        QVERIFY(m_session->testing());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.loadData(QString::fromLatin1(windowSource).arg(m_session->selected()->toString()).toUtf8());
        QVERIFY(!m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(m_keys.isConnected());
        m_model = m_window->property("view").value<QObject *>()->property("model").value<Trainer *>();
        QVERIFY(m_model);
    }

    void cleanupTestCase()
    {
        QDir(m_session->catalog()->folder()).removeRecursively();
    }

    void childTypesTheTutorialAndATimedRound()
    {
        clickOn("pageEntry_typing");
        QTRY_COMPARE(m_model->page(), Page::typing);
        clickOn("openCourseButton");
        QTRY_COMPARE(m_model->page(), Page::tutorial);
        typeUntilPageLeaves({Page::tutorial, Page::introduction}, 0);
        QTRY_COMPARE(m_model->page(), Page::ready);

        clickOn("startButton");
        QTRY_COMPARE(m_model->page(), Page::practice);
        // 1.5 s of the round between keys: 120 correct keys in the 180 s, well within the
        // limits on pauses and speed.
        typeUntilPageLeaves({Page::practice}, 1.5);
        QTRY_COMPARE(m_model->page(), Page::result);

        QTRY_COMPARE(textOf("headline"), QStringLiteral("这一轮达标了！"));
        QCOMPARE(find("accuracyTile")->property("value").toString(), QLocale().toString(100.0, 'f', 1) + u'%');
        QVERIFY(!find("speedTile")->property("value").toString().isEmpty());
        const int tickets = m_model->roundTickets();
        QVERIFY(tickets > 0);
        QCOMPARE(textOf("ticketLine"),
                 QStringLiteral("本轮获得 %1 张心愿券 · 打字累计 %1 张").arg(tickets));
        QCOMPARE(textOf("levelLine"), QStringLiteral("已连续达标 1 轮，还差 2 轮解锁下一级。"));
        QCOMPARE(storedCount("SELECT count(*) FROM rounds"), 1);
        QCOMPARE(storedCount("SELECT count(*) FROM rewardEvent WHERE id LIKE 'typing_round:%'"), 1);
    }

    void leavingARoundWithKeystrokesAsksAndPauses()
    {
        clickOn("continueButton");
        QTRY_COMPARE(m_model->page(), Page::introduction);
        typeUntilPageLeaves({Page::tutorial, Page::introduction}, 0);
        clickOn("startButton");
        QTRY_COMPARE(m_model->page(), Page::practice);
        typeOneKey(1);

        clickOn("pageEntry_today");
        QObject *dialog = find("leaveDialog");
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("离开这轮练习？"));
        QCOMPARE(m_model->roundState(), LearningStates::Round::Paused);
        QCOMPARE(m_model->page(), Page::practice);

        clickOn("stayButton");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(m_model->page(), Page::practice);
        QCOMPARE(storedCount("SELECT count(*) FROM rounds"), 1);
    }

    void goingToTheParentCentreEndsThePausedRound()
    {
        QCOMPARE(m_model->roundState(), LearningStates::Round::Paused);
        clickOn("parentCenterButton");
        QObject *dialog = find("leaveDialog");
        QTRY_VERIFY(dialog->property("visible").toBool());
        clickOn("confirmLeaveButton");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // No paused round is left to resume: the child starts a new one.
        QTRY_COMPARE(m_model->page(), Page::ready);
        QCOMPARE(m_model->roundState(), LearningStates::Round::None);
        QVERIFY(find("startButton"));
        QCOMPARE(storedCount("SELECT count(*) FROM rounds"), 1);
    }

private:
    /// The window's object named `name`, waiting for it to appear after a page change.
    bool pageOpening() const
    {
        auto *indicator = qobject_cast<QQuickItem *>(findIn(m_window->contentItem(), QLatin1String("pageOpening")));
        return indicator && indicator->isVisible();
    }

    QObject *find(const char *name) const
    {
        QObject *object = nullptr;
        const bool found =
            QTest::qWaitFor([&] { return (object = findIn(m_window->contentItem(), QLatin1String(name))) != nullptr; });
        if (!found)
            qFatal("no object %s in the window", name);
        return object;
    }

    /// Searches object children and, for items a repeater made, visual children too.
    static QObject *findIn(QQuickItem *item, QLatin1String name)
    {
        if (QObject *object = item->findChild<QObject *>(name))
            return object;
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QObject *object = findIn(child, name))
                return object;
        }
        return nullptr;
    }

    QString textOf(const char *name) const { return find(name)->property("text").toString(); }

    void clickOn(const char *name)
    {
        // A page is made between frames: its controls exist before the page is complete.
        QTRY_VERIFY(!pageOpening());
        auto *item = qobject_cast<QQuickItem *>(find(name));
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        // Clicked where the next frame shows it, as a person would: layouts place their
        // items before that frame.
        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frames.wait(5000));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        m_keys.click(m_window->mapToGlobal(centre.toPoint()), 1);
    }

    void typeOneKey(double secondsLater)
    {
        QTRY_VERIFY(!pageOpening());
        m_clock.advance(secondsLater);
        const int strokes = m_model->strokeNumber();
        // X tells a held key's repeat by a release and press at the same instant: a person's
        // second press of the same key comes a little later.
        QTest::qWait(20);
        m_keys.tap(XKeyInjector::keycodeOf(m_model->expectedKey().at(0)).value());
        QTRY_VERIFY(m_model->strokeNumber() != strokes || !isTypingPage());
    }

    void typeUntilPageLeaves(const QList<Page> &pages, double secondsBetweenKeys)
    {
        for (int key = 0; key < 400 && pages.contains(m_model->page()); ++key)
            typeOneKey(secondsBetweenKeys);
        // The last stretch of the round runs out without keys, on the round's own tick.
        if (pages.contains(Page::practice)) {
            m_clock.advance(5);
        }
    }

    bool isTypingPage() const
    {
        return m_model->page() == Page::tutorial || m_model->page() == Page::introduction
            || m_model->page() == Page::practice;
    }

    qint64 storedCount(const char *sql) const
    {
        return m_model->store()->queue().read(
            [sql](Database &database) { return database.fetchScalar<qint64>(QString::fromLatin1(sql)); });
    }

    ManualClock m_clock;
    ScopedClock m_scope{m_clock};
    XKeyInjector m_keys;
    ChildSession *m_session = nullptr;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    Trainer *m_model = nullptr;
};

KIVORA_REGISTER_TEST(LearningWindowTypingTest)
#include "LearningWindowTypingTest.moc"
