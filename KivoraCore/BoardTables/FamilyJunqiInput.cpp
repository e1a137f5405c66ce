/*
 * Converts a parent's input between JSON and its struct, bridging Qt's JSON values and the rules
 * library's own command format. A missing command is a valid input, so it is kept apart from a
 * malformed one.
 */
#include "KivoraCore/BoardTables/FamilyJunqiInput.h"

#include "KivoraCore/BoardTables/JunqiCommandJson.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

namespace kivora {

std::optional<QString> FamilyJunqiInput::commandID() const
{
    if (!command || !command->id)
        return std::nullopt;
    return QString::fromStdString(*command->id);
}

FamilyJunqiInput FamilyJunqiInput::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    FamilyJunqiInput input{json.required<QUuid>("room"), json.required<QString>("player"), std::nullopt};
    const QJsonValue command = json.object().value(QLatin1String("command"));
    // Null counts as absent, so both forms read as a request for the seat.
    if (command.isUndefined() || command.isNull())
        return input;
    try {
        input.command = JunqiCommandJson::fromJson(command);
    } catch (const std::exception &error) {
        // Whatever the command decoder throws becomes a DecodingError that names the "command"
        // key, so callers have one error type to handle.
        throw DecodingError(json.path().key("command"), QString::fromUtf8(error.what()));
    }
    return input;
}

QJsonObject FamilyJunqiInput::toJson() const
{
    QJsonObject json = Json::ObjectWriter().set("room", room).set("player", player).object();
    // The command writes itself as JSON text, which is parsed again to nest it as an object, not a
    // string.
    if (command)
        json.insert(QStringLiteral("command"), Json::parse(QByteArray::fromStdString(command->toJson().text())));
    return json;
}

} // namespace kivora
