#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kivora {

/// Why a connection stopped: the network's error, the stall bound or the owner's stop.
struct HttpGetStopped : std::runtime_error {
    enum class Reason { Network, Stalled, Stopped };
    HttpGetStopped(Reason why, QNetworkReply::NetworkError error = QNetworkReply::NoError)
        : std::runtime_error("HTTP connection stopped")
        , reason(why)
        , networkError(error)
    {
    }
    Reason reason;
    QNetworkReply::NetworkError networkError;
};

/// One blocking connection to an HTTP or HTTPS address, for a worker thread: TLS 1.2 or
/// later through OpenSSL with the peer's chain verified against the given trust (when none,
/// the system's authorities and those of Qt's default configuration) and its name or
/// address checked. `read` decrypts straight into the
/// caller's block. Every wait ends after `stall` without news, or at once when the owner's
/// `stopSignal` (an eventfd) becomes readable; both throw HttpGetStopped.
class HttpGetConnection {
public:
    HttpGetConnection(const QUrl &address, const std::optional<QSslConfiguration> &trust,
                      std::chrono::milliseconds stall, int stopSignal);
    ~HttpGetConnection();
    HttpGetConnection(const HttpGetConnection &) = delete;
    HttpGetConnection &operator=(const HttpGetConnection &) = delete;

    /// Connects (and shakes hands) unless done, then writes all of `bytes`.
    void send(const QByteArray &bytes);
    /// Up to `length` bytes of the answer; 0 once the server has closed.
    qint64 read(char *data, qint64 length);

private:
    struct State;
    void connectSocket();
    void handshake();
    void waitFor(bool writable);
    std::unique_ptr<State> m_state;
};

} // namespace kivora
