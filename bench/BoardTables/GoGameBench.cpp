// One long Go game at a local-network table, move by move, to show whether a move costs more
// the longer the game is. The child (on the host's store) fills the upper nine rows and the
// browser guest the lower nine, so no stone is ever taken and the game runs 300 moves.
// - a move late in the game (moves 281–300) beside one early in it (moves 1–20), both as the
//   child's move applied to the store and as the guest's move through the relay to its
//   receipt (goal: flat, within 1.2 ×);
// - for information, the guest's move to the board that follows its receipt, which carries
//   every move of the game;
// - for information, the processor time of the child's move (this thread's, without the
//   wait for the disk, whose sync time varies on a shared machine), late beside early;
// - the guest's move late in the game beside its anchor: a bare durable SQLite commit (WAL,
//   one sync, a row of the table's size rewritten) plus a plain WebSocket echo of the same
//   frame on this computer (goal ≤ 2 ×).
#include "bench/BoardTables/BareWrites.h"
#include "bench/BoardTables/LoopbackWebSocket.h"
#include "bench/BoardTables/RelayedGoTable.h"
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
#include <time.h>
#include <vector>

using namespace kivora;
using namespace kivora::bench;

namespace {

constexpr int gameMoves = 300;
constexpr int games = 4;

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
    std::string request = "c";
    request += std::to_string(id);
    command.id = request;
    return command;
}

/// The game's move `index` (0-based): the child's moves fill the upper rows, the guest's the lower.
int pointOf(int index)
{
    const int turn = index / 2;
    return index % 2 == 0 ? turn : (10 + turn / 19) * 19 + turn % 19;
}

struct Samples {
    std::vector<double> childEarly, childLate, childCpuEarly, childCpuLate, guestEarly, guestLate, boardEarly, boardLate, bareEarly, bare;
};

/// This thread's processor time in µs.
double threadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

bool isEarly(int index) { return index < 20; }
bool isLate(int index) { return index >= gameMoves - 20; }

void playGame(const std::shared_ptr<TrainingStore> &store, bench::BareWrites &bare, int game, Samples &samples)
{
    RelayedGoTable table(store);
    const JunqiRoom &room = table.room;
    JunqiLAN &lan = *table.lan;
    BenchWebSocket &player = table.player;
    for (int index = 0; index < gameMoves; index += 2) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadMicroseconds();
        const JunqiRoom afterChild = BoardRoomStore::applyBoardCommand(
            *store, room.id, std::nullopt, childPlace(pointOf(index), lan.room().version, game * gameMoves + index));
        const double cpu = threadMicroseconds() - cpuStart;
        const double child = timer.nsecsElapsed() / 1e3;
        if (isEarly(index)) {
            samples.childEarly.push_back(child);
            samples.childCpuEarly.push_back(cpu);
        }
        if (isLate(index)) {
            samples.childLate.push_back(child);
            samples.childCpuLate.push_back(cpu);
        }
        lan.broadcast(afterChild);
        const std::string move = guestPlace(pointOf(index + 1), afterChild.version, game * gameMoves + index);
        runBesideEventLoop([&] {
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
            const double board = relay.nsecsElapsed() / 1e3;
            if (isEarly(index + 1))
                samples.boardEarly.push_back(board);
            if (isLate(index + 1))
                samples.boardLate.push_back(board);
        });
        if (isEarly(index + 1) || isLate(index + 1)) {
            const double commit =
                bare.write(game * gameMoves + index, QJsonDocument(lan.room().toJson().toObject()).toJson(QJsonDocument::Compact))
                / 1e3;
            (isLate(index + 1) ? samples.bare : samples.bareEarly).push_back(commit);
        }
    }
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
    const std::vector<double> echo =
        measureWebSocketEcho(500, [](int index) { return guestPlace(200 + index % 100, index, index); });
    Samples samples;
    for (int game = 0; game < games; ++game)
        playGame(store, bare, game, samples);

    printRatio("child's move applied to the store, moves 281–300", medianMicroseconds(samples.childLate),
               "anchor: the same, moves 1–20", medianMicroseconds(samples.childEarly), "flat, ≤ 1.2×");
    printRatio("guest's move through the relay to receipt, moves 281–300", medianMicroseconds(samples.guestLate),
               "anchor: the same, moves 1–20", medianMicroseconds(samples.guestEarly), "flat, ≤ 1.2×");
    printRatio("for information: guest's move to the board after it, moves 281–300", medianMicroseconds(samples.boardLate),
               "the same, moves 1–20", medianMicroseconds(samples.boardEarly), "none: the board holds every move");
    printRatio("for information: processor time of the child's move, moves 281–300",
               medianMicroseconds(samples.childCpuLate), "the same, moves 1–20", medianMicroseconds(samples.childCpuEarly),
               "none: the program's own work, without the disk's wait");
    printRatio("for information: bare durable commit of the table's row, moves 281–300", medianMicroseconds(samples.bare),
               "the same, moves 1–20", medianMicroseconds(samples.bareEarly), "none: the machine's own growth");
    const double anchor = medianMicroseconds(samples.bare) + medianMicroseconds(echo);
    std::printf("  bare durable SQLite commit (WAL, one sync): %.1f µs; plain WebSocket echo: %.1f µs\n",
                medianMicroseconds(samples.bare), medianMicroseconds(echo));
    printRatio("guest's move through the relay to receipt, moves 281–300", medianMicroseconds(samples.guestLate),
               "anchor: bare durable commit + WebSocket echo", anchor, "≤ 2×");
    return 0;
}
