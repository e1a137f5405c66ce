/*
 * Checks the addresses, headers and JSON that AIService builds and how it reads an answer, without
 * a network. RecordingTransport hands back the answer a test has put in *recording.answer and
 * keeps each request for inspection. The answer can be changed between calls on the same service,
 * which the longer tests use to go through several cases. A call either yields a value through
 * awaited or throws; failureOf turns the failure into its text for comparison.
 */
#include "KivoraAI/Service/AIService.h"
#include "KivoraAI/Service/ProviderRejection.h"
#include "tests/KivoraAI/Support/AIServiceTesting.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// A body that is empty or not a JSON object gives an empty object, so a wrong request fails the
// comparison that follows.
QJsonObject sentBody(const AIHttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Four shapes of turn in a fixed order: text with two pictures, text alone, a picture alone, and
// nothing at all. The tests below rely on the positions and on the picture bytes, so a change here
// changes their expected counts and base64 strings.
QList<ChatTurn> wireTurns()
{
    return {{QUuid::createUuid(), "user", "看图", {QByteArray("one"), QByteArray("two")}},
            {QUuid::createUuid(), "assistant", "好的", {}},
            {QUuid::createUuid(), "user", "", {QByteArray("three")}},
            {QUuid::createUuid(), "user", "", {}}};
}

} // namespace

// Each test has a RecordingTransport of its own, so no answer or request passes from one to
// another.
class AIServiceWireTest : public QObject {
    Q_OBJECT

private slots:
    // The name of the limit depends on host and format together. The host is matched without
    // regard to case, and the messages format uses max_tokens even on the OpenAI host.
    void tokenLimitKey_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ProviderFormat>("format");
        QTest::addColumn<QString>("key");
        QTest::newRow("official openai") << "https://api.openai.com/v1" << ProviderFormat::chat << "max_completion_tokens";
        QTest::newRow("official openai, capitals") << "https://API.OpenAI.com/v1" << ProviderFormat::chat
                                                   << "max_completion_tokens";
        QTest::newRow("other host") << "https://api.deepseek.com" << ProviderFormat::chat << "max_tokens";
        QTest::newRow("messages on openai host") << "https://api.openai.com/v1" << ProviderFormat::messages
                                                 << "max_tokens";
    }

    void tokenLimitKey()
    {
        QFETCH(QString, address);
        QFETCH(ProviderFormat, format);
        QFETCH(QString, key);
        // The answer has both a choices and a content field, so one body can be read in either
        // format.
        RecordingTransport recording;
        *recording.answer = {200, R"({"choices":[{"message":{"content":"x"}}],"content":[{"type":"text","text":"x"}]})"};
        const AIService service(recording.transport());
        awaited(service.send(testConnection(address, format), "k", "sys", wireTurns(), 1200));
        const QJsonObject body = sentBody(recording.requests->first());
        QCOMPARE(body.value(key).toInt(), 1200);
        // Chat sends the model, the messages and the limit, which makes 3. The messages format has
        // system as a field of its own, which makes 4. The exact size also shows that the limit is
        // not sent under both names.
        QCOMPARE(body.size(), format == ProviderFormat::chat ? 3 : 4);
    }

    void chatMessages()
    {
        RecordingTransport recording;
        *recording.answer = {200, R"({"choices":[{"message":{"content":"x"}}]})"};
        const AIService service(recording.transport());
        awaited(service.send(testConnection("https://h.example/v1", ProviderFormat::chat), "", "sys", wireTurns(), 64));
        const AIHttpRequest request = recording.requests->first();
        QCOMPARE(request.url.toString(), QStringLiteral("https://h.example/v1/chat/completions"));
        // With an empty key the header is left out altogether, not sent as a Bearer with nothing
        // after it.
        QVERIFY(request.header("Authorization").isEmpty());
        const QJsonArray messages = sentBody(request).value("messages").toArray();
        // One system message comes before the four turns.
        QCOMPARE(messages.size(), 5);
        QCOMPARE(messages[0].toObject(), (QJsonObject{{"role", "system"}, {"content", "sys"}}));
        const QJsonArray parts = messages[1].toObject().value("content").toArray();
        // One text part and two pictures, the text first. Index 2 is therefore the second picture,
        // and dHdv is base64 for its bytes, "two".
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].toObject(), (QJsonObject{{"type", "text"}, {"text", "看图"}}));
        QCOMPARE(parts[2].toObject(),
                 (QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", "data:image/jpeg;base64,dHdv"}}}}));
        // A turn without pictures has a plain string as its content, not an array with one part.
        QCOMPARE(messages[2].toObject(), (QJsonObject{{"role", "assistant"}, {"content", "好的"}}));
        // The turn with a picture alone gets no empty text part beside it.
        QCOMPARE(messages[3].toObject().value("content").toArray().size(), 1);
        // An empty turn is kept as an empty string, so the number of messages still matches the
        // number of turns.
        QCOMPARE(messages[4].toObject(), (QJsonObject{{"role", "user"}, {"content", ""}}));
    }

    void messagesFormat()
    {
        RecordingTransport recording;
        *recording.answer = {200, R"({"content":[{"type":"text","text":"x"}]})"};
        const AIService service(recording.transport());
        awaited(service.send(testConnection("https://h.example/v1", ProviderFormat::messages), "", "sys",
                                    wireTurns(), 1200));
        const AIHttpRequest request = recording.requests->first();
        QCOMPARE(request.url.toString(), QStringLiteral("https://h.example/v1/messages"));
        QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
        // The key header is left out when there is no key, while the version header is sent all
        // the same.
        QVERIFY(request.header("x-api-key").isEmpty());
        const QJsonObject body = sentBody(request);
        QCOMPARE(body.value("system").toString(), QStringLiteral("sys"));
        const QJsonArray messages = body.value("messages").toArray();
        // There are 4 messages here and not 5, because the system text is a field of the body and
        // not a message.
        QCOMPARE(messages.size(), 4);
        // Index 0 is the text, so index 1 is the first picture, and b25l is base64 for "one". The
        // media type stands in a field of its own, not in a data address as in chat.
        QCOMPARE(messages[0].toObject().value("content").toArray()[1].toObject(),
                 (QJsonObject{{"type", "image"},
                              {"source", QJsonObject{{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", "b25l"}}}}));
    }

    void replies_data()
    {
        QTest::addColumn<ProviderFormat>("format");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("output");
        // The text column holds either the reply's text or the message of the failure, and
        // replies() compares it with whichever comes. The first row keeps the spaces around its
        // text: blank text is refused, but other text is not trimmed.
        const QString noText = QStringLiteral("模型没有返回文字，请重试。");
        const ProviderFormat chat = ProviderFormat::chat;
        const ProviderFormat messages = ProviderFormat::messages;
        // -1: no count.
        QTest::newRow("chat with usage") << chat << QByteArray(R"({"choices":[{"message":{"content":" 答 "}}],"usage":{"prompt_tokens":3,"completion_tokens":4}})")
                                         << " 答 " << qint64(3) << qint64(4);
        QTest::newRow("chat null content") << chat << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << noText
                                           << qint64(-1) << qint64(-1);
        QTest::newRow("chat no choices") << chat << QByteArray(R"({"choices":[]})") << noText << qint64(-1) << qint64(-1);
        QTest::newRow("only white space") << chat << QByteArray(R"({"choices":[{"message":{"content":"  \n"}}]})")
                                          << noText << qint64(-1) << qint64(-1);
        // Text blocks are joined with a line break, and the block of another type between them is
        // passed over.
        QTest::newRow("messages two blocks") << messages
                                             << QByteArray(R"({"content":[{"type":"text","text":"一"},{"type":"tool_use"},{"type":"text","text":"二"}],"usage":{"input_tokens":5,"output_tokens":6}})")
                                             << "一\n二" << qint64(5) << qint64(6);
        QTest::newRow("messages no text block") << messages << QByteArray(R"({"content":[{"type":"image"}]})") << noText
                                                << qint64(-1) << qint64(-1);
        // The field prompt_tokens is there, so it decides, though its value is a string: the
        // result is no count, with neither a conversion to 3 nor a fall back to the 9 in
        // input_tokens. No completion_tokens is given, so output_tokens supplies the 2.
        QTest::newRow("prompt_tokens decides") << chat
                                               << QByteArray(R"({"choices":[{"message":{"content":"x"}}],"usage":{"prompt_tokens":"3","input_tokens":9,"output_tokens":2}})")
                                               << "x" << qint64(-1) << qint64(2);
        // A fraction gives no count, and the other count is still read.
        QTest::newRow("fractional count") << chat
                                          << QByteArray(R"({"choices":[{"message":{"content":"x"}}],"usage":{"prompt_tokens":1.5,"completion_tokens":2}})")
                                          << "x" << qint64(-1) << qint64(2);
        const QString unreadable = QStringLiteral("服务返回了无法读取的内容。");
        // A negative count, unlike one of the wrong type, makes the whole answer unreadable, even
        // though its text is good. The two -1 columns are not looked at in that case, since no
        // reply exists.
        QTest::newRow("negative input count") << chat
                                              << QByteArray(R"({"choices":[{"message":{"content":"x"}}],"usage":{"prompt_tokens":-5,"completion_tokens":2}})")
                                              << unreadable << qint64(-1) << qint64(-1);
        QTest::newRow("negative output count") << messages
                                               << QByteArray(R"({"content":[{"type":"text","text":"x"}],"usage":{"input_tokens":5,"output_tokens":-1}})")
                                               << unreadable << qint64(-1) << qint64(-1);
        QTest::newRow("not an object") << chat << QByteArray("[1]") << "服务返回了无法读取的内容。" << qint64(-1) << qint64(-1);
    }

    void replies()
    {
        QFETCH(ProviderFormat, format);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(qint64, input);
        QFETCH(qint64, output);
        RecordingTransport recording;
        *recording.answer = {200, answer};
        const AIService service(recording.transport());
        const AIConnection connection = testConnection("https://h.example", format);
        // Rows that expect a reply and rows that expect a failure share this body. Only the reply
        // path compares the counts.
        try {
            const AIReply reply = awaited(service.send(connection, "k", "s", wireTurns(), 10));
            QCOMPARE(reply.text, text);
            // The counts are optional, and -1 can stand for a missing one because a negative count
            // never gets as far as a reply.
            QCOMPARE(reply.input.value_or(-1), input);
            QCOMPARE(reply.output.value_or(-1), output);
        } catch (const std::exception &failure) {
            // The message contains Chinese text, so what() has to be read as UTF-8.
            QCOMPARE(QString::fromUtf8(failure.what()), text);
        }
    }

    // The hint about pictures needs both one of the statuses 400, 415 or 422 and a picture in the
    // request. A 413 with pictures and a 400 without get the general text with the status filled
    // in, and so does a 302.
    void rejections_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QString>("text");
        const QString picture = QStringLiteral("服务未接受图片。请让家长确认模型支持图片，或移除图片后重试。");
        QTest::newRow("400 with pictures") << 400 << true << picture;
        QTest::newRow("415 with pictures") << 415 << true << picture;
        QTest::newRow("422 with pictures") << 422 << true << picture;
        QTest::newRow("400 without") << 400 << false << "服务返回 HTTP 400，请检查连接、密钥和模型。";
        QTest::newRow("413 with pictures") << 413 << true << "服务返回 HTTP 413，请检查连接、密钥和模型。";
        QTest::newRow("302") << 302 << false << "服务返回 HTTP 302，请检查连接、密钥和模型。";
    }

    void rejections()
    {
        QFETCH(int, status);
        QFETCH(bool, pictures);
        QFETCH(QString, text);
        RecordingTransport recording;
        *recording.answer = {status, "{}"};
        const AIService service(recording.transport());
        // Pictures in an earlier turn count as pictures of the request.
        QList<ChatTurn> turns = wireTurns();
        // Only the pictures are taken out, the turns stay, so nothing else differs between the
        // rows.
        if (!pictures) {
            for (ChatTurn &turn : turns)
                turn.images.clear();
        }
        QCOMPARE(failureOf(service.send(testConnection("https://h.example", ProviderFormat::chat), "k", "s", turns, 10)),
                 text);
    }

    // Goes through three calls that must fail before the transport is used and one that fails
    // after it; the count at the end tells them apart.
    void sendRefusesBeforeSending()
    {
        RecordingTransport recording;
        const AIService service(recording.transport());
        // Plain http is enough to make the connection invalid. The two entry points report it
        // differently: send asks for the settings to be filled in, request names the address.
        AIConnection invalid = testConnection("http://h.example", ProviderFormat::chat);
        QCOMPARE(failureOf(service.send(invalid, "k", "s", {}, 10)), QStringLiteral("请填写配置名称、HTTPS 接口地址和模型。"));
        QCOMPARE(failureOf(service.request(std::nullopt, invalid, "k", std::nullopt, false)), QStringLiteral("请检查服务地址。"));
        CancellationToken cancelled;
        // The token is cancelled before the call starts. The wording of that failure is left open,
        // so the check asks only that there is one.
        cancelled.cancel();
        QVERIFY(!failureOf(service.send(testConnection("https://h.example", ProviderFormat::chat), "k", "s", {}, 10,
                                        cancelled))
                     .isEmpty());
        *recording.answer = {std::nullopt, "{}"};
        QCOMPARE(failureOf(service.send(testConnection("https://h.example", ProviderFormat::chat), "k", "s", {}, 10)),
                 QStringLiteral("服务响应无效。"));
        // Only the last call, whose answer had no status, reached the transport. The invalid
        // connections and the cancelled call left no request behind.
        QCOMPARE(recording.requests->size(), 1);
    }

    void models()
    {
        RecordingTransport recording;
        *recording.answer = {200, R"({"data":[{"id":"b"},{"id":"B"},{"id":7},{"id":"a"},{"id":"b"}]})"};
        const AIService service(recording.transport());
        const QStringList names = awaited(
            service.models(testConnection("https://api.anthropic.com/v1", ProviderFormat::messages), "key"));
        // The id 7 is not a string and is dropped, and the second b is merged with the first.
        // Sorting goes by character code, so B comes before a.
        QCOMPARE(names, (QStringList{"B", "a", "b"}));
        const AIHttpRequest request = recording.requests->first();
        QCOMPARE(request.url.toString(), QStringLiteral("https://api.anthropic.com/v1/models"));
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("x-api-key"), QByteArray("key"));
        QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
        QVERIFY(request.header("Content-Type").isEmpty());

        *recording.answer = {200, R"({"data":[]})"};
        // An empty data array is a valid answer and gives an empty list. A body without data, as
        // in the next case, is a failure.
        QVERIFY(awaited(service.models(testConnection("https://h.example", ProviderFormat::chat), "")).isEmpty());
        QVERIFY(recording.requests->last().header("Authorization").isEmpty());
        *recording.answer = {200, R"({"models":[]})"};
        QCOMPARE(failureOf(service.models(testConnection("https://h.example", ProviderFormat::chat), "")),
                 QStringLiteral("无法读取模型列表，可手动填写模型名称。"));
        *recording.answer = {401, "{}"};
        // The status is looked at before the body: the same {} with a 200 would be an unreadable
        // list, not an HTTP error.
        QCOMPARE(failureOf(service.models(testConnection("https://h.example", ProviderFormat::chat), "")),
                 QStringLiteral("服务返回 HTTP 401，请检查连接、密钥和模型。"));
    }

    void balance_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        // Amounts are passed on as the text the service sent: 10.00 keeps its zeros and 1.5 gets
        // none added.
        QTest::newRow("two entries") << QByteArray(R"({"balance_infos":[{"currency":"CNY","total_balance":"10.00"},{"currency":"USD","total_balance":"1.5"}]})")
                                     << "CNY 10.00 · USD 1.5";
        // A balance given as a number is skipped, not converted. It was the sole entry, so nothing
        // is left to show and the call fails.
        QTest::newRow("numeric skipped") << QByteArray(R"({"balance_infos":[{"currency":"CNY","total_balance":10}]})")
                                         << "暂时无法读取余额。";
        QTest::newRow("missing") << QByteArray("{}") << "暂时无法读取余额。";
    }

    void balance()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        RecordingTransport recording;
        *recording.answer = {200, answer};
        const AIService service(recording.transport());
        AIConnection official = AIConnection::fromPreset(ProviderPreset::deepSeek);
        // The /v1 ending still counts as the official address, but it is not part of the balance
        // path, as the URL check below shows.
        official.address = QStringLiteral("https://api.deepseek.com/v1");
        try {
            QCOMPARE(awaited(service.balance(official, "sk")), text);
        } catch (const std::exception &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), text);
        }
        // The request is recorded before its answer is read, so these checks hold in the rows that
        // fail too.
        const AIHttpRequest request = recording.requests->first();
        QCOMPARE(request.url.toString(), QStringLiteral("https://api.deepseek.com/user/balance"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk"));
    }

    // The balance query needs a key, the official address and the chat format. Each case breaks
    // one of the three and leaves the others as they are.
    void balanceRefusals()
    {
        RecordingTransport recording;
        const AIService service(recording.transport());
        const QString refused = QStringLiteral("请先填写官方 DeepSeek 服务密钥。");
        AIConnection official = AIConnection::fromPreset(ProviderPreset::deepSeek);
        QCOMPARE(failureOf(service.balance(official, "")), refused);
        // The host alone is not enough: another port or an extra path on the same host is refused
        // too, while balance() shows that /v1 is accepted.
        for (const QString &address : {QStringLiteral("https://api.deepseek.com:8443"), QStringLiteral("https://api.deepseek.com/beta")}) {
            AIConnection other = official;
            other.address = address;
            QCOMPARE(failureOf(service.balance(other, "sk")), refused);
        }
        AIConnection messages = official;
        messages.format = ProviderFormat::messages;
        QCOMPARE(failureOf(service.balance(messages, "sk")), refused);
        // Nothing was sent in any of the refused cases, so the key did not leave the program.
        QVERIFY(recording.requests->isEmpty());
        *recording.answer = {401, "{}"};
        // The unchanged connection passes the checks, so this failure comes from the status of the
        // answer and not from a refusal.
        QCOMPARE(failureOf(service.balance(official, "sk")), QStringLiteral("服务返回 HTTP 401，请检查连接、密钥和模型。"));
    }
};

KIVORA_REGISTER_TEST(AIServiceWireTest)
#include "AIServiceWireTest.moc"
