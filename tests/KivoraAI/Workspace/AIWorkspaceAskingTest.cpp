/*
 * Sends a child's questions through the real HTTP session to a loopback stub and checks what is
 * sent, what is stored and what the usage table charges. A question moves through local checks, an
 * estimated charge, the request, and then a settlement to real token counts, a refund, or the
 * estimate left standing. Most tests go through askOnce, which turns each outcome into one string.
 * The stub is shared by the tests and its `answer` is replaced as needed, while init() gives each
 * test a new store with one enabled connection.
 */
#include "KivoraAI/Service/AINetworkFailure.h"
#include "KivoraAI/Service/AISession.h"
#include "KivoraAI/Store/AILimitsSeal.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/KivoraAI/Support/AIWorkspaceFixture.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// A fixed id that the tests use both to ask and to look up the stored conversations.
const QUuid askingChild = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));

bool alwaysActive()
{
    return true;
}

// Sends one question and gives the failure's sentence, or the conversation's id as text.
QString askOnce(AIWorkspace &workspace, const QString &text, std::optional<AIThread> thread = std::nullopt,
                QList<QByteArray> images = {}, std::function<bool()> active = alwaysActive,
                const QString &nickname = QStringLiteral("乐乐"))
{
    // A stored question gives the 36 characters of a UUID without braces, which is why the tests
    // take a size of 36 as success. The failure sentences they compare with are of other lengths.
    try {
        // awaited() runs a nested event loop, so the stub in this same thread can accept and
        // answer while the call waits.
        return uuidText(awaited(workspace.send(askingChild, nickname, 3, thread, text, images, active)));
    } catch (const OperationCancelled &) {
        // Caught ahead of the general handler so that a cancellation gives one fixed word,
        // whatever message it carries.
        return QStringLiteral("cancelled");
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

// A child's question through the live HTTP session to the loopback stand-in, with the
// usage rows as the sqlite3 tool reads them.
class AIWorkspaceAskingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_stub.startTrusted(&error), qPrintable(error));
    }

    void init()
    {
        // Some tests move TZ to another zone and leave it there. Setting it here gives each test
        // the same local day to start from.
        qputenv("TZ", "UTC");
        m_stub.clearRequests();
        // 1000 input and 500 output tokens at the rates below cost (1000 × 2 + 500 × 4) /
        // 1,000,000 = 0.004 a question.
        m_stub.answer = [](const AIStubRequest &) {
            return AIStubAnswer{200, AIServiceStub::chatReply(QStringLiteral("先读题。"), 1000, 500), {}, {}};
        };
        m_fixture = std::make_unique<AIWorkspaceFixture>(AISession::transport(m_manager));
        AIConnection connection = testConnection(m_stub.address("/v1"), ProviderFormat::chat);
        // A monthly budget of 10, with rates per million tokens. The 3 passed to addEnabled below
        // is the daily limit that several tests run into.
        connection.budget = 10;
        connection.inputRate = 2;
        connection.outputRate = 4;
        // Keeps the connection as the settings hold it, not the one built above, so later tests
        // can edit it or put it back.
        m_connection = m_fixture->addEnabled(connection, QStringLiteral("sk-child"), 3);
    }

    void cleanup() { m_fixture.reset(); }

    void questionAndAnswerAreStored()
    {
        const QString id = askOnce(*m_fixture->workspace, QStringLiteral("我是乐乐，电话 12345678"));
        QCOMPARE(id.size(), 36);
        const AIStubRequest request = m_stub.requests().first();
        const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
        QCOMPARE(messages[0].toObject().value("content").toString(),
                 QStringLiteral("你是小学3年级孩子的学习助手。用适龄的语言回答，分步引导思考，不索取个人信息。"));
        // On the way out the nickname becomes a stock name and the eight-digit number is hidden.
        // The stored turn further down keeps the child's own words, so the masking touches the
        // request alone.
        QCOMPARE(messages[1].toObject().value("content").toString(), QStringLiteral("我是小明，电话 （已隐去）"));
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-child"));

        const QList<AIThread> threads = m_fixture->workspace->store().threads(askingChild);
        QCOMPARE(threads.size(), 1);
        // The conversation remembers the route it was started on; refusalsBeforeSending() shows
        // that it cannot go on under another one.
        QCOMPARE(threads[0].destination, *m_fixture->workspace->currentRoute());
        const QList<ChatTurn> turns = m_fixture->workspace->store().turns(askingChild, threads[0].id);
        QCOMPARE(turns.size(), 2);
        QCOMPARE(turns[0].text, QStringLiteral("我是乐乐，电话 12345678"));
        QCOMPARE(turns[1].text, QStringLiteral("先读题。"));
        // 1000 × 2 + 500 × 4 per million.
        QCOMPARE(m_fixture->sql("SELECT cost, input, output FROM usage"), QStringLiteral("0.004|1000|500"));
        // The revision moves by one for the question as a whole, although its charge is first
        // estimated and then settled.
        QCOMPARE(m_fixture->workspace->usageRevision(), 1);

        // The conversation goes on with its history.
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("下一步？"), threads[0]), id);
        // Four messages: the system prompt, the two stored turns and the new question. The store
        // then holds four turns as well, since the prompt is not kept as one.
        QCOMPARE(QJsonDocument::fromJson(m_stub.requests().last().body).object().value("messages").toArray().size(), 4);
        QCOMPARE(m_fixture->workspace->store().turns(askingChild, threads[0].id).size(), 4);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("usage");
        const int whole = int(AIStubAnswer::Delivery::whole);
        const int cut = int(AIStubAnswer::Delivery::cutShort);
        const QString closing = QStringLiteral("，请检查连接、密钥和模型。");
        // A 429 or 401 answer costs nothing and its row is set to zero. For the 500 and the
        // redirect below, the estimate made before sending stays as the charge.
        QTest::newRow("rate limit is refunded") << 429 << QByteArray("{}") << whole
                                                << (QStringLiteral("服务返回 HTTP 429") + closing) << "refunded";
        QTest::newRow("refused key is refunded") << 401 << QByteArray("{}") << whole
                                                 << (QStringLiteral("服务返回 HTTP 401") + closing) << "refunded";
        QTest::newRow("server error keeps the estimate") << 500 << QByteArray("{}") << whole
                                                         << (QStringLiteral("服务返回 HTTP 500") + closing) << "estimate";
        QTest::newRow("redirect keeps the estimate") << 301 << QByteArray("{}") << whole
                                                     << (QStringLiteral("服务返回 HTTP 301") + closing) << "estimate";
        QTest::newRow("malformed json") << 200 << QByteArray("{\"choices\":[") << whole
                                        << "未能读取数据，因为它的格式不正确。" << "estimate";
        QTest::newRow("stream cut short") << 200 << AIServiceStub::chatReply(QStringLiteral("长长的回答")) << cut
                                          << "服务器中途断开了连接。（错误 2）" << "estimate";
        // An answer without counts still succeeds, but there is nothing to settle with, so the
        // estimate stands and the token columns stay NULL.
        QTest::newRow("no token counts") << 200 << QByteArray(R"({"choices":[{"message":{"content":"好"}}]})") << whole
                                         << "" << "estimate";
        // The reply is withheld from the child, yet its counts are real and are charged: 10 × 2 +
        // 20 × 4 = 100 per million, which is the 0.0001 in the "settled" query.
        QTest::newRow("blocked reply") << 200 << AIServiceStub::chatReply(QStringLiteral("访问 www.example.com")) << whole
                                       << "这次回复不适合展示，请换个方式提问。" << "settled";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delivery);
        QFETCH(QString, outcome);
        QFETCH(QString, usage);
        // Captures by value, because the stub keeps this function after the method's locals are
        // gone.
        m_stub.answer = [=](const AIStubRequest &) { return AIStubAnswer{status, body, {}, AIStubAnswer::Delivery(delivery)}; };
        const QString question = QStringLiteral("问题？");
        const QString result = askOnce(*m_fixture->workspace, question);
        if (outcome.isEmpty()) {
            QCOMPARE(result.size(), 36);
        } else {
            QCOMPARE(result, outcome);
            // A failed first question leaves no conversation behind, not even one holding the
            // question alone.
            QVERIFY(m_fixture->workspace->store().threads(askingChild).isEmpty());
        }
        // The estimate: the prompt's and the text's bytes and 16 as input tokens at 2, the
        // 1200-token reply limit at 4, per million tokens.
        const qint64 input = AIWorkspace::systemPrompt(3).toUtf8().size() + question.toUtf8().size() + 16;
        const double estimate = (double(input) * 2 + 1200.0 * 4) / 1'000'000.0;
        const QHash<QString, QString> rows{
            {"refunded", "SELECT cost = 0 AND input = 0 AND output = 0 FROM usage"},
            {"settled", "SELECT abs(cost - 0.0001) < 1e-12 AND input = 10 AND output = 20 FROM usage"},
            {"estimate", QStringLiteral("SELECT abs(cost - %1) < 1e-12 AND input IS NULL AND output IS NULL FROM usage")
                             .arg(estimate, 0, 'g', 17)}};
        // The queries have no COUNT, so a second usage row would print a second line and fail the
        // comparison. The check covers the amount and that there is exactly one row.
        QCOMPARE(m_fixture->sql(rows.value(usage)), QStringLiteral("1"));
        QCOMPARE(m_fixture->workspace->usageRevision(), 1);
    }

    void timeoutKeepsTheEstimate()
    {
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, {}, {}, AIStubAnswer::Delivery::never}; };
        AIService service(AISession::transport(m_manager));
        service.requestTimeout = std::chrono::milliseconds(300);
        // A second workspace on the fixture's file: it finds the connection and the enabled use
        // that init() saved, but works with the shortened timeout.
        AIWorkspace workspace(AILocalStore::openSealed(m_fixture->path()), service);
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")), QStringLiteral("请求超时。（错误 4）"));
        // After a timeout the service may have done the work, so the row keeps a cost above 0 with
        // unknown token counts.
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage WHERE input IS NULL AND cost > 0"), QStringLiteral("1"));
    }

    void deadlineGivesTheEstimateBack()
    {
        m_stub.answer = [](const AIStubRequest &) {
            return AIStubAnswer{200, AIServiceStub::chatReply(QStringLiteral("慢慢地回答")), {}, AIStubAnswer::Delivery::trickle};
        };
        AIService service(AISession::transport(m_manager));
        // The stub trickles one byte of the body a second, so about two bytes arrive in this time
        // and the JSON cannot be complete. Data keeps coming, which makes this the limit on the
        // whole answer rather than a wait for silence.
        service.answerDeadline = std::chrono::milliseconds(2000);
        AIWorkspace workspace(AILocalStore::openSealed(m_fixture->path()), service);
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")), AINetworkFailure::pastDeadline().message());
        // Passing the deadline sets the row to zero, unlike the timeout above, where the estimate
        // stays.
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage WHERE cost = 0 AND input = 0 AND output = 0"), QStringLiteral("1"));
        QVERIFY(workspace.store().threads(askingChild).isEmpty());
    }

    void refusedConnectionIsRefundedAndGivenBack()
    {
        AIWorkspace &workspace = *m_fixture->workspace;
        AIConnection offline = m_connection;
        offline.address = QStringLiteral("https://127.0.0.1:1/v1");
        // The last argument is the connection as stored, so this edits it; addEnabled() passes
        // nullopt there to add a new one. The edited copy keeps its id, and the usage stays with
        // the same connection.
        workspace.saveConnection(offline, QStringLiteral("sk-child"), m_connection);
        // Offline, the child can try as often as they like: nothing uses up the day.
        for (int i = 0; i < 5; ++i)
            QVERIFY(askOnce(workspace, QStringLiteral("问题？")).startsWith(QStringLiteral("服务器拒绝了连接。")));
        // The rows of refunded tries remain, at zero. Five of them are more than the daily limit
        // of 3, and the question below still goes through, so such rows do not count against the
        // day.
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage WHERE cost = 0 AND input = 0 AND output = 0"), QStringLiteral("5"));
        workspace.saveConnection(m_connection, QStringLiteral("sk-child"), workspace.settings().profiles.first());
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")).size(), 36);
    }

    // The daily limit (3 here) counts the family's day: a new time zone on this computer,
    // whose day is another one, gives the child no new questions.
    void theDailyLimitCountsTheFamilysDay_data()
    {
        QTest::addColumn<QByteArray>("zoneBefore");
        QTest::addColumn<QByteArray>("zoneAfter");
        // These zones are UTC-12 and UTC+14. At 26 hours apart their local dates differ at any
        // moment, so the test does not depend on the hour it runs.
        QTest::newRow("zone moved east") << QByteArray("Etc/GMT+12") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("zone moved west") << QByteArray("Pacific/Kiritimati") << QByteArray("Etc/GMT+12");
    }

    void theDailyLimitCountsTheFamilysDay()
    {
        QFETCH(QByteArray, zoneBefore);
        QFETCH(QByteArray, zoneAfter);
        AIWorkspace &workspace = *m_fixture->workspace;
        // The family's day is taken from this zone, whatever TZ says.
        workspace.setFamilyZone([](const QUuid &) { return QTimeZone(QByteArrayLiteral("Asia/Shanghai")); });
        const QString used = QStringLiteral("今天的使用次数已用完。");
        qputenv("TZ", zoneBefore);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(askOnce(workspace, QStringLiteral("问题？")).size(), 36);
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")), used);
        // The process now has another local date. If the limit followed it, the three questions
        // above would belong to a different day and this one would pass.
        qputenv("TZ", zoneAfter);
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")), used);
        // reopen() destroys the workspace that `workspace` refers to, so the lines below go
        // through m_fixture instead. The zone function belongs to the old object and has to be set
        // again.
        m_fixture->reopen();
        m_fixture->workspace->setFamilyZone([](const QUuid &) { return QTimeZone(QByteArrayLiteral("Asia/Shanghai")); });
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), used);
    }

    // A question that never reached the service is given back to the day and to the month,
    // however often the child tries: past the daily limit of 3 here.
    void failuresBeforeSendingAreGivenBack_data()
    {
        QTest::addColumn<bool>("untrustedCertificate");
        QTest::newRow("refused connection") << false;
        QTest::newRow("certificate that does not verify") << true;
    }

    void failuresBeforeSendingAreGivenBack()
    {
        QFETCH(bool, untrustedCertificate);
        AIWorkspace &workspace = *m_fixture->workspace;
        // Started with start() and not startTrusted(), so its authority never joins this process's
        // TLS defaults and the handshake with it fails.
        AIServiceStub untrusted;
        QString error;
        if (untrustedCertificate)
            QVERIFY2(untrusted.start(&error), qPrintable(error));
        AIConnection failing = m_connection;
        failing.address = untrustedCertificate ? untrusted.address(QStringLiteral("/v1")) : QStringLiteral("https://127.0.0.1:1/v1");
        workspace.saveConnection(failing, QStringLiteral("sk-child"), m_connection);
        // Five tries against a limit of 3. Each must fail for its own reason: neither the sentence
        // for a used-up day nor a conversation id is accepted.
        for (int i = 0; i < 5; ++i) {
            const QString outcome = askOnce(workspace, QStringLiteral("问题？"));
            QVERIFY2(outcome != QStringLiteral("今天的使用次数已用完。") && outcome.size() != 36, qPrintable(outcome));
        }
        // The failed handshake comes before any HTTP, so the stub has no request to record. In the
        // refused case this stub was never started and the list is empty anyway.
        QVERIFY(untrusted.requests().isEmpty());
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage WHERE cost = 0 AND input = 0 AND output = 0"), QStringLiteral("5"));
        // The month is asked for by the connection's id, which `failing` shares with m_connection.
        QCOMPARE(workspace.store().monthUsage(failing.id, Date::now()).cost, 0.0);
        workspace.saveConnection(m_connection, QStringLiteral("sk-child"), workspace.settings().profiles.first());
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")).size(), 36);
    }

    void messageLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("outcome");
        const QString limit = QStringLiteral("每次可发送 4000 字和最多 4 张图片。");
        // Both limits are inclusive: 4000 characters with 4 pictures pass together, while one more
        // of either fails. Characters are counted here, not bytes, as these 4000 take 12,000 bytes
        // in UTF-8.
        QTest::newRow("4000 and 4 pictures") << QString(4000, u'字') << 4 << "";
        QTest::newRow("4001") << QString(4001, u'a') << 0 << limit;
        QTest::newRow("5 pictures") << "看" << 5 << limit;
        // White space alone counts as no question, and gives the same sentence as too much text.
        // With a picture, empty text is accepted.
        QTest::newRow("blank") << " \n " << 0 << limit;
        QTest::newRow("picture alone") << "" << 1 << "";
    }

    void messageLimits()
    {
        QFETCH(QString, text);
        QFETCH(int, pictures);
        QFETCH(QString, outcome);
        const QList<QByteArray> images(pictures, QByteArray(1000, 'p'));
        const QString result = askOnce(*m_fixture->workspace, text, std::nullopt, images);
        if (outcome.isEmpty())
            QCOMPARE(result.size(), 36);
        else
            QCOMPARE(result, outcome);
        // There is no text to make a title from, so the conversation gets a stock one.
        if (pictures == 1 && text.isEmpty())
            QCOMPARE(m_fixture->workspace->store().threads(askingChild).first().title, QStringLiteral("图片提问"));
    }

    void conversationSize()
    {
        // The prompt is 115 bytes; with 16 for the turn, 79869 bytes of text reach 80000.
        const QString prompt = AIWorkspace::systemPrompt(3);
        QCOMPARE(prompt.toUtf8().size(), 115);
        QList<ChatTurn> turns{{QUuid::createUuid(), "user", QString(79869, u'a'), {}}};
        const QString route = *m_fixture->workspace->currentRoute();
        // complete() is called directly because send() would already stop a text this long at 4000
        // characters.
        QCOMPARE(failureOf(m_fixture->workspace->complete(askingChild, route, turns, prompt)), QString());
        // One byte more makes 80001 and is refused, so 80000 itself is still allowed.
        turns[0].text.append(u'a');
        QCOMPARE(failureOf(m_fixture->workspace->complete(askingChild, route, turns, prompt)),
                 QStringLiteral("这段对话较长，请新建对话再提问。"));
        turns[0].text = QStringLiteral("图");
        // Four pictures of 6,291,456 bytes make 25,165,824, and the single byte added next goes
        // past that. The sentence expected is the one for a long conversation, not the one send()
        // gives for more than 4 pictures.
        turns[0].images = QList<QByteArray>(4, QByteArray(6'291'456, 'p'));
        turns[0].images.append(QByteArray(1, 'p'));
        QCOMPARE(failureOf(m_fixture->workspace->complete(askingChild, route, turns, prompt)),
                 QStringLiteral("这段对话较长，请新建对话再提问。"));
        // Of the three calls only the first is counted; both kinds of oversize are refused before
        // a usage row is made.
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage"), QStringLiteral("1"));
    }

    void longReplyIsCut()
    {
        // The reply is cut to its first 8000 characters and kept, not rejected.
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, AIServiceStub::chatReply(QString(9000, u'答')), {}, {}}; };
        askOnce(*m_fixture->workspace, QStringLiteral("问题？"));
        const AIThread thread = m_fixture->workspace->store().threads(askingChild).first();
        QCOMPARE(m_fixture->workspace->store().turns(askingChild, thread.id).last().text.size(), 8000);
    }

    void replyIsCleaned()
    {
        m_stub.answer = [](const AIStubRequest &) {
            // Replies are masked like questions: the nickname is replaced and the number is
            // hidden, here with a hyphen inside it. It is the masked text that is stored.
            return AIStubAnswer{200, AIServiceStub::chatReply(QStringLiteral("乐乐，请拨打 010-12345678")), {}, {}};
        };
        askOnce(*m_fixture->workspace, QStringLiteral("问题？"));
        const AIThread thread = m_fixture->workspace->store().threads(askingChild).first();
        QCOMPARE(m_fixture->workspace->store().turns(askingChild, thread.id).last().text, QStringLiteral("小明，请拨打 （已隐去）"));
    }

    void refusalsBeforeSending()
    {
        AIWorkspace &workspace = *m_fixture->workspace;
        // This is the one question meant to arrive. The counts at the end rest on it: one request
        // and one usage row after all the refusals.
        askOnce(workspace, QStringLiteral("问题？"));
        AIThread thread = workspace.store().threads(askingChild).first();
        AIThread stale = thread;
        // A destination that no longer equals the current route is enough to refuse, before
        // anything is sent.
        stale.destination += QStringLiteral("X");
        QCOMPARE(askOnce(workspace, QStringLiteral("再问"), stale), QStringLiteral("此会话属于之前的服务配置，请新建对话。"));
        // `active` says no from the first time it is asked, so the question is cancelled without a
        // request.
        QCOMPARE(askOnce(workspace, QStringLiteral("再问"), std::nullopt, {}, [] { return false; }), QStringLiteral("cancelled"));
        workspace.setUse(false, 3);
        QCOMPARE(askOnce(workspace, QStringLiteral("再问"), thread), QStringLiteral("请家长先启用当前配置，再开始新对话。"));
        workspace.setUse(true, 3);
        // A new route generation closes the old conversation.
        AIConnection moved = workspace.settings().profiles.first();
        // Address, format and key change together here, so the test does not tell which of them
        // closes the conversation.
        moved.address = m_stub.address("/v1/");
        moved.format = ProviderFormat::messages;
        workspace.saveConnection(moved, QStringLiteral("sk-new"), workspace.settings().profiles.first());
        QCOMPARE(askOnce(workspace, QStringLiteral("再问"), thread), QStringLiteral("此会话属于之前的服务配置，请新建对话。"));
        QCOMPARE(m_stub.requests().size(), 1);
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage"), QStringLiteral("1"));
    }

    // The parents switch the default while the reply is on its way: the reply is dropped.
    void settingsChangedDuringTheRequest()
    {
        AIWorkspace &workspace = *m_fixture->workspace;
        AIConnection other = testConnection(m_stub.address("/other"), ProviderFormat::chat);
        // Saved without a key and as the second connection, so the first one stays the default
        // until the stub's answer switches it.
        workspace.saveConnection(other, std::nullopt, std::nullopt);
        const QUuid otherID = workspace.settings().profiles.last().id;
        // Runs in the stub while askOnce waits in its nested event loop, so the switch falls
        // between sending and receiving. The workspace is held by reference and must outlive the
        // request; the id is a copy.
        m_stub.answer = [&workspace, otherID](const AIStubRequest &) {
            workspace.setDefault(otherID);
            return AIStubAnswer{200, AIServiceStub::chatReply(QStringLiteral("好"), 10, 10), {}, {}};
        };
        QCOMPARE(askOnce(workspace, QStringLiteral("问题？")), QStringLiteral("cancelled"));
        QVERIFY(workspace.store().threads(askingChild).isEmpty());
        // The reply is dropped but its tokens were used, so the row is settled with the real
        // counts.
        QCOMPARE(m_fixture->sql("SELECT input, output FROM usage"), QStringLiteral("10|10"));
        QCOMPARE(workspace.usageRevision(), 1);
    }

    // The child edits the stored settings to send questions to an address of their own: the
    // edit is damage, and when a parent saves the settings without noticing it, the parents'
    // key is still not handed out for that address. Nothing is sent.
    void editedAddressGetsNoKey()
    {
        // The settings are a blob, hence the casts to text and back. The closing quote in the
        // pattern limits the change to a value that ends in /v1.
        m_fixture->sql(QStringLiteral("UPDATE settings SET data = CAST(replace(CAST(data AS TEXT), '/v1\"', "
                                      "'/stolen\"') AS BLOB)"));
        // A new workspace has to read the edited file.
        m_fixture->reopen();
        QVERIFY(m_fixture->workspace->settings().profiles.first().address.endsWith(QStringLiteral("/stolen")));
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), AILimitsSeal::damageSentence());
        // Stands for the parent's unsuspecting save. Afterwards the damage sentence is gone, and
        // what still stops the question is that the key must be entered again for this address.
        m_fixture->workspace->setUse(true, 3);
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), QStringLiteral("请家长重新填写此配置的 API Key。"));
        QVERIFY(m_stub.requests().isEmpty());
    }

    void inactiveWhenTheReplyArrives()
    {
        int calls = 0;
        // `active` says yes once, which lets the question go out, and no from then on. The reply
        // therefore arrives for a child who has left: nothing is stored, but the use is counted.
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？"), std::nullopt, {}, [&calls] { return ++calls == 1; }),
                 QStringLiteral("cancelled"));
        QVERIFY(m_fixture->workspace->store().threads(askingChild).isEmpty());
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage"), QStringLiteral("1"));
    }

    // The daily limit (3) holds after a restart and when the clock is set back; the next
    // day starts afresh. The budget (10 a month) holds across a restart too.
    void limitsAcrossRestartAndClockChange()
    {
        ManualClock clock(Date::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC)).unixSeconds());
        // The manual clock is declared first, so it outlives the scope that puts it in use.
        const ScopedClock scoped(clock);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")).size(), 36);
        const QString used = QStringLiteral("今天的使用次数已用完。");
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), used);
        m_fixture->reopen();
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), used);
        // From 10:00 to 05:00 UTC is still the same day, so turning the clock back frees no
        // question.
        clock.setWallTime(clock.wallTime() - 5 * 3600);
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), used);
        // Now 05:00 on the next day, only 19 hours after the first questions: the limit goes by
        // calendar day and not by a sliding 24 hours.
        clock.setWallTime(clock.wallTime() + 24 * 3600);
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")).size(), 36);
        // Three on the first day and one on the second; the refused tries never reached the stub.
        QCOMPARE(m_stub.requests().size(), 4);

        // Spend the month's budget: a reply that costs 9.99 leaves less than the next estimate.
        m_stub.answer = [](const AIStubRequest &) {
            // 4,995,000 × 2 per million is 9.99. With the four earlier questions at 0.004 each the
            // month stands at 10.006. This one still goes out, because before sending it is
            // weighed by its small estimate and not by what the reply will cost.
            return AIStubAnswer{200, AIServiceStub::chatReply(QStringLiteral("好"), 4'995'000, 0), {}, {}};
        };
        // Another day on, within the same month: the daily count starts afresh while the spending
        // stays.
        clock.setWallTime(clock.wallTime() + 24 * 3600);
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")).size(), 36);
        m_fixture->reopen();
        QCOMPARE(askOnce(*m_fixture->workspace, QStringLiteral("问题？")), QStringLiteral("此配置的月预算不足。"));
    }

private:
    AIServiceStub m_stub;
    std::shared_ptr<QNetworkAccessManager> m_manager = AISession::makeManager();
    std::unique_ptr<AIWorkspaceFixture> m_fixture;
    // The connection as init() stored it, with its id, used to edit it and to restore it.
    AIConnection m_connection;
};

KIVORA_REGISTER_TEST(AIWorkspaceAskingTest)
#include "AIWorkspaceAskingTest.moc"
