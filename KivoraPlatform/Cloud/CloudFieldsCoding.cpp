#include "KivoraPlatform/Cloud/CloudFieldsCoding.h"

#include "KivoraPlatform/Cloud/CloudError.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <optional>

namespace kivora::CloudFieldsCoding {

namespace FieldTags {
const QString typeKey = QStringLiteral("t");
const QString valueKey = QStringLiteral("v");
const QString string = QStringLiteral("string");
const QString int64 = QStringLiteral("int64");
const QString real = QStringLiteral("double");
const QString bytes = QStringLiteral("bytes");
const QString date = QStringLiteral("date");
const QString asset = QStringLiteral("asset");
const QString stringList = QStringLiteral("stringList");
} // namespace FieldTags

namespace {

/// The six bits each ASCII character stands for as a Base64 digit; -1 for the others.
constexpr std::array<qint8, 128> base64Digits = [] {
    std::array<qint8, 128> digits{};
    digits.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int value = 0; value < 64; ++value)
        digits[std::size_t(alphabet[value])] = qint8(value);
    return digits;
}();

int base64Digit(char16_t digit)
{
    return digit < base64Digits.size() ? base64Digits[digit] : -1;
}

/// The three bytes of four Base64 digits, or -1 when one of them is none.
qint32 base64Group(const char16_t *digits)
{
    const int a = base64Digit(digits[0]), b = base64Digit(digits[1]), c = base64Digit(digits[2]),
              d = base64Digit(digits[3]);
    return (a | b | c | d) < 0 ? -1 : a << 18 | b << 12 | c << 6 | d;
}

/// The bytes of `text` when it is Base64 as encodeValue writes it (the standard alphabet,
/// padded); nothing for any other text, which QByteArray::fromBase64 reads as before.
/// Every fetch decodes its bytes fields, and Qt's lenient decoder is several times slower.
std::optional<QByteArray> paddedBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const qsizetype padding = text.endsWith(u"==") ? 2 : text.endsWith(u'=') ? 1 : 0;
    QByteArray bytes(text.size() / 4 * 3 - padding, Qt::Uninitialized);
    char *out = bytes.data();
    const char16_t *digits = text.utf16();
    const qsizetype wholeGroups = text.size() - (padding > 0 ? 4 : 0);
    for (qsizetype at = 0; at < wholeGroups; at += 4) {
        const qint32 group = base64Group(digits + at);
        if (group < 0)
            return std::nullopt;
        *out++ = char(group >> 16);
        *out++ = char(group >> 8);
        *out++ = char(group);
    }
    if (padding > 0) {
        // The padding signs stand for zero bits.
        const char16_t last[4] = {digits[wholeGroups], digits[wholeGroups + 1],
                                  padding == 2 ? u'A' : digits[wholeGroups + 2], u'A'};
        const qint32 group = base64Group(last);
        if (group < 0)
            return std::nullopt;
        *out++ = char(group >> 16);
        if (padding == 1)
            *out++ = char(group >> 8);
    }
    return bytes;
}

} // namespace

QJsonObject encodeValue(const CloudValue &value)
{
    using namespace FieldTags;
    auto tagged = [](const QString &type, const QJsonValue &json) {
        return QJsonObject{{typeKey, type}, {valueKey, json}};
    };
    if (const auto *text = std::get_if<QString>(&value))
        return tagged(string, *text);
    if (const auto *number = std::get_if<qint64>(&value))
        return tagged(int64, QString::number(*number));
    if (const auto *number = std::get_if<double>(&value))
        return tagged(real, *number);
    if (const auto *data = std::get_if<QByteArray>(&value))
        return tagged(bytes, QString::fromLatin1(data->toBase64()));
    if (const auto *instant = std::get_if<CloudDate>(&value))
        return tagged(date, instant->secondsSinceReferenceDate);
    if (const auto *file = std::get_if<CloudAsset>(&value))
        return tagged(asset, file->filePath);
    return tagged(stringList, QJsonArray::fromStringList(std::get<QStringList>(value)));
}

CloudValue decodeValue(const QJsonObject &object, const QString &assetsFolder)
{
    using namespace FieldTags;
    const QString type = object.value(typeKey).toString();
    const QJsonValue json = object.value(valueKey);
    if (type == string)
        return json.toString();
    if (type == int64) {
        bool ok = false;
        const qint64 number = json.toString().toLongLong(&ok);
        if (ok)
            return number;
    }
    if (type == real)
        return json.toDouble();
    if (type == bytes) {
        const QString text = json.toString();
        if (std::optional<QByteArray> data = paddedBase64(text))
            return *std::move(data);
        return QByteArray::fromBase64(text.toLatin1());
    }
    if (type == date)
        return CloudDate{json.toDouble()};
    if (type == asset && isAssetName(json.toString()))
        return CloudAsset{QDir(assetsFolder).filePath(json.toString())};
    if (type == stringList) {
        QStringList texts;
        for (const QJsonValue &entry : json.toArray())
            texts.append(entry.toString());
        return texts;
    }
    throw CloudError::local(QStringLiteral("Cloud store holds a field of unknown type \"%1\"").arg(type));
}

QJsonObject encode(const QMap<QString, CloudValue> &fields)
{
    QJsonObject object;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        object.insert(it.key(), encodeValue(it.value()));
    return object;
}

QByteArray toStored(const QJsonObject &fields)
{
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

QJsonObject fromStored(const QByteArray &stored)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(stored, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw CloudError::local(QStringLiteral("Cloud store holds unreadable fields"));
    return document.object();
}

QMap<QString, CloudValue> decode(const QJsonObject &fields, const QString &assetsFolder)
{
    QMap<QString, CloudValue> values;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        values.insert(it.key(), decodeValue(it.value().toObject(), assetsFolder));
    return values;
}

QStringList assetNames(const QJsonObject &fields)
{
    QStringList names;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const QJsonObject tagged = it.value().toObject();
        if (tagged.value(FieldTags::typeKey).toString() == FieldTags::asset)
            names.append(tagged.value(FieldTags::valueKey).toString());
    }
    return names;
}

bool isAssetName(const QString &name)
{
    if (name.size() != 32)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

} // namespace kivora::CloudFieldsCoding
