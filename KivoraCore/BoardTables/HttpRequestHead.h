#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace kivora {

/// The head of one HTTP/1.x request: its request line and header fields, up to the empty
/// line. A small parser of our own, so that the table host's byte limits stay in sight.
///
///   auto head = HttpRequestHead::parse("GET /go.html HTTP/1.1\r\nHost: a\r\n\r\n");
///   head->method;   // "GET"
///   head->target;   // "/go.html"
struct HttpRequestHead {
    QByteArray method;
    QByteArray target;
    /// Field names and values as sent, values without surrounding blanks.
    QList<QPair<QByteArray, QByteArray>> fields;

    /// The value of the first field called `name`, compared without regard to case.
    std::optional<QByteArray> field(const QByteArray &name) const;

    /// The head at the start of `bytes`, which must contain its end (CR LF CR LF); none when
    /// the head is incomplete or not a well-formed HTTP/1.x request head.
    static std::optional<HttpRequestHead> parse(const QByteArray &bytes);
};

} // namespace kivora
