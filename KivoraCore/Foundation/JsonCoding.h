#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonPath.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <array>
#include <concepts>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kivora {

/// How values of one type are written to and read from JSON.
///
/// Each specialisation has
///   `static T decode(const QJsonValue &json, const JsonPath &path)` (throws DecodingError)
///   `static QJsonValue encode(const T &value)`.
/// Types without a specialisation do not compile. Covered here: bool, integers (64-bit at
/// most), double, QString, QByteArray (Base64), Date (seconds since 2001), QUuid,
/// std::optional, std::vector, QList, maps keyed by QString (objects) or by QUuid (one array
/// alternating key and value), records with `fromJson`/`toJson`, and enums whose header
/// provides a raw-value table (see `Json::rawValues`).
template <class T>
struct JsonCoding;

/// A record: a plain struct that codes itself, usually with Json::ObjectReader/ObjectWriter.
template <class T>
concept JsonRecord = requires(const QJsonValue &json, const T &value) {
    { T::fromJson(json) } -> std::same_as<T>;
    { value.toJson() } -> std::convertible_to<QJsonValue>;
};

/// An enum coded by raw value: its namespace declares, next to the enum,
///   constexpr auto jsonRawValues(Mood) { return Json::rawValues<Mood>({{Mood::happy, "happy"}, ...}); }
/// or, for integer raw values, `Json::rawValues<Level, qint64>({{Level::low, 1}, ...})`.
template <class E>
concept JsonRawValueEnum = std::is_enum_v<E> && requires(E value) { jsonRawValues(value); };

/// A coding other than a type's default, named where a member is read or written:
/// `reader.required<Json::Iso8601>("createdAt")` gives a Date.
template <class S>
concept JsonCodingStrategy = requires { typename S::Value; }
    && requires(const QJsonValue &json, const JsonPath &path, const typename S::Value &value) {
           { S::decode(json, path) } -> std::same_as<typename S::Value>;
           { S::encode(value) } -> std::same_as<QJsonValue>;
       };

/// Integer types whose every value a 64-bit JSON integer can hold.
template <class T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool>
    && std::cmp_less_equal(std::numeric_limits<T>::max(), std::numeric_limits<qint64>::max());

namespace Json {

/// The exact integer a JSON number holds, if it holds one within 64 bits. Integers parsed
/// from integral text are kept as qint64, so values above 2^53 stay exact.
std::optional<qint64> exactInteger(const QJsonValue &json);

/// The integer a JSON number stands for. Refuses non-numbers, fractions, non-finite
/// numbers and numbers beyond 64 bits; 3.0 reads as 3.
qint64 checkedInteger(const QJsonValue &json, const JsonPath &path = {});
/// The same, also refusing numbers outside [minimum, maximum].
qint64 checkedInteger(const QJsonValue &json, const JsonPath &path, qint64 minimum, qint64 maximum);

/// Builds an enum's raw-value table from a braced list of {value, raw value} pairs.
template <class E, class Raw = std::string_view, std::size_t N>
constexpr std::array<std::pair<E, Raw>, N> rawValues(const std::pair<E, Raw> (&entries)[N])
{
    return std::to_array(entries);
}

/// The coding used for T: T itself when it is a strategy, else JsonCoding<T>.
template <class T>
struct CodingOf {
    using Coding = JsonCoding<T>;
    using Value = T;
};

template <JsonCodingStrategy S>
struct CodingOf<S> {
    using Coding = S;
    using Value = typename S::Value;
};

/// The C++ type that decoding T produces (T, or a strategy's Value).
template <class T>
using Decoded = typename CodingOf<T>::Value;

template <class T>
Decoded<T> decode(const QJsonValue &json, const JsonPath &path = {})
{
    return CodingOf<T>::Coding::decode(json, path);
}

template <class T>
QJsonValue encode(const T &value)
{
    return JsonCoding<T>::encode(value);
}

template <JsonCodingStrategy S>
QJsonValue encode(const typename S::Value &value)
{
    return S::encode(value);
}

} // namespace Json

template <>
struct JsonCoding<bool> {
    static bool decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(bool value);
};

template <JsonInteger T>
struct JsonCoding<T> {
    static T decode(const QJsonValue &json, const JsonPath &path)
    {
        return static_cast<T>(Json::checkedInteger(json, path, std::numeric_limits<T>::min(),
                                                   std::numeric_limits<T>::max()));
    }
    static QJsonValue encode(T value) { return QJsonValue(static_cast<qint64>(value)); }
};

template <>
struct JsonCoding<double> {
    static double decode(const QJsonValue &json, const JsonPath &path);
    /// Throws EncodingError for NaN and infinities, which JSON cannot hold.
    static QJsonValue encode(double value);
};

template <>
struct JsonCoding<QString> {
    static QString decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(const QString &value);
};

/// Standard Base64 with padding.
template <>
struct JsonCoding<QByteArray> {
    static QByteArray decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(const QByteArray &value);
};

/// The number of seconds since 2001-01-01 00:00:00 UTC, the exact double both ways.
template <>
struct JsonCoding<Date> {
    static Date decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(Date value);
};

/// Upper-case hyphenated text without braces; read in either case, hyphenated form only.
template <>
struct JsonCoding<QUuid> {
    static QUuid decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(const QUuid &value);
};

/// Absent or null reads as empty; empty writes `null` (inside arrays). Object members
/// leave empty optionals out instead (ObjectWriter::setOptional).
template <class T>
struct JsonCoding<std::optional<T>> {
    static std::optional<T> decode(const QJsonValue &json, const JsonPath &path)
    {
        if (json.isNull() || json.isUndefined())
            return std::nullopt;
        return JsonCoding<T>::decode(json, path);
    }
    static QJsonValue encode(const std::optional<T> &value)
    {
        return value ? JsonCoding<T>::encode(*value) : QJsonValue(QJsonValue::Null);
    }
};

template <JsonRecord T>
struct JsonCoding<T> {
    /// The record reads its members from its own root; a failure is reported under `path`.
    static T decode(const QJsonValue &json, const JsonPath &path)
    {
        try {
            return T::fromJson(json);
        } catch (const DecodingError &error) {
            throw error.nestedIn(path);
        }
    }
    static QJsonValue encode(const T &value) { return value.toJson(); }
};

template <JsonRawValueEnum E>
struct JsonCoding<E> {
    using Table = std::remove_cvref_t<decltype(jsonRawValues(E{}))>;
    using Raw = typename Table::value_type::second_type;

    static E decode(const QJsonValue &json, const JsonPath &path)
    {
        if constexpr (std::is_integral_v<Raw>) {
            const qint64 raw = Json::checkedInteger(json, path);
            for (const auto &[value, candidate] : jsonRawValues(E{})) {
                if (std::cmp_equal(candidate, raw))
                    return value;
            }
            throw DecodingError(path, "Unknown raw value " + QString::number(raw) + u'.');
        } else {
            const QString text = JsonCoding<QString>::decode(json, path);
            const QByteArray raw = text.toUtf8();
            for (const auto &[value, candidate] : jsonRawValues(E{})) {
                if (std::string_view(candidate) == std::string_view(raw.constData(), raw.size()))
                    return value;
            }
            throw DecodingError(path, "Unknown raw value \"" + text + "\".");
        }
    }

    static QJsonValue encode(E value)
    {
        for (const auto &[candidate, raw] : jsonRawValues(E{})) {
            if (candidate != value)
                continue;
            if constexpr (std::is_integral_v<Raw>) {
                return QJsonValue(static_cast<qint64>(raw));
            } else {
                const std::string_view text(raw);
                return QJsonValue(QString::fromUtf8(text.data(), qsizetype(text.size())));
            }
        }
        throw EncodingError("Enum value " + QString::number(qint64(value)) + " has no raw value.");
    }
};

namespace Json::detail {

template <class K, class V>
void assign(QMap<K, V> &map, const K &key, V &&value)
{
    map.insert(key, std::move(value));
}

template <class K, class V, class C, class A>
void assign(std::map<K, V, C, A> &map, const K &key, V &&value)
{
    map.insert_or_assign(key, std::move(value));
}

template <class K, class V>
auto entries(const QMap<K, V> &map)
{
    return map.asKeyValueRange();
}

template <class K, class V, class C, class A>
const std::map<K, V, C, A> &entries(const std::map<K, V, C, A> &map)
{
    return map;
}

template <class List>
struct ListCoding {
    using Element = typename List::value_type;

    static List decode(const QJsonValue &json, const JsonPath &path)
    {
        if (!json.isArray())
            throw DecodingError::typeMismatch(path, QStringLiteral("an array"), json);
        const QJsonArray array = json.toArray();
        List list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            list.push_back(JsonCoding<Element>::decode(array.at(i), path.index(i)));
        return list;
    }

    static QJsonValue encode(const List &list)
    {
        QJsonArray array;
        for (const Element &element : list)
            array.append(JsonCoding<Element>::encode(element));
        return array;
    }
};

template <class Map>
struct StringKeyedMapCoding {
    using Mapped = typename Map::mapped_type;

    static Map decode(const QJsonValue &json, const JsonPath &path)
    {
        if (!json.isObject())
            throw DecodingError::typeMismatch(path, QStringLiteral("an object"), json);
        const QJsonObject object = json.toObject();
        Map map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            assign(map, key, JsonCoding<Mapped>::decode(it.value(), path.key(key)));
        }
        return map;
    }

    static QJsonValue encode(const Map &map)
    {
        QJsonObject object;
        for (const auto &[key, value] : entries(map))
            object.insert(key, JsonCoding<Mapped>::encode(value));
        return object;
    }
};

/// UUID keys are not JSON object keys, so the dictionary is one array alternating key and
/// value; a key given twice keeps its later value.
template <class Map>
struct UuidKeyedMapCoding {
    using Mapped = typename Map::mapped_type;

    static Map decode(const QJsonValue &json, const JsonPath &path)
    {
        if (!json.isArray())
            throw DecodingError::typeMismatch(path, QStringLiteral("an array"), json);
        const QJsonArray array = json.toArray();
        if (array.size() % 2 != 0) {
            throw DecodingError(path, QStringLiteral("Expected collection of key-value pairs; "
                                                     "encountered odd-length array instead."));
        }
        Map map;
        for (qsizetype i = 0; i < array.size(); i += 2) {
            const QUuid key = JsonCoding<QUuid>::decode(array.at(i), path.index(i));
            assign(map, key, JsonCoding<Mapped>::decode(array.at(i + 1), path.index(i + 1)));
        }
        return map;
    }

    static QJsonValue encode(const Map &map)
    {
        QJsonArray array;
        for (const auto &[key, value] : entries(map)) {
            array.append(JsonCoding<QUuid>::encode(key));
            array.append(JsonCoding<Mapped>::encode(value));
        }
        return array;
    }
};

} // namespace Json::detail

template <class T, class A>
struct JsonCoding<std::vector<T, A>> : Json::detail::ListCoding<std::vector<T, A>> {};

template <class T>
struct JsonCoding<QList<T>> : Json::detail::ListCoding<QList<T>> {};

template <class V>
struct JsonCoding<QMap<QString, V>> : Json::detail::StringKeyedMapCoding<QMap<QString, V>> {};

template <class V, class C, class A>
struct JsonCoding<std::map<QString, V, C, A>> : Json::detail::StringKeyedMapCoding<std::map<QString, V, C, A>> {};

template <class V>
struct JsonCoding<QMap<QUuid, V>> : Json::detail::UuidKeyedMapCoding<QMap<QUuid, V>> {};

template <class V, class C, class A>
struct JsonCoding<std::map<QUuid, V, C, A>> : Json::detail::UuidKeyedMapCoding<std::map<QUuid, V, C, A>> {};

} // namespace kivora
