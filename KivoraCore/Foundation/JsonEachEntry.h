#pragma once

// A list in a record where one entry that does not decode never hides the others.

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace kivora::Json {

/// An entry of a list that does not decode (damaged, or written by a later version), kept as
/// it was beside the decoding failure's sentence.
struct UnreadableEntry {
    QJsonValue json;
    QString reason;

    bool operator==(const UnreadableEntry &) const = default;
};

/// Decodes each entry of the array `key` of `json` with `decodeOne(value, path)`: what decodes
/// is appended to `decoded`, what does not to `unreadable`. Only a `key` that is not an array
/// fails the whole.
template <typename T, typename DecodeOne>
void decodeEachEntry(const ObjectReader &json, QLatin1StringView key, QList<T> &decoded,
                     QList<UnreadableEntry> &unreadable, DecodeOne decodeOne)
{
    const JsonPath path = json.path().key(key);
    const QJsonValue entries = json.object().value(key);
    if (!entries.isArray())
        throw DecodingError::typeMismatch(path, QStringLiteral("an array"), entries);
    const QJsonArray array = entries.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            decoded.append(decodeOne(array.at(i), path.index(i)));
        } catch (const DecodingError &failure) {
            unreadable.append({array.at(i), QString::fromUtf8(failure.what())});
        }
    }
}

} // namespace kivora::Json
