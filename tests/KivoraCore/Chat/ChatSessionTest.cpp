// The chat session over a real store and a scripted transport: restoring, sending rules,
// the sync pass (cursor, expired cursor, pending queue in order, failures), the lock, voice
// bytes and marking read.
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QCoroSignal>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A transport that answers from what the test put into it, and records what it was asked.
class ScriptedChatTransport : public QObject, public ChatTransport {
    Q_OBJECT

public:
    // The first list holds the contacts that can be written to, the second the retired ones;
    // init() puts mum in the first and gran in the second.
    Contacts contacts;
    /// Pages handed out in order; an exception instead of a page is thrown.
    QList<std::function<ChatPage(const std::optional<QByteArray> &)>> pages;
    // The cursor given with each page request, in order. It is noted before the page is made, so a
    // request that ends in an exception is listed too. An empty optional means reading from the
    // beginning.
    QList<std::optional<QByteArray>> tokensAsked;
    // Holds only sends that succeeded, so its size is also the index of the next send; sendChat()
    // relies on that.
    QList<ChatMessage> sent;
    QList<std::optional<QByteArray>> sentAudio;
    /// The send with this index (from 0) fails.
    int failingSend = -1;
    // Stays in force for each later call until init() clears it, unlike failingSend, which is used
    // up by one failure.
    std::exception_ptr contactsFailure;
    // While true, chatContacts() suspends until released() is emitted, so a test can act in the
    // middle of a pass.
    bool holdContacts = false;
    QByteArray voice = "downloaded";

signals:
    void released();

public:
    QCoro::Task<Contacts> chatContacts(ChatEndpoint) override
    {
        // The wait comes before the failure check and the copy, so what a test changes while the
        // call is suspended still shapes the answer.
        if (holdContacts)
            co_await qCoro(this, &ScriptedChatTransport::released);
        if (contactsFailure)
            std::rethrow_exception(contactsFailure);
        const Contacts answer = contacts; // QCoro moves from what co_return names
        co_return answer;
    }
    QCoro::Task<void> sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint) override
    {
        // With failingSend = 1 the first send sees size 0 and passes, and the second sees size 1
        // and throws.
        if (failingSend >= 0 && sent.size() == failingSend) {
            // Reset before the throw, because a failed send is not appended: the size would stay
            // at the same index and each retry would fail again.
            failingSend = -1;
            throw CloudError::local(QStringLiteral("网络不可用。"), CloudErrorCode::NetworkUnavailable);
        }
        sent.append(message);
        sentAudio.append(audio);
        co_return;
    }
    QCoro::Task<ChatPage> chatPage(ChatEndpoint, std::optional<QByteArray> token) override
    {
        tokensAsked.append(token);
        // With no page scripted the asked cursor comes back unchanged and nothing more is
        // announced, so the pass ends. A first read, which has no cursor, gets "start".
        if (pages.isEmpty())
            co_return ChatPage{{}, {}, token.value_or("start"), false};
        // The entry leaves the list before it is called. A page that throws is therefore used up
        // as well, and the next request gets the one after it.
        co_return pages.takeFirst()(token);
    }
    QCoro::Task<QByteArray> chatVoice(ChatMessage, ChatEndpoint) override
    {
        // A local copy for the same reason as in chatContacts(): the member has to keep its bytes
        // for a later call.
        const QByteArray answer = voice;
        co_return answer;
    }
};

// Random ids give each test an identity of its own, so no test meets another one's stored chat.
ChatEndpoint chatSessionEndpoint()
{
    return {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 1, QStringLiteral("_owner"),
            std::nullopt,        std::nullopt,        std::nullopt};
}

ChatContact chatSessionContact(const QString &name)
{
    return {QUuid::createUuid(), name, QStringLiteral("_") + name, QUuid::createUuid(), QUuid::createUuid()};
}

// Each case gets a new endpoint and folder from init(), but the transport object lives through all
// of them, so whatever a case scripts there has to be put back by init().
class ChatSessionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    ChatEndpoint m_endpoint;
    ScriptedChatTransport m_transport;
    ChatContact m_mum;
    ChatContact m_gran;

    // Makes no pass, so the session shows only what the store holds. Calling it twice in one case
    // uses the same endpoint and folder, which is how the cases check what survives a restart.
    std::unique_ptr<ChatSession> openSession()
    {
        return std::make_unique<ChatSession>(m_endpoint, m_transport, ChatStore::open(m_endpoint, m_folder));
    }
    // A message as a page from the cloud would bring it: written by the parent side, in this
    // endpoint's family and for its child. A larger date is a later message.
    ChatMessage reply(const ChatContact &contact, double date)
    {
        return {QUuid::createUuid(), m_endpoint.family, m_endpoint.child, contact.id, ChatSide::parent, Date(date),
                QStringLiteral("回复"), std::nullopt};
    }
    /// A session that knows mum (active) and gran (retired).
    std::unique_ptr<ChatSession> syncedSession()
    {
        std::unique_ptr<ChatSession> session = openSession();
        // No page is scripted at this point, so the pass asks once without a cursor and stores
        // "start". Cases that compare tokensAsked skip this first entry with mid().
        awaitCloud(session->sync());
        return session;
    }

private slots:
    // Qt Test calls this before each test function, and before each row of a data-driven one.
    void init()
    {
        m_folder = QDir(m_root.path()).filePath(QUuid::createUuid().toString(QUuid::Id128));
        m_endpoint = chatSessionEndpoint();
        m_mum = chatSessionContact("mum");
        m_gran = chatSessionContact("gran");
        m_transport.contacts = {{m_mum}, {m_gran}};
        m_transport.pages.clear();
        m_transport.tokensAsked.clear();
        m_transport.sent.clear();
        m_transport.sentAudio.clear();
        m_transport.failingSend = -1;
        m_transport.contactsFailure = nullptr;
        m_transport.holdContacts = false;
    }

    // The first half follows one session through its first pass. The second half opens another
    // over the same files and makes no pass, so its access and contacts can only come from the
    // store.
    void aNewSessionIsUnavailableUntilAPassChecksAccess()
    {
        std::unique_ptr<ChatSession> session = openSession();
        QVERIFY(!session->available());
        // Even mum, who is active in the transport, is refused here with the text that a retired
        // contact gives later, because no pass has fetched the contacts yet.
        QCOMPARE(pairingFailureOf([&] { session->send(m_mum.id, QString("hi"), std::nullopt, std::nullopt); }),
                 ChatSession::contactUnavailableText);
        awaitCloud(session->sync());
        QVERIFY(session->available());
        QCOMPARE(session->contacts(), (QList<ChatContact>{m_mum, m_gran}));
        // The lock is stored as a single byte, 0 for open and 1 for locked. The length has to be
        // given, since a QByteArray built from the literal "\0" would be empty.
        QCOMPARE(session->store().state(ChatStore::lockedKey), QByteArray(1, '\0'));
        QCOMPARE(session->store().state(ChatStore::cursorKey), QByteArray("start"));
        QCOMPARE(m_transport.tokensAsked, QList<std::optional<QByteArray>>{std::nullopt});

        // The old session goes first, so that the store is closed before the same file is opened
        // again; a plain assignment would open the new one while the old one still lived.
        session.reset();
        session = openSession();
        QVERIFY(session->available());
        QCOMPARE(session->contacts(), (QList<ChatContact>{m_mum, m_gran}));
        // A retired contact stays in contacts() but cannot be written to.
        QVERIFY(session->canSend(m_mum.id));
        QVERIFY(!session->canSend(m_gran.id));
    }

    void textsAreTrimmedAndLimitedInUtf8Bytes()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        session->send(m_mum.id, QString("  你好\n"), std::nullopt, std::nullopt);
        const QList<ChatMessage> queued = session->store().pendingMessages();
        QCOMPARE(queued.size(), 1);
        // Blanks and line breaks at both ends are gone from the stored text, not only from the
        // check.
        QCOMPARE(queued.first().text, QString("你好"));
        QCOMPARE(queued.first().sender, ChatSide::child);
        QVERIFY(session->pending().contains(queued.first().id));
        QCOMPARE(session->latest().value(m_mum.id), queued.first());

        // This character takes three bytes in UTF-8, so 20000 of them make exactly the 60000 bytes
        // allowed. One ASCII letter more gives 60001 and is refused, although the text has only
        // 20001 characters.
        session->send(m_mum.id, QString(20000, QChar(0x4e2d)), std::nullopt, std::nullopt); // 60000 bytes
        const QString tooLong = QString(20000, QChar(0x4e2d)) + "a";                         // 60001 bytes
        // A text of blanks alone has nothing left after trimming and fails just as a missing one
        // does.
        for (const std::optional<QString> &text : {std::optional<QString>(tooLong), std::optional<QString>(" \n "),
                                                   std::optional<QString>()})
            QCOMPARE(pairingFailureOf([&] { session->send(m_mum.id, text, std::nullopt, std::nullopt); }),
                     ChatSession::badTextText);
        // Bytes without a length beside a text are refused with the text failure; when a length is
        // given too, as in the "with text" row below, it is the voice failure.
        QCOMPARE(pairingFailureOf([&] { session->send(m_mum.id, QString("hi"), QByteArray("x"), std::nullopt); }),
                 ChatSession::badTextText);
        QCOMPARE(pairingFailureOf([&] { session->send(m_gran.id, QString("hi"), std::nullopt, std::nullopt); }),
                 ChatSession::contactUnavailableText);
        // The greeting and the text of exactly 60000 bytes. A refused send leaves nothing in the
        // queue.
        QCOMPARE(session->store().pendingMessages().size(), 2);
    }

    // Each refused row breaks one condition and keeps the others. The limit is inclusive: 60
    // passes, 60.5 does not.
    void voiceNeedsALengthUpToSixtySecondsAndBytes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<bool>("withText");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("60 s") << 60.0 << QByteArray("aac") << false << true;
        QTest::newRow("60.5 s") << 60.5 << QByteArray("aac") << false << false;
        QTest::newRow("0 s") << 0.0 << QByteArray("aac") << false << false;
        // Each ordered comparison with NaN is false, so a check that only asks whether the length
        // is above 60 would let this row through.
        QTest::newRow("not finite") << std::numeric_limits<double>::quiet_NaN() << QByteArray("aac") << false << false;
        QTest::newRow("empty bytes") << 3.0 << QByteArray() << false << false;
        QTest::newRow("with text") << 3.0 << QByteArray("aac") << true << false;
    }

    void voiceNeedsALengthUpToSixtySecondsAndBytes()
    {
        QFETCH(double, seconds);
        QFETCH(QByteArray, audio);
        QFETCH(bool, withText);
        QFETCH(bool, accepted);
        std::unique_ptr<ChatSession> session = syncedSession();
        const std::optional<QString> text = withText ? std::optional<QString>(QString()) : std::nullopt;
        const QString failure = pairingFailureOf([&] { session->send(m_mum.id, text, audio, seconds); });
        // The helper yields an empty string when nothing was thrown, so accepted and refused rows
        // share one comparison.
        QCOMPARE(failure, accepted ? QString() : ChatSession::badVoiceText);
        if (accepted) {
            const ChatMessage queued = session->store().pendingMessages().first();
            // The bytes are kept apart from the message and found by its id.
            QCOMPARE(session->store().audio(queued.id), audio);
            QCOMPARE(queued.preview(), QString("语音 · 60 秒"));
        }
    }

    void aPassSendsThePendingQueueInOrderAndStopsAtTheFirstFailure()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        for (const char *text : {"一", "二", "三"})
            session->send(m_mum.id, text, std::nullopt, std::nullopt);
        // 一 goes out as index 0 and 二 fails as index 1.
        m_transport.failingSend = 1;
        awaitCloud(session->sync());
        // The scripted failure is already used up after 二, so a pass that carried on would have
        // sent 三 and the size would be 2. A size of 1 shows that it stopped, which keeps the
        // messages in order.
        QCOMPARE(m_transport.sent.size(), 1);
        QCOMPARE(m_transport.sent.first().text, QString("一"));
        QCOMPARE(session->store().pendingMessages().size(), 2);
        QCOMPARE(session->errorText(), QString("暂时连不上 iCloud，稍后会自动重试，没发出的消息会留着。"));
        // A network failure shows its sentence but does not lock the chat.
        QVERIFY(session->available());

        // The second pass starts at 二. A total of three shows that 一 was not sent twice, and the
        // clean pass removes the error.
        awaitCloud(session->sync());
        QCOMPARE(m_transport.sent.size(), 3);
        QCOMPARE(m_transport.sent.at(1).text, QString("二"));
        QCOMPARE(m_transport.sent.at(2).text, QString("三"));
        QVERIFY(session->pending().isEmpty());
        QVERIFY(!session->error());
    }

    void pendingMessagesToRetiredContactsWait()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        session->send(m_mum.id, QString("给妈妈"), std::nullopt, std::nullopt);
        // Mum moves to the retired list while her message is still queued.
        m_transport.contacts = {{}, {m_mum, m_gran}};
        // Two passes, so that the message is seen to be neither sent nor dropped when a later pass
        // meets it again.
        awaitCloud(session->sync());
        awaitCloud(session->sync());
        QVERIFY(m_transport.sent.isEmpty());
        QCOMPARE(session->pending().size(), 1);
        QCOMPARE(session->messages(m_mum.id, 10).size(), 1);
    }

    void pagesAreAppliedUntilNoMoreAndUnreadCounted()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        const ChatMessage first = reply(m_mum, 10);
        const ChatMessage second = reply(m_mum, 20);
        // The first page announces more, so the same pass asks again with its cursor "p1"; the
        // second ends the loop with "p2".
        m_transport.pages = {[&](auto) { return ChatPage{{first}, {}, "p1", true}; },
                             [&](auto) { return ChatPage{{second}, {}, "p2", false}; }};
        awaitCloud(session->sync());
        QCOMPARE(m_transport.tokensAsked.mid(1),
                 (QList<std::optional<QByteArray>>{QByteArray("start"), QByteArray("p1")}));
        QCOMPARE(session->store().state(ChatStore::cursorKey), QByteArray("p2"));
        QCOMPARE(session->unreadTotal(), 2);
        QCOMPARE(session->latest().value(m_mum.id), second);
        // Clears the flags in the store as well as the session's total; both are checked.
        session->markRead(m_mum.id);
        QCOMPARE(session->unreadTotal(), 0);
        QCOMPARE(session->store().unreadCount(m_mum.id), 0);
    }

    void anExpiredCursorReadsAgainAndDropsWhatWasDeleted()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        const ChatMessage kept = reply(m_mum, 10);
        const ChatMessage deleted = reply(m_mum, 20);
        m_transport.pages = {[&](auto) { return ChatPage{{kept, deleted}, {}, "p1", false}; }};
        awaitCloud(session->sync());
        session->send(m_mum.id, QString("还没发"), std::nullopt, std::nullopt);
        // Nothing has been sent yet, so index 0 is the queued text. Its send fails and it is still
        // pending when the history is compared.
        m_transport.failingSend = 0;
        // The first request throws and uses up its entry, so the read that follows in the same
        // pass gets the full page.
        m_transport.pages = {[](auto) -> ChatPage { throw CloudError::local("expired", CloudErrorCode::ChangeTokenExpired); },
                             [&](auto) { return ChatPage{{kept}, {}, "fresh", false}; }};
        awaitCloud(session->sync());
        // Requests so far are none, "start", "p1", none. The first two belong to the earlier
        // passes; the last is the read from the beginning after the cursor expired.
        QCOMPARE(m_transport.tokensAsked.mid(2), (QList<std::optional<QByteArray>>{QByteArray("p1"), std::nullopt}));
        QCOMPARE(session->store().state(ChatStore::cursorKey), QByteArray("fresh"));
        const QList<ChatMessage> history = session->messages(m_mum.id, 10);
        // The full read neither lists the second reply nor reports its deletion, yet it is gone.
        // The unsent text is not in that read either and stays, because it is pending.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.first(), kept);
        QCOMPARE(history.last().text, QString("还没发"));
    }

    // Kinds above 0 are used as CloudErrorCode values. 0 and -1 are marks of this test for the two
    // failures that are not cloud errors.
    void lockingFailuresLockAndOthersDoNot_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("locks");
        QTest::newRow("inactive binding") << 0 << true;
        QTest::newRow("not authenticated") << 9 << true;
        QTest::newRow("permission") << 10 << true;
        QTest::newRow("user deleted zone") << 28 << true;
        QTest::newRow("network") << 3 << false;
        QTest::newRow("pairing failure") << -1 << false;
    }

    void lockingFailuresLockAndOthersDoNot()
    {
        QFETCH(int, kind);
        QFETCH(bool, locks);
        std::unique_ptr<ChatSession> session = syncedSession();
        // One unread reply is stored first, so that a lock has something to hide: the total has to
        // fall from 1 to 0.
        m_transport.pages = {[&](auto) { return ChatPage{{reply(m_mum, 1)}, {}, "p1", false}; }};
        awaitCloud(session->sync());
        QCOMPARE(session->unreadTotal(), 1);
        if (kind == 0)
            m_transport.contactsFailure = std::make_exception_ptr(InactiveDeviceBinding("孩子的电脑已更换。"));
        else if (kind == -1)
            m_transport.contactsFailure = std::make_exception_ptr(PairingFailure("正在同步收件手机。"));
        else
            m_transport.contactsFailure = std::make_exception_ptr(CloudError::local("云端拒绝。", CloudErrorCode(kind)));
        awaitCloud(session->sync());
        QVERIFY(!session->errorText().isEmpty());
        QCOMPARE(session->available(), !locks);
        if (!locks)
            return;
        QVERIFY(session->contacts().isEmpty());
        QCOMPARE(session->unreadTotal(), 0);
        QCOMPARE(session->store().state(ChatStore::lockedKey), QByteArray(1, '\x01'));
        // The new session makes no pass, so it can only know of the lock from the stored byte.
        session.reset();
        session = openSession();
        QVERIFY(!session->available());
        QVERIFY(session->contacts().isEmpty());
        // A lock hides the chat but does not erase it: the reply is still in the store.
        QCOMPARE(session->store().page(m_mum.id, 10).size(), 1);
    }

    void cloudFailuresShowAChineseSentence_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("network unavailable") << 3 << "暂时连不上 iCloud，稍后会自动重试，没发出的消息会留着。";
        QTest::newRow("not authenticated") << 9 << "此设备的 iCloud 账户暂不可用。请检查 iCloud 登录和网络后刷新。";
        QTest::newRow("record changed") << 14 << "云端记录刚被更新，请核对最新内容后重试。";
        QTest::newRow("quota") << 25 << "家长的 iCloud 空间已满，消息暂时无法同步。";
        QTest::newRow("zone deleted") << 28 << "这台电脑暂时不能使用家人消息，请家长打开家庭页同步。";
        // No sentence of its own for this code: the general one names the number instead.
        QTest::newRow("limit exceeded") << 27 << "家人消息同步出错（iCloud 错误 27），稍后会自动重试。";
    }

    void cloudFailuresShowAChineseSentence()
    {
        QFETCH(int, code);
        QFETCH(QString, sentence);
        std::unique_ptr<ChatSession> session = syncedSession();
        m_transport.pages = {[code](auto) -> ChatPage {
            // The sentence follows from the code alone; the exception's own English text must not
            // reach the user. It is thrown while reading pages, after the contacts have arrived.
            throw CloudError(CloudErrorCode(code), QStringLiteral("Injected failure"));
        }};
        awaitCloud(session->sync());
        QCOMPARE(session->errorText(), sentence);
    }

    void aLockDuringAPassStopsIt()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        // Set only after syncedSession(), whose own pass would otherwise wait for a signal that
        // nobody emits.
        m_transport.holdContacts = true;
        m_transport.pages = {[&](auto) { return ChatPage{{reply(m_mum, 1)}, {}, "p1", false}; }};
        // The task runs at once up to the wait in chatContacts(), so syncing() is already true
        // when the call returns.
        QCoro::Task<void> pass = session->sync();
        QVERIFY(session->syncing());
        QCoro::Task<void> second = session->sync(); // returns at once
        QVERIFY(second.isReady());
        // The lock has to come before the signal: the pass then wakes up in a session that is
        // already locked.
        session->lock();
        emit m_transport.released();
        awaitCloud(std::move(pass));
        QVERIFY(!session->syncing());
        // The scripted page was never taken, so the pass ended after the contacts came. The cursor
        // is unchanged, and the good answer did not undo the lock.
        QCOMPARE(m_transport.pages.size(), 1);
        QCOMPARE(session->store().state(ChatStore::cursorKey), QByteArray("start"));
        QCOMPARE(session->store().state(ChatStore::lockedKey), QByteArray(1, '\x01'));
        QVERIFY(!session->available());
    }

    void voiceComesFromTheStoreOrIsDownloadedOnce()
    {
        std::unique_ptr<ChatSession> session = syncedSession();
        // Gran is retired, but her voice messages can still be played.
        ChatMessage voice = reply(m_gran, 1);
        voice.text.reset();
        voice.seconds = 3;
        QCOMPARE(awaitCloud(session->audio(voice)), QByteArray("downloaded"));
        // The transport would now give other bytes, so the old ones can only come from the store.
        m_transport.voice = "changed";
        QCOMPARE(awaitCloud(session->audio(voice)), QByteArray("downloaded"));
        // The bytes for this message id are already stored, yet a contact the session does not
        // know is refused.
        voice.contact = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(session->audio(voice)); }), ChatSession::reenterText);
    }
};

} // namespace

// The .moc file has to be included after the classes, because they use Q_OBJECT inside a .cpp and
// the generated code needs their full definitions.
KIVORA_REGISTER_TEST(ChatSessionTest)
#include "ChatSessionTest.moc"
