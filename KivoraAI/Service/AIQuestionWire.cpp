/*
 * Builds the JSON body of a question and reads the answer, for both wire formats. body() places
 * the system prompt and token limit as the format wants them, then adds the turns in order.
 * reply() picks the reader for the format, insists on visible text and only then takes the token
 * counts. Both need the same format for one exchange, since the text sits in different places of
 * the two answers. No state is kept between calls.
 */
#include "KivoraAI/Service/AIQuestionWire.h"

#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <QJsonArray>

namespace kivora::AIQuestionWire {

namespace {

// Marked noreturn because the readers go on after a failed check as if the value were valid.
[[noreturn]] void failWithoutText()
{
    throw PairingFailure(QStringLiteral("模型没有返回文字，请重试。"));
}

QJsonObject picturePart(ProviderFormat format, const QByteArray &jpeg)
{
    const QString base64 = QString::fromLatin1(jpeg.toBase64());
    // Chat takes the picture as one data URL, the other format as bare base64 with the media type
    // beside it. Both declare JPEG without looking at the bytes.
    if (format == ProviderFormat::chat) {
        return {{QStringLiteral("type"), QStringLiteral("image_url")},
                {QStringLiteral("image_url"),
                 QJsonObject{{QStringLiteral("url"), QStringLiteral("data:image/jpeg;base64,") + base64}}}};
    }
    return {{QStringLiteral("type"), QStringLiteral("image")},
            {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                   {QStringLiteral("media_type"), QStringLiteral("image/jpeg")},
                                                   {QStringLiteral("data"), base64}}}};
}

QJsonObject turnMessage(ProviderFormat format, const ChatTurn &turn)
{
    // Content is a plain string without pictures and an array of parts with them.
    if (turn.images.isEmpty())
        return {{QStringLiteral("role"), turn.role}, {QStringLiteral("content"), turn.text}};
    QJsonArray parts;
    // A turn of pictures alone gets no empty text part.
    if (!turn.text.isEmpty())
        parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), turn.text}});
    for (const QByteArray &picture : turn.images)
        parts.append(picturePart(format, picture));
    return {{QStringLiteral("role"), turn.role}, {QStringLiteral("content"), parts}};
}

QString tokenLimitKey(const AIConnection &connection)
{
    const std::optional<QUrl> base = connection.baseURL();
    // The host alone decides. An address baseURL() refuses falls back to "max_tokens".
    const bool official = base && base->host().toLower() == QLatin1String(OfficialHost::openAI);
    return official ? QStringLiteral("max_completion_tokens") : QStringLiteral("max_tokens");
}

QString chatReplyText(const QJsonObject &answer)
{
    const QJsonValue choices = answer.value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty() || !choices.toArray().first().isObject())
        failWithoutText();
    // Just the first choice is used, yet a malformed later one fails the whole answer.
    for (const QJsonValue &choice : choices.toArray()) {
        if (!choice.isObject())
            failWithoutText();
    }
    const QJsonValue message = choices.toArray().first().toObject().value(QStringLiteral("message"));
    // toObject() gives an empty object for anything else, so reading content before the check
    // below does no harm.
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (!message.isObject() || !content.isString())
        failWithoutText();
    return content.toString();
}

QString messagesReplyText(const QJsonObject &answer)
{
    const QJsonValue content = answer.value(QStringLiteral("content"));
    if (!content.isArray())
        failWithoutText();
    QStringList texts;
    for (const QJsonValue &block : content.toArray()) {
        if (!block.isObject())
            failWithoutText();
        const QJsonObject object = block.toObject();
        // Blocks of other types are skipped: text "A", another type, then text "B" gives "A" and
        // "B" on two lines.
        if (object.value(QStringLiteral("type")) == QLatin1String("text") && object.value(QStringLiteral("text")).isString())
            texts.append(object.value(QStringLiteral("text")).toString());
    }
    // Without text blocks this is empty, which reply() turns into a failure.
    return texts.join(u'\n');
}

// The first key present decides, even when its value is not an integer.
std::optional<qint64> tokenCount(const QJsonObject &usage, const QString &key, const QString &fallbackKey)
{
    const QJsonValue value = usage.contains(key) ? usage.value(key) : usage.value(fallbackKey);
    return Json::exactInteger(value);
}

} // namespace

QJsonObject body(const AIConnection &connection, const QString &system, const QList<ChatTurn> &turns,
                 qint64 tokenLimit)
{
    QJsonObject body{{QStringLiteral("model"), connection.model}};
    QJsonArray messages;
    // Here the system prompt is a field of its own; in the chat format it has to be the first
    // message, ahead of the turns.
    if (connection.format == ProviderFormat::messages) {
        body.insert(QStringLiteral("system"), system);
        body.insert(QStringLiteral("max_tokens"), tokenLimit);
    } else {
        messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}});
        body.insert(tokenLimitKey(connection), tokenLimit);
    }
    for (const ChatTurn &turn : turns)
        messages.append(turnMessage(connection.format, turn));
    body.insert(QStringLiteral("messages"), messages);
    return body;
}

AIReply reply(ProviderFormat format, const QJsonObject &answer)
{
    AIReply reply;
    reply.text = format == ProviderFormat::chat ? chatReplyText(answer) : messagesReplyText(answer);
    // Trimming serves the check only; the text is returned with its white space.
    if (reply.text.trimmed().isEmpty())
        failWithoutText();
    const QJsonValue usage = answer.value(QStringLiteral("usage"));
    // An answer without usage is still valid and leaves both counts unset.
    if (usage.isObject()) {
        const QJsonObject counts = usage.toObject();
        reply.input = tokenCount(counts, QStringLiteral("prompt_tokens"), QStringLiteral("input_tokens"));
        reply.output = tokenCount(counts, QStringLiteral("completion_tokens"), QStringLiteral("output_tokens"));
        // An unset count stands in as 0 and passes; a reported -1 fails the answer, although its
        // text was readable.
        if (reply.input.value_or(0) < 0 || reply.output.value_or(0) < 0)
            throw PairingFailure(unreadableAnswerText);
    }
    return reply;
}

} // namespace kivora::AIQuestionWire
