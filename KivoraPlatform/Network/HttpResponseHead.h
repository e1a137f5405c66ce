#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kivora {

/// The head of an HTTP/1.x response (status line and header lines, without the blank line
/// that ends it): its status and the headers a plain file download reads.
struct HttpResponseHead {
    int status = 0;
    /// The body's length when announced and not sent in chunks.
    std::optional<qint64> contentLength;
    QByteArray contentType;
    QByteArray location;
    bool chunked = false;

    /// nullopt for a head that is not HTTP/1.x, a length that is not one number (or two
    /// different ones), or a transfer coding other than chunked alone.
    static std::optional<HttpResponseHead> parse(QByteArrayView head);
};

} // namespace kivora
