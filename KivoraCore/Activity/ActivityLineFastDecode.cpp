#include "KivoraCore/Activity/ActivityLineFastDecode.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonDateForms.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace kivora::ActivityLineFastDecode {

namespace {

/// One member of the line's object, as read: the kind of its value and its JSON text (a
/// string's with its quotes and escapes).
/// What a string's raw bytes hold besides plain ASCII.
struct StringBytes {
    bool escaped = false;
    bool nonAscii = false;
};

struct FastMember {
    enum class Kind { string, trueValue, falseValue, null, object, other };
    QByteArrayView key;
    Kind kind = Kind::other;
    QByteArrayView span;
    /// For a string value.
    StringBytes bytes;

    /// A string's bytes between its quotes.
    QByteArrayView raw() const { return span.sliced(1, span.size() - 2); }
};

/// The value of a hex digit, or -1.
int hexDigit(char digit)
{
    return digit >= '0' && digit <= '9'   ? digit - '0'
           : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
           : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                          : -1;
}

/// The number written by the first four bytes of `text` as hex digits.
std::optional<char16_t> hexCode(QByteArrayView text)
{
    if (text.size() < 4)
        return std::nullopt;
    char16_t code = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        const int value = hexDigit(text[i]);
        if (value < 0)
            return std::nullopt;
        code = char16_t(code * 16 + value);
    }
    return code;
}

/// How a string's scanner treats each byte: plain ASCII it passes over, the rest it looks at.
constexpr unsigned char plainByte = 0;
constexpr std::array<unsigned char, 256> stringByteClass = [] {
    std::array<unsigned char, 256> classes{};
    for (std::size_t byte = 0; byte < classes.size(); ++byte)
        classes[byte] = byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\' ? 1 : plainByte;
    return classes;
}();

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

/// A JSON text read from the front. Every read step answers false where the text is not
/// what this reader understands for sure; the caller then leaves the line to the full
/// decoder.
class FastJsonCursor {
public:
    explicit FastJsonCursor(QByteArrayView text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_at == m_text.size();
    }

    bool take(char wanted)
    {
        skipSpace();
        if (m_at == m_text.size() || m_text[m_at] != wanted)
            return false;
        ++m_at;
        return true;
    }

    bool peek(char wanted)
    {
        skipSpace();
        return m_at < m_text.size() && m_text[m_at] == wanted;
    }

    /// A string's raw bytes between its quotes, escapes left in: no control character, a
    /// known escape after every backslash (UTF-8 is left to the caller); `bytes` says
    /// whether it has escapes or bytes beyond ASCII.
    bool rawString(QByteArrayView &raw, StringBytes &bytes)
    {
        if (!take('"'))
            return false;
        const qsizetype start = m_at;
        const auto *data = reinterpret_cast<const unsigned char *>(m_text.data());
        const qsizetype size = m_text.size();
        for (;;) {
            // Plain ASCII runs through one table look-up a byte.
            while (m_at < size && stringByteClass[data[m_at]] == plainByte)
                ++m_at;
            if (m_at == size)
                return false;
            const unsigned char byte = data[m_at];
            if (byte == '"')
                break;
            if (byte >= 0x80) {
                bytes.nonAscii = true;
            } else if (byte == '\\') {
                bytes.escaped = true;
                if (++m_at == size || !QByteArrayView("\"\\/bfnrtu").contains(char(data[m_at])))
                    return false;
                // \u and four hex digits, never half of a surrogate pair.
                if (data[m_at] == 'u') {
                    const std::optional<char16_t> code = hexCode(m_text.sliced(m_at + 1));
                    if (!code || QChar::isSurrogate(*code))
                        return false;
                    m_at += 4;
                }
            } else {
                return false; // a control character
            }
            ++m_at;
        }
        raw = m_text.sliced(start, m_at - start);
        ++m_at;
        return true;
    }

    /// The value that starts here, skipped; `kind` says what it was. Strings inside
    /// objects and arrays are checked for valid UTF-8 here, the member's own by its reader.
    bool skipValue(FastMember::Kind &kind, QByteArrayView &span, StringBytes &bytes, int depth = 0)
    {
        skipSpace();
        const qsizetype start = m_at;
        if (m_at == m_text.size() || depth > 16)
            return false;
        const char first = m_text[m_at];
        bool read = false;
        kind = FastMember::Kind::other;
        if (first == '"') {
            QByteArrayView raw;
            kind = FastMember::Kind::string;
            read = rawString(raw, bytes) && (depth == 0 || !bytes.nonAscii || validText(raw));
        } else if (first == '{' || first == '[') {
            kind = first == '{' ? FastMember::Kind::object : FastMember::Kind::other;
            read = skipContainer(first == '{' ? '}' : ']', depth);
        } else if (literal("true")) {
            kind = FastMember::Kind::trueValue;
            read = true;
        } else if (literal("false")) {
            kind = FastMember::Kind::falseValue;
            read = true;
        } else if (literal("null")) {
            kind = FastMember::Kind::null;
            read = true;
        } else {
            read = number();
        }
        span = m_text.sliced(start, m_at - start);
        return read;
    }

    static bool validText(QByteArrayView raw)
    {
        if (isAscii(raw))
            return true;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(raw);
        return !utf8.hasError();
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size()
               && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool literal(QByteArrayView word)
    {
        if (!m_text.sliced(m_at).startsWith(word))
            return false;
        m_at += word.size();
        return true;
    }

    bool digits()
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at > start;
    }

    /// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number()
    {
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '0')
            ++m_at;
        else if (!digits())
            return false;
        if (m_at < m_text.size() && m_text[m_at] == '.' && (++m_at, !digits()))
            return false;
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (!digits())
                return false;
        }
        return true;
    }

    bool skipContainer(char closing, int depth)
    {
        ++m_at;
        if (take(closing))
            return true;
        do {
            if (closing == '}') {
                QByteArrayView key;
                StringBytes keyBytes;
                if (!rawString(key, keyBytes) || (keyBytes.nonAscii && !validText(key)) || !take(':'))
                    return false;
            }
            FastMember::Kind kind;
            QByteArrayView span;
            StringBytes bytes;
            if (!skipValue(kind, span, bytes, depth + 1))
                return false;
        } while (take(','));
        return take(closing);
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

/// The text of raw UTF-8 bytes; nothing when they are not valid UTF-8.
std::optional<QString> utf8Text(QByteArrayView raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

/// The text of a string's raw bytes, shared from `pool` when it has it; false for an escape
/// this reader leaves to the full decoder (\u of a surrogate) or invalid UTF-8.
bool unescaped(QByteArrayView raw, StringBytes bytes, QString &text, TextPool *pool)
{
    if (!bytes.escaped) {
        std::optional<QString> read = pool ? pool->text(raw) : utf8Text(raw);
        if (!read)
            return false;
        text = std::move(*read);
        return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text.clear();
    qsizetype segment = 0;
    for (qsizetype at = 0; at < raw.size(); ++at) {
        if (raw[at] != '\\')
            continue;
        text += utf8(raw.sliced(segment, at - segment));
        const char escape = raw[++at];
        switch (escape) {
        case 'b': text += u'\b'; break;
        case 'f': text += u'\f'; break;
        case 'n': text += u'\n'; break;
        case 'r': text += u'\r'; break;
        case 't': text += u'\t'; break;
        case 'u': {
            const std::optional<char16_t> code = hexCode(raw.sliced(at + 1));
            if (!code || QChar::isSurrogate(*code))
                return false;
            text += QChar(*code);
            at += 4;
            break;
        }
        default: text += QLatin1Char(escape); break; // " \ /
        }
        segment = at + 1;
    }
    text += utf8(raw.sliced(segment));
    return !utf8.hasError();
}

constexpr std::array<QByteArrayView, 13> knownMembers = {
    "date", "actor", "action", "detail", "eventID", "family", "child", "childName", "localOnly", "profileID",
    "loggedModule", "video", "videoDestination"};
enum KnownMember { date, actor, action, detail, eventID, family, child, childName, localOnly, profileID, loggedModule,
                   video, videoDestination, unknown };
// "date", "actor", "action" and "detail".
constexpr quint32 requiredMembers = 0xF;

KnownMember knownMemberOf(QByteArrayView key)
{
    for (std::size_t i = 0; i < knownMembers.size(); ++i) {
        const QByteArrayView name = knownMembers[i];
        if (name.size() == key.size() && std::memcmp(name.data(), key.data(), std::size_t(key.size())) == 0)
            return KnownMember(i);
    }
    return unknown;
}

/// The UUID a string's raw bytes write as 8-4-4-4-12 hex digits of either case, read
/// straight from the bytes; nothing for any other text (escapes included).
std::optional<QUuid> uuidOf(QByteArrayView raw)
{
    if (raw.size() != 36)
        return std::nullopt;
    std::array<uchar, 16> bytes{};
    qsizetype at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (raw[at] != '-')
                return std::nullopt;
            ++at;
        }
        const int high = hexDigit(raw[at]);
        const int low = hexDigit(raw[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = uchar(high * 16 + low);
        at += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

/// A short string of ASCII bytes without escapes as UTF-16 in `buffer`; nothing for any
/// other (which the full decoder then reads).
template <std::size_t Size>
std::optional<QStringView> asciiText(QByteArrayView raw, std::array<char16_t, Size> &buffer)
{
    if (raw.size() > qsizetype(Size))
        return std::nullopt;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (byte >= 0x80 || byte == '\\')
            return std::nullopt;
        buffer[std::size_t(i)] = char16_t(byte);
    }
    return QStringView(buffer.data(), raw.size());
}

std::optional<Date> dateOf(QByteArrayView raw)
{
    std::array<char16_t, 32> buffer{};
    const std::optional<QStringView> text = asciiText(raw, buffer);
    return text ? Json::Iso8601::fromText(*text) : std::nullopt;
}

std::optional<ActivityModule> moduleOf(QByteArrayView raw)
{
    std::array<char16_t, 32> buffer{};
    const std::optional<QStringView> text = asciiText(raw, buffer);
    return text ? ActivityModule::fromRawValue(*text) : std::nullopt;
}

/// Fills the field of `line` that `member` names; false where the full decoder must
/// decide (a wrong kind, a value this reader does not take for sure). Throws DecodingError.
bool fill(ActivityLine &line, KnownMember known, const FastMember &member, TextPool *pool)
{
    using Kind = FastMember::Kind;
    const bool isNull = member.kind == Kind::null;
    const bool isString = member.kind == Kind::string;
    const auto uuid = [&](std::optional<QUuid> &field) {
        if (!isString)
            return isNull;
        field = uuidOf(member.raw());
        return field.has_value();
    };
    switch (known) {
    case eventID: return uuid(line.eventID);
    case family: return uuid(line.family);
    case child: return uuid(line.child);
    case profileID: return uuid(line.profileID);
    case childName: {
        if (!isString)
            return isNull;
        QString text;
        if (!unescaped(member.raw(), member.bytes, text, pool))
            return false;
        line.childName = std::move(text);
        return true;
    }
    case localOnly:
        line.localOnly = member.kind == Kind::trueValue;
        return isNull || member.kind == Kind::trueValue || member.kind == Kind::falseValue;
    case date: {
        const std::optional<Date> value = isString ? dateOf(member.raw()) : std::nullopt;
        if (value)
            line.date = *value;
        return value.has_value();
    }
    case actor: return isString && unescaped(member.raw(), member.bytes, line.actor, pool);
    case action: return isString && unescaped(member.raw(), member.bytes, line.action, pool);
    case detail: return isString && unescaped(member.raw(), member.bytes, line.detail, pool);
    case loggedModule:
        if (!isString)
            return isNull;
        line.loggedModule = moduleOf(member.raw());
        return line.loggedModule.has_value();
    case video:
    case videoDestination:
        if (member.kind == Kind::object) {
            const QJsonValue object = Json::parse(member.span.toByteArray());
            if (known == video)
                line.video = VideoWatch::fromJson(object);
            else
                line.videoDestination = VideoWatch::Destination::fromJson(object);
        }
        return isNull || member.kind == Kind::object;
    case unknown:
        // Ignored, but its text must be one the full decoder reads.
        return !isString || !member.bytes.nonAscii || FastJsonCursor::validText(member.raw());
    }
    return false;
}

/// Reads the next member of the object at `cursor`; false where the reader is not sure.
bool readMember(FastJsonCursor &cursor, FastMember &member)
{
    StringBytes keyBytes;
    if (!cursor.rawString(member.key, keyBytes) || keyBytes.escaped
        || (keyBytes.nonAscii && !FastJsonCursor::validText(member.key)))
        return false;
    return cursor.take(':') && cursor.skipValue(member.kind, member.span, member.bytes);
}

/// Reads the members of the object at `cursor` into `line`, one after the other.
bool readMembers(FastJsonCursor &cursor, ActivityLine &line, TextPool *pool)
{
    if (!cursor.take('{'))
        return false;
    if (cursor.take('}'))
        return false; // no required member
    quint32 seen = 0;
    do {
        FastMember member;
        if (!readMember(cursor, member))
            return false;
        const KnownMember known = knownMemberOf(member.key);
        if (known != unknown) {
            // A repeated member: which one counts is the full decoder's to say.
            if (seen & (1u << known))
                return false;
            seen |= 1u << known;
        }
        if (!fill(line, known, member, pool))
            return false;
    } while (cursor.take(','));
    return cursor.take('}') && cursor.atEnd() && (seen & requiredMembers) == requiredMembers;
}

} // namespace

std::optional<QString> TextPool::text(QByteArrayView raw)
{
    for (std::size_t i = 0; i < m_filled; ++i) {
        if (m_entries[i].raw == raw)
            return m_entries[i].text;
    }
    std::optional<QString> text = utf8Text(raw);
    if (text) {
        m_entries[m_next] = {raw.toByteArray(), *text};
        m_next = (m_next + 1) % size;
        m_filled = std::max(m_filled, m_next == 0 ? size : m_next);
    }
    return text;
}

std::optional<ActivityLine> decode(QByteArrayView text, TextPool *pool)
{
    FastJsonCursor cursor(text);
    ActivityLine line;
    try {
        if (!readMembers(cursor, line, pool))
            return std::nullopt;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    return line;
}

} // namespace kivora::ActivityLineFastDecode
