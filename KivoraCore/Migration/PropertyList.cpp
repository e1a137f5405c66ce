/*
 * Converts between QVariant trees and libplist node trees, and reads typed members out of decoded
 * dictionaries. Encoding builds the nodes recursively and then serializes the root. Decoding looks
 * a binary list over for NUL characters before libplist parses it, then turns the nodes into
 * values that no longer depend on the tree. The member readers compare types exactly, so they rely
 * on the QVariant types that variantOf picks.
 */
#include "KivoraCore/Migration/PropertyList.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>

namespace kivora::PropertyList {

namespace {

// plist_free releases a node with everything below it, so only the root of a tree is wrapped.
struct PlistNodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

// The caller owns the returned node until it is put into a dictionary or array, which from then on
// frees it along with itself.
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
    // Types without a case of their own are refused rather than converted, unsigned integers and
    // dates among them.
    default:
        throw EncodingError(QStringLiteral("A property list cannot hold a value of type ") + value.typeName());
    }
}

DecodingError notAPropertyList()
{
    return DecodingError(QString(), QStringLiteral("The data isn't in the correct format."));
}

DecodingError embeddedNul(const QString &path)
{
    return DecodingError(path, QStringLiteral("The property list holds a string with a NUL character."));
}

/// The big-endian unsigned number of `width` bytes at `at`, or nullopt past `end`.
std::optional<uint64_t> bigEndianAt(const uchar *at, const uchar *end, uint64_t width)
{
    // The order matters: at > end is ruled out before the subtraction, whose result would
    // otherwise be negative and turn into a huge unsigned number. More than eight bytes would not
    // fit the result.
    if (width == 0 || width > 8 || at > end || uint64_t(end - at) < width)
        return std::nullopt;
    uint64_t value = 0;
    // The bytes 0x01 0x2C give 1 × 256 + 44 = 300.
    for (uint64_t i = 0; i < width; ++i)
        value = (value << 8) | at[i];
    return value;
}

/// Whether any string object of a binary property list (a key is one too) holds a zero
/// code unit. libplist keeps such a string with its full length but asserts when asked for
/// a key, so the binary form is looked over before libplist reads it. A layout that does
/// not add up throws: libplist would refuse it as well.
bool binaryHoldsNulInText(const QByteArray &bytes)
{
    constexpr qsizetype headerSize = 8;
    constexpr qsizetype trailerSize = 32;
    // Header and trailer must both fit, or the trailer pointer below would start before the data.
    if (bytes.size() < headerSize + trailerSize)
        throw notAPropertyList();
    const auto *begin = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = begin + bytes.size();
    const uchar *trailer = end - trailerSize;
    // The trailer gives the width of one offset table entry in byte 6, the number of objects from
    // byte 8 and the start of the table from byte 24.
    const uint64_t offsetWidth = trailer[6];
    const std::optional<uint64_t> objectCount = bigEndianAt(trailer + 8, end, 8);
    const std::optional<uint64_t> tableOffset = bigEndianAt(trailer + 24, end, 8);
    const uint64_t tableLimit = uint64_t(bytes.size() - trailerSize);
    // Dividing the room avoids a product that could overflow with a huge count. For 100 bytes the
    // limit is 68, so a table at 60 with 2-byte entries holds at most (68 - 60) / 2 = 4 objects.
    if (!objectCount || !tableOffset || offsetWidth == 0 || offsetWidth > 8 || *tableOffset > tableLimit
        || *objectCount > (tableLimit - *tableOffset) / offsetWidth)
        throw notAPropertyList();
    const uchar *table = begin + *tableOffset;
    // The table lists nested objects as well, so a flat loop reaches each string without following
    // dictionaries or arrays.
    for (uint64_t i = 0; i < *objectCount; ++i) {
        const std::optional<uint64_t> offset = bigEndianAt(table + i * offsetWidth, end, offsetWidth);
        // Objects lie between the header and the offset table, so an offset outside that range
        // cannot be one.
        if (!offset || *offset < uint64_t(headerSize) || *offset >= *tableOffset)
            throw notAPropertyList();
        const uchar *object = begin + *offset;
        const uchar marker = object[0] & 0xF0;
        // The high half of the marker byte is 5 for text of one-byte units and 6 for two-byte
        // units; other objects are skipped.
        if (marker != 0x50 && marker != 0x60)
            continue;
        const uchar *content = object + 1;
        uint64_t units = object[0] & 0x0F;
        // The low half holds lengths up to 14 directly, and 15 announces a separate count.
        if (units == 0x0F) {
            // The count follows as an integer object: a marker 0x1k and 2^k bytes.
            if (content >= end || (content[0] & 0xF0) != 0x10 || (content[0] & 0x0F) > 3)
                throw notAPropertyList();
            // After 0x5F, the bytes 0x11 0x01 0x2C mean a width of 2 and 300 units, and the text
            // starts three bytes further on.
            const uint64_t width = uint64_t(1) << (content[0] & 0x0F);
            const std::optional<uint64_t> count = bigEndianAt(content + 1, end, width);
            if (!count)
                throw notAPropertyList();
            units = *count;
            content += 1 + width;
        }
        const uint64_t unitSize = marker == 0x60 ? 2 : 1;
        const uchar *limit = begin + *tableOffset;
        // The text must end before the offset table. The division again keeps a huge unit count
        // from overflowing, and passing this check is what lets the loop below read without
        // further bounds tests.
        if (content > limit || units > uint64_t(limit - content) / unitSize)
            throw notAPropertyList();
        for (uint64_t unit = 0; unit < units; ++unit) {
            const uchar *at = content + unit * unitSize;
            // A two-byte unit is zero only when both bytes are: the letter A is 0x00 0x41 and
            // passes.
            if (at[0] == 0 && (unitSize == 1 || at[1] == 0))
                return true;
        }
    }
    return false;
}

/// The key under which `item` sits in its dictionary. Keys come only from binary property
/// lists already checked for NUL characters or from XML, whose text cannot hold one, so
/// libplist's own length check passes.
QString keyOf(plist_t item, const QString &path)
{
    const plist_t keyNode = plist_dict_item_get_key(item);
    if (!keyNode || plist_get_node_type(keyNode) != PLIST_KEY)
        throw DecodingError(path, QStringLiteral("The property list holds a dictionary key that does not read."));
    char *key = nullptr;
    plist_get_key_val(keyNode, &key);
    if (!key)
        throw DecodingError(path, QStringLiteral("The property list holds a dictionary key that does not read."));
    const QString name = QString::fromUtf8(key);
    // libplist hands out the key as an allocated copy, which the caller must free once the QString
    // has its own.
    free(key);
    return name;
}

// Copies a node and everything below it into a QVariant. `path` serves only error messages and
// grows with each level, as in "devices[2].name".
QVariant variantOf(plist_t node, const QString &path)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            plist_t item = nullptr;
            // The key is not asked for here; keyOf fetches it from the item and checks that it
            // reads.
            plist_dict_next_item(node, iterator, nullptr, &item);
            if (!item)
                break;
            const QString name = keyOf(item, path);
            // At the top level the path is the bare key, without a leading dot.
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
        uint64_t length = 0;
        // The pointer leads into the node itself, so it is not freed and must not outlive the
        // tree.
        const char *text = plist_get_string_ptr(node, &length);
        if (!text || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            throw DecodingError(path, QStringLiteral("The property list holds a string that does not read."));
        // Checked here too, since the scan in decode() covers the binary form only.
        if (std::memchr(text, 0, size_t(length)))
            throw embeddedNul(path);
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_DATA: {
        char *data = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &data, &length);
        // QByteArray takes a deep copy, so libplist's buffer can be freed right after.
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
        // Reverses the cast in plistNodeOf: -1 is written as 2^64 - 1 and comes back as -1.
        return qint64(number);
    }
    // Dates and UIDs, for example, end here.
    default:
        throw DecodingError(path, QStringLiteral("The property list holds a value of a type this program does not read."));
    }
}

DecodingError plistMismatch(const QString &key, const char *expected)
{
    return DecodingError(key, QStringLiteral("Expected %1 but found another type instead.").arg(QLatin1String(expected)));
}

// The result points into `dictionary`, so it is valid only while that map lives unchanged. Null
// means an optional key is missing.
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

// An empty result is possible only when `required` is false, which is why the required readers
// below dereference it without a check.
template <typename Value>
std::optional<Value> typedMember(const QVariantMap &dictionary, const QString &key, bool required,
                                 QMetaType::Type type, const char *expected)
{
    const QVariant *value = memberOf(dictionary, key, required);
    if (!value)
        return std::nullopt;
    // QVariant would convert by itself, turning the text "5" into the integer 5, so the stored
    // type is compared first.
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
    // QUuid also parses the form in braces, which has 38 characters; the length test leaves only
    // the plain 36-character one. Text that does not parse gives a null id.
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
    // Memory from plist_to_bin goes back through libplist's own release function.
    plist_to_bin_free(bytes);
    return result;
}

QVariant decode(const QByteArray &bytes)
{
    plist_t parsed = nullptr;
    // libplist takes a 32-bit length, so larger input is refused instead of being cut short.
    // Empty, oversized and unparsable input all leave `parsed` null and end in the same error.
    if (!bytes.isEmpty() && bytes.size() <= std::numeric_limits<uint32_t>::max()) {
        if (plist_is_binary(bytes.constData(), uint32_t(bytes.size())) && binaryHoldsNulInText(bytes))
            throw embeddedNul(QString());
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    }
    // Owned before the conversion starts, so the tree is freed even when variantOf throws.
    const PlistNode root(parsed);
    if (!root)
        throw notAPropertyList();
    return variantOf(root.get(), QString());
}

QVariantMap decodeDictionary(const QByteArray &bytes)
{
    const QVariant value = decode(bytes);
    // The error carries an empty path, because the top level has no key.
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

// variantOf gives integers as qint64, so LongLong is the one type to accept; a boolean or a real
// number throws.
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

// Only a missing key gives nullopt; a malformed UUID throws here as well.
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

// `codingPath` is used only to name the value in the error.
QVariantMap asDictionary(const QVariant &value, const QString &codingPath)
{
    if (value.typeId() != QMetaType::QVariantMap)
        throw plistMismatch(codingPath, "a dictionary");
    return value.toMap();
}

} // namespace kivora::PropertyList
