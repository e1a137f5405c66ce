#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace kivora {

/// Decodes an HTTP/1.1 chunked body as it arrives, in pieces of any size. The content goes
/// to the caller's sink straight from the given bytes, without a copy; the size lines and
/// the trailer are bounded (1 KiB a line, 8 KiB of trailer).
class HttpChunkedBody {
public:
    /// Receives each run of content; returns false to stop.
    using Sink = std::function<bool(const char *data, qint64 length)>;

    /// Takes the next `length` bytes of the body. Returns false for a malformed body (or when
    /// the sink stopped); bytes after the body's end are ignored.
    bool feed(const char *data, qint64 length, const Sink &sink);
    /// Whether the last chunk and the trailer have arrived.
    bool isComplete() const { return m_state == State::Done; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done, Broken };

    bool takeSizeLine();
    bool takeLine(const char *&data, const char *end, qint64 limit);

    State m_state = State::Size;
    QByteArray m_line;
    qint64 m_remaining = 0;
    qint64 m_trailerBytes = 0;
};

} // namespace kivora
