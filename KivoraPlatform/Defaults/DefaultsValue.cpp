/*
 * Converts settings values between QVariant, a small set of canonical types and type-tagged JSON,
 * and compares canonical values. normalized() and fromJson() both produce canonical values, which
 * same() and toJson() then take. Containers are handled by recursion: the list and map helpers
 * call back into normalized() or fromJson() for their elements, so one bad element deep inside
 * fails the whole call. Failures leave through reject() as std::invalid_argument.
 */
#include "KivoraPlatform/Defaults/DefaultsValue.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kivora::DefaultsValue {

namespace {

// Being [[noreturn]], it lets normalized() and fromJson() end in a call to it without returning a
// value.
[[noreturn]] void reject(const QString &reason)
{
    throw std::invalid_argument(reason.toStdString());
}

QVariant integerOf(const QVariant &value)
{
    const int typeId = value.typeId();
    // Unsigned 64-bit values reach beyond qint64: 9223372036854775808 would turn negative in
    // toLongLong(), so it is rejected here.
    if ((typeId == QMetaType::ULongLong || typeId == QMetaType::ULong)
        && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        reject(QStringLiteral("Setting value %1 does not fit a 64-bit integer").arg(value.toULongLong()));
    return QVariant(value.toLongLong());
}

QVariant finiteDouble(double value)
{
    if (!std::isfinite(value))
        reject(QStringLiteral("Setting value %1 is not a finite number").arg(value));
    return QVariant(value);
}

QVariant normalizedList(const QVariantList &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const QVariant &element : list)
        result.append(normalized(element));
    return result;
}

// Serves both QVariantMap and QVariantHash. The result is a QVariantMap, sorted by key, so the
// order of a hash leaves no trace and same() can compare entries pairwise.
template <typename Map>
QVariant normalizedMap(const Map &map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), normalized(it.value()));
    return result;
}

QJsonValue tagged(const char *type, const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("value"), value}};
}

qint64 integerFromJson(const QJsonValue &value)
{
    // toInteger() falls back to its argument when the number is no whole qint64.
    const qint64 number = value.toInteger(0);
    // Two different fallbacks tell a stored number from a failed conversion: a stored 0 gives 0
    // both times and passes, while 2.5 gives 0 and then 1 and is rejected.
    if (!value.isDouble() || number != value.toInteger(1))
        reject(QStringLiteral("an integer setting holds no whole 64-bit number"));
    return number;
}

QByteArray dataFromJson(const QJsonValue &value)
{
    // Without the abort option the decoder skips characters outside the alphabet, and damaged text
    // would load as different bytes.
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // toString() gives an empty string for a number or an object, which decodes without error, so
    // the isString() test is what rejects them.
    if (!value.isString() || !decoded)
        reject(QStringLiteral("a data setting holds no Base64 text"));
    return decoded.decoded;
}

QVariant arrayFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        reject(QStringLiteral("an array setting holds no array"));
    QVariantList result;
    for (const QJsonValue &element : value.toArray())
        result.append(fromJson(element));
    return result;
}

QVariant dictionaryFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        reject(QStringLiteral("a dictionary setting holds no object"));
    const QJsonObject object = value.toObject();
    QVariantMap result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), fromJson(it.value()));
    return result;
}

// The caller has already converted the value. Qt's conversions fall back to false, 0 or an empty
// string on a mismatch, so `fits` decides whether that result counts.
QVariant checked(bool fits, const QVariant &value, const QString &type)
{
    if (!fits)
        reject(QStringLiteral("a %1 setting holds a value of another type").arg(type));
    return value;
}

} // namespace

QVariant normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return integerOf(value);
    case QMetaType::Double:
    case QMetaType::Float:
        return finiteDouble(value.toDouble());
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return normalizedList(value.toList());
    case QMetaType::QVariantMap:
        return normalizedMap(value.toMap());
    case QMetaType::QVariantHash:
        return normalizedMap(value.toHash());
    default:
        reject(QStringLiteral("Settings cannot hold a value of type %1")
                   .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid")));
    }
}

bool same(const QVariant &left, const QVariant &right)
{
    // QVariant's == converts between numeric types, so an integer 1 would equal a double 1.0
    // without this test. The same holds inside containers, which is why they are walked here
    // instead of being compared by ==.
    if (left.typeId() != right.typeId())
        return false;
    if (left.typeId() == QMetaType::QVariantList) {
        const QVariantList a = left.toList(), b = right.toList();
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
    }
    if (left.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = left.toMap(), b = right.toMap();
        // Equal key lists also mean equal sizes, which the three-iterator std::equal needs to stay
        // inside b.
        return a.keys() == b.keys() && std::equal(a.begin(), a.end(), b.begin(), same);
    }
    return left == right;
}

QJsonValue toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    case QMetaType::LongLong:
        return tagged("integer", value.toLongLong());
    case QMetaType::Double:
        return tagged("double", value.toDouble());
    case QMetaType::QString:
        return tagged("string", value.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(toJson(element));
        return tagged("array", array);
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return tagged("dictionary", object);
    }
    default:
        // An int 3 becomes a qint64 3 and comes out as an integer on the second pass. The
        // recursion ends there, because normalized() returns a type handled above or throws.
        return toJson(normalized(value));
    }
}

QVariant fromJson(const QJsonValue &taggedValue)
{
    // Anything but an object gives an empty type here and ends in reject(); a missing value is
    // undefined and fails the type checks below.
    const QString type = taggedValue.toObject().value(QStringLiteral("type")).toString();
    const QJsonValue value = taggedValue.toObject().value(QStringLiteral("value"));
    if (type == QLatin1String("bool"))
        return checked(value.isBool(), value.toBool(), type);
    if (type == QLatin1String("integer"))
        return QVariant(integerFromJson(value));
    if (type == QLatin1String("double"))
        return checked(value.isDouble(), value.toDouble(), type);
    if (type == QLatin1String("string"))
        return checked(value.isString(), value.toString(), type);
    if (type == QLatin1String("data"))
        return dataFromJson(value);
    if (type == QLatin1String("array"))
        return arrayFromJson(value);
    if (type == QLatin1String("dictionary"))
        return dictionaryFromJson(value);
    reject(QStringLiteral("a setting has the unknown type \"%1\"").arg(type));
}

} // namespace kivora::DefaultsValue
