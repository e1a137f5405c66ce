/*
 * Sends requests over a real QNetworkAccessManager and checks the reply, or the exception, that
 * comes out at the other end. A test that talks to the stub sets m_stub.answer first, awaits the
 * call and then looks at the requests the stub recorded. The record is cleared before each test
 * but the answer is not, so a test must not rely on the one it finds. Failures come in three
 * types: ProviderRejection has an HTTP status, AINetworkFailure a network error code, and
 * PairingFailure is read for its message.
 */
#include "KivoraAI/Service/AINetworkFailure.h"
#include "KivoraAI/Service/AIService.h"
#include "KivoraAI/Service/AISession.h"
#include "KivoraAI/Service/ProviderRejection.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/KivoraAI/Support/AIServiceTesting.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// The live HTTP session against a loopback HTTPS stand-in for the services.
class AIServiceTest : public QObject {
    Q_OBJECT

private slots:
    // A failed check in initTestCase keeps the other tests from running, so none of them meets a
    // stub that did not start.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_stub.startTrusted(&error), qPrintable(error));
    }

    // This runs before each data row too, so a count of requests is the count of one row.
    void init() { m_stub.clearRequests(); }

    // The same key, sk-stub, has to show up as a Bearer value in one format and bare in a header
    // of its own in the other.
    void questionInBothFormats_data()
    {
        QTest::addColumn<ProviderFormat>("format");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("credentialHeader");
        QTest::addColumn<QByteArray>("credential");
        QTest::newRow("chat") << ProviderFormat::chat << QByteArray("/v1/chat/completions") << QByteArray("authorization")
                              << QByteArray("Bearer sk-stub");
        QTest::newRow("messages") << ProviderFormat::messages << QByteArray("/v1/messages") << QByteArray("x-api-key")
                                  << QByteArray("sk-stub");
    }

    void questionInBothFormats()
    {
        QFETCH(ProviderFormat, format);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, credentialHeader);
        QFETCH(QByteArray, credential);
        // The format is captured by value because the handler stays in the stub after this
        // function has returned. The counts 7 and 8 differ so that swapped input and output would
        // show.
        m_stub.answer = [format](const AIStubRequest &) {
            const QString text = QStringLiteral("答案");
            return AIStubAnswer{200, format == ProviderFormat::chat ? AIServiceStub::chatReply(text, 7, 8)
                                                                   : AIServiceStub::messagesReply(text, 7, 8),
                                {}, {}};
        };
        const AIReply reply = awaited(liveService().send(testConnection(m_stub.address("/v1"), format), "sk-stub",
                                                                "系统", {{QUuid::createUuid(), "user", "问", {}}}, 1200));
        QCOMPARE(reply.text, QStringLiteral("答案"));
        QCOMPARE(reply.input, 7);
        QCOMPARE(reply.output, 8);
        // Exactly one request: a question that was answered is not sent again.
        QCOMPARE(m_stub.requests().size(), 1);
        const AIStubRequest request = m_stub.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.headers.value(credentialHeader), credential);
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QVERIFY(!request.headers.contains("cookie"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value("model").toString(), QStringLiteral("stub-model"));
    }

    // Covers three stages at which a question can fail: the status, the reading of the body, and
    // the transfer itself. The delivery is stored as an int and cast back to its enum in
    // failures().
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<QString>("text");
        const int whole = int(AIStubAnswer::Delivery::whole);
        QTest::newRow("401") << 401 << QByteArray("{}") << whole << "服务返回 HTTP 401，请检查连接、密钥和模型。";
        QTest::newRow("429") << 429 << QByteArray("{}") << whole << "服务返回 HTTP 429，请检查连接、密钥和模型。";
        QTest::newRow("500") << 500 << QByteArray("{}") << whole << "服务返回 HTTP 500，请检查连接、密钥和模型。";
        // The status is 200, so the failure comes from the body. Broken JSON and valid JSON that
        // is not an object have different messages, hence the next row.
        QTest::newRow("malformed json") << 200 << QByteArray("{\"choices\":") << whole
                                        << "未能读取数据，因为它的格式不正确。";
        QTest::newRow("json array") << 200 << QByteArray("[]") << whole << "服务返回了无法读取的内容。";
        // A reply that ends early is reported as a lost connection, not as broken JSON, although
        // the status was 200.
        QTest::newRow("cut short") << 200 << AIServiceStub::chatReply(QStringLiteral("很长的回答")) << int(AIStubAnswer::Delivery::cutShort)
                                   << "服务器中途断开了连接。（错误 2）";
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delivery);
        QFETCH(QString, text);
        // The fetched values are copied, since the stub keeps the handler beyond this call.
        m_stub.answer = [=](const AIStubRequest &) {
            return AIStubAnswer{status, body, {}, AIStubAnswer::Delivery(delivery)};
        };
        QCOMPARE(failureOf(liveService().send(chatConnection(), "k", "s", {{QUuid::createUuid(), "user", "问", {}}}, 10)),
                 text);
    }

    // The redirect is the answer: the key never goes to the address it names.
    void redirectIsNotFollowed()
    {
        // The target of the redirect would answer with a good reply, so a client that followed it
        // would succeed and run into QFAIL.
        m_stub.answer = [this](const AIStubRequest &request) {
            if (request.path == "/elsewhere")
                return AIStubAnswer{200, AIServiceStub::chatReply("followed"), {}, {}};
            return AIStubAnswer{302, "{}", {{"Location", m_stub.address("/elsewhere").toUtf8()}}, {}};
        };
        try {
            awaited(liveService().send(chatConnection(), "k", "s", {}, 10));
            QFAIL("a redirect was followed");
        } catch (const ProviderRejection &rejection) {
            QCOMPARE(rejection.status(), 302);
            QCOMPARE(rejection.message(), QStringLiteral("服务返回 HTTP 302，请检查连接、密钥和模型。"));
        }
        // The count shows that nothing was sent to the second address, which the exception alone
        // would not prove.
        QCOMPARE(m_stub.requests().size(), 1);
    }

    // The stub takes the request and never answers, so the 300 ms limit has to end the wait.
    void timeout()
    {
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, {}, {}, AIStubAnswer::Delivery::never}; };
        AIService service = liveService();
        service.requestTimeout = std::chrono::milliseconds(300);
        try {
            awaited(service.send(chatConnection(), "k", "s", {}, 10));
            QFAIL("no time-out");
        } catch (const AINetworkFailure &failure) {
            QCOMPARE(failure.code(), QNetworkReply::TimeoutError);
            // A time-out leaves open whether the service got the request, so it must not be
            // reported as never reached. Compare refusedConnectionNeverReachedTheService, where
            // that is certain.
            QVERIFY(!failure.neverReachedService());
        }
    }

    // A service that keeps a byte moving never trips the pause time-out: the deadline ends
    // the request.
    void trickledAnswerEndsAtTheDeadline()
    {
        // Leading spaces are legal in JSON: they give the stub more bytes to trickle and leave the
        // reply valid, so only the deadline can make this call fail.
        m_stub.answer = [](const AIStubRequest &) {
            return AIStubAnswer{200, QByteArray(20, ' ') + AIServiceStub::chatReply("x"), {}, AIStubAnswer::Delivery::trickle};
        };
        AIService service = liveService();
        // Only the deadline is shortened; requestTimeout keeps its default.
        service.answerDeadline = std::chrono::milliseconds(2500);
        try {
            awaited(service.send(chatConnection(), "k", "s", {}, 10));
            QFAIL("the trickled answer was waited for");
        } catch (const AINetworkFailure &failure) {
            // The error code is the same as for a pause that lasts too long, so passedDeadline()
            // is what tells the two apart.
            QVERIFY(failure.passedDeadline());
            QCOMPARE(failure.code(), QNetworkReply::TimeoutError);
            QVERIFY(!failure.neverReachedService());
        }
    }

    // The limit lies somewhere between the two rows: 3 MiB is 3,145,728 bytes and must be read,
    // 50,000,000 bytes must be refused.
    void answerSizeIsBounded_data()
    {
        QTest::addColumn<qint64>("textBytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("3 MiB answer") << qint64(3) * 1024 * 1024 << true;
        QTest::newRow("50 MB answer") << qint64(50'000'000) << false;
    }

    void answerSizeIsBounded()
    {
        QFETCH(qint64, textBytes);
        QFETCH(bool, read);
        // The letter a is one byte in UTF-8, so the number of characters equals the number of
        // bytes and can be compared with textBytes below. The JSON around it makes the body
        // slightly larger.
        const QByteArray body = AIServiceStub::chatReply(QString(qsizetype(textBytes), u'a'));
        m_stub.answer = [body](const AIStubRequest &) { return AIStubAnswer{200, body, {}, {}}; };
        try {
            const AIReply reply = awaited(liveService().send(chatConnection(), "k", "s", {}, 10));
            // Reaching this line in the 50 MB row means the limit did not hold. In the catch block
            // the check is the reverse, and prints the failure if the small answer was refused.
            QVERIFY(read);
            QCOMPARE(reply.text.size(), textBytes);
        } catch (const PairingFailure &failure) {
            QVERIFY2(!read, failure.what());
            QCOMPARE(failure.message(), AISession::answerTooLargeText);
        }
    }

    void cookiesAreNeitherKeptNorSent()
    {
        m_stub.answer = [](const AIStubRequest &) {
            return AIStubAnswer{200, AIServiceStub::chatReply("x"), {{"Set-Cookie", "session=abc; Path=/"}}, {}};
        };
        // Both calls share one service and manager, and Path=/ makes the cookie valid for any
        // path. A cookie jar that kept it would therefore send it with the second request.
        const AIService service = liveService();
        awaited(service.send(chatConnection(), "k", "s", {}, 10));
        awaited(service.send(chatConnection(), "k", "s", {}, 10));
        QCOMPARE(m_stub.requests().size(), 2);
        QVERIFY(!m_stub.requests().last().headers.contains("cookie"));
    }

    void refusedConnectionNeverReachedTheService()
    {
        // Port 0 lets the system pick a free port. Once the server is closed nothing listens
        // there, so the connection is refused before a request can be sent.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        try {
            awaited(liveService().send(testConnection(QStringLiteral("https://127.0.0.1:%1").arg(port),
                                                             ProviderFormat::chat),
                                              "k", "s", {}, 10));
            QFAIL("no failure");
        } catch (const AINetworkFailure &failure) {
            QVERIFY(failure.neverReachedService());
        }
    }

    void modelListGetHasNoBody()
    {
        // The ids are given out of order, so the expected list also shows that names come back
        // sorted.
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, R"({"data":[{"id":"m2"},{"id":"m1"}]})", {}, {}}; };
        const QStringList names = awaited(liveService().models(chatConnection(), "k"));
        QCOMPARE(names, (QStringList{"m1", "m2"}));
        const AIStubRequest request = m_stub.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/v1/models"));
        QVERIFY(!request.headers.contains("content-type"));
    }

private:
    // Each call makes a new service, so a time limit that one test sets does not reach the next.
    // The manager below it is shared.
    AIService liveService() const { return AIService(AISession::transport(m_manager)); }
    AIConnection chatConnection() const { return testConnection(m_stub.address("/v1"), ProviderFormat::chat); }

    AIServiceStub m_stub;
    // One manager serves the whole class; a cookie or other state it kept would carry over from
    // test to test.
    std::shared_ptr<QNetworkAccessManager> m_manager = AISession::makeManager();
};

KIVORA_REGISTER_TEST(AIServiceTest)
#include "AIServiceTest.moc"
