/*
 * Writes JSON text by appending to one growing byte array and reads it through QJsonDocument.
 * serialize runs a Writer over the value tree, recursing through arrays and objects, while the
 * free append functions write a single string or number into a caller's text. Both ways share the
 * same string and number formatting. Failures leave as exceptions: EncodingError when writing,
 * DecodingError when reading.
 */
#include "KivoraCore/Foundation/JsonSerialization.h"

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace kivora::Json {

namespace {

void appendNumberValue(QByteArray &text, const QJsonValue &value)
{
    if (const std::optional<qint64> integer = exactInteger(value)) {
        text += QByteArray::number(*integer);
        return;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number))
        throw EncodingError("Number " + QString::number(number) + " cannot be written as JSON.");
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // 32 are enough. to_chars ignores the locale and writes no terminating zero, hence the length
    // taken from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    text.append(buffer, result.ptr - buffer);
}

// One Writer makes one text: m_text is never cleared, so a second call from outside would append
// to the first result.
class Writer {
public:
    explicit Writer(SerializeOptions options) : m_options(options) {}

    void write(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
            m_text += "null";
            return;
        case QJsonValue::Bool:
            m_text += value.toBool() ? "true" : "false";
            return;
        case QJsonValue::Double:
            appendNumberValue(m_text, value);
            return;
        case QJsonValue::String:
            appendString(m_text, value.toString().toUtf8(), m_options);
            return;
        case QJsonValue::Array:
            writeArray(value.toArray());
            return;
        case QJsonValue::Object:
            writeObject(value.toObject());
            return;
        case QJsonValue::Undefined:
            break;
        }
        throw EncodingError(QStringLiteral("An undefined value cannot be written as JSON."));
    }

    QByteArray text() const { return m_text; }

private:
    void writeArray(const QJsonArray &array)
    {
        m_text += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                m_text += ',';
            write(array.at(i));
        }
        m_text += ']';
    }

    void writeObject(const QJsonObject &object)
    {
        // Keys become UTF-8 before sorting because QString order can differ: U+1F600 starts with
        // the UTF-16 unit 0xD83D and would come before U+FF5E, while in UTF-8 its first byte 0xF0
        // comes after 0xEF.
        std::vector<std::pair<QByteArray, QJsonValue>> members;
        members.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it)
            members.emplace_back(it.key().toUtf8(), it.value());
        if (m_options.sortedKeys) {
            // string_view compares as unsigned bytes: UTF-8 byte order, i.e. code point order.
            std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
                return std::string_view(a.first.constData(), a.first.size())
                    < std::string_view(b.first.constData(), b.first.size());
            });
        }
        m_text += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0)
                m_text += ',';
            appendString(m_text, members[i].first, m_options);
            m_text += ':';
            write(members[i].second);
        }
        m_text += '}';
    }

    SerializeOptions m_options;
    QByteArray m_text;
};

} // namespace

// Escapes byte by byte without decoding. This works for UTF-8 because the bytes of a multi-byte
// character are all 0x80 or above, so none of them can match a quote, a backslash or a control
// character.
void appendString(QByteArray &text, QByteArrayView utf8, SerializeOptions options)
{
    static const char hexDigits[] = "0123456789abcdef";
    text += '"';
    for (const char byte : utf8) {
        switch (byte) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '/': text += options.withoutEscapingSlashes ? "/" : "\\/"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default:
            if (static_cast<unsigned char>(byte) < 0x20) {
                text += "\\u00";
                text += hexDigits[byte >> 4];
                text += hexDigits[byte & 0xF];
            } else {
                text += byte;
            }
        }
    }
    text += '"';
}

void appendInteger(QByteArray &text, qint64 integer)
{
    text += QByteArray::number(integer);
}

void appendNumber(QByteArray &text, double number)
{
    appendNumberValue(text, QJsonValue(number));
}

QByteArray serialize(const QJsonValue &value, SerializeOptions options)
{
    Writer writer(options);
    writer.write(value);
    return writer.text();
}

QJsonValue parse(const QByteArray &text)
{
    // QJsonDocument takes only an object or an array; inside brackets any single value is
    // one, and "[text]" holds exactly one element only when text is exactly one value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError) {
        // One less for the bracket put in front, so the offset counts in the caller's text. The
        // clamp covers errors found at either added bracket, which would otherwise point outside
        // that text.
        const qsizetype offset = std::clamp<qsizetype>(error.offset - 1, 0, text.size());
        throw DecodingError(QString(), "The given data was not valid JSON (" + error.errorString() + " at offset "
                                           + QString::number(offset) + ").");
    }
    const QJsonArray wrapped = document.array();
    // Empty text becomes "[]" and "1,2" becomes a list of two; both parse without an error and are
    // refused here.
    if (wrapped.size() != 1)
        throw DecodingError(QString(), QStringLiteral("The given data was not valid JSON (expected one value)."));
    return wrapped.first();
}

} // namespace kivora::Json
