/*
 * Turns the fields of a cloud record into stored JSON text and back, with a quick path and a Qt
 * path in each direction. encodeStored writes the text directly and starts over through encode and
 * toStored when a value needs Qt's writer. decodeStored lets QuickFieldsReader scan the text and,
 * when that gives nothing, goes through fromStored and decode. On reading, bad data is reported by
 * the Qt path, so the quick reader can give up on anything doubtful. Both paths share one format,
 * so a change to a tag or to the layout has to be made in each of them.
 */
#include "KivoraPlatform/Cloud/CloudFieldsCoding.h"

#include "KivoraPlatform/Cloud/CloudError.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace kivora::CloudFieldsCoding {

namespace FieldTags {
// These texts are part of the stored format: records already written stop decoding when one
// changes. QuickFieldsReader and appendStoredValue also spell "t" and "v" as literals, and the
// reader spells out the type names.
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
    // Stops at 64 so that the terminating null of the alphabet gets no entry; 'A' becomes 0 and
    // '/' becomes 63.
    for (int value = 0; value < 64; ++value)
        digits[std::size_t(alphabet[value])] = qint8(value);
    return digits;
}();

/// `Char` is char16_t (Qt's text) or char (the stored UTF-8 text).
template <typename Char>
int base64Digit(Char digit)
{
    // Unsigned first: a UTF-8 byte above 127 would be a negative index where char is signed. As
    // 128 to 255 it fails the size test instead.
    const auto code = std::make_unsigned_t<Char>(digit);
    return code < base64Digits.size() ? base64Digits[code] : -1;
}

/// The three bytes of four Base64 digits, or -1 when one of them is none.
template <typename Char>
qint32 base64Group(const Char *digits)
{
    const int a = base64Digit(digits[0]), b = base64Digit(digits[1]), c = base64Digit(digits[2]),
              d = base64Digit(digits[3]);
    // Digits are 0 to 63 and -1 has every bit set, so the OR is negative exactly when one of the
    // four is no digit. "TWFu" gives 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
    return (a | b | c | d) < 0 ? -1 : a << 18 | b << 12 | c << 6 | d;
}

/// The bytes of the `size` digits when they are Base64 as encodeValue writes it (the
/// standard alphabet, padded); nothing for any other text, which QByteArray::fromBase64
/// reads as before. Every fetch decodes its bytes fields, and Qt's lenient decoder is
/// several times slower.
template <typename Char>
std::optional<QByteArray> paddedBase64(const Char *digits, qsizetype size)
{
    if (size % 4 != 0)
        return std::nullopt;
    // Only signs at the very end count as padding. An equals sign anywhere else has no entry in
    // the digit table, so "A===" counts two and is then refused for its second character.
    const qsizetype padding = size >= 2 && digits[size - 1] == Char('=') && digits[size - 2] == Char('=') ? 2
        : size >= 1 && digits[size - 1] == Char('=')                                                     ? 1
                                                                                                         : 0;
    // Sized exactly, because the loop writes through a raw pointer: "TWE=" gives 4 / 4 * 3 - 1 = 2
    // bytes. Empty text gives an empty array, not a refusal.
    QByteArray bytes(size / 4 * 3 - padding, Qt::Uninitialized);
    char *out = bytes.data();
    const qsizetype wholeGroups = size - (padding > 0 ? 4 : 0);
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
        const Char last[4] = {digits[wholeGroups], digits[wholeGroups + 1],
                              padding == 2 ? Char('A') : digits[wholeGroups + 2], Char('A')};
        // For "TWE=" the group is read as "TWEA", 0x4D6100; its first two bytes are "Ma" and the
        // third is dropped.
        const qint32 group = base64Group(last);
        if (group < 0)
            return std::nullopt;
        *out++ = char(group >> 16);
        if (padding == 1)
            *out++ = char(group >> 8);
    }
    return bytes;
}

/// Reads the stored text as toStored writes it (Qt's compact JSON of the tagged values)
/// without building a JSON document: a fetch decodes every record it gives, and Qt's parser
/// took most of it. Gives nothing for any text outside that form (escapes in strings,
/// spaces, other layouts, values decode would refuse), which Qt's parser then reads.
class QuickFieldsReader {
public:
    QuickFieldsReader(const QByteArray &stored, const QString &assetsFolder)
        : m_at(stored.constData()), m_end(stored.constData() + stored.size()), m_assetsFolder(assetsFolder)
    {
    }

    std::optional<QMap<QString, CloudValue>> read(const std::optional<QStringList> &desiredKeys)
    {
        // Without a backslash no string holds an escape, and each ends at the next quote.
        if (std::memchr(m_at, '\\', std::size_t(m_end - m_at)) || !take('{'))
            return std::nullopt;
        QMap<QString, CloudValue> values;
        // An empty object has to be taken here, since the loop below expects at least one key.
        // Text after the closing brace refuses the whole reading.
        if (take('}'))
            return m_at == m_end ? std::optional(values) : std::nullopt;
        do {
            const std::optional<QString> key = string();
            if (!key || !take(':') || !take('{') || !takeText("\"t\":\""))
                return std::nullopt;
            // takeText has already passed the opening quote of the tag, as quote() requires. The
            // view made from these pointers lies in the stored text itself.
            const char *tag = m_at;
            const char *tagEnd = quote();
            if (!tagEnd || !takeText(",\"v\":"))
                return std::nullopt;
            std::optional<CloudValue> value = this->value(QByteArrayView(tag, tagEnd - tag));
            if (!value || !take('}'))
                return std::nullopt;
            // An unwanted value is still read in full, because that is how the position gets past
            // it. If it cannot be read, the whole text goes to Qt's parser, where decodeStored
            // removes unwanted fields before decoding them. A repeated key keeps its last value.
            if (!desiredKeys || desiredKeys->contains(*key))
                values.insert(*key, *std::move(value));
        } while (take(','));
        if (!take('}') || m_at != m_end)
            return std::nullopt;
        return values;
    }

private:
    // Moves on only when it matches, so callers can try one character and then another at the same
    // place.
    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool takeText(std::string_view text)
    {
        if (std::size_t(m_end - m_at) < text.size() || std::memcmp(m_at, text.data(), text.size()) != 0)
            return false;
        m_at += text.size();
        return true;
    }

    /// After an opening quote: the end of the string's bytes, having passed its closing quote.
    const char *quote()
    {
        // Searching for the next quote is enough only because read() has refused any text with a
        // backslash.
        const auto *end = static_cast<const char *>(std::memchr(m_at, '"', std::size_t(m_end - m_at)));
        if (!end)
            return nullptr;
        m_at = end + 1;
        return end;
    }

    /// A string's bytes, quotes included in the reading.
    std::optional<QByteArrayView> rawString()
    {
        if (!take('"'))
            return std::nullopt;
        const char *begin = m_at;
        const char *end = quote();
        if (!end)
            return std::nullopt;
        return QByteArrayView(begin, end - begin);
    }

    std::optional<QString> string()
    {
        const std::optional<QByteArrayView> raw = rawString();
        if (!raw)
            return std::nullopt;
        // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
        // call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works when its result becomes a QString, so hasError() has to be asked after
        // this line.
        QString text = decoder(*raw);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }

    std::optional<double> number()
    {
        const char *begin = m_at;
        bool whole = true;
        // Gathers any run of number characters without checking their order. The from_chars calls
        // check the form by having to end at m_at: "1-2" stops after the 1 and is refused.
        while (m_at != m_end && (std::isdigit(static_cast<unsigned char>(*m_at)) || *m_at == '-' || *m_at == '+'
                                 || *m_at == '.' || *m_at == 'e' || *m_at == 'E')) {
            whole = whole && *m_at != '.' && *m_at != 'e' && *m_at != 'E';
            ++m_at;
        }
        if (begin == m_at || *begin == '+')
            return std::nullopt;
        if (whole) {
            // Qt reads a number without fraction or exponent as a 64-bit integer when it
            // fits ("-0" is then 0), and gives its double.
            qint64 integer = 0;
            const auto [end, error] = std::from_chars(begin, m_at, integer);
            // An integer outside 64 bits fails here and is read as a double below, so
            // 9223372036854775808 is still accepted.
            if (error == std::errc() && end == m_at)
                return double(integer);
        }
        double number = 0;
        const auto [end, error] = std::from_chars(begin, m_at, number);
        if (error != std::errc() || end != m_at)
            return std::nullopt;
        return number;
    }

    // Reads one value from the current position up to, but not including, the brace that closes
    // its tagged object. A tag not listed here gives nothing, which leaves the error to
    // decodeValue.
    std::optional<CloudValue> value(QByteArrayView tag)
    {
        if (tag == "string")
            return string();
        if (tag == "int64") {
            const std::optional<QByteArrayView> digits = rawString();
            qint64 number = 0;
            if (!digits || digits->isEmpty())
                return std::nullopt;
            // The whole text must be digits within 64 bits, with at most a leading minus: "12x"
            // stops at the x and is left to Qt.
            const auto [end, error] = std::from_chars(digits->begin(), digits->end(), number);
            if (error != std::errc() || end != digits->end())
                return std::nullopt;
            return number;
        }
        if (tag == "double")
            return number();
        if (tag == "date") {
            const std::optional<double> seconds = number();
            return seconds ? std::optional<CloudValue>(CloudDate{*seconds}) : std::nullopt;
        }
        if (tag == "bytes") {
            const std::optional<QByteArrayView> digits = rawString();
            std::optional<QByteArray> bytes = digits ? paddedBase64(digits->data(), digits->size()) : std::nullopt;
            return bytes ? std::optional<CloudValue>(*std::move(bytes)) : std::nullopt;
        }
        if (tag == "asset") {
            const std::optional<QString> name = string();
            // Checked before the path is built: 32 hex digits hold no slash or dot, so the path
            // cannot lead out of the assets folder.
            if (!name || !isAssetName(*name))
                return std::nullopt;
            return CloudAsset{QDir(m_assetsFolder).filePath(*name)};
        }
        if (tag == "stringList") {
            if (!take('['))
                return std::nullopt;
            QStringList texts;
            // An empty list needs its own exit, because the loop below wants a string first and
            // after each comma.
            if (take(']'))
                return texts;
            do {
                std::optional<QString> text = string();
                if (!text)
                    return std::nullopt;
                texts.append(*std::move(text));
            } while (take(','));
            return take(']') ? std::optional<CloudValue>(texts) : std::nullopt;
        }
        return std::nullopt;
    }

    // The reader owns none of its input: the stored bytes and the folder name must outlive it.
    const char *m_at;
    const char *m_end;
    const QString &m_assetsFolder;
};

} // namespace

QJsonObject encodeValue(const CloudValue &value)
{
    using namespace FieldTags;
    auto tagged = [](const QString &type, const QJsonValue &json) {
        return QJsonObject{{typeKey, type}, {valueKey, json}};
    };
    if (const auto *text = std::get_if<QString>(&value))
        return tagged(string, *text);
    // A JSON number goes through a double, which would turn 9007199254740993 into
    // 9007199254740992.
    if (const auto *number = std::get_if<qint64>(&value))
        return tagged(int64, QString::number(*number));
    if (const auto *number = std::get_if<double>(&value))
        return tagged(real, *number);
    if (const auto *data = std::get_if<QByteArray>(&value))
        return tagged(bytes, QString::fromLatin1(data->toBase64()));
    if (const auto *instant = std::get_if<CloudDate>(&value))
        return tagged(date, instant->secondsSinceReferenceDate);
    // The path is written as it stands, so it must already be the bare file name. A path with its
    // folder, as decodeValue gives it, would fail isAssetName on the next reading.
    if (const auto *file = std::get_if<CloudAsset>(&value))
        return tagged(asset, file->filePath);
    // The last alternative, taken without a test: a further type in CloudValue needs its own
    // branch above, or std::get throws here.
    return tagged(stringList, QJsonArray::fromStringList(std::get<QStringList>(value)));
}

// More lenient than the quick reader: a JSON value of the wrong kind becomes Qt's default, such as
// an empty string or 0. Only the type, the integer text and the asset name are checked.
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
        // Tried first for speed; text that is not plain padded Base64 goes to Qt's lenient decoder
        // instead of failing.
        if (std::optional<QByteArray> data = paddedBase64(text.utf16(), text.size()))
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
    // Reached by an unknown or missing type, by an int64 whose text does not parse, and by an
    // asset whose name isAssetName refuses.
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
    // Compact matters for speed: the quick reader accepts no spaces, so an indented text would
    // take the slow path at each reading.
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

namespace {

/// Whether JSON holds `text` between quotes as it is, without escapes.
bool jsonTextAsIs(const QString &text)
{
    // An unpaired surrogate has no UTF-8 form, so such text is left to Qt's writer as well.
    return text.isValidUtf16() && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c == u'"' || c == u'\\';
    });
}

bool appendStoredText(QByteArray &out, const QString &text)
{
    if (!jsonTextAsIs(text))
        return false;
    out += '"';
    out += text.toUtf8();
    out += '"';
    return true;
}

bool appendStoredNumber(QByteArray &out, double number)
{
    if (!std::isfinite(number))
        return false; // Qt writes null
    // The shortest text that reads back as the same double. 5.0 becomes "5", which number() reads
    // as an integer and returns as 5.0.
    out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    return true;
}

// Appends one tagged value. After false, `out` holds an unfinished text that the caller must throw
// away.
bool appendStoredValue(QByteArray &out, const CloudValue &value)
{
    using namespace FieldTags;
    // "t" comes before "v" because Qt's object writes its keys sorted; QuickFieldsReader relies on
    // that order too.
    auto tag = [&out](const QString &type) {
        out += "{\"t\":\"";
        out += type.toLatin1();
        out += "\",\"v\":";
    };
    bool written = true;
    if (const auto *text = std::get_if<QString>(&value)) {
        tag(string);
        written = appendStoredText(out, *text);
    } else if (const auto *integer = std::get_if<qint64>(&value)) {
        tag(int64);
        out += '"';
        out += QByteArray::number(*integer);
        out += '"';
    } else if (const auto *number = std::get_if<double>(&value)) {
        tag(real);
        written = appendStoredNumber(out, *number);
    } else if (const auto *data = std::get_if<QByteArray>(&value)) {
        tag(bytes);
        out += '"';
        out += data->toBase64();
        out += '"';
    } else if (const auto *instant = std::get_if<CloudDate>(&value)) {
        tag(date);
        written = appendStoredNumber(out, instant->secondsSinceReferenceDate);
    } else if (const auto *file = std::get_if<CloudAsset>(&value)) {
        tag(asset);
        written = appendStoredText(out, file->filePath);
    } else {
        tag(stringList);
        out += '[';
        const QStringList &texts = std::get<QStringList>(value);
        // Stops at the first text that needs escapes, since the result is then discarded.
        for (qsizetype i = 0; written && i < texts.size(); ++i) {
            if (i > 0)
                out += ',';
            written = appendStoredText(out, texts[i]);
        }
        out += ']';
    }
    out += '}';
    return written;
}

} // namespace

QByteArray encodeStored(const QMap<QString, CloudValue> &fields)
{
    // What Qt's writer gives for these values, without building the JSON document first.
    QByteArray out;
    out += '{';
    bool written = true;
    for (auto it = fields.constBegin(); written && it != fields.constEnd(); ++it) {
        if (it != fields.constBegin())
            out += ',';
        // Keys can need escapes as values do, and one such key or value sends all the fields
        // through Qt. The map gives its keys sorted, as Qt's object does.
        written = appendStoredText(out, it.key());
        out += ':';
        written = written && appendStoredValue(out, it.value());
    }
    out += '}';
    return written ? out : toStored(encode(fields));
}

QJsonObject fromStored(const QByteArray &stored)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(stored, &parseError);
    // Valid JSON that is not an object, such as an array, is refused as well; so is empty input.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw CloudError::local(QStringLiteral("Cloud store holds unreadable fields"));
    return document.object();
}

QMap<QString, CloudValue> decode(const QJsonObject &fields, const QString &assetsFolder)
{
    QMap<QString, CloudValue> values;
    // A field that is not an object becomes an empty one here, has no type, and so makes
    // decodeValue throw.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        values.insert(it.key(), decodeValue(it.value().toObject(), assetsFolder));
    return values;
}

QMap<QString, CloudValue> decodeStored(const QByteArray &stored, const QString &assetsFolder,
                                       const std::optional<QStringList> &desiredKeys)
{
    // The reader lives only for this expression, within the lifetime of both arguments it points
    // into.
    if (std::optional<QMap<QString, CloudValue>> values = QuickFieldsReader(stored, assetsFolder).read(desiredKeys))
        return *std::move(values);
    QJsonObject fields = fromStored(stored);
    if (desiredKeys) {
        // keys() gives a separate list, so removing from the object does not disturb the loop. No
        // desiredKeys keeps all fields; an empty list keeps none.
        for (const QString &key : fields.keys()) {
            if (!desiredKeys->contains(key))
                fields.remove(key);
        }
    }
    return decode(fields, assetsFolder);
}

QStringList assetNames(const QJsonObject &fields)
{
    QStringList names;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const QJsonObject tagged = it.value().toObject();
        // Works on the tagged JSON without decoding, so the names come as stored, without a
        // folder, and a name used twice is listed twice.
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
        // Lower case only: a name with 'A' to 'F' is refused.
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

} // namespace kivora::CloudFieldsCoding
