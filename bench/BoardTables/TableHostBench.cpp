// Measures the local-network table host as a browser uses it, with a client of plain
// blocking sockets on a thread of its own while the host runs on the main thread's event
// loop:
// - a move: a masked WebSocket text frame with a Go command, sent through the relay on the
//   HTTP port, until its receipt arrives (the move is stored in the child's training
//   database in between); anchor: the same frame sent to a plain WebSocket echo server
//   (QWebSocketServer) on the same computer, until its echo arrives;
// - a page: one GET of the board page on a new connection, until the host closes it; anchor:
//   python3's http.server serving the same file.
// Beside the move, in the same run, its floors: the same guest move applied to the store
// directly (no network), and a bare SQLite write transaction of the table's size with the
// store's durability (WAL, one sync per commit).
#include "bench/BoardTables/BareWrites.h"
#include "bench/BoardTables/LoopbackWebSocket.h"
#include "bench/BoardTables/RelayedGoTable.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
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
using namespace kivora::bench;

namespace {

std::string goPlace(int point, qint64 version, int id)
{
    return "{\"command\":{\"type\":\"place\",\"to\":" + std::to_string(point) + ",\"version\":" + std::to_string(version)
        + ",\"id\":\"m" + std::to_string(id) + "\"}}";
}

/// A move's id: the prefix and the number. Appended rather than `prefix + std::to_string(n)`,
/// which GCC 12 at -O3 reports as an overlapping copy (-Wrestrict) that cannot happen.
std::string moveID(const char *prefix, int number)
{
    return std::string(prefix).append(std::to_string(number));
}

Command hostPlace(int point, qint64 version, int id)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = moveID("h", id);
    return command;
}

/// Time from a guest's Go move sent through the relay to its receipt. The child (on the
/// host's store, untimed) fills the top nine rows and the guest the bottom nine, so no
/// stone is ever captured; a new table follows each game.
std::vector<double> measureMoves(const QString &folder, int moves)
{
    auto store = std::make_shared<TrainingStore>(folder + QStringLiteral("/training.sqlite"),
                                                 QByteArray(32, '\x07'), false, std::nullopt, false, std::nullopt);
    std::vector<double> samples;
    while (int(samples.size()) < moves) {
        RelayedGoTable table(store);
        const JunqiRoom &room = table.room;
        JunqiLAN &lan = *table.lan;
        BenchWebSocket &player = table.player;
        for (int row = 0; row < 9 && int(samples.size()) < moves; ++row) {
            for (int column = 0; column < 19 && int(samples.size()) < moves; ++column) {
                const JunqiRoom afterHost = BoardRoomStore::applyBoardCommand(
                    *store, room.id, std::nullopt, hostPlace(row * 19 + column, lan.room().version, int(samples.size())));
                lan.broadcast(afterHost);
                const std::string move = goPlace((row + 10) * 19 + column, afterHost.version, int(samples.size()));
                runBesideEventLoop([&] {
                    std::string message;
                    // The board of the child's move first, then the timed move.
                    player.receive(message);
                    QElapsedTimer timer;
                    timer.start();
                    player.send(move);
                    while (player.receive(message) && message.find("\"receipt\"") == std::string::npos) {
                    }
                    samples.push_back(timer.nsecsElapsed() / 1e3);
                    player.receive(message); // the board after the move
                });
            }
        }
    }
    return samples;
}

/// The same guest moves as `measureMoves`, applied to the store directly; and, after each,
/// a bare write transaction of the table's size on a file beside it.
void measureStoreMoves(const QString &folder, int moves, std::vector<double> &applied, std::vector<double> &bare)
{
    auto store = std::make_shared<TrainingStore>(folder + QStringLiteral("/direct.sqlite"), QByteArray(32, '\x07'), false,
                                                 std::nullopt, false, std::nullopt);
    bench::BareWrites writes(folder + QStringLiteral("/bare.sqlite"));
    const QString guest = QString(64, QLatin1Char('e'));
    while (int(applied.size()) < moves) {
        for (const JunqiRoom &old : BoardRoomStore::boardRooms(*store))
            BoardRoomStore::closeBoardRoom(*store, old.id);
        JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                       std::nullopt, GoBoardSize::nineteen);
        room = BoardRoomStore::joinBoardRoom(*store, room.id, room.mode, room.invitation, guest);
        for (int row = 0; row < 9 && int(applied.size()) < moves; ++row) {
            for (int column = 0; column < 19 && int(applied.size()) < moves; ++column) {
                const int index = int(applied.size());
                room = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt,
                                                         hostPlace(row * 19 + column, room.version, index));
                Command move = hostPlace((row + 10) * 19 + column, room.version, index);
                move.id = moveID("m", index);
                QElapsedTimer timer;
                timer.start();
                room = BoardRoomStore::applyBoardCommand(*store, room.id, guest, move);
                applied.push_back(timer.nsecsElapsed() / 1e3);
                bare.push_back(writes.write(index, QJsonDocument(room.toJson().toObject()).toJson(QJsonDocument::Compact))
                               / 1e3);
            }
        }
    }
}

std::vector<double> measureFetches(quint16 port, int fetches)
{
    std::vector<double> samples;
    runBesideEventLoop([&] {
        const std::string request = "GET /go.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (int index = 0; index < fetches; ++index) {
            QElapsedTimer timer;
            timer.start();
            const int fd = connectLoopback(port);
            if (fd < 0)
                return;
            sendAll(fd, request);
            char buffer[65536];
            size_t total = 0;
            while (true) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                total += size_t(n);
            }
            ::close(fd);
            if (total > 0)
                samples.push_back(timer.nsecsElapsed() / 1e3);
        }
    });
    return samples;
}

void printPair(const char *what, double measured, const char *anchorName, double anchor, const char *goal)
{
    std::printf("%-44s %10.1f µs\n%-44s %10.1f µs\nratio %.2f× (goal %s)\n\n", what, measured, anchorName, anchor,
                anchor > 0 ? measured / anchor : 0.0, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const int moves = 500;

    const std::vector<double> echo = measureWebSocketEcho(moves, [](int index) { return goPlace(200 + index % 100, index, index); });
    const std::vector<double> played = measureMoves(folder.path(), moves);
    printPair("browser move through the relay to receipt", medianMicroseconds(played),
              "anchor: plain WebSocket echo (same host)", medianMicroseconds(echo), "≤ 2×, lower is better");
    std::vector<double> direct;
    std::vector<double> bare;
    measureStoreMoves(folder.path(), moves, direct, bare);
    std::printf("%-44s %10.1f µs\n%-44s %10.1f µs\nfloors: store move / echo %.1f×, bare commit / echo %.1f×\n\n",
                "floor: the same move applied to the store", medianMicroseconds(direct),
                "floor: bare SQLite commit (WAL, one sync)", medianMicroseconds(bare),
                medianMicroseconds(direct) / std::max(medianMicroseconds(echo), 1e-9),
                medianMicroseconds(bare) / std::max(medianMicroseconds(echo), 1e-9));

    // The Go board page, 20 kB as the board pages are, served by the table host and by
    // python3 -m http.server from the same folder.
    QDir(folder.path()).mkpath(QStringLiteral("Web"));
    QFile page(folder.filePath(QStringLiteral("Web/go.html")));
    page.open(QIODevice::WriteOnly);
    page.write("<html><head><title>围棋</title></head><body>" + QByteArray(20'000, 'x') + "</body></html>");
    page.close();
    auto store = std::make_shared<TrainingStore>(folder.filePath(QStringLiteral("pages.sqlite")), QByteArray(32, '\x07'),
                                                 false, std::nullopt, false, std::nullopt);
    const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                         std::nullopt, GoBoardSize::nineteen);
    JunqiLAN lan(store, room, QStringLiteral("127.0.0.1"));
    lan.setWebRoot(folder.filePath(QStringLiteral("Web")));
    bool ready = false;
    lan.onReady = [&](const QUrl &) { ready = true; };
    lan.start(0);
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const int fetches = 1000;
    const std::vector<double> ours = measureFetches(*lan.httpPort(), fetches);

    QTcpServer portFinder;
    portFinder.listen(QHostAddress::LocalHost);
    const quint16 pythonPort = portFinder.serverPort();
    portFinder.close();
    QProcess python;
    python.setWorkingDirectory(folder.filePath(QStringLiteral("Web")));
    python.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(pythonPort),
                                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    python.waitForStarted();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = connectLoopback(pythonPort);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        QThread::msleep(50);
    }
    const std::vector<double> anchor = measureFetches(pythonPort, fetches);
    python.terminate();
    python.waitForFinished();
    // Higher is better here: fetches per second, the host's over python's.
    const double oursMedian = medianMicroseconds(ours);
    const double anchorMedian = medianMicroseconds(anchor);
    std::printf("%-44s %10.1f µs\n%-44s %10.1f µs\nspeed %.2f× python's (goal ≥ 1×)\n", "board page fetch (one connection each)",
                oursMedian, "anchor: python3 -m http.server", anchorMedian, oursMedian > 0 ? anchorMedian / oursMedian : 0.0);
    return 0;
}
