/*
 * Turns the raw head of an HTTP/1.x answer into a status and a few header values, or rejects it
 * whole. The text is cut at each CRLF; the first piece is read as the status line and the others
 * as headers, and both the status and the length go through the same strict digit check. The first
 * malformed line ends the parse with nullopt, so a caller gets no half-filled result.
 */
#include "KivoraPlatform/Network/HttpResponseHead.h"

#include <QList>

namespace kivora {

namespace {

/// A decimal number of at most 18 digits (below 2^63); nullopt otherwise.
std::optional<qint64> decimal(QByteArrayView text)
{
    // The digit limit replaces an overflow check in the loop. Leading zeros count towards it, so
    // 19 zeros are refused.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

/// "HTTP/1.x ddd …" → ddd.
std::optional<int> statusOf(QByteArrayView line)
{
    // The size test must come before the fixed offsets are read: "HTTP/1.1 200" has 12 characters,
    // with the space at 8 and the code at 9 to 11.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return std::nullopt;
    const QByteArrayView code = line.sliced(9, 3);
    // The code may end the line, but "HTTP/1.1 2000" is refused rather than read as 200.
    if (line.size() > 12 && line.at(12) != ' ')
        return std::nullopt;
    const std::optional<qint64> status = decimal(code);
    if (!status || *status < 100)
        return std::nullopt;
    return int(*status);
}

} // namespace

std::optional<HttpResponseHead> HttpResponseHead::parse(QByteArrayView head)
{
    QList<QByteArray> lines;
    const QByteArray text = head.toByteArray();
    for (qsizetype at = 0; at <= text.size();) {
        const qsizetype stop = text.indexOf("\r\n", at);
        lines.append(text.mid(at, (stop < 0 ? text.size() : stop) - at));
        // Moving past the end stops the loop after the last line. A head that ends in CRLF yields
        // an empty last line, which the colon test below refuses.
        at = stop < 0 ? text.size() + 1 : stop + 2;
    }
    HttpResponseHead parsed;
    const std::optional<int> status = statusOf(lines.value(0));
    if (!status)
        return std::nullopt;
    parsed.status = *status;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // Folded lines and lines without a name are obsolete forms a server must not send.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t')
            return std::nullopt;
        const QByteArray name = line.first(colon).toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (name == "content-length") {
            const std::optional<qint64> length = decimal(value);
            if (!length || (parsed.contentLength && *parsed.contentLength != *length))
                return std::nullopt;
            parsed.contentLength = length;
        } else if (name == "transfer-encoding") {
            if (value.toLower() != "chunked" || parsed.chunked)
                return std::nullopt;
            parsed.chunked = true;
        } else if (name == "content-type") {
            // A repeated Content-Type or Location replaces the earlier value.
            parsed.contentType = value;
        } else if (name == "location") {
            parsed.location = value;
        }
    }
    // A chunked body ends with its last chunk, whatever length is announced.
    if (parsed.chunked)
        parsed.contentLength.reset();
    return parsed;
}

} // namespace kivora
