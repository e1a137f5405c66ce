// The conversation screen's state over a real chat store and session with a scripted
// transport: 40 rows and "查看更早消息", the page that grows by 40 and stays grown, a sent
// text shown as pending until the sync pass uploads it, refused texts that stay typed,
// reading only while the window is active, a session that becomes unavailable, a voice
// message fetched and played, and voice sends.
#include "Kivora/Chat/ChatConversation.h"
#include "Kivora/Chat/VoiceComposer.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "tests/Kivora/Chat/ChatScriptedTransport.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Phase = ChatConversation::Phase;
using Role = ChatMessageList::Role;

namespace {

/// A role of the shown row that is `fromNewest` rows from the newest (0: the newest).
QVariant shownValue(const ChatConversation &screen, int fromNewest, Role role)
{
    ChatMessageList &rows = *screen.rows();
    return rows.data(rows.index(fromNewest), role);
}

} // namespace

class ChatConversationTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    ChatScriptedTransport m_transport;
    ChatEndpoint m_endpoint;
    ChatContact m_mum;
    std::unique_ptr<ChatSession> m_session;

    void receive(int count)
    {
        for (int index = 0; index < count; ++index)
            m_transport.incoming.append(ChatScriptedTransport::parentText(m_endpoint, m_mum.id,
                                                                          QString::number(index), count - index));
        awaitCloud(m_session->sync());
        QVERIFY2(!m_session->error(), qPrintable(m_session->errorText()));
    }

    std::unique_ptr<ChatConversation> conversation(Phase phase = Phase::Active)
    {
        auto screen = std::make_unique<ChatConversation>();
        screen->setPhase(phase);
        screen->setTitle(m_mum.name);
        screen->setContactText(m_mum.id.toString());
        screen->setSessionObject(m_session.get());
        return screen;
    }

private slots:
    void init()
    {
        m_transport = ChatScriptedTransport();
        m_endpoint = ChatScriptedTransport::endpoint();
        m_mum = ChatScriptedTransport::contact("妈妈");
        m_transport.setContacts({m_mum});
        m_session = std::make_unique<ChatSession>(m_endpoint, m_transport, ChatStore::open(m_endpoint, m_root.path()));
        awaitCloud(m_session->sync());
    }

    void cleanup() { m_session.reset(); }

    void pagesOfFortyGrowAndStayGrown_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << false << 0;
        QTest::newRow("exactly forty") << 40 << false << 40;
        QTest::newRow("forty-one") << 41 << true << 40;
    }

    void pagesOfFortyGrowAndStayGrown()
    {
        QFETCH(int, messages);
        QFETCH(bool, earlier);
        QFETCH(int, shown);
        receive(messages);
        auto screen = conversation();
        QCOMPARE(screen->earlier(), earlier);
        QCOMPARE(screen->messages().size(), shown);
        if (messages == 0)
            return;
        QCOMPARE(*screen->messages().last().text, QString::number(messages - 1));
        if (!earlier)
            return;
        const QString oldest = screen->loadEarlier();
        QCOMPARE(oldest, shownValue(*screen, messages - 2, Role::IdRole).toString());
        QCOMPARE(screen->messages().size(), messages);
        QVERIFY(!screen->earlier());
        receive(1); // an incoming message does not shrink the page again
        QCOMPARE(screen->limit(), 80);
        QCOMPARE(screen->messages().size(), messages + 1);
    }

    void theRowsAreAModelThatInsertsWhatArrives()
    {
        receive(85);
        auto screen = conversation();
        ChatMessageList &rows = *screen->rows();
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QCOMPARE(rows.rowCount(), 40);

        // Older rows come by fetchMore, at the far end, in one insertion.
        QVERIFY(rows.canFetchMore({}));
        rows.fetchMore({});
        QCOMPARE(rows.rowCount(), 80);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 40);
        QCOMPARE(inserted.first().at(2).toInt(), 79);
        // The tester fetches the rest itself and checks every change from here on.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows.rowCount(), 85);
        QVERIFY(!rows.canFetchMore({}));

        // A send inserts one row at the newest end; nothing else is rebuilt.
        inserted.clear();
        const QString newestBefore = shownValue(*screen, 0, Role::IdRole).toString();
        screen->setText(QStringLiteral("我回来了"));
        screen->send(false);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 0);
        QCOMPARE(shownValue(*screen, 1, Role::IdRole).toString(), newestBefore);
        // Its upload (the scripted cloud answers at once) changed its row in place.
        QTRY_VERIFY(!shownValue(*screen, 0, Role::PendingRole).toBool());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(removed.size(), 0);

        // The session locked: the rows go, and the model says so without a reset.
        m_session->lock();
        QCOMPARE(rows.rowCount(), 0);
        QCOMPARE(reset.size(), 0);
    }

    void anArrivingMessageKeepsTheOldestShownOne()
    {
        receive(200);
        auto screen = conversation();
        ChatMessageList &rows = *screen->rows();
        // The tester reads a page or more of older rows itself and checks every change.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int shown = rows.rowCount();
        QVERIFY(shown >= 40 && shown < 200);
        const QString oldest = shownValue(*screen, shown - 1, Role::IdRole).toString();
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);

        // Three arrive and one is sent: they join the shown rows, none is pushed out (the
        // tester may read older rows meanwhile; they come below).
        receive(3);
        screen->setText(QStringLiteral("收到"));
        screen->send(false);
        QVERIFY(rows.rowCount() >= shown + 4);
        QCOMPARE(shownValue(*screen, shown + 3, Role::IdRole).toString(), oldest);
        QCOMPARE(shownValue(*screen, 0, Role::TextRole).toString(), QStringLiteral("收到"));
        QCOMPARE(removed.size(), 0);
    }

    void aSentTextIsPendingUntilTheSyncPassUploadsIt()
    {
        auto screen = conversation();
        QVERIFY(!screen->canSendText());
        screen->setText(" \n  ");
        QVERIFY(!screen->canSendText());
        screen->setText("  晚饭吃什么？ ");
        QVERIFY(screen->canSendText());
        screen->send(false);
        QCOMPARE(screen->text(), QString());
        QCOMPARE(*screen->messages().last().text, QString("晚饭吃什么？"));
        QVERIFY(shownValue(*screen, 0, Role::MineRole).toBool());
        // The sync pass started by the send uploads it and the mark goes.
        QTRY_COMPARE(m_transport.sent.size(), 1);
        QTRY_VERIFY(!shownValue(*screen, 0, Role::PendingRole).toBool());
        QVERIFY(!screen->problem());
    }

    void aSkippedRecordIsNamedOnceInTheErrorLine()
    {
        auto screen = conversation();
        const QString line = QStringLiteral("有一条家人消息无法读取，已跳过：未能读取数据，因为它的格式不正确。（位置：sender）");
        m_transport.skipped = {line};
        receive(1);
        QCOMPARE(screen->errorLine(), line);
        QCOMPARE(screen->messages().size(), 1);
        // The next pass reads past it and says nothing more.
        receive(1);
        QCOMPARE(screen->errorLine(), QString());
    }

    void aLostMessageIsMarkedWhereItWouldHaveBeenUntilSeen_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("mumsConversation");
        QTest::newRow("written by mum's account") << "mum" << true;
        QTest::newRow("written by an account no contact has") << "unknown" << true;
        QTest::newRow("written by dad's account") << "dad" << false;
    }

    // A parent's message that did not read leaves a row in its place in the conversation it
    // belongs to: it outlives the pass that found it and stays until the child has had the
    // conversation in front of them; the screen that showed it keeps it.
    void aLostMessageIsMarkedWhereItWouldHaveBeenUntilSeen()
    {
        QFETCH(QString, author);
        QFETCH(bool, mumsConversation);
        ChatContact dad = ChatScriptedTransport::contact("爸爸");
        dad.account = QStringLiteral("_dad");
        m_transport.setContacts({m_mum, dad});
        awaitCloud(m_session->sync());
        const QString account = author == "mum" ? m_mum.account : author == "dad" ? dad.account : QStringLiteral("_other");
        const ChatMessage older = ChatScriptedTransport::parentText(m_endpoint, m_mum.id, QStringLiteral("早上好"), 30);
        const ChatMessage newer = ChatScriptedTransport::parentText(m_endpoint, m_mum.id, QStringLiteral("晚上好"), 10);
        const LostChatMessage lost = LostChatMessage::of(uuidText(QUuid::createUuid()), Date::now().addingSeconds(-20), account);
        m_transport.incoming = {older, newer};
        m_transport.skipped = {QStringLiteral("有一条家人消息无法读取，已跳过：格式不正确。")};
        m_transport.lost = {lost};
        awaitCloud(m_session->sync());
        // The next pass (the notice of the one before is gone) keeps the marker.
        awaitCloud(m_session->sync());
        QCOMPARE(m_session->notice(), QString());

        // Opened later, with the window in the background: shown, not yet seen.
        auto background = conversation(Phase::Background);
        QAbstractItemModelTester tester(background->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (!mumsConversation) {
            QCOMPARE(background->rows()->rowCount(), 2);
            QCOMPARE(m_session->lostMessages(m_mum.id), QList<LostChatMessage>());
            QCOMPARE(m_session->lostMessages(dad.id), QList<LostChatMessage>{lost});
            return;
        }
        QCOMPARE(background->rows()->rowCount(), 3);
        QCOMPARE(shownValue(*background, 0, Role::IdRole).toString(), uuidText(newer.id));
        QVERIFY(shownValue(*background, 1, Role::LostRole).toBool());
        QCOMPARE(shownValue(*background, 1, Role::TextRole).toString(), ChatMessageList::lostText);
        QVERIFY(!shownValue(*background, 1, Role::VoiceRole).toBool());
        QCOMPARE(shownValue(*background, 2, Role::IdRole).toString(), uuidText(older.id));
        QCOMPARE(m_session->lostMessages(m_mum.id), QList<LostChatMessage>{lost});

        // In front of the child: seen. The screen keeps its row through the next pass.
        background->setPhase(Phase::Active);
        QVERIFY(m_session->lostMessages(m_mum.id).isEmpty());
        receive(1);
        QCOMPARE(background->rows()->rowCount(), 4);
        QVERIFY(shownValue(*background, 2, Role::LostRole).toBool());
        // Opened again later: the marker has done its work.
        auto again = conversation();
        QCOMPARE(again->rows()->rowCount(), 3);
        QVERIFY(!shownValue(*again, 1, Role::LostRole).toBool());
    }

    void aRefusedTextStaysTyped()
    {
        auto screen = conversation();
        const QString tooLong(ChatSession::maximumTextBytes + 1, QLatin1Char('a'));
        screen->setText(tooLong);
        screen->send(false);
        QCOMPARE(screen->problem(), ChatSession::badTextText);
        QCOMPARE(screen->errorLine(), ChatSession::badTextText);
        QCOMPARE(screen->text(), tooLong);
        QVERIFY(screen->messages().isEmpty());
        // A successful send clears the sentence.
        screen->setText("好的");
        screen->send(false);
        QVERIFY(!screen->problem());
    }

    void messagesAreReadOnlyWhileTheWindowIsActive()
    {
        auto screen = conversation(Phase::Inactive);
        receive(2);
        QCOMPARE(screen->messages().size(), 2);
        QCOMPARE(m_session->unreadTotal(), 2);
        screen->setPhase(Phase::Active);
        QCOMPARE(m_session->unreadTotal(), 0);
    }

    void anUnavailableSessionEndsTheComposer()
    {
        receive(1);
        auto screen = conversation();
        screen->setText("还没发");
        QVERIFY(screen->contactActive());
        m_session->lock();
        QVERIFY(!screen->contactActive());
        QCOMPARE(screen->text(), QString());
        QVERIFY(screen->messages().isEmpty());
    }

    void aVoiceMessageIsFetchedAndPlayedAndAVoiceDraftIsRequired()
    {
        auto screen = conversation();
        // Without a draft the voice send is refused and nothing is stored.
        screen->send(true);
        QCOMPARE(screen->problem(), ChatSession::badVoiceText);
        QVERIFY(screen->messages().isEmpty());

        // A received voice message whose bytes cannot be fetched shows the fetch's sentence.
        ChatMessage voice = ChatScriptedTransport::parentText(m_endpoint, m_mum.id, QString());
        voice.text.reset();
        voice.seconds = 2.2;
        m_transport.incoming.append(voice);
        awaitCloud(m_session->sync());
        QCOMPARE(shownValue(*screen, 0, Role::PreviewRole).toString(), QString("语音 · 3 秒"));
        m_transport.slowVoice = true;
        screen->playVoice(voice.id.toString());
        QCOMPARE(screen->loadingAudioText(), shownValue(*screen, 0, Role::IdRole).toString());
        QTRY_COMPARE(screen->errorLine(), QString("这条语音暂时无法下载。"));
        QCOMPARE(screen->loadingAudioText(), QString());
    }

    void aSecondPlayRequestReplacesTheFirst()
    {
        ChatMessage voice = ChatScriptedTransport::parentText(m_endpoint, m_mum.id, QString());
        voice.text.reset();
        voice.seconds = 1;
        m_transport.incoming.append(voice);
        awaitCloud(m_session->sync());
        auto screen = conversation();
        m_transport.slowVoice = true;
        screen->playVoice(voice.id.toString());
        screen->stopAudio(); // cancels the fetch: its failure must not reach the error line
        QTest::qWait(300);
        QVERIFY(!screen->problem());
        QCOMPARE(screen->loadingAudioText(), QString());
    }
};

KIVORA_REGISTER_TEST(ChatConversationTest)
#include "ChatConversationTest.moc"
