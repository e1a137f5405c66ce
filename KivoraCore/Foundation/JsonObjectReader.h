#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QAnyStringView>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace kivora::Json {

/// Reads the members of one JSON object, the usual body of a record's `fromJson`:
///
///   static Profile fromJson(const QJsonValue &value)
///   {
///       const Json::ObjectReader json(value);
///       return {json.required<QUuid>("id"), json.required<QString>("name"),
///               json.optional<QByteArray>("avatar"), json.value<bool>("archived", false)};
///   }
///
/// Members are decoded with JsonCoding<T>, or with T itself when T is a coding strategy
/// (`required<Json::Iso8601>("at")` gives a Date). Keys the record does not ask for are
/// ignored; a member of the wrong type throws DecodingError naming its path.
class ObjectReader {
public:
    /// Throws DecodingError when `value` is not an object.
    explicit ObjectReader(const QJsonValue &value, const JsonPath &path = {});

    /// Throws when the key is absent or its value does not decode as T (null included,
    /// unless T is an optional).
    template <class T>
    Decoded<T> required(QAnyStringView key) const
    {
        const QJsonValue member = m_object.value(key.toString());
        if (member.isUndefined())
            throw DecodingError(m_path, "No value associated with key \"" + key.toString() + "\".");
        return decodeMember<T>(member, key);
    }

    /// Empty when the key is absent or null; throws when present but not a T.
    template <class T>
    std::optional<Decoded<T>> optional(QAnyStringView key) const
    {
        const QJsonValue member = m_object.value(key.toString());
        if (member.isUndefined() || member.isNull())
            return std::nullopt;
        return decodeMember<T>(member, key);
    }

    /// `fallback` when the key is absent or null; throws when present but not a T.
    template <class T>
    Decoded<T> value(QAnyStringView key, Decoded<T> fallback) const
    {
        std::optional<Decoded<T>> member = optional<T>(key);
        return member ? std::move(*member) : std::move(fallback);
    }

    bool contains(QAnyStringView key) const { return m_object.contains(key.toString()); }
    const QJsonObject &object() const { return m_object; }
    const JsonPath &path() const { return m_path; }

private:
    template <class T>
    Decoded<T> decodeMember(const QJsonValue &member, QAnyStringView key) const
    {
        return CodingOf<T>::Coding::decode(member, m_path.key(key));
    }

    QJsonObject m_object;
    JsonPath m_path;
};

} // namespace kivora::Json
