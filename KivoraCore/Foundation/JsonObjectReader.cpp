/*
 * Checks once, at construction, that the value is an object, so member lookups need no type check
 * of their own.
 */
#include "KivoraCore/Foundation/JsonObjectReader.h"

namespace kivora::Json {

ObjectReader::ObjectReader(const QJsonValue &value, const JsonPath &path)
    : m_path(path)
{
    if (!value.isObject())
        throw DecodingError::typeMismatch(path, QStringLiteral("an object"), value);
    m_object = value.toObject();
}

} // namespace kivora::Json
