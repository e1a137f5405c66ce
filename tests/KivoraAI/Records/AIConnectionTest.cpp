/*
 * Builds connection records from presets and checks what is derived from them: the request
 * address, the route key, the DeepSeek test, the validation result and the JSON form. Most tests
 * are tables in which a _data method supplies rows to the method of the same name. Two helpers
 * carry them: one makes a record that is complete apart from the address under test, the other
 * turns validation into a string that is empty on success. Rejected records give one of two fixed
 * sentences, while bad JSON throws DecodingError.
 */
#include "KivoraAI/Records/AIConnection.h"
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kivora;

namespace {

// The custom preset brings a name and the model is filled in here, so with a good address the
// record validates. An "incomplete" result can then only come from the address.
AIConnection connectionAt(const QString &address, ProviderFormat format = ProviderFormat::chat)
{
    AIConnection connection = AIConnection::fromPreset(ProviderPreset::custom);
    connection.address = address;
    connection.format = format;
    connection.model = QStringLiteral("m");
    return connection;
}

// Empty means the record was accepted. Only PairingFailure is caught, so another exception fails
// the test.
QString validationSentence(const AIConnection &connection)
{
    try {
        connection.validate();
    } catch (const PairingFailure &failure) {
        return failure.message();
    }
    return QString();
}

// The same sentence covers a missing name, address or model. It does not tell which one is wrong,
// so a test must keep the other fields valid.
const QString incompleteSentence = QStringLiteral("请填写配置名称、HTTPS 接口地址和模型。");
// Also expected for negative, infinite and NaN numbers, even where no budget is set.
const QString priceSentence = QStringLiteral("设置月预算时，请填写正数的输入和输出单价。");

} // namespace

class AIConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void presets()
    {
        const AIConnection openAI = AIConnection::fromPreset(ProviderPreset::openAI);
        QCOMPARE(openAI.name, QStringLiteral("OpenAI"));
        QCOMPARE(openAI.endpoint()->toString(), QStringLiteral("https://api.openai.com/v1/chat/completions"));
        const AIConnection anthropic = AIConnection::fromPreset(ProviderPreset::anthropic);
        QCOMPARE(anthropic.format, ProviderFormat::messages);
        QCOMPARE(anthropic.endpoint()->toString(), QStringLiteral("https://api.anthropic.com/v1/messages"));
        QVERIFY(AIConnection::fromPreset(ProviderPreset::deepSeek).isOfficialDeepSeek());
        QCOMPARE(AIConnection::fromPreset(ProviderPreset::custom).name, QStringLiteral("自定义"));
        QVERIFY(AIConnection::fromPreset(ProviderPreset::custom).address.isEmpty());
        // Each call makes a new id, so two connections from one preset stay distinct records.
        QVERIFY(AIConnection::fromPreset(ProviderPreset::openAI).id != openAI.id);
        // Every preset needs a model; the custom one also an address.
        for (ProviderPreset preset : allProviderPresets)
            QCOMPARE(validationSentence(AIConnection::fromPreset(preset)), incompleteSentence);
        AIConnection custom = AIConnection::fromPreset(ProviderPreset::custom);
        // With the model filled in, the empty address is the only thing left to refuse. The loop
        // above cannot show that, because there the model was missing as well.
        custom.model = QStringLiteral("m");
        QCOMPARE(validationSentence(custom), incompleteSentence);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ProviderFormat>("format");
        QTest::addColumn<QString>("endpoint");
        const ProviderFormat chat = ProviderFormat::chat;
        const ProviderFormat messages = ProviderFormat::messages;
        QTest::newRow("v1") << "https://h.example/v1" << chat << "https://h.example/v1/chat/completions";
        QTest::newRow("v1 slash") << "https://h.example/v1/" << chat << "https://h.example/v1/chat/completions";
        // Surrounding white space and the final slash are dropped, and a suffix that is already
        // there is not added a second time.
        QTest::newRow("full endpoint, spaces") << "  https://h.example/v1/chat/completions/ \n" << chat
                                               << "https://h.example/v1/chat/completions";
        // The version segment is not supplied for the user: without "/v1" in the address there is
        // none in the endpoint.
        QTest::newRow("no path") << "https://h.example" << chat << "https://h.example/chat/completions";
        QTest::newRow("slash") << "https://h.example/" << chat << "https://h.example/chat/completions";
        QTest::newRow("only suffix") << "https://h.example/chat/completions" << chat
                                     << "https://h.example/chat/completions";
        // Only the suffix of the chosen format is recognised. A chat path under the messages
        // format counts as an ordinary base path and gets "/messages" appended.
        QTest::newRow("messages keeps chat suffix") << " https://h.example/v1/chat/completions/ " << messages
                                                    << "https://h.example/v1/chat/completions/messages";
        QTest::newRow("messages suffix") << "https://h.example/v1/messages" << messages << "https://h.example/v1/messages";
        QTest::newRow("capital scheme") << "HTTPS://h.example/v1" << chat << "https://h.example/v1/chat/completions";
        QTest::newRow("port kept") << "https://127.0.0.1:8443/v1" << chat << "https://127.0.0.1:8443/v1/chat/completions";
        // From here on an empty endpoint means that the address is refused.
        QTest::newRow("http") << "http://h.example/v1" << chat << "";
        QTest::newRow("user") << "https://me@h.example/v1" << chat << "";
        QTest::newRow("user and password") << "https://me:pw@h.example/v1" << chat << "";
        QTest::newRow("query") << "https://h.example/v1?a=1" << chat << "";
        // A bare "?" or "#" is refused like a filled one. Looking only at whether the query text
        // is empty would let this row through.
        QTest::newRow("empty query") << "https://h.example/v1?" << chat << "";
        QTest::newRow("fragment") << "https://h.example/v1#x" << chat << "";
        QTest::newRow("empty fragment") << "https://h.example/v1#" << chat << "";
        QTest::newRow("no host") << "https:///v1" << chat << "";
        QTest::newRow("empty") << "" << chat << "";
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(ProviderFormat, format);
        QFETCH(QString, endpoint);
        const AIConnection connection = connectionAt(address, format);
        const std::optional<QUrl> url = connection.endpoint();
        // An absent endpoint is compared as an empty string, matching the table's mark for a
        // refused address.
        QCOMPARE(url ? url->toString() : QString(), endpoint);
        // The base URL and the endpoint must exist or be absent together.
        QCOMPARE(connection.baseURL().has_value(), !endpoint.isEmpty());
        const QString middle = endpoint;
        // The key is built even for a refused address. Its middle part is then empty, which leaves
        // the id, "||" and the format.
        QCOMPARE(connection.routeKey(), uuidText(connection.id) + u'|' + middle + u'|' + rawValue(format));
        if (endpoint.isEmpty())
            QCOMPARE(validationSentence(connection), incompleteSentence);
    }

    void officialDeepSeek_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ProviderFormat>("format");
        QTest::addColumn<bool>("official");
        QTest::newRow("preset") << "https://api.deepseek.com" << ProviderFormat::chat << true;
        // 443 is the default port of HTTPS, so naming it must not change the answer, whereas 8443
        // below does.
        QTest::newRow("port 443") << "https://api.deepseek.com:443" << ProviderFormat::chat << true;
        QTest::newRow("v1") << "https://api.deepseek.com/v1/" << ProviderFormat::chat << true;
        QTest::newRow("capitals") << "https://API.DeepSeek.com/v1" << ProviderFormat::chat << true;
        // The host alone is not enough: the format has to be chat, and the path empty or "/v1" in
        // these rows.
        QTest::newRow("messages") << "https://api.deepseek.com" << ProviderFormat::messages << false;
        QTest::newRow("port 8443") << "https://api.deepseek.com:8443" << ProviderFormat::chat << false;
        QTest::newRow("beta") << "https://api.deepseek.com/beta" << ProviderFormat::chat << false;
        // Begins with the official host name, so a prefix comparison would wrongly accept it.
        QTest::newRow("other host") << "https://api.deepseek.com.example" << ProviderFormat::chat << false;
    }

    void officialDeepSeek()
    {
        QFETCH(QString, address);
        QFETCH(ProviderFormat, format);
        QFETCH(bool, official);
        QCOMPARE(connectionAt(address, format).isOfficialDeepSeek(), official);
    }

    void prices_data()
    {
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        QTest::addColumn<bool>("valid");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("no budget, free") << 0.0 << 0.0 << 0.0 << true;
        // Negative zero compares equal to zero and therefore counts as no budget.
        QTest::newRow("negative zero") << -0.0 << 0.0 << 0.0 << true;
        QTest::newRow("budget with prices") << 5.0 << 1.0 << 2.0 << true;
        // A positive budget needs both prices above zero; free input or free output alone is
        // enough to fail.
        QTest::newRow("budget, free input") << 5.0 << 0.0 << 2.0 << false;
        QTest::newRow("budget, free output") << 5.0 << 1.0 << 0.0 << false;
        QTest::newRow("negative budget") << -1.0 << 1.0 << 1.0 << false;
        // Prices are checked without a budget too: zero is allowed then, but a negative one is
        // not.
        QTest::newRow("negative price") << 0.0 << -1.0 << 0.0 << false;
        // Every ordered comparison with NaN is false, so a check written only as "less than zero"
        // would miss it.
        QTest::newRow("nan budget") << nan << 1.0 << 1.0 << false;
        QTest::newRow("infinite input") << 0.0 << infinity << 1.0 << false;
        QTest::newRow("nan output") << 0.0 << 1.0 << nan << false;
    }

    void prices()
    {
        QFETCH(double, budget);
        QFETCH(double, input);
        QFETCH(double, output);
        QFETCH(bool, valid);
        // Address, name and model are valid here, so the three numbers alone decide the result.
        AIConnection connection = connectionAt(QStringLiteral("https://h.example/v1"));
        connection.budget = budget;
        connection.inputRate = input;
        connection.outputRate = output;
        QCOMPARE(validationSentence(connection), valid ? QString() : priceSentence);
    }

    void validationLeavesTheRecordAsTyped()
    {
        AIConnection connection = connectionAt(QStringLiteral(" https://h.example/v1 "));
        connection.name = QStringLiteral("  名字 ");
        // A model of nothing but white space counts as missing, while " m " below is accepted.
        connection.model = QStringLiteral(" \n ");
        QCOMPARE(validationSentence(connection), incompleteSentence);
        connection.model = QStringLiteral(" m ");
        QCOMPARE(validationSentence(connection), QString());
        // The outer spaces are ignored for the check but stay in the record.
        QCOMPARE(connection.name, QStringLiteral("  名字 "));
    }

    void json()
    {
        AIConnection connection = connectionAt(QStringLiteral("https://h.example/v1"));
        connection.budget = 2.5;
        connection.credential = QUuid::createUuid();
        const QJsonObject object = connection.toJson().toObject();
        QCOMPARE(object.value("id").toString(), uuidText(connection.id));
        // The format is stored as this text, so changing it would make records saved earlier
        // unreadable.
        QCOMPARE(object.value("format").toString(), QStringLiteral("Chat Completions"));
        QCOMPARE(object.value("credential").toString(), uuidText(*connection.credential));
        QCOMPARE(AIConnection::fromJson(object), connection);

        QJsonObject withoutCredential = object;
        // The credential is the optional key: its absence reads as no credential, and a record
        // without one writes no key at all.
        withoutCredential.remove("credential");
        QVERIFY(!AIConnection::fromJson(withoutCredential).credential);
        QVERIFY(!connectionAt(QString()).toJson().toObject().contains("credential"));

        // Each of these keys is required. Leaving one out is an error and is not filled with a
        // default.
        for (const char *key : {"budget", "id", "format", "model"}) {
            QJsonObject missing = object;
            missing.remove(QLatin1String(key));
            QVERIFY_THROWS_EXCEPTION(DecodingError, AIConnection::fromJson(missing));
        }
        QJsonObject unknownFormat = object;
        // An unknown format is refused instead of falling back to one of the known ones.
        unknownFormat.insert("format", "Responses");
        QVERIFY_THROWS_EXCEPTION(DecodingError, AIConnection::fromJson(unknownFormat));
    }

    void equalityComparesNumbersAsDoubles()
    {
        AIConnection connection = connectionAt(QStringLiteral("https://h.example"));
        QCOMPARE(connection, connection);
        // NaN differs from itself, so the record no longer equals itself. A shortcut that compares
        // addresses of objects first would break this.
        connection.budget = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!(connection == connection));
    }
};

KIVORA_REGISTER_TEST(AIConnectionTest)
#include "AIConnectionTest.moc"
