// One child's move applied at a board table (the whole command step on the training
// database: seat, request id, version, engine, store, receipt) beside a bare SQLite write
// transaction of the same size on a file in the same folder (WAL, one row rewritten and one
// request row added), interleaved so that both see the same machine. The computer's answer
// between two moves is applied outside the timing.
#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;

namespace {

constexpr int benchMoves = 400;

/// The anchor: one row of `size` bytes rewritten and one request row added, in one write
/// transaction of the plain SQLite library.
class BareWrites {
public:
    explicit BareWrites(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE room(id TEXT PRIMARY KEY, data BLOB NOT NULL);"
                     " CREATE TABLE request(room TEXT, id TEXT, PRIMARY KEY(room, id));"
                     " INSERT INTO room VALUES('room', x'00')",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "UPDATE room SET data = ? WHERE id = 'room'", -1, &m_update, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT INTO request VALUES('room', ?)", -1, &m_request, nullptr);
    }
    ~BareWrites()
    {
        sqlite3_finalize(m_update);
        sqlite3_finalize(m_request);
        sqlite3_close(m_db);
    }

    qint64 write(int index, const QByteArray &data)
    {
        QElapsedTimer timer;
        timer.start();
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(m_update, 1, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_update);
        sqlite3_reset(m_update);
        const QByteArray id = QByteArray::number(index);
        sqlite3_bind_text(m_request, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_request);
        sqlite3_reset(m_request);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return timer.nsecsElapsed();
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_update = nullptr;
    sqlite3_stmt *m_request = nullptr;
};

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
    BareWrites bare(folder.filePath(QStringLiteral("bare.sqlite")));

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
