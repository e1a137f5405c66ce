#include "KivoraCore/Activity/ActivityLineFastDecode.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonDateForms.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace kivora::ActivityLineFastDecode {

namespace {

/// One member of the line's object, as read: the kind of its value and its JSON text (a
/// string's with its quotes and escapes).
struct FastMember {
    enum class Kind { string, trueValue, falseValue, null, object, other };
    QByteArrayView key;
    Kind kind = Kind::other;
    QByteArrayView span;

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
    /// known escape after every backslash, valid UTF-8.
    bool rawString(QByteArrayView &raw)
    {
        if (!take('"'))
            return false;
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            const char byte = m_text[m_at];
            if (static_cast<unsigned char>(byte) < 0x20)
                return false;
            if (byte == '\\') {
                if (++m_at == m_text.size() || !QByteArrayView("\"\\/bfnrtu").contains(m_text[m_at]))
                    return false;
                // \u and four hex digits, never half of a surrogate pair.
                if (m_text[m_at] == 'u') {
                    const std::optional<char16_t> code = hexCode(m_text.sliced(m_at + 1));
                    if (!code || QChar::isSurrogate(*code))
                        return false;
                    m_at += 4;
                }
            }
            ++m_at;
        }
        if (m_at == m_text.size())
            return false;
        raw = m_text.sliced(start, m_at - start);
        ++m_at;
        return true;
    }

    /// The value that starts here, skipped; `kind` says what it was. Strings inside
    /// objects and arrays are checked for valid UTF-8 here, the member's own by its reader.
    bool skipValue(FastMember::Kind &kind, QByteArrayView &span, int depth = 0)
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
            read = rawString(raw) && (depth == 0 || validText(raw));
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
                if (!rawString(key) || !validText(key) || !take(':'))
                    return false;
            }
            FastMember::Kind kind;
            QByteArrayView span;
            if (!skipValue(kind, span, depth + 1))
                return false;
        } while (take(','));
        return take(closing);
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

/// The text of a string's raw bytes; false for an escape this reader leaves to the full
/// decoder (\u of a surrogate) or invalid UTF-8.
bool unescaped(QByteArrayView raw, QString &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    if (!raw.contains('\\')) {
        text = utf8(raw);
        return !utf8.hasError();
    }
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
        if (knownMembers[i] == key)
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
bool fill(ActivityLine &line, KnownMember known, const FastMember &member)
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
        if (!unescaped(member.raw(), text))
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
    case actor: return isString && unescaped(member.raw(), line.actor);
    case action: return isString && unescaped(member.raw(), line.action);
    case detail: return isString && unescaped(member.raw(), line.detail);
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
        return !isString || FastJsonCursor::validText(member.raw());
    }
    return false;
}

/// Reads the next member of the object at `cursor`; false where the reader is not sure.
bool readMember(FastJsonCursor &cursor, FastMember &member)
{
    if (!cursor.rawString(member.key) || member.key.contains('\\') || !FastJsonCursor::validText(member.key))
        return false;
    return cursor.take(':') && cursor.skipValue(member.kind, member.span);
}

/// Reads the members of the object at `cursor` into `line`, one after the other.
bool readMembers(FastJsonCursor &cursor, ActivityLine &line)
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
        if (!fill(line, known, member))
            return false;
    } while (cursor.take(','));
    return cursor.take('}') && cursor.atEnd() && (seen & requiredMembers) == requiredMembers;
}

} // namespace

std::optional<ActivityLine> decode(QByteArrayView text)
{
    FastJsonCursor cursor(text);
    ActivityLine line;
    try {
        if (!readMembers(cursor, line))
            return std::nullopt;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    return line;
}

} // namespace kivora::ActivityLineFastDecode
