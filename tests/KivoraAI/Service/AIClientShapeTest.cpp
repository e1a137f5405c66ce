/*
 * Puts the same question or model list request on a local stub twice, once through AIService and
 * once through a client library run by node, and compares the two records field by field. The
 * order is fixed: a test calls the service first, then runClient, then compareLastTwo, which takes
 * index 0 as the program's request and index 1 as the library's. The stub and the installed
 * libraries are set up once and shared by all rows. The balance test takes another path: its
 * program request comes from a recording transport, and only the library's reaches the stub.
 */
#include "KivoraAI/Service/AIService.h"
#include "KivoraAI/Service/AISession.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/KivoraAI/Support/AIServiceTesting.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The environment variable is the root of the source tree; if it is unset, the result is a path
// from the file system root.
QString clientScriptFolder()
{
    return qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/tests/KivoraAI/Support/ai-clients");
}

// Pictures travel as base64 text because JSON cannot hold raw bytes. A turn without pictures still
// gets an images field, an empty array. The turn's id is left out.
QJsonObject clientTurn(const ChatTurn &turn)
{
    QJsonArray images;
    for (const QByteArray &image : turn.images)
        images.append(QString::fromLatin1(image.toBase64()));
    return {{"role", turn.role}, {"text", turn.text}, {"images", images}};
}

// The headers whose presence and value the wire formats fix.
const QList<QByteArray> comparedHeaders{"authorization", "x-api-key", "anthropic-version", "content-type"};

} // namespace

// The services' own client libraries (from npm, run by node) send the same inputs to the
// same stand-in; what they send is what the program must send.
class AIClientShapeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_stub.startTrusted(&error), qPrintable(error));
        // One handler serves both formats and both sides, choosing by path; a path that matches no
        // test gets a chat reply. The model path is matched with contains, so a query after it
        // does no harm. The list entry has both an object and a type field for the two formats,
        // and has_more false tells a client that pages to ask for no second page.
        m_stub.answer = [](const AIStubRequest &request) {
            if (request.path == "/user/balance")
                return AIStubAnswer{200, R"({"is_available":true,"balance_infos":[]})", {}, {}};
            if (request.path.contains("models"))
                return AIStubAnswer{200, R"({"data":[{"id":"m","object":"model","type":"model"}],"has_more":false,"object":"list"})", {}, {}};
            if (request.path.endsWith("/messages"))
                return AIStubAnswer{200, AIServiceStub::messagesReply("答"), {}, {}};
            return AIStubAnswer{200, AIServiceStub::chatReply("答"), {}, {}};
        };
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(clientScriptFolder() + QStringLiteral("/install.sh"), {m_clients});
        // The wait is ten minutes at most. A script that cannot start, runs out of time or exits
        // with an error skips the whole class, because QSKIP in initTestCase skips every test in
        // it. The merged channels put the script's error output into the message too.
        if (!install.waitForFinished(600'000) || install.exitCode() != 0)
            QSKIP(qPrintable("npm could not install the client libraries: " + QString::fromLocal8Bit(install.readAll())));
    }

    // Qt Test calls this before each data row as well. Without it the second row's requests would
    // land at indexes 2 and 3, and the check for exactly two would fail.
    void init() { m_stub.clearRequests(); }

    void questions_data()
    {
        QTest::addColumn<ProviderFormat>("format");
        QTest::addColumn<bool>("pictures");
        QTest::newRow("chat, text") << ProviderFormat::chat << false;
        QTest::newRow("chat, pictures") << ProviderFormat::chat << true;
        QTest::newRow("messages, text") << ProviderFormat::messages << false;
        QTest::newRow("messages, pictures") << ProviderFormat::messages << true;
    }

    void questions()
    {
        QFETCH(ProviderFormat, format);
        QFETCH(bool, pictures);
        // The last turn has no text. With pictures it is a turn of pictures alone, without them it
        // is wholly empty, so both edge cases are held against the library.
        QList<ChatTurn> turns{{QUuid::createUuid(), "user", "这道题怎么做？", {}},
                              {QUuid::createUuid(), "assistant", "先看条件。", {}},
                              {QUuid::createUuid(), "user", "", {}}};
        if (pictures) {
            turns[0].images = {QByteArray("\xff\xd8\xff\xe0 first", 9), QByteArray("second picture")};
            turns[2].images = {QByteArray("third")};
        }
        // The stub is not the official OpenAI host, so the program names the token limit
        // max_tokens even in chat format. That is why the job below passes the same name as
        // tokenKey.
        const AIConnection connection = testConnection(m_stub.address("/v1"), format);
        const QString system = QStringLiteral("你是小学3年级孩子的学习助手。");
        // The reply is dropped, since only the recorded request matters here. The call must be
        // complete before runClient starts, or the two records could change places.
        awaited(AIService(AISession::transport(m_manager)).send(connection, "sk-shape", system, turns, 1200));

        QJsonArray clientTurns;
        for (const ChatTurn &turn : turns)
            clientTurns.append(clientTurn(turn));
        const bool chat = format == ProviderFormat::chat;
        // The chat library appends its path to an address that already ends in /v1, while the
        // Anthropic library adds /v1 itself and so gets the bare address. Both must arrive at the
        // path the program used.
        runClient({{"client", chat ? "openai" : "anthropic"},
                   {"baseURL", chat ? m_stub.address("/v1") : m_stub.address()},
                   {"apiKey", "sk-shape"},
                   {"kind", "question"},
                   {"model", connection.model},
                   {"system", system},
                   {"turns", clientTurns},
                   {"tokenKey", "max_tokens"},
                   {"tokenLimit", 1200}});
        compareLastTwo();
    }

    void modelLists_data()
    {
        QTest::addColumn<ProviderFormat>("format");
        QTest::newRow("chat") << ProviderFormat::chat;
        QTest::newRow("messages") << ProviderFormat::messages;
    }

    void modelLists()
    {
        QFETCH(ProviderFormat, format);
        const AIConnection connection = testConnection(m_stub.address("/v1"), format);
        QCOMPARE(awaited(AIService(AISession::transport(m_manager)).models(connection, "sk-shape")),
                 QStringList{"m"});
        const bool chat = format == ProviderFormat::chat;
        runClient({{"client", chat ? "openai" : "anthropic"},
                   {"baseURL", chat ? m_stub.address("/v1") : m_stub.address()},
                   {"apiKey", "sk-shape"},
                   {"kind", "models"}});
        compareLastTwo();
    }

    // The balance goes to the official host only: the program's request is taken from the
    // service client, the library's is a plain GET of the same path through the stand-in.
    void balanceQuery()
    {
        // The program's request is addressed to the official host, so it is kept here instead of
        // being sent, and the canned answer comes back at once.
        RecordingTransport recording;
        *recording.answer = {200, R"({"balance_infos":[{"currency":"CNY","total_balance":"1.00"}]})"};
        AIConnection official = AIConnection::fromPreset(ProviderPreset::deepSeek);
        official.model = QStringLiteral("deepseek-chat");
        QCOMPARE(awaited(AIService(recording.transport()).balance(official, "sk-shape")), QStringLiteral("CNY 1.00"));
        const AIHttpRequest ours = recording.requests->first();
        runClient({{"client", "openai"}, {"baseURL", m_stub.address()}, {"apiKey", "sk-shape"}, {"kind", "get"},
                   {"path", ours.url.path()}});
        const AIStubRequest theirs = m_stub.requests().last();
        QCOMPARE(ours.method, theirs.method);
        QCOMPARE(ours.url.path().toUtf8(), theirs.path);
        QCOMPARE(ours.header("authorization"), theirs.headers.value("authorization"));
        // The content type is checked on the program's side alone, not against the library's.
        QVERIFY(ours.header("content-type").isEmpty());
        QVERIFY(theirs.body.isEmpty());
    }

private:
    // Hands the job to the node script as JSON on standard input and waits for it to end. A failed
    // check returns from this helper only, so the calling test still goes on to its next step.
    void runClient(const QJsonObject &job)
    {
        QProcess node;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Node does not know the stub's certificate authority and reads this variable when it
        // starts, so it has to be in the environment before the process is launched.
        environment.insert("NODE_EXTRA_CA_CERTS", m_stub.caFile());
        environment.insert("NODE_PATH", m_clients + "/node_modules");
        node.setProcessEnvironment(environment);
        node.setWorkingDirectory(m_clients);
        // QFile::copy does not overwrite, so the copy of an earlier run goes first. The script has
        // to lie beside node_modules because an ES module looks up packages from its own folder
        // upwards.
        QFile::remove(m_clients + "/send-with-clients.mjs");
        QVERIFY(QFile::copy(clientScriptFolder() + "/send-with-clients.mjs", m_clients + "/send-with-clients.mjs"));
        // The spy is connected before the start, so that a quick exit cannot slip by unseen.
        QSignalSpy finished(&node, &QProcess::finished);
        node.start(QStringLiteral("node"), {m_clients + "/send-with-clients.mjs"});
        QVERIFY(node.waitForStarted());
        node.write(QJsonDocument(job).toJson(QJsonDocument::Compact));
        // Closing the channel gives the script its end of input.
        node.closeWriteChannel();
        // The stub answers on this thread's event loop while node waits for it.
        QVERIFY(finished.wait(120'000));
        QVERIFY2(node.exitCode() == 0, node.readAllStandardError().constData());
    }

    // The program's request and the client library's, field by field.
    void compareLastTwo()
    {
        // A retry or a second page would make a third request and fail here, before the indexes
        // are used.
        QCOMPARE(m_stub.requests().size(), 2);
        const AIStubRequest ours = m_stub.requests()[0];
        const AIStubRequest theirs = m_stub.requests()[1];
        QCOMPARE(ours.method, theirs.method);
        // Only the library's query is cut off: /v1/models?x=1 counts as /v1/models. The program's
        // path is compared whole.
        QCOMPARE(ours.path, theirs.path.split('?').first());
        // Presence is compared as well as value, because value() gives the same empty result for a
        // missing header and an empty one.
        for (const QByteArray &header : comparedHeaders) {
            QCOMPARE(ours.headers.contains(header), theirs.headers.contains(header));
            QCOMPARE(ours.headers.value(header), theirs.headers.value(header));
        }
        if (ours.body.isEmpty()) {
            QVERIFY(theirs.body.isEmpty());
            return;
        }
        const QJsonObject ourBody = QJsonDocument::fromJson(ours.body).object();
        const QJsonObject theirBody = QJsonDocument::fromJson(theirs.body).object();
        // QJsonObject sorts its keys, so the order of fields on the wire does not matter. This
        // check must come before the loop, which walks the program's keys only and would not
        // notice a field that the library alone sends.
        QCOMPARE(QStringList(ourBody.keys()), QStringList(theirBody.keys()));
        for (const QString &key : ourBody.keys())
            QCOMPARE(ourBody.value(key), theirBody.value(key));
    }

    AIServiceStub m_stub;
    std::shared_ptr<QNetworkAccessManager> m_manager = AISession::makeManager();
    // The folder that install.sh gets as its argument and where node later runs, with node_modules
    // and the copied script in it.
    QString m_clients = qEnvironmentVariable("KIVORA_AI_CLIENTS_DIR");
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
KIVORA_REGISTER_TEST(AIClientShapeTest)
#include "AIClientShapeTest.moc"
