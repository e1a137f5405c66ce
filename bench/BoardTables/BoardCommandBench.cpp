// One child's move applied at a board table (the whole command step on the training
// database: seat, request id, version, engine, store, receipt) beside a bare SQLite write
// transaction of the same size on a file in the same folder (WAL, one row rewritten and one
// request row added), interleaved so that both see the same machine. The computer's answer
// between two moves is applied outside the timing.
#include "bench/BoardTables/BareWrites.h"
#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;

namespace {

constexpr int benchMoves = 400;

double percentile(std::vector<qint64> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))] / 1e6;
}

JunqiRoom openGomokuTable(TrainingStore &store)
{
    return BoardRoomStore::openBoardRoom(store, BoardGameKind::gomoku, JunqiMode::computer, std::nullopt,
                                         ComputerDifficulty::low, GoBoardSize::nineteen);
}

/// A free point of the table's Gomoku board, spread so that no five stand in a row soon.
int freePoint(const JunqiRoom &room, int move)
{
    const GomokuGame &game = std::get<GomokuGame>(room.rules);
    for (int step = 0;; ++step) {
        const int point = (move * 37 + step * 11) % GomokuGame::pointCount;
        if (std::find(game.moves.begin(), game.moves.end(), point) == game.moves.end())
            return point;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Machine shared with other engineers' builds: figures are noisy; ratios are the measure.\n");
    QTemporaryDir folder;
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    TrainingStore store(folder.filePath(QStringLiteral("training.sqlite")), key, false, std::nullopt, false,
                        std::nullopt);
    bench::BareWrites bare(folder.filePath(QStringLiteral("bare.sqlite")));

    std::vector<qint64> applied;
    std::vector<qint64> anchor;
    JunqiRoom room = openGomokuTable(store);
    for (int move = 0; move < benchMoves; ++move) {
        if (room.isGameOver()) {
            BoardRoomStore::closeBoardRoom(store, room.id);
            room = openGomokuTable(store);
        }
        Command place{.type = "place"};
        place.to = freePoint(room, move);
        place.version = room.version;
        place.id = "bench-" + std::to_string(move);
        QElapsedTimer timer;
        timer.start();
        room = BoardRoomStore::applyBoardCommand(store, room.id, std::nullopt, place);
        applied.push_back(timer.nsecsElapsed());
        anchor.push_back(bare.write(move, QJsonDocument(room.toJson().toObject()).toJson(QJsonDocument::Compact)));
        if (const std::optional<ComputerTurn> turn = ComputerTurn::choose(
                ComputerTurnRoom{room.id, room.version, room.closed, room.difficulty, room.rules}))
            room = BoardRoomStore::applyComputerTurn(store, *turn);
    }
    const double ours = percentile(applied, 0.5);
    const double bareMedian = percentile(anchor, 0.5);
    std::printf("one applied command (Gomoku place): p50 %7.3f ms  p99 %7.3f ms\n", ours, percentile(applied, 0.99));
    std::printf("  anchor: bare SQLite write transaction: p50 %7.3f ms  p99 %7.3f ms\n", bareMedian,
                percentile(anchor, 0.99));
    std::printf("  command / bare write (p50): %5.2f x (goal <= 3 x)\n", ours / bareMedian);
    return 0;
}
