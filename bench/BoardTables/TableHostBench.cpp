// Measures the local-network table host's web server as a browser uses it, with a client of
// plain blocking sockets on a thread of its own while the host runs on the main thread's event
// loop: one GET of the board page on a new connection, until the host closes it; anchor:
// python3's http.server serving the same file. (A move at the table, beside a durable commit
// plus a WebSocket echo, is bench_board_go_game's.)
#include "bench/BoardTables/LoopbackWebSocket.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kivora;
using namespace kivora::bench;

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;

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
