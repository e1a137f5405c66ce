#include "KivoraCore/Wallet/CanonicalWalletEvent.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kivora::CanonicalWalletEvent {

namespace {

using Kind = WalletEvent::Kind;

bool isCanonicalDigit(char c)
{
    return c >= '0' && c <= '9';
}

int canonicalHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// Whether `c` is a UTF-8 continuation byte.
bool isUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

/// The text of an unescaped string's UTF-8 bytes with a leading U+FEFF kept as a character,
/// as the JSON parser keeps it in a string that holds an escape (QString::fromUtf8 drops it
/// as a byte-order mark, which the parser also does for a string without escapes).
QString textOfUnescapedUtf8(const char *bytes, qsizetype size)
{
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(bytes, size));
    }
    return QString::fromUtf8(bytes, size);
}

/// Walks the text of one row, accepting only what the writer produces; every reader
/// returns false at the first byte that the writer would not have put there.
class CanonicalReader {
public:
    explicit CanonicalReader(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd() const { return m_at == m_end; }

    bool literal(std::string_view expected)
    {
        if (size_t(m_end - m_at) < expected.size() || std::memcmp(m_at, expected.data(), expected.size()) != 0)
            return false;
        m_at += expected.size();
        return true;
    }

    /// A string as the writer escapes it: `"`, `\`, `/` and control characters escaped
    /// (the named escapes where JSON has one, else \u00xx in lower case), everything else
    /// as well-formed UTF-8.
    bool string(QString &out)
    {
        if (!literal("\""))
            return false;
        const char *start = m_at;
        // Most strings hold no escape and are converted straight from the row's bytes.
        while (m_at < m_end) {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                out = QString::fromUtf8(start, m_at - start);
                ++m_at;
                return true;
            }
            if (byte == '\\')
                break;
            if (!plainCharacter())
                return false;
        }
        QVarLengthArray<char, 128> unescaped;
        unescaped.append(start, m_at - start);
        while (m_at < m_end) {
            const char byte = *m_at;
            if (byte == '"') {
                out = textOfUnescapedUtf8(unescaped.constData(), unescaped.size());
                ++m_at;
                return true;
            }
            if (byte == '\\') {
                char character = 0;
                if (!escape(character))
                    return false;
                unescaped.append(character);
                continue;
            }
            const char *characterStart = m_at;
            if (!plainCharacter())
                return false;
            unescaped.append(characterStart, m_at - characterStart);
        }
        return false;
    }

    /// An integer as QByteArray::number writes a qint64.
    bool integer(qint64 &out)
    {
        const char *start = m_at;
        if (!integerText())
            return false;
        const auto [end, error] = std::from_chars(start, m_at, out);
        return error == std::errc() && end == m_at;
    }

    /// A number as the writer writes a double: integral values within 64 bits as integers,
    /// others in the shortest form that reads back as the same double.
    bool number(double &out)
    {
        const char *start = m_at;
        if (integerText() && (m_at == m_end || (*m_at != '.' && *m_at != 'e' && *m_at != 'E'))) {
            qint64 integral = 0;
            const auto [end, error] = std::from_chars(start, m_at, integral);
            if (error != std::errc() || end != m_at)
                return false;
            // The general reader keeps integral text as a 64-bit integer and widens it.
            out = double(integral);
            return true;
        }
        m_at = start;
        // Integral text was handled above; what is left must be a fraction or an exponent
        // (never "inf" or "nan", which from_chars would take).
        if (m_at == m_end || (*m_at != '-' && !isCanonicalDigit(*m_at)))
            return false;
        const auto [end, error] = std::from_chars(start, m_end, out, std::chars_format::general);
        if (error != std::errc() || !std::isfinite(out)
            || std::string_view(start, size_t(end - start)).find_first_of(".eE") == std::string_view::npos)
            return false;
        char shortest[32];
        const auto written = std::to_chars(shortest, shortest + sizeof shortest, out);
        if (written.ec != std::errc() || written.ptr - shortest != end - start
            || std::memcmp(shortest, start, size_t(end - start)) != 0)
            return false;
        m_at = end;
        return true;
    }

    /// A UUID as the writer writes one: upper-case hexadecimal, hyphenated, no braces.
    bool uuid(QUuid &out)
    {
        if (!literal("\"") || m_end - m_at < 37 || m_at[36] != '"')
            return false;
        for (int index = 0; index < 36; ++index) {
            const char c = m_at[index];
            const bool hyphenPosition = index == 8 || index == 13 || index == 18 || index == 23;
            const bool upperHexDigit = isCanonicalDigit(c) || (c >= 'A' && c <= 'F');
            if (hyphenPosition ? c != '-' : !upperHexDigit)
                return false;
        }
        out = QUuid::fromString(QLatin1StringView(m_at, 36));
        m_at += 37;
        return true;
    }

    bool kind(Kind &out)
    {
        if (!literal("\""))
            return false;
        const char *start = m_at;
        while (m_at < m_end && *m_at != '"') {
            const char c = *m_at;
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                return false;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        const std::string_view raw(start, size_t(m_at - start));
        ++m_at;
        for (const auto &[value, candidate] : jsonRawValues(Kind{})) {
            if (candidate == raw) {
                out = value;
                return true;
            }
        }
        return false;
    }

private:
    /// `-?(0|[1-9][0-9]*)`, but never "-0", which the writer does not produce.
    bool integerText()
    {
        const char *start = m_at;
        if (m_at < m_end && *m_at == '-')
            ++m_at;
        if (m_at == m_end || !isCanonicalDigit(*m_at))
            return false;
        if (*m_at == '0') {
            ++m_at;
            if (m_at - start == 2)
                return false;
        } else {
            while (m_at < m_end && isCanonicalDigit(*m_at))
                ++m_at;
        }
        return m_at == m_end || !isCanonicalDigit(*m_at);
    }

    /// One escape sequence the writer produces, as the byte it stands for.
    bool escape(char &out)
    {
        if (m_end - m_at < 2)
            return false;
        const char code = m_at[1];
        m_at += 2;
        switch (code) {
        case '"': out = '"'; return true;
        case '\\': out = '\\'; return true;
        case '/': out = '/'; return true;
        case 'b': out = '\b'; return true;
        case 'f': out = '\f'; return true;
        case 'n': out = '\n'; return true;
        case 'r': out = '\r'; return true;
        case 't': out = '\t'; return true;
        case 'u': break;
        default: return false;
        }
        if (m_end - m_at < 4 || m_at[0] != '0' || m_at[1] != '0')
            return false;
        const int high = canonicalHexValue(m_at[2]);
        const int low = canonicalHexValue(m_at[3]);
        if (high < 0 || high > 1 || low < 0)
            return false;
        const char value = char(high * 16 + low);
        // These have a named escape, which the writer uses instead.
        if (value == '\b' || value == '\f' || value == '\n' || value == '\r' || value == '\t')
            return false;
        m_at += 4;
        out = value;
        return true;
    }

    /// One character the writer leaves unescaped: printable ASCII other than `"`, `\` and
    /// `/`, or one well-formed UTF-8 sequence of a Unicode scalar value that is not a
    /// noncharacter.
    bool plainCharacter()
    {
        const auto lead = static_cast<unsigned char>(*m_at);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == '"' || lead == '\\' || lead == '/')
                return false;
            ++m_at;
            return true;
        }
        int length = 0;
        char32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (m_end - m_at < length)
            return false;
        for (int index = 1; index < length; ++index) {
            const auto byte = static_cast<unsigned char>(m_at[index]);
            if (!isUtf8Continuation(byte))
                return false;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool overlong = codePoint < smallest[length];
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        const bool nonCharacter = (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
        if (overlong || surrogate || nonCharacter || codePoint > 0x10FFFF)
            return false;
        m_at += length;
        return true;
    }

    const char *m_at;
    const char *m_end;
};

} // namespace

std::optional<WalletEvent> decoded(QByteArrayView data)
{
    CanonicalReader reader(data);
    WalletEvent event;
    if (!reader.literal("{\""))
        return std::nullopt;
    if (reader.literal("commandID\":")) {
        QUuid command;
        if (!reader.uuid(command) || !reader.literal(",\""))
            return std::nullopt;
        event.commandID = command;
    }
    double date = 0;
    const bool read = reader.literal("date\":") && reader.number(date)
        && reader.literal(",\"day\":") && reader.string(event.day)
        && reader.literal(",\"generation\":") && reader.integer(event.generation)
        && reader.literal(",\"id\":") && reader.string(event.id)
        && reader.literal(",\"kind\":") && reader.kind(event.kind)
        && reader.literal(",\"note\":") && reader.string(event.note)
        && reader.literal(",\"seconds\":") && reader.integer(event.seconds)
        && reader.literal(",\"stars\":") && reader.integer(event.stars)
        && reader.literal("}") && reader.atEnd();
    if (!read)
        return std::nullopt;
    event.date = Date(date);
    return event;
}

} // namespace kivora::CanonicalWalletEvent
