#include "KivoraCore/Migration/PropertyList.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace kivora::PropertyList {

namespace {

struct PlistNodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

plist_t plistNodeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dictionary = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dictionary, it.key().toUtf8().constData(), plistNodeOf(it.value()));
        return dictionary;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &element : value.toList())
            plist_array_append_item(array, plistNodeOf(element));
        return array;
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Negative numbers travel as the two's complement, which the binary form stores as
        // a signed 8-byte integer.
        return plist_new_uint(uint64_t(value.toLongLong()));
    default:
        throw EncodingError(QStringLiteral("A property list cannot hold a value of type ") + value.typeName());
    }
}

QVariant variantOf(plist_t node, const QString &path)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key)
                break;
            const QString name = QString::fromUtf8(key);
            free(key);
            map.insert(name, variantOf(item, path.isEmpty() ? name : path + QLatin1Char('.') + name));
        }
        free(iterator);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i)
            list.append(variantOf(plist_array_get_item(node, i), path + QStringLiteral("[%1]").arg(i)));
        return list;
    }
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        const QString result = QString::fromUtf8(text);
        free(text);
        return result;
    }
    case PLIST_DATA: {
        char *data = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &data, &length);
        const QByteArray result(data, qsizetype(length));
        free(data);
        return result;
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return flag != 0;
    }
    case PLIST_REAL: {
        double real = 0;
        plist_get_real_val(node, &real);
        return real;
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return qint64(number);
    }
    default:
        throw DecodingError(path, QStringLiteral("The property list holds a value of a type this program does not read."));
    }
}

DecodingError plistMismatch(const QString &key, const char *expected)
{
    return DecodingError(key, QStringLiteral("Expected %1 but found another type instead.").arg(QLatin1String(expected)));
}

const QVariant *memberOf(const QVariantMap &dictionary, const QString &key, bool required)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend()) {
        if (required)
            throw DecodingError(key, QStringLiteral("No value associated with key \"%1\".").arg(key));
        return nullptr;
    }
    return &it.value();
}

template <typename Value>
std::optional<Value> typedMember(const QVariantMap &dictionary, const QString &key, bool required,
                                 QMetaType::Type type, const char *expected)
{
    const QVariant *value = memberOf(dictionary, key, required);
    if (!value)
        return std::nullopt;
    if (value->typeId() != type)
        throw plistMismatch(key, expected);
    return value->value<Value>();
}

std::optional<QUuid> uuidMember(const QVariantMap &dictionary, const QString &key, bool required)
{
    const std::optional<QString> text = typedMember<QString>(dictionary, key, required, QMetaType::QString, "a UUID");
    if (!text)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull() || text->size() != 36)
        throw DecodingError(key, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return id;
}

} // namespace

QByteArray encodeBinary(const QVariantMap &dictionary)
{
    const PlistNode root(plistNodeOf(dictionary));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (!bytes)
        throw EncodingError(QStringLiteral("The property list could not be written."));
    const QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

QVariant decode(const QByteArray &bytes)
{
    plist_t parsed = nullptr;
    if (!bytes.isEmpty() && bytes.size() <= std::numeric_limits<uint32_t>::max())
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    const PlistNode root(parsed);
    if (!root)
        throw DecodingError(QString(), QStringLiteral("The data isn't in the correct format."));
    return variantOf(root.get(), QString());
}

QVariantMap decodeDictionary(const QByteArray &bytes)
{
    const QVariant value = decode(bytes);
    if (value.typeId() != QMetaType::QVariantMap)
        throw DecodingError(QString(), QStringLiteral("Expected to decode Dictionary but found another type instead."));
    return value.toMap();
}

QString requiredText(const QVariantMap &dictionary, const QString &key)
{
    return *typedMember<QString>(dictionary, key, true, QMetaType::QString, "a string");
}

std::optional<QString> optionalText(const QVariantMap &dictionary, const QString &key)
{
    return typedMember<QString>(dictionary, key, false, QMetaType::QString, "a string");
}

qint64 requiredInteger(const QVariantMap &dictionary, const QString &key)
{
    return *typedMember<qint64>(dictionary, key, true, QMetaType::LongLong, "an integer");
}

std::optional<qint64> optionalInteger(const QVariantMap &dictionary, const QString &key)
{
    return typedMember<qint64>(dictionary, key, false, QMetaType::LongLong, "an integer");
}

QByteArray requiredData(const QVariantMap &dictionary, const QString &key)
{
    return *typedMember<QByteArray>(dictionary, key, true, QMetaType::QByteArray, "data");
}

QUuid requiredUuid(const QVariantMap &dictionary, const QString &key)
{
    return *uuidMember(dictionary, key, true);
}

std::optional<QUuid> optionalUuid(const QVariantMap &dictionary, const QString &key)
{
    return uuidMember(dictionary, key, false);
}

QVariantList requiredArray(const QVariantMap &dictionary, const QString &key)
{
    return *typedMember<QVariantList>(dictionary, key, true, QMetaType::QVariantList, "an array");
}

QVariantMap requiredDictionary(const QVariantMap &dictionary, const QString &key)
{
    return *typedMember<QVariantMap>(dictionary, key, true, QMetaType::QVariantMap, "a dictionary");
}

QVariantMap asDictionary(const QVariant &value, const QString &codingPath)
{
    if (value.typeId() != QMetaType::QVariantMap)
        throw plistMismatch(codingPath, "a dictionary");
    return value.toMap();
}

} // namespace kivora::PropertyList
