// The computer's chat controller: one session per linked child, kept while its endpoint
// holds and replaced when it changes, an opening failure that ends the pass, a reset during
// a pass, and the chat subscription made once per cloud database and run.
#include "Kivora/Chat/MacChat.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QCoroSignal>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// Answers every endpoint with one contact and empty pages; counts the passes.
class PassCountingTransport : public QObject, public ChatTransport {
    Q_OBJECT

public:
    QList<QUuid> synced;
    // While set, a pass stops in chatContacts until released() is emitted.
    bool hold = false;

signals:
    void released();

public:
    QCoro::Task<Contacts> chatContacts(ChatEndpoint endpoint) override
    {
        if (hold)
            co_await qCoro(this, &PassCountingTransport::released);
        // Noted only after the wait, so a held pass leaves no entry until it is released.
        synced.append(endpoint.child);
        const Contacts answer{{ChatContact{QUuid::createUuid(), "妈妈", "_mum", QUuid::createUuid(), QUuid::createUuid()}}, {}};
        co_return answer;
    }
    QCoro::Task<void> sendChat(ChatMessage, std::optional<QByteArray>, ChatEndpoint) override { co_return; }
    QCoro::Task<ChatPage> chatPage(ChatEndpoint, std::optional<QByteArray>) override
    {
        const ChatPage empty{{}, {}, "token", false};
        co_return empty;
    }
    QCoro::Task<QByteArray> chatVoice(ChatMessage, ChatEndpoint) override { co_return QByteArray(); }
};

// A profile with family, child, zone owner and generation filled in. One straight from
// ChildProfile::make, as the independent child below, gets no session.
ChildProfile linkedChatProfile(const QString &owner = "_owner")
{
    ChildProfile profile = ChildProfile::make(QUuid::createUuid(), "小明");
    profile.family = QUuid::createUuid();
    profile.child = QUuid::createUuid();
    profile.rewardZoneOwner = owner;
    profile.generation = 1;
    return profile;
}

class MacChatTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Declared before m_chat, so it is destroyed after it: the sessions are built on this
    // transport and must not outlive it.
    PassCountingTransport m_transport;
    QList<ChildProfile> m_profiles;
    // Child ids, not profile ids, whose session factory throws.
    QSet<QUuid> m_unopenable;
    QList<bool> m_subscriptionCalls;
    // How many of the coming subscription calls fail; each failure counts it down.
    int m_failingSubscriptions = 0;
    std::unique_ptr<MacChat> m_chat;

    MacChat::Services services()
    {
        // Profiles are read through the callback, so a test changes m_profiles and refreshes again
        // without building a new controller.
        return {[this] { return m_profiles; }, [] { return QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"); },
                [this](const ChatEndpoint &endpoint) {
                    if (m_unopenable.contains(endpoint.child))
                        throw KivoraError(QStringLiteral("消息数据库无法打开。"));
                    return std::make_unique<ChatSession>(endpoint, m_transport, ChatStore::open(endpoint, m_root.path()));
                },
                [this](bool shared) -> QCoro::Task<void> {
                    // Recorded before the possible throw, so failed attempts count in the expected
                    // lists too.
                    m_subscriptionCalls.append(shared);
                    if (m_failingSubscriptions > 0) {
                        --m_failingSubscriptions;
                        throw KivoraError(QStringLiteral("订阅失败。"));
                    }
                    co_return;
                }};
    }

private slots:
    void init()
    {
        m_profiles = {linkedChatProfile(), linkedChatProfile(), linkedChatProfile()};
        m_unopenable.clear();
        m_subscriptionCalls.clear();
        m_failingSubscriptions = 0;
        m_transport.synced.clear();
        m_transport.hold = false;
        m_chat = std::make_unique<MacChat>(services());
    }

    void keepsOneSessionPerLinkedChildAndDropsTheRest()
    {
        ChildProfile independent = ChildProfile::make(QUuid::createUuid(), "独立");
        m_profiles.append(independent);
        awaitCloud(m_chat->refresh());
        QCOMPARE(m_chat->profilesWithSessions().size(), 3);
        QVERIFY(!m_chat->session(independent.id));
        // A QPointer, because the replaced session may be deleted during a later refresh; a raw
        // pointer would dangle in the checks below.
        QPointer<ChatSession> first = m_chat->session(m_profiles.first().id);
        QVERIFY(first->available());

        awaitCloud(m_chat->refresh());
        QCOMPARE(m_chat->session(m_profiles.first().id), first.data());

        // Only the generation differs, from 1 to 2, and that alone must bring a new session for
        // the same profile.
        m_profiles.first().generation = 2;
        awaitCloud(m_chat->refresh());
        QVERIFY(!first || !first->available()); // locked, then released
        // If the old session is already gone, first is null and this checks that a new one exists
        // at all.
        QVERIFY(m_chat->session(m_profiles.first().id) != first.data());
        QCOMPARE(m_chat->session(m_profiles.first().id)->endpoint().generation, 2);

        m_profiles.clear();
        awaitCloud(m_chat->refresh());
        QVERIFY(m_chat->profilesWithSessions().isEmpty());
        QVERIFY(!m_chat->error());
    }

    void aSessionThatCannotOpenEndsThePass()
    {
        // The middle of three children fails: the first has synced by then, and the third must get
        // no session.
        m_unopenable.insert(*m_profiles.at(1).child);
        awaitCloud(m_chat->refresh());
        QCOMPARE(m_transport.synced, QList<QUuid>{*m_profiles.first().child});
        QVERIFY(!m_chat->session(m_profiles.last().id));
        QCOMPARE(m_chat->errorText(), QString("消息数据库无法打开。"));
        // The failure must not stick: the next pass opens all three and clears the error.
        m_unopenable.clear();
        awaitCloud(m_chat->refresh());
        QCOMPARE(m_chat->profilesWithSessions().size(), 3);
        QVERIFY(!m_chat->error());
    }

    void aResetDuringAPassOpensNothingMore()
    {
        m_transport.hold = true;
        // A QCoro task starts running at the call, so the pass already waits in the first child's
        // chatContacts when the next line looks.
        QCoro::Task<> pass = m_chat->refresh();
        QVERIFY(m_chat->refreshing());
        QVERIFY(m_chat->refresh().isReady()); // a second pass is turned away
        m_chat->reset();
        QVERIFY(m_chat->profilesWithSessions().isEmpty());
        // Lowered before the signal; a further chatContacts call would otherwise wait for a second
        // released() that nobody emits, and the await below would hang.
        m_transport.hold = false;
        emit m_transport.released();
        // The old pass has to finish after the reset without bringing back sessions or making a
        // subscription.
        awaitCloud(std::move(pass));
        QVERIFY(!m_chat->refreshing());
        QVERIFY(m_chat->profilesWithSessions().isEmpty());
        QVERIFY(m_subscriptionCalls.isEmpty());
    }

    void subscriptionsAreMadeOncePerDatabase()
    {
        // Three profiles share the zone owner "_owner" and use the shared database; this fourth
        // one, owned by the current user, gives the single false call.
        m_profiles.append(linkedChatProfile(QString::fromLatin1(CloudZoneID::currentUserDefaultName)));
        m_failingSubscriptions = 1;
        awaitCloud(m_chat->refresh());
        // The first shared call failed, the second child tried again, the third needed none.
        QCOMPARE(m_subscriptionCalls, (QList<bool>{true, true, false}));
        awaitCloud(m_chat->refresh());
        // Both databases are subscribed now, so a second pass adds nothing to the three calls.
        QCOMPARE(m_subscriptionCalls.size(), 3);
        m_chat->reset();
        awaitCloud(m_chat->refresh());
        // The reset forgets what was subscribed. With no failure left, the new pass makes one call
        // per database: 3 + 2 = 5.
        QCOMPARE(m_subscriptionCalls.size(), 5);
    }
};

} // namespace

KIVORA_REGISTER_TEST(MacChatTest)
#include "MacChatTest.moc"
