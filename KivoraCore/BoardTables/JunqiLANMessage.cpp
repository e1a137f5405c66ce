/*
 * Turns one channel text into its optional parts and checks the form of a player identity; which
 * parts a message needs is for the caller to decide.
 */
#include "KivoraCore/BoardTables/JunqiLANMessage.h"

#include "KivoraCore/BoardTables/JunqiCommandJson.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

#include <algorithm>

namespace kivora {

namespace {

std::optional<Command> decodeChannelCommand(const QJsonValue &member)
{
    // Only a missing or null member means no command; any other value goes to the command reader.
    if (member.isUndefined() || member.isNull())
        return std::nullopt;
    try {
        return JunqiCommandJson::fromJson(member);
    } catch (const std::exception &error) {
        // Whatever the reader threw becomes a DecodingError that names the member.
        throw DecodingError(QStringLiteral("command"), QString::fromUtf8(error.what()));
    }
}

} // namespace

JunqiLANMessage JunqiLANMessage::decode(const QByteArray &content)
{
    const QJsonValue value = Json::parse(content);
    const Json::ObjectReader json(value);
    return {json.optional<QUuid>("room"), json.optional<QString>("invitation"), json.optional<QString>("identity"),
            decodeChannelCommand(value.toObject().value(QLatin1String("command")))};
}

bool JunqiLANMessage::isPlayerIdentity(const QString &identity)
{
    // So 63 digits, or 64 characters with one "g", are refused.
    return identity.size() == 64 && std::all_of(identity.begin(), identity.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

} // namespace kivora
