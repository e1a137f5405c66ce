#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonError.h"

#include <QJsonValue>
#include <QList>
#include <QString>

namespace kivora::LevelTable {

/// The level of `table` whose id is the JSON string `value`; a saved level is stored as its
/// id alone. Throws DecodingError `unknownPrefix` + the id for an id the table lacks.
template <class Level>
Level decode(const QJsonValue &value, const QList<Level> &table, const QString &unknownPrefix)
{
    const QString id = Json::decode<QString>(value);
    for (const Level &level : table) {
        if (level.id() == id)
            return level;
    }
    throw DecodingError(JsonPath(), unknownPrefix + id);
}

} // namespace kivora::LevelTable
