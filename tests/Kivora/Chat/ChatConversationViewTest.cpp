// The conversation screen in a window over a real chat store and session with a scripted
// transport: after a send in a conversation longer than the window the newest message stays
// at the bottom, own bubbles and their time line stay clear of the scroll bar, the error line
// does not cut the newest message nor its "待发送", older messages load above the shown ones without moving
// them, and a screen reader hears the message times and the empty page's hint.
#include "Kivora/Chat/ChatMessageList.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "tests/Kivora/Chat/ChatScriptedTransport.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QByteArray conversationView = R"(
import QtQuick
import Kivora.App
import Kivora.Chat
ChatConversationView {
    session: null
    contact: ""
    title: "妈妈"
}
)";

} // namespace

class ChatConversationViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    ChatScriptedTransport m_transport;
    ChatEndpoint m_endpoint;
    ChatContact m_mum;
    std::unique_ptr<ChatSession> m_session;
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_screen = nullptr;

    void receive(int count)
    {
        for (int index = 0; index < count; ++index)
            m_transport.incoming.append(ChatScriptedTransport::parentText(
                m_endpoint, m_mum.id, QStringLiteral("第 %1 句，今天学了什么？").arg(index), count - index));
        awaitCloud(m_session->sync());
    }

    void show()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_view->engine());
        component.setData(conversationView, QUrl());
        m_screen = qobject_cast<QQuickItem *>(component.beginCreate(m_view->engine()->rootContext()));
        QVERIFY2(m_screen, qPrintable(component.errorString()));
        m_screen->setProperty("session", QVariant::fromValue<QObject *>(m_session.get()));
        m_screen->setProperty("contact", m_mum.id.toString(QUuid::WithoutBraces).toUpper());
        component.completeCreate();
        m_screen->setSize(QSizeF(560, 480));
        m_view->setContent(QUrl(), nullptr, m_screen);
        m_view->resize(560, 480);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    QQuickItem *list() const { return m_screen->findChild<QQuickItem *>(QStringLiteral("messageList")); }

    /// The delegate of the newest message, when the list has made it.
    QQuickItem *newestRow() const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0));
        return item;
    }

    QQuickItem *rowAt(int row) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    }

    QRectF placeIn(QQuickItem *row) const { return row->mapRectToItem(list(), QRectF(0, 0, row->width(), row->height())); }

    /// Whether the newest message lies whole inside the list, at its bottom.
    bool newestAtTheBottom() const
    {
        QQuickItem *row = newestRow();
        if (!row || !row->isVisible())
            return false;
        const QRectF shown = row->mapRectToItem(list(), QRectF(0, 0, row->width(), row->height()));
        return shown.top() >= 0 && shown.bottom() <= list()->height() + 0.5 && shown.bottom() >= list()->height() - 24;
    }

    void sendTyped(const QString &text)
    {
        QQuickItem *field = m_screen->findChild<QQuickItem *>(QStringLiteral("messageField"));
        QVERIFY(field);
        field->setProperty("text", text);
        QQuickItem *button = m_screen->findChild<QQuickItem *>(QStringLiteral("sendButton"));
        QVERIFY(button && button->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    }

private slots:
    void init()
    {
        m_transport = ChatScriptedTransport();
        m_endpoint = ChatScriptedTransport::endpoint();
        m_mum = ChatScriptedTransport::contact("妈妈");
        m_transport.setContacts({m_mum});
        m_session = std::make_unique<ChatSession>(m_endpoint, m_transport,
                                                  ChatStore::open(m_endpoint, m_root.filePath(QUuid::createUuid().toString(QUuid::Id128))));
        awaitCloud(m_session->sync());
    }

    void cleanup()
    {
        m_view.reset();
        m_session.reset();
    }

    void aSendKeepsTheNewestMessageAtTheBottom()
    {
        receive(30);
        show();
        QTRY_VERIFY(newestAtTheBottom());
        sendTyped(QStringLiteral("我写完作业了"));
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), QString("我写完作业了"));
        QTRY_VERIFY(newestAtTheBottom());
        // A second send, after the first one's upload changed its row.
        sendTyped(QStringLiteral("可以看动画片吗？"));
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), QString("可以看动画片吗？"));
        QTRY_VERIFY(newestAtTheBottom());
        // Read up to the oldest messages, then send: the list goes back to the newest.
        QVERIFY(QMetaObject::invokeMethod(list(), "positionViewAtEnd"));
        QTRY_VERIFY(!newestAtTheBottom());
        sendTyped(QStringLiteral("我回来了"));
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), QString("我回来了"));
        QTRY_VERIFY(newestAtTheBottom());
    }

    // In the message field Tab leaves for the send button and Shift+Tab for the microphone,
    // Return sends what was typed and Shift+Return starts a new line; no tab enters the text.
    void theMessageFieldLeavesOnTabAndSendsOnReturn()
    {
        show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QQuickItem *field = m_screen->findChild<QQuickItem *>(QStringLiteral("messageField"));
        QQuickItem *send = m_screen->findChild<QQuickItem *>(QStringLiteral("sendButton"));
        QQuickItem *record = m_screen->findChild<QQuickItem *>(QStringLiteral("recordButton"));
        QVERIFY(field && send && record);
        field->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), 'h');
        QTest::keyClick(m_view.get(), 'i');
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTRY_VERIFY(send->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(record->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("hi"));

        field->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), QStringLiteral("hi"));
        QTRY_COMPARE(field->property("text").toString(), QString());
        QVERIFY(field->hasActiveFocus());

        QTest::keyClick(m_view.get(), 'a');
        QTest::keyClick(m_view.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(m_view.get(), 'b');
        QCOMPARE(field->property("text").toString(), QStringLiteral("a\nb"));
        QCOMPARE(newestRow()->property("text").toString(), QStringLiteral("hi"));
    }

    void ownBubblesStayClearOfTheScrollBar()
    {
        receive(30);
        show();
        const QString longLine = QStringLiteral("这一句很长很长，要一直写到气泡的右边边缘，看看它会不会跑到滚动条下面去。");
        sendTyped(longLine);
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), longLine);
        QTRY_VERIFY(newestAtTheBottom());
        QQuickItem *row = newestRow();
        QVERIFY(row->property("mine").toBool());
        QQuickItem *scroller = nullptr;
        for (QQuickItem *child : list()->childItems()) {
            if (child->inherits("QQuickScrollBar"))
                scroller = child;
        }
        QVERIFY(scroller && scroller->width() > 0);
        const QRectF shown = row->mapRectToItem(list(), row->childrenRect());
        QVERIFY2(shown.right() <= scroller->x(), qPrintable(QStringLiteral("%1 > %2").arg(shown.right()).arg(scroller->x())));
    }

    void theErrorLineLeavesTheNewestMessageWhole()
    {
        receive(30);
        show();
        QTRY_VERIFY(newestAtTheBottom());
        // A text the session refuses: its sentence shows under the list.
        sendTyped(QString(ChatSession::maximumTextBytes + 1, u'a'));
        QQuickItem *line = m_screen->findChild<QQuickItem *>(QStringLiteral("chatErrorLine"));
        QTRY_VERIFY(line->isVisible());
        QTRY_VERIFY(newestAtTheBottom());
    }

    void aFailedSendsErrorLineLeavesItsPendingMarkInView_data()
    {
        // The lengths of the sentences the send and the passes after it fail with.
        QTest::addColumn<QList<int>>("sentences");
        // Whether the send failed before the child opened the conversation.
        QTest::addColumn<bool>("openedAfter");
        QTest::newRow("one line") << QList<int>{12} << false;
        QTest::newRow("three lines") << QList<int>{200} << false;
        QTest::newRow("one line, then three") << QList<int>{12, 200} << false;
        QTest::newRow("opened after the failure") << QList<int>{200} << true;
    }

    // The send fails: the error line comes under the list, and the newest message with its
    // "待发送" stays whole above it, however many lines the sentence takes, when a later pass
    // changes it, and when the child opens the conversation with the line already shown.
    void aFailedSendsErrorLineLeavesItsPendingMarkInView()
    {
        QFETCH(QList<int>, sentences);
        QFETCH(bool, openedAfter);
        receive(30);
        const QString sent = QStringLiteral("我写完作业了");
        if (openedAfter) {
            m_transport.sendFailure = QString(sentences.first(), u'断');
            m_session->send(m_mum.id, sent, std::nullopt, std::nullopt);
            awaitCloud(m_session->sync());
        }
        show();
        QQuickItem *line = m_screen->findChild<QQuickItem *>(QStringLiteral("chatErrorLine"));
        for (qsizetype index = 0; index < sentences.size(); ++index) {
            const QString sentence(sentences[index], u'断');
            if (index > 0) {
                m_transport.sendFailure = sentence;
                awaitCloud(m_session->sync());
            } else if (!openedAfter) {
                QTRY_VERIFY(newestAtTheBottom());
                m_transport.sendFailure = sentence;
                sendTyped(sent);
            }
            QTRY_COMPARE(line->property("text").toString(), sentence);
            QVERIFY(line->isVisible());
            QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), sent);
            QQuickItem *mark = newestRow()->findChild<QQuickItem *>(QStringLiteral("pendingMark"));
            QVERIFY(mark && mark->isVisible());
            QTRY_VERIFY(newestAtTheBottom());
            const QRectF shown = mark->mapRectToItem(list(), QRectF(0, 0, mark->width(), mark->height()));
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= list()->height() + 0.5,
                     qPrintable(QStringLiteral("%1..%2 of %3").arg(shown.top()).arg(shown.bottom()).arg(list()->height())));
        }
    }

    void olderMessagesLoadAboveWithoutMovingTheShownOnes()
    {
        receive(100);
        show();
        QTRY_VERIFY(newestAtTheBottom());
        // An incoming message while the newest shows: it takes the bottom.
        receive(1);
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(),
                     QStringLiteral("第 0 句，今天学了什么？"));
        QTRY_VERIFY(newestAtTheBottom());

        // Read back towards the oldest shown message, then load the earlier ones above it.
        QVERIFY(QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, 12), Q_ARG(int, 0)));
        QQuickItem *read = nullptr;
        QTRY_VERIFY(rowAt(12) && rowAt(12)->isVisible() && (read = rowAt(12)));
        const QRectF before = placeIn(read);
        // The list asked for one page more as it was made: two of 40 and the new one.
        QCOMPARE(list()->property("count").toInt(), 81);
        QQuickItem *earlier = m_screen->findChild<QQuickItem *>(QStringLiteral("earlierButton"));
        QVERIFY(earlier && earlier->isVisible());
        QVERIFY(QMetaObject::invokeMethod(earlier, "clicked"));
        QTRY_COMPARE(list()->property("count").toInt(), 101);
        QCOMPARE(rowAt(12), read);
        QTRY_COMPARE(placeIn(read), before);

        // A message that arrives meanwhile does not move what is being read.
        receive(1);
        QTRY_COMPARE(list()->property("count").toInt(), 102);
        // The list lays its rows out again at its next polish.
        QTRY_COMPARE(rowAt(13), read);
        QTRY_COMPARE(placeIn(read), before);
    }

    // A message that did not read shows as a short line in its place, no bubble, and a
    // screen reader hears it with its time.
    void aLostMessageIsAShortLineInItsPlace()
    {
        m_transport.lost = {LostChatMessage::of(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                Date::now().addingSeconds(-1.5), m_mum.account)};
        receive(2);
        show();
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = rowAt(1)) && row->isVisible());
        QQuickItem *mark = row->findChild<QQuickItem *>(QStringLiteral("lostMessageMark"));
        QVERIFY(mark && mark->isVisible());
        QCOMPARE(mark->property("text").toString(), ChatMessageList::lostText);
        const QRectF shown = placeIn(mark);
        QVERIFY(shown.top() > placeIn(rowAt(2)).bottom() && shown.bottom() < placeIn(rowAt(0)).top());
        const QString time = row->findChild<QQuickItem *>(QStringLiteral("messageTime"))->property("text").toString();
        QVERIFY(readerNamed(m_screen, ChatMessageList::lostText + QStringLiteral("，") + time));
    }

    /// The texts a reader was told by the conversation's news, oldest first.
    QStringList toldArrivals() const
    {
        // The news are items of the scene, not QObject children.
        QStringList told;
        QList<QQuickItem *> items{m_screen};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            items.append(item->childItems());
            if (item->objectName() == QStringLiteral("screenReaderNews"))
                told.append(item->property("text").toString());
        }
        return told;
    }

    // The mother's messages are read with her name; one that comes in while the conversation
    // shows is told as it arrives, the ones there on opening and the child's own are not.
    void anIncomingMessageIsToldWithItsSender()
    {
        receive(2);
        show();
        QTRY_VERIFY(newestRow() && newestRow()->isVisible());
        const QString time = newestRow()->findChild<QQuickItem *>(QStringLiteral("messageTime"))->property("text").toString();
        QVERIFY(readerNamed(m_screen, QStringLiteral("妈妈：第 1 句，今天学了什么？，") + time));
        QCOMPARE(toldArrivals(), QStringList());
        sendTyped(QStringLiteral("我写完作业了"));
        QTRY_COMPARE(newestRow() ? newestRow()->property("text").toString() : QString(), QString("我写完作业了"));
        m_transport.incoming.append(ChatScriptedTransport::parentText(m_endpoint, m_mum.id, QStringLiteral("真棒，去玩吧"), 0));
        awaitCloud(m_session->sync());
        QTRY_COMPARE(toldArrivals(), QStringList{QStringLiteral("妈妈：真棒，去玩吧")});
    }

    void aScreenReaderHearsTimesAndTheEmptyHint()
    {
        show();
        QVERIFY(readerNamed(m_screen, QStringLiteral("给妈妈发一句问候，或点击左下角麦克风发送语音吧")));
        QVERIFY(readerNamed(m_screen, QStringLiteral("还没有消息")));
        receive(1);
        QQuickItem *time = nullptr;
        QTRY_VERIFY(newestRow() && (time = newestRow()->findChild<QQuickItem *>(QStringLiteral("messageTime"))));
        const QString said = time->property("text").toString();
        QVERIFY(!said.isEmpty());
        QTRY_VERIFY(readerNamed(m_screen, said));
    }
};

KIVORA_REGISTER_TEST(ChatConversationViewTest)
#include "ChatConversationViewTest.moc"
