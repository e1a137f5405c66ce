#pragma once

#include <QJsonValue>
#include <QVariant>

namespace kivora::DefaultsValue {

// A settings value is one of seven types, held in a QVariant of exactly one type each:
//   bool, qint64 (QMetaType::LongLong), double, QString, QByteArray (data),
//   QVariantList (array of values), QVariantMap (dictionary of values).
// In the file every value is tagged with its type, {"type": "integer", "value": 3}, so an
// integer 1, a double 1.0 and a bool true stay apart and data stays bytes:
//   "bool", "integer", "double", "string", "data" (Base64 text), "array" (array of tagged
//   values), "dictionary" (object of tagged values).

/// `value` converted to the canonical types above (other integer types become qint64, a
/// float a double, a QStringList an array of strings, a QVariantHash a dictionary).
/// Throws std::invalid_argument for anything else, anywhere inside, and for doubles that
/// are not finite (JSON has no form for them).
QVariant normalized(const QVariant &value);

/// Whether two canonical values have the same type and the same content, all the way down.
bool same(const QVariant &left, const QVariant &right);

/// The tagged JSON form of a canonical value.
QJsonValue toJson(const QVariant &value);

/// The canonical value of a tagged JSON form. Throws std::invalid_argument when the tag is
/// unknown or the value does not fit it. Unknown keys beside "type" and "value" are ignored.
QVariant fromJson(const QJsonValue &tagged);

} // namespace kivora::DefaultsValue
