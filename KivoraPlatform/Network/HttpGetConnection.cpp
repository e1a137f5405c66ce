/*
 * Carries bytes to and from one server over a non-blocking socket, through OpenSSL when the
 * address is https. Nothing touches the network until the first send, which connects and, for
 * https, shakes hands; reading relies on that having happened. Whenever the socket is not ready,
 * control goes to one shared wait that also watches the stall limit and the caller's stop
 * descriptor. Failures leave as `HttpGetStopped` exceptions, while the end of the stream is an
 * ordinary return.
 */
#include "KivoraPlatform/Network/HttpGetConnection.h"

#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QHostAddress>
#include <QSslCertificate>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kivora {

using TlsContext = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using TlsSession = std::unique_ptr<SSL, decltype(&SSL_free)>;

namespace {

[[noreturn]] void stopWith(QNetworkReply::NetworkError error)
{
    throw HttpGetStopped(HttpGetStopped::Reason::Network, error);
}

/// A client context that verifies the peer's chain against `trust` (the program's when none).
TlsContext clientContext(const std::optional<QSslConfiguration> &trust)
{
    TlsContext context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!context)
        stopWith(QNetworkReply::SslHandshakeFailedError);
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // A server that closes without TLS's goodbye ends the body; a length, when announced,
    // still tells a cut body from a whole one.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // With peer verification on, a chain that does not lead to a trusted authority makes the
    // handshake itself fail.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // Without a trust of its own, the program's: the system's authorities and those added to
    // Qt's default configuration, as Qt's own connections trust.
    if (!trust && SSL_CTX_set_default_verify_paths(context.get()) != 1)
        stopWith(QNetworkReply::SslHandshakeFailedError);
    X509_STORE *store = SSL_CTX_get_cert_store(context.get());
    // A trust given by the caller replaces the program's authorities, it does not add to them: the
    // default paths above are then not loaded either.
    const QList<QSslCertificate> authorities =
        trust ? trust->caCertificates() : QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QSslCertificate &certificate : authorities) {
        const QByteArray der = certificate.toDer();
        // d2i_X509 advances the pointer it is given, so it gets one of its own.
        const unsigned char *start = reinterpret_cast<const unsigned char *>(der.constData());
        X509 *parsed = d2i_X509(nullptr, &start, long(der.size()));
        if (!parsed)
            continue;
        // One already in the store (a system authority listed twice) is not an error.
        X509_STORE_add_cert(store, parsed);
        // The store holds its own reference, so this one is released whether or not the
        // certificate was added.
        X509_free(parsed);
    }
    // Skipped or refused certificates can leave entries in the thread's OpenSSL error queue, where
    // a later SSL_get_error would take them for a failure of the connection.
    ERR_clear_error();
    return context;
}

} // namespace

// Members are destroyed in reverse order, so the session goes before the socket whose descriptor
// it uses.
struct HttpGetConnection::State {
    QUrl address;
    std::chrono::milliseconds stall;
    int stopSignal = -1;
    FileDescriptor socket;
    TlsContext context{nullptr, &SSL_CTX_free};
    TlsSession session{nullptr, &SSL_free};
    bool ready = false;
};

HttpGetConnection::HttpGetConnection(const QUrl &address, const std::optional<QSslConfiguration> &trust,
                                     std::chrono::milliseconds stall, int stopSignal)
    : m_state(std::make_unique<State>())
{
    m_state->address = address;
    m_state->stall = stall;
    m_state->stopSignal = stopSignal;
    // A context exists only for https, and its presence is what later selects TLS and the default
    // port. Building it can throw, so a failure in the trust setup shows here, before any
    // connection.
    if (address.scheme().toLower() == QLatin1String("https"))
        m_state->context = clientContext(trust);
}

HttpGetConnection::~HttpGetConnection() = default;

// Returns once the socket is ready or has an error or hang-up to report; the caller's next socket
// call finds out which. The stall limit covers a single wait without progress, not the whole
// transfer, and starts afresh after an interrupting signal.
void HttpGetConnection::waitFor(bool writable)
{
    pollfd waits[2] = {{m_state->socket.get(), short(writable ? POLLOUT : POLLIN), 0}, {m_state->stopSignal, POLLIN, 0}};
    for (;;) {
        // Without a stop descriptor only the first entry is polled, and the second keeps its zero
        // `revents`.
        const int ready = ::poll(waits, m_state->stopSignal >= 0 ? 2 : 1, int(m_state->stall.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            stopWith(QNetworkReply::UnknownNetworkError);
        if (ready == 0)
            throw HttpGetStopped(HttpGetStopped::Reason::Stalled);
        // Checked before returning, so a stop wins even when the socket is ready too. The
        // descriptor is not read here, so while it stays readable later waits stop as well.
        if (waits[1].revents != 0)
            throw HttpGetStopped(HttpGetStopped::Reason::Stopped);
        return;
    }
}

void HttpGetConnection::connectSocket()
{
    const QString host = m_state->address.host();
    const bool secure = bool(m_state->context);
    // The default applies only when the address names no port of its own.
    const QByteArray port = QByteArray::number(m_state->address.port(secure ? 443 : 80));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), port.constData(), &hints, &found) != 0 || !found)
        stopWith(QNetworkReply::HostNotFoundError);
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    // Reported when no address gives a more precise reason, for instance when every connect fails
    // at once.
    QNetworkReply::NetworkError last = QNetworkReply::ConnectionRefusedError;
    // Addresses are tried in the resolver's order and the first that connects is kept; `reset`
    // replaces the socket of the attempt before.
    for (const addrinfo *at = found; at; at = at->ai_next) {
        m_state->socket.reset(::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol));
        if (!m_state->socket.isValid())
            continue;
        if (::connect(m_state->socket.get(), at->ai_addr, at->ai_addrlen) != 0) {
            if (errno != EINPROGRESS)
                continue;
            // A non-blocking connect finishes in the background: the socket turns writable on
            // success and on failure alike, and SO_ERROR tells which it was.
            waitFor(true);
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(m_state->socket.get(), SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                last = error == ECONNREFUSED ? QNetworkReply::ConnectionRefusedError : QNetworkReply::UnknownNetworkError;
                continue;
            }
        }
        return;
    }
    m_state->socket.reset();
    stopWith(last);
}

void HttpGetConnection::handshake()
{
    m_state->session.reset(SSL_new(m_state->context.get()));
    SSL *session = m_state->session.get();
    if (!session || SSL_set_fd(session, m_state->socket.get()) != 1)
        stopWith(QNetworkReply::SslHandshakeFailedError);
    const QString host = m_state->address.host();
    const QByteArray name = host.toUtf8();
    // The certificate must name the address asked: its IP address, or its host name.
    if (!QHostAddress(host).isNull()) {
        // Server name indication carries host names only, so for an IP address just the
        // certificate check is set.
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), name.constData()) != 1)
            stopWith(QNetworkReply::SslHandshakeFailedError);
    } else if (SSL_set_tlsext_host_name(session, name.constData()) != 1 || SSL_set1_host(session, name.constData()) != 1) {
        stopWith(QNetworkReply::SslHandshakeFailedError);
    }
    for (;;) {
        const int done = SSL_connect(session);
        if (done == 1)
            return;
        // SSL_get_error also looks at the error queue, so the queue is cleared after the call,
        // never between the failed operation and it.
        const int error = SSL_get_error(session, done);
        ERR_clear_error();
        // The handshake goes both ways, so the direction to wait for comes from OpenSSL;
        // afterwards SSL_connect resumes where it left off.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            waitFor(error == SSL_ERROR_WANT_WRITE);
        else
            stopWith(QNetworkReply::SslHandshakeFailedError);
    }
}

void HttpGetConnection::send(const QByteArray &bytes)
{
    if (!m_state->ready) {
        connectSocket();
        if (m_state->context)
            handshake();
        // Set last, so a connection that failed halfway is not taken for a usable one.
        m_state->ready = true;
    }
    for (qsizetype sent = 0; sent < bytes.size();) {
        const qsizetype left = bytes.size() - sent;
        if (SSL *session = m_state->session.get()) {
            size_t written = 0;
            if (SSL_write_ex(session, bytes.constData() + sent, size_t(left), &written) == 1) {
                sent += qsizetype(written);
                continue;
            }
            // The _ex calls return 0 on failure, which is the value SSL_get_error needs.
            const int error = SSL_get_error(session, 0);
            ERR_clear_error();
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                stopWith(QNetworkReply::RemoteHostClosedError);
            // Even a write may have to wait for incoming data. `sent` is unchanged, so the retry
            // passes the same bytes and length, as OpenSSL requires of a repeated write.
            waitFor(error == SSL_ERROR_WANT_WRITE);
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t written = ::send(m_state->socket.get(), bytes.constData() + sent, size_t(left), MSG_NOSIGNAL);
        if (written >= 0)
            sent += written;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitFor(true);
        else if (errno != EINTR)
            stopWith(QNetworkReply::RemoteHostClosedError);
    }
}

// Waits only while nothing has been gathered. With room for 64 KiB and two full records waiting,
// it returns 32 KiB instead of waiting for a third. For a positive `length`, 0 means the peer
// ended the stream.
qint64 HttpGetConnection::read(char *data, qint64 length)
{
    // What has arrived, up to `length`, in as few writes for the caller as the network allows:
    // TLS gives one record (16 KiB) a call, so records are gathered until none is waiting.
    qint64 filled = 0;
    while (filled < length) {
        const size_t room = size_t(qMin<qint64>(length - filled, INT_MAX));
        if (SSL *session = m_state->session.get()) {
            size_t got = 0;
            if (SSL_read_ex(session, data + filled, room, &got) == 1) {
                filled += qint64(got);
                continue;
            }
            const int error = SSL_get_error(session, 0);
            ERR_clear_error();
            // The peer closed the TLS stream. What was gathered is returned first, and the next
            // call finds the end again and returns 0.
            if (error == SSL_ERROR_ZERO_RETURN)
                return filled;
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                stopWith(QNetworkReply::RemoteHostClosedError);
            if (filled > 0)
                return filled;
            waitFor(error == SSL_ERROR_WANT_WRITE);
            continue;
        }
        const ssize_t got = ::recv(m_state->socket.get(), data + filled, room, 0);
        if (got > 0) {
            filled += got;
        } else if (got == 0) {
            return filled;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (filled > 0)
                return filled;
            waitFor(false);
        } else if (errno != EINTR) {
            stopWith(QNetworkReply::RemoteHostClosedError);
        }
    }
    return filled;
}

} // namespace kivora
