// The child's chat page in a window over a real store and the loopback AI service, with a
// stored conversation longer than the window: the newest turn stands at the bottom, older
// turns load above the shown ones without moving them, and a question asked at the bottom
// leaves its answer at the bottom.
#include "Kivora/Assistant/AIChatPage.h"
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "tests/Kivora/Assistant/AssistantTestBench.h"
#include "tests/support/TestRegistry.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

using namespace kivora;
using namespace kivora::test;

class AIChatTranscriptViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestBench> m_bench;
    std::unique_ptr<QQuickView> m_view;

    /// Stores a conversation of `count` turns for the page's child (none is set: the null id).
    void storeConversation(int count)
    {
        QList<ChatTurn> turns;
        for (int index = 0; index < count; ++index) {
            ChatTurn turn;
            turn.role = index % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
            turn.text = QStringLiteral("第 %1 句：今天学了什么，明天想学什么？").arg(index);
            turns.append(turn);
        }
        AIWorkspace &workspace = m_bench->workspace();
        workspace.store().appendTurns(QUuid::createUuid(), true, turns, QUuid(), workspace.currentRoute().value(), 0);
    }

    void showPage()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(720, 640);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/Assistant/ChildAIChat.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    AIChatPage *page() const { return m_view->rootObject()->property("page").value<AIChatPage *>(); }
    QQuickItem *list() const { return m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("turnList")); }

    QQuickItem *rowItem(int row) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    }

    /// Where row `row`'s bubble stands in the list, when the list has made it.
    std::optional<QRectF> placeOf(int row) const
    {
        QQuickItem *item = rowItem(row);
        if (!item || !item->isVisible())
            return std::nullopt;
        return item->mapRectToItem(list(), QRectF(0, 0, item->width(), item->height()));
    }

    bool newestAtTheBottom() const
    {
        const std::optional<QRectF> shown = placeOf(0);
        return shown && shown->top() >= 0 && shown->bottom() <= list()->height() + 0.5
               && shown->bottom() >= list()->height() - 2;
    }

private slots:
    void init()
    {
        m_bench = std::make_unique<AssistantTestBench>();
        QVERIFY(m_bench->started);
        m_bench->addStub();
        AssistantWorkspace::setForTesting({&m_bench->workspace(), QString()});
    }

    void cleanup()
    {
        m_view.reset();
        AssistantWorkspace::clearForTesting();
        m_bench.reset();
    }

    void olderTurnsLoadAboveWithoutMovingTheShownOnes()
    {
        storeConversation(60);
        showPage();
        QVERIFY(list());
        QCOMPARE(page()->turnList()->rowCount(), 40);
        QTRY_VERIFY(newestAtTheBottom());

        // Read back towards the oldest shown turn; older ones load above it.
        QVERIFY(QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, 25), Q_ARG(int, 0)));
        QQuickItem *read = nullptr;
        QTRY_VERIFY(placeOf(25).has_value() && (read = rowItem(25)));
        const QRectF before = *placeOf(25);
        AITurnList &turns = *page()->turnList();
        QCOMPARE(turns.rowCount(), 40);
        turns.fetchMore({});
        QTRY_COMPARE(list()->property("count").toInt(), 60);
        QCOMPARE(rowItem(25), read);
        QTRY_COMPARE(*placeOf(25), before);
        QCOMPARE(read->property("text").toString(), QStringLiteral("第 34 句：今天学了什么，明天想学什么？"));

        // At the oldest turn the list asks for none: all are shown.
        QVERIFY(QMetaObject::invokeMethod(list(), "positionViewAtEnd"));
        QTRY_VERIFY(placeOf(59).has_value());
        QCOMPARE(rowItem(59)->property("text").toString(), QStringLiteral("第 0 句：今天学了什么，明天想学什么？"));
        QVERIFY(!turns.canFetchMore({}));
    }

    void anAnswerAskedAtTheBottomStaysAtTheBottom()
    {
        storeConversation(30);
        showPage();
        QTRY_VERIFY(newestAtTheBottom());
        page()->setText(QStringLiteral("为什么天是蓝的？"));
        page()->send();
        QTRY_VERIFY(!page()->sending());
        QTRY_COMPARE(rowItem(0) ? rowItem(0)->property("text").toString() : QString(), QStringLiteral("先读题，再想一想。"));
        QTRY_VERIFY(newestAtTheBottom());
        QCOMPARE(rowItem(1)->property("text").toString(), QStringLiteral("为什么天是蓝的？"));

        // Asked while reading older turns: the question is brought into view with its answer.
        QVERIFY(QMetaObject::invokeMethod(list(), "positionViewAtEnd"));
        QTRY_VERIFY(!newestAtTheBottom());
        page()->setText(QStringLiteral("那晚上呢？"));
        page()->send();
        QTRY_VERIFY(!page()->sending());
        QTRY_COMPARE(rowItem(1) ? rowItem(1)->property("text").toString() : QString(), QStringLiteral("那晚上呢？"));
        QTRY_VERIFY(newestAtTheBottom());
    }
};

KIVORA_REGISTER_TEST(AIChatTranscriptViewTest)
#include "AIChatTranscriptViewTest.moc"
