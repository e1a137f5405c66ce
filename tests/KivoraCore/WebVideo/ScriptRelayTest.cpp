/*
 * Checks both ends of the channel that carries script messages over console lines. relayLine()
 * builds a line as a page script would, and receive() must turn it into a message only when the
 * secret is that of the same ScriptRelay and the envelope is complete. The last test looks at the
 * generated JavaScript, which has to write the same line start that receive() expects.
 */
#include "KivoraCore/WebVideo/ScriptRelay.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kivora;

namespace {

// The compact form has no line breaks, so the whole envelope stays on one console line.
QString relayLine(const QString &secret, const QJsonObject &envelope)
{
    return QStringLiteral("kivora-relay ") + secret + u' '
         + QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

// A complete envelope; receive() hands "main" on as mainFrame and "reply" as replyID. Tests of
// incomplete ones take a key away from it.
QJsonObject relayEnvelope()
{
    return {{QStringLiteral("handler"), QStringLiteral("libraryVideo")},
            {QStringLiteral("world"), ScriptWorld::library},
            {QStringLiteral("frame"), QStringLiteral("F1")},
            {QStringLiteral("main"), true},
            {QStringLiteral("href"), QStringLiteral("https://videos.example/watch/1")},
            {QStringLiteral("body"), QJsonObject{{QStringLiteral("seconds"), 3}}},
            {QStringLiteral("reply"), QStringLiteral("R1")}};
}

} // namespace

// The console lines that carry the program scripts' messages: only a line with the web
// view's own secret counts.
class ScriptRelayTest : public QObject {
    Q_OBJECT

private slots:
    void readsALineWithItsSecret()
    {
        const ScriptRelay relay;
        const std::optional<RelayedMessage> message = relay.receive(relayLine(relay.secret(), relayEnvelope()));
        QVERIFY(message);
        QCOMPARE(message->handler, QStringLiteral("libraryVideo"));
        QCOMPARE(message->world, ScriptWorld::library);
        QCOMPARE(message->frame, QStringLiteral("F1"));
        QVERIFY(message->mainFrame);
        QCOMPARE(message->href, QUrl(QStringLiteral("https://videos.example/watch/1")));
        QCOMPARE(message->body.toObject().value(QStringLiteral("seconds")).toInt(), 3);
        QCOMPARE(message->replyID, QStringLiteral("R1"));
    }

    void refusesEveryOtherLine()
    {
        const ScriptRelay relay;
        const ScriptRelay other;
        QVERIFY(relay.secret() != other.secret());
        QVERIFY(relay.secret().size() >= 32);
        // The envelope is valid in these three lines, so the secret alone decides: one of another
        // relay, none, and the first ten characters of the right one.
        QVERIFY(!relay.receive(relayLine(other.secret(), relayEnvelope())));
        QVERIFY(!relay.receive(relayLine(QString(), relayEnvelope())));
        QVERIFY(!relay.receive(relayLine(relay.secret().left(10), relayEnvelope())));
        QVERIFY(!relay.receive(QStringLiteral("hello")));
        // From here the secret is right and the content is at fault: broken JSON, then an envelope
        // without a handler.
        QVERIFY(!relay.receive(QStringLiteral("kivora-relay ") + relay.secret() + QStringLiteral(" {not json")));
        QJsonObject noHandler = relayEnvelope();
        noHandler.remove(QStringLiteral("handler"));
        QVERIFY(!relay.receive(relayLine(relay.secret(), noHandler)));
    }

    void theTransportCarriesTheSecretAndWorld()
    {
        const ScriptRelay relay;
        const QString script = relay.transportScript(ScriptWorld::watchHistory);
        // The space before the closing quote matters: it separates the secret from the JSON that
        // follows.
        QVERIFY(script.contains(QStringLiteral("'kivora-relay ") + relay.secret() + QStringLiteral(" '")));
        QVERIFY(script.contains(QStringLiteral("const world = 12;")));
        // Without a reply value the object holds just the id, with no key for a result.
        QCOMPARE(ScriptRelay::replyScript(QStringLiteral("R1"), std::nullopt),
                 QStringLiteral("kivoraMessages.answer({\"id\":\"R1\"});"));
    }
};

KIVORA_REGISTER_TEST(ScriptRelayTest)
#include "ScriptRelayTest.moc"
