// The family messages page's state: the phone card for a child without family (whatever
// the controller holds), loading with the controller's failure, the single contact chosen
// at once, several contacts left to the child, rows with previews, "已停用" and unread
// counts, and the card texts.
#include "Kivora/Chat/MacChat.h"
#include "Kivora/Chat/MacMessages.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/Kivora/Chat/ChatScriptedTransport.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Shown = MacMessages::Shown;

// Runs a real MacChat and MacMessages against a scripted transport. A test sets what the transport
// will answer, awaits `refresh()` or a session's `sync()`, then reads the page's getters; nothing
// is called on the page in between, so the getters have to follow the controller by themselves.
class MacMessagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Tests change this object after a session was made from it and expect the next sync to see
    // the change. It is declared before `m_chat`, so it outlives the sessions that use it.
    ChatScriptedTransport m_transport;
    // The lambdas given to the chat and to the page read this member at each call, so a test
    // changes the child for both by editing it, without building them again.
    ChildProfile m_profile;
    bool m_unopenable = false;
    std::unique_ptr<MacChat> m_chat;
    std::unique_ptr<MacMessages> m_page;

    MacChat::Services services()
    {
        return {[this] { return QList<ChildProfile>{m_profile}; },
                [] { return QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"); },
                [this](const ChatEndpoint &endpoint) {
                    // Thrown while the session is being made, so `refresh()` ends without one. The
                    // sentence is the one the loading text is expected to show.
                    if (m_unopenable)
                        throw KivoraError(QStringLiteral("消息数据库无法打开。"));
                    return std::make_unique<ChatSession>(endpoint, m_transport, ChatStore::open(endpoint, m_root.path()));
                },
                [](bool) -> QCoro::Task<void> { co_return; }};
    }

    QVariantMap row(int index) const { return m_page->contacts().at(index).toMap(); }

private slots:
    void init()
    {
        // Drops the contacts and messages scripted by the test before. `m_root` lasts for the
        // whole class, so the profile below gets new ids for each test.
        m_transport = ChatScriptedTransport();
        m_profile = ChildProfile::make(QUuid::createUuid(), "小明");
        m_profile.family = QUuid::createUuid();
        m_profile.child = QUuid::createUuid();
        m_profile.rewardZoneOwner = "_owner";
        m_profile.generation = 1;
        m_unopenable = false;
        m_chat = std::make_unique<MacChat>(services());
        // The page is built on `*m_chat`, so the chat has to exist first; `cleanup()` releases
        // them in the opposite order.
        m_page = std::make_unique<MacMessages>(*m_chat, [this] { return QList<ChildProfile>{m_profile}; });
        m_page->setProfile(m_profile.id.toString());
    }

    void cleanup()
    {
        m_page.reset();
        m_chat.reset();
    }

    void aChildWithoutFamilySeesThePhoneCard()
    {
        m_transport.setContacts({ChatScriptedTransport::contact("妈妈")});
        awaitCloud(m_chat->refresh());
        QCOMPARE(m_page->shown(), Shown::Conversations);
        // No refresh follows: the chat still has its session, and the page must notice the missing
        // family from the profile.
        m_profile.family.reset();
        QCOMPARE(m_page->shown(), Shown::NoPhone);
    }

    void loadingShowsTheControllersFailure()
    {
        QCOMPARE(m_page->shown(), Shown::Loading);
        QCOMPARE(m_page->loadingText(), QString("正在读取家人消息…"));
        m_unopenable = true;
        awaitCloud(m_chat->refresh());
        // A failed refresh leaves the page in the loading state; the text is what changes.
        QCOMPARE(m_page->shown(), Shown::Loading);
        QCOMPARE(m_page->loadingText(), QString("消息数据库无法打开。"));
    }

    void theOnlyContactIsChosenAndASecondLeavesItOpen()
    {
        const ChatContact mum = ChatScriptedTransport::contact("妈妈");
        m_transport.setContacts({mum});
        awaitCloud(m_chat->refresh());
        // The page gives contact ids in upper case without braces, so the expected id is put in
        // that form.
        QCOMPARE(m_page->selected(), mum.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(m_page->showsConversation());
        QCOMPARE(m_page->selectedName(), QString("妈妈"));
        // A second contact arriving later must not undo the choice already made.
        m_transport.setContacts({mum, ChatScriptedTransport::contact("爸爸")});
        awaitCloud(m_chat->session(m_profile.id)->sync());
        QCOMPARE(m_page->selected(), mum.id.toString(QUuid::WithoutBraces).toUpper());
        // The chosen contact leaves: the selection is cleared and the card asks for a choice.
        m_transport.setContacts({ChatScriptedTransport::contact("奶奶"), ChatScriptedTransport::contact("爸爸")});
        awaitCloud(m_chat->session(m_profile.id)->sync());
        // Two contacts remain, neither of them the chosen one. A single one would not do here, as
        // a lone contact is chosen at once.
        QCOMPARE(m_page->selected(), QString());
        QVERIFY(!m_page->showsConversation());
        QCOMPARE(m_page->cardTitle(), QString("选择一位家长"));
        QCOMPARE(m_page->cardText(), QString("点一下左边的家长名字，就可以看消息、说说话。"));
    }

    void rowsShowPreviewsRetiredPhonesAndUnreadCounts()
    {
        const ChatContact mum = ChatScriptedTransport::contact("妈妈");
        const ChatContact dad = ChatScriptedTransport::contact("爸爸");
        const ChatContact gone = ChatScriptedTransport::contact("旧手机");
        // The second list holds the retired phones; their rows are expected after the active
        // contacts.
        m_transport.setContacts({mum, dad}, {gone});
        awaitCloud(m_chat->refresh());
        ChatSession *session = m_chat->session(m_profile.id);
        // Texts run from "第0" to "第11" while the last argument falls from 12 to 1. The preview
        // must be "第11", the last one appended, and all 12 count as unread.
        for (int index = 0; index < 12; ++index)
            m_transport.incoming.append(ChatScriptedTransport::parentText(session->endpoint(), mum.id,
                                                                          "第" + QString::number(index), 12 - index));
        awaitCloud(session->sync());
        QCOMPARE(m_page->contacts().size(), 3);
        QCOMPARE(row(0).value("preview").toString(), QString("第11"));
        QCOMPARE(row(0).value("unread").toInt(), 12);
        QCOMPARE(row(0).value("initial").toString(), QString("妈"));
        QCOMPARE(row(1).value("preview").toString(), QString("开始聊天"));
        QCOMPARE(row(1).value("unread").toInt(), 0);
        QCOMPARE(row(2).value("preview").toString(), QString("已停用"));
        QCOMPARE(m_chat->unreadTotalFor(m_profile.id), 12);
        // Two active contacts mean no automatic choice, even though one of them has unread
        // messages.
        QVERIFY(!m_page->showsConversation());
    }

    void aSessionWithoutContactsExplainsItself()
    {
        // The fresh transport has no contacts. An opened session with an empty list counts as
        // conversations, not as loading, and the card explains the gap.
        awaitCloud(m_chat->refresh());
        QCOMPARE(m_page->shown(), Shown::Conversations);
        QCOMPARE(m_page->cardTitle(), QString("还没有可联系的家长"));
        QCOMPARE(m_page->cardText(), QString("请家长在 iPhone 的「消息」里给手机起个名字，之后就能在这里找到家长了。"));
    }
};

KIVORA_REGISTER_TEST(MacMessagesTest)
#include "MacMessagesTest.moc"
