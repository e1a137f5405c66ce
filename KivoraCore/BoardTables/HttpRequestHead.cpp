/*
 * Parses the head of an HTTP/1.x request strictly, giving no result at the first thing out of
 * form. parse cuts the bytes at the empty line, checks the request line and then each field with
 * the small character tests above it. field looks values up afterwards.
 */
#include "KivoraCore/BoardTables/HttpRequestHead.h"

#include <algorithm>

namespace kivora {

namespace {

/// The characters RFC 9110 allows in a method or a field name.
bool isHttpTokenCharacter(char character)
{
    static const QByteArray punctuation = QByteArrayLiteral("!#$%&'*+-.^_`|~");
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z')
        || (character >= 'A' && character <= 'Z') || punctuation.contains(character);
}

bool isHttpToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isHttpTokenCharacter);
}

/// Visible characters only: no controls, blanks or bytes above ASCII in a request target.
bool isHttpTarget(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

bool isHttpVersion(const QByteArray &text)
{
    // Exactly one digit may follow the dot, so HTTP/1.1 passes while HTTP/1.10 and HTTP/2 do not.
    return text.size() == 8 && text.startsWith("HTTP/1.") && text.at(7) >= '0' && text.at(7) <= '9';
}

bool hasControlCharacters(const QByteArray &text)
{
    // Tabs are allowed inside a value. The test for c >= 0 keeps bytes above ASCII from counting
    // as controls where char is signed.
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < ' ' && c != '\t') || c == 0x7f; });
}

} // namespace

std::optional<QByteArray> HttpRequestHead::field(const QByteArray &name) const
{
    // Repeated fields stay in the list in the order sent, and only the first is returned.
    for (const auto &[fieldName, value] : fields) {
        if (fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<HttpRequestHead> HttpRequestHead::parse(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // An incomplete head and a malformed one give the same empty result, so a caller that reads in
    // pieces must look for the terminator itself.
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    HttpRequestHead head;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QByteArray line = lines.at(index);
        // Every line ends in CR LF; the last one's CR LF belongs to the terminator.
        if (index + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return std::nullopt;
            line.chop(1);
        }
        // With the line ending removed, a carriage return left over is a stray one and the head is
        // refused.
        if (line.contains('\r'))
            return std::nullopt;
        if (index == 0) {
            // Two blanks in a row yield an empty part and so more than three parts, which is
            // refused.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || !isHttpToken(parts.at(0)) || !isHttpTarget(parts.at(1))
                || !isHttpVersion(parts.at(2)))
                return std::nullopt;
            head.method = parts.at(0);
            head.target = parts.at(1);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Covers a missing colon (-1) and an empty name (0). A blank before the colon or at the
        // start of the line fails the token test.
        if (colon <= 0 || !isHttpToken(line.left(colon)))
            return std::nullopt;
        // Only the first colon divides, so "Host: a:80" keeps "a:80" as its value.
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (hasControlCharacters(value))
            return std::nullopt;
        head.fields.append({line.left(colon), value});
    }
    return head;
}

} // namespace kivora
