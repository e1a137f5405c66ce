/*
 * Walks a chunked body through a small state machine: size line, content, the line break after it,
 * then the next size line, until a size of zero leads to the trailer. Everything needed between
 * calls is kept in the object, so input may be cut at any byte. A broken body stays broken: later
 * calls take nothing and return false.
 */
#include "KivoraPlatform/Network/HttpChunkedBody.h"

#include <cstring>

namespace kivora {

namespace {

constexpr qint64 largestLine = 1024;
constexpr qint64 largestTrailer = 8192;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Moves `data` past what it took. A line cut by the end of the input stays in `m_line` and the
// next call adds to it, so callers clear `m_line` only after a true result. The limit counts the
// line break too.
bool HttpChunkedBody::takeLine(const char *&data, const char *end, qint64 limit)
{
    const void *newline = std::memchr(data, '\n', size_t(end - data));
    const char *stop = newline ? static_cast<const char *>(newline) + 1 : end;
    m_line.append(data, stop - data);
    data = stop;
    if (m_line.size() > limit)
        m_state = State::Broken;
    return newline && m_state != State::Broken;
}

bool HttpChunkedBody::takeSizeLine()
{
    // "1a2b[;extension]\r\n"
    if (!m_line.endsWith("\r\n"))
        return false;
    // For "1a2b\r\n" the size grows 1, 26, 418, 6699.
    qint64 size = 0;
    qsizetype i = 0;
    for (; i < m_line.size() && hexDigit(m_line.at(i)) >= 0; ++i) {
        // Fifteen hex digits stay below 2^60, so the multiplication cannot overflow qint64.
        // Leading zeros count as digits.
        if (i >= 15)
            return false;
        size = size * 16 + hexDigit(m_line.at(i));
    }
    // The ending checked above guarantees a character at `i`, even when digits fill the rest of
    // the line.
    if (i == 0 || (m_line.at(i) != ';' && m_line.at(i) != '\r' && m_line.at(i) != ' ' && m_line.at(i) != '\t'))
        return false;
    m_remaining = size;
    m_state = size == 0 ? State::Trailer : State::Data;
    return true;
}

bool HttpChunkedBody::feed(const char *data, qint64 length, const Sink &sink)
{
    const char *end = data + length;
    while (data < end && m_state != State::Done && m_state != State::Broken) {
        switch (m_state) {
        case State::Size:
            if (takeLine(data, end, largestLine)) {
                if (!takeSizeLine())
                    m_state = State::Broken;
                m_line.clear();
            }
            break;
        case State::Data: {
            // Content is passed on as it arrives: with 100 bytes remaining and 40 given, the sink
            // gets 40 and 60 stay for later calls.
            const qint64 run = qMin(m_remaining, qint64(end - data));
            if (!sink(data, run))
                m_state = State::Broken;
            data += run;
            m_remaining -= run;
            if (m_remaining == 0 && m_state == State::Data)
                m_state = State::DataEnd;
            break;
        }
        case State::DataEnd:
            // Two bytes is exactly "\r\n", so a chunk longer than its announced size fails here.
            if (takeLine(data, end, 2)) {
                m_state = m_line == "\r\n" ? State::Size : State::Broken;
                m_line.clear();
            }
            break;
        case State::Trailer: {
            const char *start = data;
            const bool whole = takeLine(data, end, largestLine);
            // Counted even for an unfinished line, so the total limit holds however the trailer is
            // split.
            m_trailerBytes += data - start;
            if (m_trailerBytes > largestTrailer)
                m_state = State::Broken;
            if (whole && m_state != State::Broken) {
                // An empty line ends the trailer; its fields are not used.
                if (m_line == "\r\n")
                    m_state = State::Done;
                else if (!m_line.endsWith("\r\n") || m_trailerBytes > largestTrailer)
                    m_state = State::Broken;
                m_line.clear();
            }
            break;
        }
        case State::Done:
        case State::Broken:
            break;
        }
    }
    return m_state != State::Broken;
}

} // namespace kivora
