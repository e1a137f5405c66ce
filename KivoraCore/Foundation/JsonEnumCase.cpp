/*
 * Finds which known case name a JSON object holds, and writes the matching one-key object.
 */
#include "KivoraCore/Foundation/JsonEnumCase.h"

namespace kivora::Json {

namespace detail {

std::pair<qsizetype, QJsonValue> readCase(const QJsonValue &json, const std::vector<std::string_view> &names,
                                          const JsonPath &path)
{
    if (!json.isObject())
        throw DecodingError::typeMismatch(path, QStringLiteral("an object"), json);
    const QJsonObject object = json.toObject();
    qsizetype found = -1;
    int knownKeys = 0;
    for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
        if (object.contains(QString::fromUtf8(names[i].data(), qsizetype(names[i].size())))) {
            found = i;
            ++knownKeys;
        }
    }
    // Also guards the lookup below, since `found` is still -1 when no name matched.
    // `{"open":{},"close":{}}` counts 2 and is refused, while one known key beside unknown ones
    // counts 1 and passes.
    if (knownKeys != 1)
        throw DecodingError(path, QStringLiteral("Invalid number of keys found, expected one."));
    const std::string_view name = names[found];
    // The index follows the order of `names`, which decodeCase uses to pick its decoder.
    return {found, object.value(QString::fromUtf8(name.data(), qsizetype(name.size())))};
}

} // namespace detail

QJsonObject encodeCase(QAnyStringView caseName, const ObjectWriter &payload)
{
    return QJsonObject{{caseName.toString(), payload.object()}};
}

} // namespace kivora::Json
