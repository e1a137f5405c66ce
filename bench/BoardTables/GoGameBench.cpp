// One long Go game at a local-network table, move by move, to show whether a move costs more
// the longer the game is. The child (on the host's store) fills the upper nine rows and the
// browser guest the lower nine, so no stone is ever taken and the game runs 300 moves.
// - a move late in the game (moves 281–300) beside one early in it (moves 1–20), both as the
//   child's move applied to the store and as the guest's move through the relay to its
//   receipt (goal: flat, within 1.2 ×);
// - the guest's move late in the game beside its anchor: a bare durable SQLite commit (WAL,
//   one sync, a row of the table's size rewritten) plus a plain WebSocket echo of the same
//   frame on this computer (goal ≤ 2 ×).
#include "bench/BoardTables/BareWrites.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace kivora;

namespace {

constexpr int gameMoves = 300;
constexpr int games = 4;

int connectToLoopback(quint16 port)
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
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool sendEverything(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool receiveCount(int fd, std::string &into, size_t count)
{
    into.resize(count);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::recv(fd, into.data() + got, count - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

/// A blocking WebSocket client: the handshake on `path`, masked text frames out, text frames in.
struct GoBenchSocket {
    int fd = -1;

    bool open(quint16 port, const std::string &path)
    {
        fd = connectToLoopback(port);
        if (fd < 0)
            return false;
        const std::string handshake = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                      "Sec-WebSocket-Version: 13\r\n\r\n";
        if (!sendEverything(fd, handshake))
            return false;
        std::string head;
        char c = 0;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            head += c;
        return head.rfind("HTTP/1.1 101", 0) == 0;
    }

    bool send(const std::string &text)
    {
        std::string frame{char(0x81)};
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
        return sendEverything(fd, frame);
    }

    bool receive(std::string &text)
    {
        std::string header;
        if (!receiveCount(fd, header, 2))
            return false;
        size_t length = uint8_t(header[1]) & 0x7f;
        std::string extended;
        if (length == 126) {
            if (!receiveCount(fd, extended, 2))
                return false;
            length = (uint8_t(extended[0]) << 8) | uint8_t(extended[1]);
        } else if (length == 127) {
            if (!receiveCount(fd, extended, 8))
                return false;
            length = 0;
            for (char byte : extended)
                length = (length << 8) | uint8_t(byte);
        }
        return receiveCount(fd, text, length);
    }

    ~GoBenchSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void runWhileServing(const std::function<void()> &client)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        client();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    thread.join();
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

std::string guestPlace(int point, qint64 version, int id)
{
    return "{\"command\":{\"type\":\"place\",\"to\":" + std::to_string(point) + ",\"version\":" + std::to_string(version)
        + ",\"id\":\"g" + std::to_string(id) + "\"}}";
}

Command childPlace(int point, qint64 version, int id)
{
    Command command;
    command.type = "place";
    command.to = point;
    command.version = version;
    command.id = "c" + std::to_string(id);
    return command;
}

/// The game's move `index` (0-based): the child's moves fill the upper rows, the guest's the lower.
int pointOf(int index)
{
    const int turn = index / 2;
    return index % 2 == 0 ? turn : (10 + turn / 19) * 19 + turn % 19;
}

struct Samples {
    std::vector<double> childEarly, childLate, guestEarly, guestLate, bareEarly, bare;
};

bool isEarly(int index) { return index < 20; }
bool isLate(int index) { return index >= gameMoves - 20; }

void playGame(const std::shared_ptr<TrainingStore> &store, bench::BareWrites &bare, int game, Samples &samples)
{
    for (const JunqiRoom &old : BoardRoomStore::boardRooms(*store))
        BoardRoomStore::closeBoardRoom(*store, old.id);
    const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                         std::nullopt, GoBoardSize::nineteen);
    JunqiLAN lan(store, room, QStringLiteral("127.0.0.1"));
    bool ready = false;
    lan.onReady = [&](const QUrl &) { ready = true; };
    lan.start(0);
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const std::string join = "{\"room\":\"" + room.id.toString(QUuid::WithoutBraces).toUpper().toStdString()
        + "\",\"invitation\":\"" + room.invitation.toStdString() + "\",\"identity\":\"" + std::string(64, 'e') + "\"}";
    GoBenchSocket player;
    runWhileServing([&] {
        std::string reply;
        if (player.open(*lan.httpPort(), "/play") && player.send(join))
            player.receive(reply);
    });
    for (int index = 0; index < gameMoves; index += 2) {
        QElapsedTimer timer;
        timer.start();
        const JunqiRoom afterChild = BoardRoomStore::applyBoardCommand(
            *store, room.id, std::nullopt, childPlace(pointOf(index), lan.room().version, game * gameMoves + index));
        const double child = timer.nsecsElapsed() / 1e3;
        if (isEarly(index))
            samples.childEarly.push_back(child);
        if (isLate(index))
            samples.childLate.push_back(child);
        lan.broadcast(afterChild);
        const std::string move = guestPlace(pointOf(index + 1), afterChild.version, game * gameMoves + index);
        runWhileServing([&] {
            std::string message;
            player.receive(message); // the board after the child's move
            QElapsedTimer relay;
            relay.start();
            player.send(move);
            while (player.receive(message) && message.find("\"receipt\"") == std::string::npos) {
            }
            const double guest = relay.nsecsElapsed() / 1e3;
            if (isEarly(index + 1))
                samples.guestEarly.push_back(guest);
            if (isLate(index + 1))
                samples.guestLate.push_back(guest);
            player.receive(message); // the board after the move
        });
        if (isEarly(index + 1) || isLate(index + 1)) {
            const double commit =
                bare.write(game * gameMoves + index, QJsonDocument(lan.room().toJson().toObject()).toJson(QJsonDocument::Compact))
                / 1e3;
            (isLate(index + 1) ? samples.bare : samples.bareEarly).push_back(commit);
        }
    }
}

std::vector<double> measureEchoes(int messages)
{
    QWebSocketServer echo(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    echo.listen(QHostAddress::LocalHost);
    QObject::connect(&echo, &QWebSocketServer::newConnection, [&] {
        QWebSocket *socket = echo.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [socket](const QString &text) { socket->sendTextMessage(text); });
    });
    std::vector<double> samples;
    GoBenchSocket client;
    runWhileServing([&] {
        if (!client.open(echo.serverPort(), "/"))
            return;
        for (int index = 0; index < messages; ++index) {
            std::string message;
            QElapsedTimer timer;
            timer.start();
            client.send(guestPlace(200 + index % 100, index, index));
            client.receive(message);
            samples.push_back(timer.nsecsElapsed() / 1e3);
        }
    });
    return samples;
}

void printRatio(const char *what, double measured, const char *anchorName, double anchor, const char *goal)
{
    std::printf("%-52s %10.1f µs\n%-52s %10.1f µs\nratio %.2f× (goal %s)\n\n", what, measured, anchorName, anchor,
                anchor > 0 ? measured / anchor : 0.0, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Machine shared with other engineers' builds: figures are noisy; ratios are the measure.\n"
                "One Go game of %d moves on 19 路, %d games.\n\n",
                gameMoves, games);
    QTemporaryDir folder;
    auto store = std::make_shared<TrainingStore>(folder.filePath(QStringLiteral("training.sqlite")), QByteArray(32, '\x07'),
                                                 false, std::nullopt, false, std::nullopt);
    bench::BareWrites bare(folder.filePath(QStringLiteral("bare.sqlite")));
    const std::vector<double> echo = measureEchoes(500);
    Samples samples;
    for (int game = 0; game < games; ++game)
        playGame(store, bare, game, samples);

    printRatio("child's move applied to the store, moves 281–300", median(samples.childLate),
               "anchor: the same, moves 1–20", median(samples.childEarly), "flat, ≤ 1.2×");
    printRatio("guest's move through the relay to receipt, moves 281–300", median(samples.guestLate),
               "anchor: the same, moves 1–20", median(samples.guestEarly), "flat, ≤ 1.2×");
    printRatio("for information: bare durable commit of the table's row, moves 281–300", median(samples.bare),
               "the same, moves 1–20", median(samples.bareEarly), "none: the machine's own growth");
    const double anchor = median(samples.bare) + median(echo);
    std::printf("  bare durable SQLite commit (WAL, one sync): %.1f µs; plain WebSocket echo: %.1f µs\n",
                median(samples.bare), median(echo));
    printRatio("guest's move through the relay to receipt, moves 281–300", median(samples.guestLate),
               "anchor: bare durable commit + WebSocket echo", anchor, "≤ 2×");
    return 0;
}
