/*
 * Opens a TCP connection on loopback, upgrades it to WebSocket and exchanges one frame at a time,
 * so that a benchmark can time round trips. Client and Qt server share one process, so
 * runBesideEventLoop moves the blocking calls to a second thread while the calling thread keeps
 * processing events. BenchWebSocket::open has to succeed before send or receive, which use its
 * descriptor. Samples gathered on the client thread are read after it has been joined.
 */
#pragma once

// A blocking WebSocket client on loopback for the table benchmarks, and the helpers around
// it: the client runs on a thread of its own while the host serves on the main thread's
// event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kivora::bench {

inline int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Without TCP_NODELAY a small frame could be held back until earlier data is acknowledged, and
    // that delay would show up in the timings.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

inline bool sendAll(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop resumes where it stopped: 3 of 10
        // taken leaves 7 from offset 3. MSG_NOSIGNAL makes a closed peer an error return instead
        // of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

inline bool receiveExactly(int fd, std::string &into, size_t count)
{
    into.resize(count);
    size_t got = 0;
    while (got < count) {
        // One recv may deliver less than was asked for. Zero means the peer closed, which counts
        // as failure and leaves `into` at full size but only partly filled.
        const ssize_t n = ::recv(fd, into.data() + got, count - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

/// A blocking WebSocket client: the handshake on `path`, masked text frames out, text
/// frames in.
struct BenchWebSocket {
    int fd = -1;

    bool open(quint16 port, const std::string &path)
    {
        fd = connectLoopback(port);
        if (fd < 0)
            return false;
        const std::string handshake = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                      "Sec-WebSocket-Version: 13\r\n\r\n";
        if (!sendAll(fd, handshake))
            return false;
        std::string head;
        char c = 0;
        // Reading single bytes stops exactly at the blank line; a larger read could swallow the
        // start of a frame that receive later expects on the socket.
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            head += c;
        return head.rfind("HTTP/1.1 101", 0) == 0;
    }

    bool send(const std::string &text)
    {
        std::string frame{char(0x81)};
        // The high bit marks the payload as masked, as the protocol requires of clients. A 5-byte
        // text gives 0x85; a 300-byte text gives 0xFE, then its length high byte first, 0x01 0x2C.
        if (text.size() < 126) {
            frame += char(0x80 | text.size());
        } else {
            frame += char(0x80 | 126);
            frame += char(text.size() >> 8);
            frame += char(text.size() & 0xff);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        for (size_t i = 0; i < text.size(); ++i)
            frame += char(text[i] ^ mask[i % 4]);
        return sendAll(fd, frame);
    }

    bool receive(std::string &text)
    {
        std::string header;
        if (!receiveExactly(fd, header, 2))
            return false;
        // Servers send unmasked frames, so the payload directly follows the length. Values 126 and
        // 127 announce a length in the next 2 or 8 bytes instead.
        size_t length = uint8_t(header[1]) & 0x7f;
        std::string extended;
        if (length == 126) {
            if (!receiveExactly(fd, extended, 2))
                return false;
            length = (uint8_t(extended[0]) << 8) | uint8_t(extended[1]);
        } else if (length == 127) {
            if (!receiveExactly(fd, extended, 8))
                return false;
            length = 0;
            for (char byte : extended)
                length = (length << 8) | uint8_t(byte);
        }
        return receiveExactly(fd, text, length);
    }

    ~BenchWebSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/// Runs `client` on a thread of its own while the main thread's event loop serves.
inline void runBesideEventLoop(const std::function<void()> &client)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        client();
        done = true;
    });
    // Setting `done` posts no event, so the 5 ms limit lets an idle loop notice it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    thread.join();
}

// Sorts its own copy, so the caller's order stays. An even count yields the upper middle value:
// index 2 of 4 samples.
inline double medianMicroseconds(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}


/// Round trips of `messages` frames (`frame(index)`) to a plain WebSocket echo server
/// (QWebSocketServer) on loopback, in µs: the anchor of a move through the table host.
inline std::vector<double> measureWebSocketEcho(int messages, const std::function<std::string(int)> &frame)
{
    QWebSocketServer echo(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    // No port is given, so the system picks a free one, which the client reads from serverPort().
    echo.listen(QHostAddress::LocalHost);
    QObject::connect(&echo, &QWebSocketServer::newConnection, [&] {
        QWebSocket *socket = echo.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [socket](const QString &text) { socket->sendTextMessage(text); });
    });
    std::vector<double> samples;
    BenchWebSocket client;
    runBesideEventLoop([&] {
        // A failed handshake leaves the samples empty, for which medianMicroseconds returns 0.
        if (!client.open(echo.serverPort(), "/"))
            return;
        for (int index = 0; index < messages; ++index) {
            std::string message;
            QElapsedTimer timer;
            timer.start();
            client.send(frame(index));
            client.receive(message);
            samples.push_back(timer.nsecsElapsed() / 1e3);
        }
    });
    return samples;
}

} // namespace kivora::bench
