/*
 * Carries messages from page scripts to the program as marked console lines, and answers back as
 * script calls. The transport script writes a line holding the object's secret and a JSON
 * envelope, receive recognises and unpacks it, and replyScript builds the call that settles the
 * waiting promise. The secret belongs to one ScriptRelay, so lines must be read by the same object
 * that made the script.
 */
#include "KivoraCore/WebVideo/ScriptRelay.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kivora {

namespace {

// Every relayed line starts with this mark, then the secret and a space.
const QString relayLineMark = QStringLiteral("kivora-relay ");

// QJsonDocument takes only an object or an array at the top level. Any other value is wrapped in
// an array and the outer brackets are cut off again, so [5] becomes 5.
QString jsonText(const QJsonValue &value)
{
    const QJsonDocument document = value.isObject() ? QJsonDocument(value.toObject())
                                                    : QJsonDocument(QJsonArray{value});
    QByteArray text = document.toJson(QJsonDocument::Compact);
    if (!value.isObject())
        text = text.mid(1, text.size() - 2);
    return QString::fromUtf8(text);
}

} // namespace

ScriptRelay::ScriptRelay()
    : m_secret(QString::fromLatin1(Crypto::randomBytes(24).toHex()))
{
}

std::optional<RelayedMessage> ScriptRelay::receive(const QString &consoleLine) const
{
    // Must equal the script's mark to the character, including both spaces.
    const QString prefix = relayLineMark + m_secret + u' ';
    if (!consoleLine.startsWith(prefix))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(consoleLine.mid(prefix.size()).toUtf8(), &error);
    // After a parse error, or for a top-level array, this object is empty and the checks below
    // reject the line.
    const QJsonObject envelope = document.object();
    if (error.error != QJsonParseError::NoError || !envelope.value(QLatin1String("handler")).isString()
        || !envelope.value(QLatin1String("frame")).isString() || !envelope.value(QLatin1String("href")).isString()
        || !envelope.value(QLatin1String("world")).isDouble())
        return std::nullopt;
    RelayedMessage message;
    message.handler = envelope.value(QLatin1String("handler")).toString();
    message.world = envelope.value(QLatin1String("world")).toInt();
    message.frame = envelope.value(QLatin1String("frame")).toString();
    message.mainFrame = envelope.value(QLatin1String("main")).toBool();
    message.href = QUrl(envelope.value(QLatin1String("href")).toString(), QUrl::StrictMode);
    message.body = envelope.value(QLatin1String("body"));
    // Empty for a message sent with send, which expects no answer; post always adds an ID.
    message.replyID = envelope.value(QLatin1String("reply")).toString();
    return message;
}

QString ScriptRelay::transportScript(int world) const
{
    // console.log is bound at the start, so the relay keeps using it if the page replaces it
    // later. A frame that does not know an answer's ID passes it to its child frames, which do the
    // same; an answer given to the main frame thus travels down to the frame that asked. Child
    // frames accept such messages only from their parent. A waiting entry is removed when its
    // answer arrives, so its promise settles once.
    QString script = QStringLiteral(R"JS(var kivoraMessages = (() => {
  const mark = 'kivora-relay %SECRET% ';
  const world = %WORLD%;
  const frame = crypto.randomUUID();
  const main = window === window.top;
  const log = console.log.bind(console);
  const waiting = new Map();
  const passDown = (answer) => {
    for (let i = 0; i < window.frames.length; i++) {
      try { window.frames[i].postMessage({ kivoraAnswer: answer }, '*'); } catch (error) {}
    }
  };
  const take = (answer) => {
    if (!answer || typeof answer.id !== 'string') return;
    const settle = waiting.get(answer.id);
    if (settle) { waiting.delete(answer.id); settle(answer.value); return; }
    passDown(answer);
  };
  window.addEventListener('message', (event) => {
    if (!main && event.source === window.parent && event.data && event.data.kivoraAnswer) take(event.data.kivoraAnswer);
  }, true);
  return {
    frame,
    answer: take,
    send(handler, body) {
      log(mark + JSON.stringify({ handler, world, frame, main, href: location.href, body }));
    },
    post(handler, body) {
      const reply = crypto.randomUUID();
      const envelope = { handler, world, frame, main, href: location.href, body, reply };
      return new Promise((resolve) => {
        waiting.set(reply, resolve);
        log(mark + JSON.stringify(envelope));
      });
    },
  };
})();
)JS");
    script.replace(QStringLiteral("%SECRET%"), m_secret);
    script.replace(QStringLiteral("%WORLD%"), QString::number(world));
    return script;
}

QString ScriptRelay::replyScript(const QString &replyID, const std::optional<QJsonValue> &reply)
{
    QJsonObject answer{{QStringLiteral("id"), replyID}};
    // Without a reply the value is left out and the page's promise resolves to undefined, which
    // still removes the waiting entry.
    if (reply)
        answer.insert(QStringLiteral("value"), *reply);
    return QStringLiteral("kivoraMessages.answer(") + jsonText(answer) + QStringLiteral(");");
}

} // namespace kivora
