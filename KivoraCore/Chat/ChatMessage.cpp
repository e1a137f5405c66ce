/*
 * Converts chat messages between the struct, JSON and bytes, and makes their preview line. Bytes
 * pass through the JSON value in both directions, so fromJson cleans the text of each message read
 * either way.
 */
#include "KivoraCore/Chat/ChatMessage.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivora {

QString chatSubscriptionID(ChatSide side)
{
    return QStringLiteral("kivora-chat-%1-messages").arg(side == ChatSide::child ? "child" : "parent");
}

namespace {

// Whole seconds rounded up; a length that no send produces (not finite, beyond any count)
// shows as 0 or the largest count rather than failing.
qint64 wholeVoiceSeconds(std::optional<double> seconds)
{
    // Finiteness is tested before the comparison because NaN would pass a test for being at most
    // 0.
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
        return 0;
    const double rounded = std::ceil(*seconds);
    // As a double, the largest qint64 rounds up to 2^63, which no longer fits; comparing with >=
    // keeps that value out of the cast. Ordinary lengths go on: 2.1 becomes 3.
    if (rounded >= static_cast<double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(rounded);
}

} // namespace

QString ChatMessage::preview() const
{
    // Text wins when it is set, even if seconds is set too; a message with neither shows 0
    // seconds.
    if (text)
        return *text;
    return QStringLiteral("语音 · %1 秒").arg(wholeVoiceSeconds(seconds));
}

QString ChatMessage::wellFormedText(const QString &text)
{
    // Text without surrogates is returned as it is, sparing the conversion.
    const bool hasSurrogate =
        std::any_of(text.cbegin(), text.cend(), [](QChar character) { return character.isSurrogate(); });
    if (!hasSurrogate)
        return text;
    // The trip through UTF-8 keeps valid pairs, such as those of emoji, and replaces lone
    // surrogates, which UTF-8 cannot represent.
    return QString::fromUtf8(text.toUtf8());
}

ChatMessage ChatMessage::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    std::optional<QString> text = json.optional<QString>("text");
    if (text)
        text = wellFormedText(*text);
    return {json.required<QUuid>("id"),      json.required<QUuid>("family"),    json.required<QUuid>("child"),
            json.required<QUuid>("contact"), json.required<ChatSide>("sender"), json.required<Date>("date"),
            text,                            json.optional<double>("seconds")};
}

QJsonValue ChatMessage::toJson() const
{
    // Text is written unchanged here; a caller that builds a message itself can pass its text
    // through wellFormedText first.
    return Json::ObjectWriter()
        .set("id", id)
        .set("family", family)
        .set("child", child)
        .set("contact", contact)
        .set("sender", sender)
        .set("date", date)
        .setOptional("text", text)
        .setOptional("seconds", seconds)
        .object();
}

QByteArray ChatMessage::jsonBytes() const
{
    return Json::serialize(toJson());
}

ChatMessage ChatMessage::fromJsonBytes(const QByteArray &bytes)
{
    return fromJson(Json::parse(bytes));
}

} // namespace kivora
