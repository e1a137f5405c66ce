/*
 * Codes the scalar types as JSON. Decoders check the kind of JSON value before its content and
 * convert nothing between kinds; a refusal is a DecodingError carrying the path. Byte arrays and
 * UUIDs are read through the string coding and dates through the double coding, so a wrong kind is
 * reported from there. Integers go through exactInteger, which separates a real value from Qt's
 * default answer.
 */
#include "KivoraCore/Foundation/JsonCoding.h"

#include "KivoraCore/Foundation/UuidText.h"

#include <cmath>

namespace kivora {

namespace {

// Expects a number that exactInteger has refused: the last message is reached by elimination, as
// for 1e19. Seventeen digits are enough to tell any two doubles apart.
QString whyNotAnInteger(double number)
{
    const QString text = QString::number(number, 'g', 17);
    // This test comes first because a NaN would otherwise be reported as a fraction and an
    // infinity as too large.
    if (!std::isfinite(number))
        return "Number " + text + " is not finite.";
    if (std::trunc(number) != number)
        return "Parsed JSON number <" + text + "> is not an integer.";
    return "Parsed JSON number <" + text + "> does not fit in a 64-bit integer.";
}

// QUuid::fromString also takes text in braces and answers bad text with a null id instead of an
// error, so the form is settled here first.
bool isUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these indexes, e.g. 8 + 1 + 4 =
        // 13.
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPosition ? c != u'-' : !hexDigit)
            return false;
    }
    return true;
}

} // namespace

namespace Json {

std::optional<qint64> exactInteger(const QJsonValue &json)
{
    // toInteger() of a NaN gives the lowest integer instead of the default.
    if (!json.isDouble() || !std::isfinite(json.toDouble()))
        return std::nullopt;
    // toInteger() answers with the default when the number is no 64-bit integer; asking
    // with two defaults tells a genuine result from that answer.
    const qint64 integer = json.toInteger(0);
    // A stored 0 answers 0 both times and is returned; 1.5 answers 0 and then 1, so it gives none.
    if (integer != 0 || json.toInteger(1) == 0)
        return integer;
    return std::nullopt;
}

qint64 checkedInteger(const QJsonValue &json, const JsonPath &path)
{
    if (!json.isDouble())
        throw DecodingError::typeMismatch(path, QStringLiteral("an integer"), json);
    // The condition tests whether the optional holds a value, so a genuine 0 is returned too.
    if (const std::optional<qint64> integer = exactInteger(json))
        return *integer;
    throw DecodingError(path, whyNotAnInteger(json.toDouble()));
}

// The integer codings pass the limits of their type, so 300 for an unsigned 8-bit member is
// refused here and not wrapped to 44 by their cast.
qint64 checkedInteger(const QJsonValue &json, const JsonPath &path, qint64 minimum, qint64 maximum)
{
    const qint64 integer = checkedInteger(json, path);
    if (integer < minimum || integer > maximum) {
        throw DecodingError(path, "Parsed JSON number <" + QString::number(integer) + "> does not fit in "
                                      + QString::number(minimum) + "..." + QString::number(maximum) + u'.');
    }
    return integer;
}

} // namespace Json

// The numbers 0 and 1 and the text "true" are refused.
bool JsonCoding<bool>::decode(const QJsonValue &json, const JsonPath &path)
{
    if (!json.isBool())
        throw DecodingError::typeMismatch(path, QStringLiteral("a boolean"), json);
    return json.toBool();
}

QJsonValue JsonCoding<bool>::encode(bool value)
{
    return QJsonValue(value);
}

double JsonCoding<double>::decode(const QJsonValue &json, const JsonPath &path)
{
    // isDouble holds for any JSON number, so 3 reads as 3.0; integers beyond 2^53 may be rounded.
    if (!json.isDouble())
        throw DecodingError::typeMismatch(path, QStringLiteral("a number"), json);
    return json.toDouble();
}

QJsonValue JsonCoding<double>::encode(double value)
{
    // Qt would write such a number as null, which decode would then refuse.
    if (!std::isfinite(value))
        throw EncodingError("Number " + QString::number(value) + " cannot be written as JSON.");
    return QJsonValue(value);
}

QString JsonCoding<QString>::decode(const QJsonValue &json, const JsonPath &path)
{
    if (!json.isString())
        throw DecodingError::typeMismatch(path, QStringLiteral("a string"), json);
    return json.toString();
}

QJsonValue JsonCoding<QString>::encode(const QString &value)
{
    return QJsonValue(value);
}

QByteArray JsonCoding<QByteArray>::decode(const QJsonValue &json, const JsonPath &path)
{
    const QString text = JsonCoding<QString>::decode(json, path);
    // Qt accepts missing padding; the standard form always pads to a multiple of four.
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // "YQ==" gives one byte, while "YQ" fails on its length of 2. Characters outside Latin-1 have
    // become "?" by now, which is no Base64 digit and stops the decoding. Empty text gives an
    // empty array.
    if (text.size() % 4 != 0 || result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        throw DecodingError(path, QStringLiteral("Encountered Data is not valid Base64."));
    return std::move(result.decoded);
}

QJsonValue JsonCoding<QByteArray>::encode(const QByteArray &value)
{
    return QJsonValue(QString::fromLatin1(value.toBase64()));
}

Date JsonCoding<Date>::decode(const QJsonValue &json, const JsonPath &path)
{
    return Date(JsonCoding<double>::decode(json, path));
}

QJsonValue JsonCoding<Date>::encode(Date value)
{
    // A date whose seconds are not finite throws EncodingError here.
    return JsonCoding<double>::encode(value.secondsSinceReferenceDate());
}

QUuid JsonCoding<QUuid>::decode(const QJsonValue &json, const JsonPath &path)
{
    const QString text = JsonCoding<QString>::decode(json, path);
    if (!isUuidText(text))
        throw DecodingError(path, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return QUuid::fromString(text);
}

QJsonValue JsonCoding<QUuid>::encode(const QUuid &value)
{
    return QJsonValue(uuidText(value));
}

} // namespace kivora
