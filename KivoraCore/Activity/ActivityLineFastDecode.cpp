#include "KivoraCore/Activity/ActivityLineFastDecode.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonDateForms.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

#include <QStringDecoder>

#include <array>

namespace kivora::ActivityLineFastDecode {

namespace {

/// One member of the line's object, as read: the kind of its value and, for a string, its
/// text; for an object, its JSON text.
struct FastMember {
    enum class Kind { string, trueValue, falseValue, null, object, other };
    QByteArrayView key;
    Kind kind = Kind::other;
    QString text;
    QByteArrayView object;
};

/// The number written by the first four bytes of `text` as hex digits.
std::optional<char16_t> hexCode(QByteArrayView text)
{
    if (text.size() < 4)
        return std::nullopt;
    char16_t code = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        const char digit = text[i];
        const int value = digit >= '0' && digit <= '9'   ? digit - '0'
                          : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                          : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                         : -1;
        if (value < 0)
            return std::nullopt;
        code = char16_t(code * 16 + value);
    }
    return code;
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

/// The members of the object `text` holds; false where the reader is not sure.
bool membersOf(QByteArrayView text, QList<FastMember> &members)
{
    FastJsonCursor cursor(text);
    if (!cursor.take('{'))
        return false;
    if (!cursor.take('}')) {
        do {
            FastMember member;
            QByteArrayView key;
            if (!cursor.rawString(key) || key.contains('\\') || !FastJsonCursor::validText(key))
                return false;
            if (!cursor.take(':'))
                return false;
            member.key = key;
            QByteArrayView span;
            if (!cursor.skipValue(member.kind, span))
                return false;
            if (member.kind == FastMember::Kind::string && !unescaped(span.sliced(1, span.size() - 2), member.text))
                return false;
            member.object = span;
            members.append(std::move(member));
        } while (cursor.take(','));
        if (!cursor.take('}'))
            return false;
    }
    return cursor.atEnd();
}

constexpr std::array<QByteArrayView, 13> knownMembers = {
    "date", "actor", "action", "detail", "eventID", "family", "child", "childName", "localOnly", "profileID",
    "loggedModule", "video", "videoDestination"};
// "date", "actor", "action" and "detail".
constexpr quint32 requiredMembers = 0xF;

int knownMemberIndex(QByteArrayView key)
{
    for (std::size_t i = 0; i < knownMembers.size(); ++i) {
        if (knownMembers[i] == key)
            return int(i);
    }
    return -1;
}

/// Fills the field of `line` that `member` names; false where the full decoder must
/// decide (a wrong kind, a value that does not decode). Throws DecodingError.
bool fill(ActivityLine &line, const FastMember &member)
{
    using Kind = FastMember::Kind;
    const QByteArrayView key = member.key;
    const bool isNull = member.kind == Kind::null;
    const bool isString = member.kind == Kind::string;
    const auto uuid = [&](std::optional<QUuid> &field) {
        if (isString)
            field = Json::decode<QUuid>(QJsonValue(member.text));
        return isNull || isString;
    };
    if (key == "eventID")
        return uuid(line.eventID);
    if (key == "family")
        return uuid(line.family);
    if (key == "child")
        return uuid(line.child);
    if (key == "profileID")
        return uuid(line.profileID);
    if (key == "childName") {
        if (isString)
            line.childName = member.text;
        return isNull || isString;
    }
    if (key == "localOnly") {
        line.localOnly = member.kind == Kind::trueValue;
        return isNull || member.kind == Kind::trueValue || member.kind == Kind::falseValue;
    }
    if (key == "date") {
        if (isString)
            line.date = Json::decode<Json::Iso8601>(QJsonValue(member.text));
        return isString;
    }
    if (key == "actor" || key == "action" || key == "detail") {
        QString &field = key == "actor" ? line.actor : key == "action" ? line.action : line.detail;
        field = member.text;
        return isString;
    }
    if (key == "loggedModule") {
        if (isString)
            line.loggedModule = ActivityModule::fromJson(QJsonValue(member.text));
        return isNull || isString;
    }
    if (key == "video" || key == "videoDestination") {
        if (member.kind == Kind::object) {
            const QJsonValue object = Json::parse(member.object.toByteArray());
            if (key == "video")
                line.video = VideoWatch::fromJson(object);
            else
                line.videoDestination = VideoWatch::Destination::fromJson(object);
        }
        return isNull || member.kind == Kind::object;
    }
    return true; // an unknown member is ignored
}

} // namespace

std::optional<ActivityLine> decode(QByteArrayView text)
{
    QList<FastMember> members;
    members.reserve(12);
    if (!membersOf(text, members))
        return std::nullopt;
    ActivityLine line;
    quint32 seen = 0;
    try {
        for (const FastMember &member : members) {
            const int known = knownMemberIndex(member.key);
            // A repeated member: which one counts is the full decoder's to say.
            if (known >= 0 && (seen & (1u << known)))
                return std::nullopt;
            if (known >= 0)
                seen |= 1u << known;
            if (!fill(line, member))
                return std::nullopt;
        }
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    if ((seen & requiredMembers) != requiredMembers)
        return std::nullopt;
    return line;
}

} // namespace kivora::ActivityLineFastDecode
