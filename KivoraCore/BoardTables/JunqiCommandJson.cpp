/*
 * Rebuilds a Qt JSON tree, value by value, as the engine's own JSON type and hands it to the
 * engine's command decoder. The recursion here judges only nesting depth; whether the members form
 * a valid command is left to Command::fromJson.
 */
#include "KivoraCore/BoardTables/JunqiCommandJson.h"

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kivora::JunqiCommandJson {

namespace {

using JunqiRules::JsonValue;

// As deep as the engine's text reader goes.
constexpr int deepestNesting = 256;

JsonValue converted(const QJsonValue &json, int depth)
{
    // The outermost value has depth 0, so depth 256 is still converted and 257 throws. Testing
    // before the recursion goes on also bounds the stack used by a deeply nested message.
    if (depth > deepestNesting)
        throw JunqiRules::JsonDecodingError("Malformed JSON: nested too deeply");
    switch (json.type()) {
    case QJsonValue::Bool:
        return JsonValue(json.toBool());
    case QJsonValue::Double:
        // A whole number reads as an integer, as its text would.
        if (const std::optional<qint64> integer = Json::exactInteger(json))
            return JsonValue(int64_t(*integer));
        // 2.5 has no exact integer and stays a double, while 3.0 has already returned as the
        // integer 3.
        return JsonValue(json.toDouble());
    case QJsonValue::String:
        return JsonValue(json.toString().toStdString());
    case QJsonValue::Array: {
        JsonValue::Array array;
        for (const QJsonValue &element : json.toArray())
            array.push_back(converted(element, depth + 1));
        return JsonValue(std::move(array));
    }
    case QJsonValue::Object: {
        JsonValue::Object object;
        const QJsonObject members = json.toObject();
        for (auto member = members.begin(); member != members.end(); ++member)
            object.insert_or_assign(member.key().toStdString(), converted(member.value(), depth + 1));
        return JsonValue(std::move(object));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // An undefined value, such as a missing member, becomes null just as an explicit null does.
    return JsonValue(nullptr);
}

} // namespace

Command fromJson(const QJsonValue &json)
{
    return Command::fromJson(converted(json, 0));
}

} // namespace kivora::JunqiCommandJson
