/*
 * Builds the errors thrown while coding JSON. The fixed sentence and the coding path go into
 * what(), while the English description is stored apart from it. Paths are flattened to text on
 * construction, so nestedIn can join an outer path in front and make a new error whose sentence
 * names the longer path.
 */
#include "KivoraCore/Foundation/JsonError.h"

namespace kivora {

namespace {

// The member is a detail a parent can pass on; the English description stays in logs.
QString messageOf(const QString &codingPath)
{
    if (codingPath.isEmpty())
        return DecodingError::sentence;
    return DecodingError::sentence + QStringLiteral("（位置：") + codingPath + QStringLiteral("）");
}

QString joinedPath(const QString &outer, const QString &inner)
{
    if (inner.isEmpty())
        return outer;
    // An index attaches without a dot: "profiles" and "[2].avatar" give "profiles[2].avatar",
    // while "profiles[2]" and "name" give "profiles[2].name".
    if (outer.isEmpty() || inner.startsWith(u'['))
        return outer + inner;
    return outer + u'.' + inner;
}

QString kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // QJsonObject::value gives Undefined for an absent key, which then reads "but found nothing
    // instead".
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace

DecodingError::DecodingError(const JsonPath &path, const QString &description)
    : DecodingError(path.toString(), description)
{
}

DecodingError::DecodingError(const QString &codingPath, const QString &description)
    : std::runtime_error(messageOf(codingPath).toStdString())
    , m_codingPath(codingPath)
    , m_description(description)
{
}

DecodingError DecodingError::typeMismatch(const JsonPath &path, const QString &expected, const QJsonValue &found)
{
    return DecodingError(path, "Expected " + expected + " but found " + kindOf(found) + " instead.");
}

DecodingError DecodingError::nestedIn(const JsonPath &outerPath) const
{
    // The description carries over unchanged; only the path grows.
    return DecodingError(joinedPath(outerPath.toString(), m_codingPath), m_description);
}

EncodingError::EncodingError(const QString &description)
    : std::runtime_error(sentence.toStdString())
    , m_description(description)
{
}

} // namespace kivora
