#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QAnyStringView>
#include <QJsonObject>

#include <optional>
#include <type_traits>

namespace kivora::Json {

/// Builds one JSON object, the usual body of a record's `toJson`:
///
///   QJsonValue toJson() const
///   {
///       return Json::ObjectWriter()
///           .set("id", id)
///           .set("name", name)
///           .setOptional("avatar", avatar)
///           .object();
///   }
///
/// Values are encoded with JsonCoding<T>; `set<Json::Iso8601>("at", date)` names a coding
/// strategy instead. Empty optionals are left out, never written as null.
class ObjectWriter {
public:
    template <class T>
    ObjectWriter &set(QAnyStringView key, const T &value)
    {
        static_assert(!IsOptional<T>::value, "use setOptional() so that an empty value is left out");
        m_object.insert(key.toString(), JsonCoding<T>::encode(value));
        return *this;
    }

    template <JsonCodingStrategy S>
    ObjectWriter &set(QAnyStringView key, const typename S::Value &value)
    {
        m_object.insert(key.toString(), S::encode(value));
        return *this;
    }

    template <class T>
    ObjectWriter &setOptional(QAnyStringView key, const std::optional<T> &value)
    {
        return value ? set(key, *value) : *this;
    }

    template <JsonCodingStrategy S>
    ObjectWriter &setOptional(QAnyStringView key, const std::optional<typename S::Value> &value)
    {
        return value ? set<S>(key, *value) : *this;
    }

    QJsonObject object() const { return m_object; }

private:
    template <class T>
    struct IsOptional : std::false_type {};
    template <class T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    QJsonObject m_object;
};

} // namespace kivora::Json
