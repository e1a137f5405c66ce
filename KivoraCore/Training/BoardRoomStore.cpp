/*
 * Keeps board tables in the training database and runs every command on them. Commands, joins,
 * computer turns and closing all pass through updateBoardRoom, which in one write reads the rows,
 * has them vouched for, runs the caller's change and stores the result or deletes a closed table.
 * After that write it hands the cache the exact rows now stored, so the next command can skip
 * decoding and replay. Rows that can't be vouched for are moved to quarantine, and the caller
 * learns of it only after the write has ended.
 */
#include "KivoraCore/Training/BoardRoomStore.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Training/BoardRoomCache.h"
#include "KivoraCore/Training/BoardRoomChange.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/StoredBoardRoom.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/GrowingRecordSeal.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "junqi-rules/GameError.h"

namespace kivora {

namespace {

const QString computerPlayer = QStringLiteral("computer");

// Refuses a second table of the same kind, whatever its mode, and options that don't suit the
// mode.
void ensureOpenable(BoardGameKind kind, JunqiMode mode, const std::optional<JunqiBinding> &binding,
                    const std::optional<ComputerDifficulty> &difficulty, Database &database)
{
    if (database.fetchScalar<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM boardRoom WHERE kind=?)"),
                                     {kind.rawValue()}) != 0)
        throw GameError((kind.title() + QStringLiteral("棋桌已打开。")).toStdString());
    if (mode == JunqiMode::family && !binding)
        throw GameError("请先在家长管理中配对这台电脑。");
    // Refuses both mismatches: a computer table without a difficulty, and any other table with
    // one. settlePrize is reached through the difficulty, so a stray one would make a table pay
    // prizes.
    if ((mode == JunqiMode::computer) != difficulty.has_value())
        throw GameError("请选择电脑难度。");
}

/// The computer sits down at once; at Junqi it also lays out its pieces and declares ready.
void seatComputer(JunqiRoom &room)
{
    // These commands go straight to the rules, without request id or version check, because the
    // table has not been stored yet. `true` plays them from the guest's seat, as in
    // applyCommandStep.
    room.seat(computerPlayer);
    if (room.kind() != BoardGameKind::junqi)
        return;
    Command layout{.type = "layout"};
    layout.random = true;
    room.apply(true, layout);
    room.apply(true, Command{.type = "ready"});
}

// Expects a table's whole JSON in column 0. Unlike vouchedRoom, it lets a decoding error through
// to the caller.
QList<JunqiRoom> decodeRooms(Database &database, const QString &sql)
{
    QList<JunqiRoom> rooms;
    for (const Row &row : database.fetchAll(sql))
        rooms.append(JunqiRoom::fromJson(Json::parse(row.blob(0))));
    return rooms;
}

/// A table that can end in a prize: the computer's, or any row that names a difficulty.
bool paysPrizes(const JunqiRoom &room)
{
    return room.mode == JunqiMode::computer || room.difficulty.has_value();
}

/// A table rewrites its whole JSON only after this many changes; a row with more is damage.
constexpr qsizetype mostBoardRoomChanges = 64;

/// The rows of the table `idText` whose data is `data`; none when a row holds no bytes or
/// the changes are more than the program writes.
std::optional<StoredBoardRoom> readStoredRoom(const QString &idText, const SqlValue &data, Database &database)
{
    std::optional<QByteArray> base = storedBytes(data);
    if (!base)
        return std::nullopt;
    StoredBoardRoom stored{*base, {}};
    // Asks for 65 rows, one over the limit, so that too many changes show without reading them
    // all. The seq order matters, as each change was made against the result of those before it.
    const std::vector<Row> rows =
        database.fetchAll(QStringLiteral("SELECT data FROM boardRoomChange WHERE room=? ORDER BY seq LIMIT ?"),
                          {idText, qint64(mostBoardRoomChanges + 1)});
    if (qsizetype(rows.size()) > mostBoardRoomChanges)
        return std::nullopt;
    for (const Row &row : rows) {
        const std::optional<QByteArray> change = storedBytes(row.value(0));
        if (!change)
            return std::nullopt;
        stored.changes.push_back(*change);
    }
    return stored;
}

/// The table `stored` holds under `id` when the program vouches for it: the rows it last
/// read or wrote itself, or rows that decode (which replays the game through its rules) to
/// the table `id` and, at a table that pays prizes, carry its seal. None otherwise.
std::optional<BoardRoomCache::Known> vouchedRoom(const QUuid &id, const StoredBoardRoom &stored,
                                                 const BoardRoomCache &cache, Database &database)
{
    // A hit skips both decoding and the seal, because the rows compare equal to those remembered
    // with the table.
    if (std::optional<BoardRoomCache::Known> known = cache.find(id, stored))
        return known;
    std::optional<JunqiRoom> room;
    try {
        QJsonObject json = Json::parse(stored.base).toObject();
        for (const QByteArray &change : stored.changes)
            json = BoardRoomChange::applied(json, Json::parse(change).toArray());
        room = JunqiRoom::fromJson(json);
    } catch (const DecodingError &) {
        return std::nullopt;
    } catch (const GameError &) {
        return std::nullopt; // a record the rules refuse when they replay it
    }
    // The id inside the JSON must match the row's, so a table copied under another id is refused.
    // The seal is checked last, and only where a prize can follow; other tables pass once they
    // decode.
    if (room->id != id
        || (paysPrizes(*room)
            && !RecordSeal::vouchesFor(RecordSeal::Store::boardRoom, uuidText(id), stored.form(), database)))
        return std::nullopt;
    // With no running state yet, the next saved change starts one from the whole form.
    return BoardRoomCache::Known{std::move(*room), std::nullopt};
}

// Leaves the seal and the request ids alone; callers that end a table deal with those themselves.
void deleteBoardRoomRows(const QString &idText, Database &database)
{
    database.execute(QStringLiteral("DELETE FROM boardRoom WHERE id=?"), {idText});
    database.execute(QStringLiteral("DELETE FROM boardRoomChange WHERE room=?"), {idText});
}

/// Keeps the stored table `idText` (its rows' form, or the row's value as found) in
/// walletQuarantine and removes the table with its changes and request ids.
void setBoardRoomAside(const QString &idText, const SqlValue &data, Database &database)
{
    // Read before anything is deleted, because the quarantined copy is built from these same rows.
    const std::optional<StoredBoardRoom> stored = readStoredRoom(idText, data, database);
    const SqlValue original = stored ? SqlValue(stored->form()) : data;
    RecordSeal::setAside(RecordSeal::Store::boardRoom, idText, original, Date::now(), database);
    deleteBoardRoomRows(idText, database);
    database.execute(QStringLiteral("DELETE FROM junqiRequest WHERE room=?"), {idText});
}

/// What a table's rows hold after a write, and its seal's running state when made in steps.
struct WrittenBoardRoom {
    // Must equal the database rows exactly: the cache compares them at the next command, and a
    // difference costs a full decode and replay.
    StoredBoardRoom stored;
    std::optional<GrowingRecordSeal> seal;
};

/// Writes what `room` changed since it was `before` (stored as `written`) as one more change
/// row and seals the new form by adding the change to the seal's running state (started from
/// the whole form when the table has none yet); after the most changes, the whole table again.
WrittenBoardRoom saveBoardRoomChange(const JunqiRoom &room, JunqiRoom before, WrittenBoardRoom written,
                                     const BoardRoomCache &cache, Database &database)
{
    // With 64 changes stored, the next one rewrites the base and clears the change rows, so the
    // change after it starts again at seq 0. The old running seal covers the old form and is
    // dropped; saveBoardRoom has sealed the new one.
    if (qsizetype(written.stored.changes.size()) >= mostBoardRoomChanges)
        return {StoredBoardRoom{BoardRoomStore::saveBoardRoom(room, database), {}}, std::nullopt};
    const QJsonArray steps = BoardRoomChange::between(std::move(before), room);
    // A repeated request leaves the table as it was and ends here: no row is added and the seal
    // stays valid.
    if (steps.isEmpty())
        return written;
    const QString idText = uuidText(room.id);
    const QByteArray change = Json::serialize(steps);
    // The count of changes before this one serves as its seq, so a table's changes run 0, 1, 2 up
    // to 63 without gaps.
    database.execute(QStringLiteral("INSERT INTO boardRoomChange (room,seq,data) VALUES (?,?,?)"),
                     {idText, qint64(written.stored.changes.size()), change});
    // Must run before the new change joins `written.stored`: the state starts from the old form
    // and the change is appended below, so the other order would count it twice. Without a seal
    // key no seal is written.
    if (!written.seal && cache.sealKey())
        written.seal.emplace(*cache.sealKey(), RecordSeal::Store::boardRoom, idText, written.stored.form(), database);
    written.stored.changes.push_back(change);
    if (written.seal) {
        written.seal->append(StoredBoardRoom::changeForm(change));
        written.seal->write(database);
    }
    return written;
}

/// A win over the computer books the offer of its kind and difficulty now; a loss or draw
/// stores no ticket and says so.
void settlePrize(JunqiRoom &room, Database &database)
{
    // One time is used for both the offer and the win, so the two can't fall on different sides of
    // a day's end.
    const Date now = Date::now();
    if (!room.hostWon()) {
        room.prize = GameRewardResult{0, QStringLiteral("本局未获胜")};
        return;
    }
    const BoardGameKind kind = room.kind();
    // Reads the difficulty without a check; the caller comes here only when the table has one.
    const GameRewardResult offer = GameRewards::prizeOffer(MiniGameKind::board(kind), *room.difficulty, now, database);
    // An offer below 1 books nothing in the ledger, yet it is still put on the table below.
    if (offer.amount >= 1) {
        const QString note = kind.title() + QStringLiteral(" · ") + difficultyLabel(*room.difficulty)
            + QStringLiteral("难度胜局");
        // The event id comes from the game's id, not the table's, because one table can go on to
        // another game.
        GameRewards::appendWin(WalletEventID::gameWin(room.gameID()), offer.amount, note, now, database);
    }
    room.prize = offer;
}

void archiveIfAny(const JunqiRoom &room, Database &database)
{
    if (const std::optional<JunqiArchive> archive = room.archive())
        BoardRoomStore::saveBoardArchive(*archive, database);
}

/// One command inside the table's write transaction: seat and mode checks for a guest,
/// the request id that makes a repeat harmless, the version check, the engine, then prize,
/// receipt, request id and archive.
void applyCommandStep(JunqiRoom &room, const std::optional<QString> &actor, bool computer, const Command &command,
                      Database &database)
{
    if (actor) {
        // A guest's command is refused at a computer table and a computer's turn at any other. The
        // host, who has no actor, skips both seat checks.
        if (computer != (room.mode == JunqiMode::computer))
            throw GameError("棋位与对战模式不符。");
        if (room.opponent != actor)
            throw GameError("此棋位属于另一位玩家。");
    }
    const QByteArray requestID = QByteArray::fromStdString(command.id.value_or(std::string()));
    // The limit counts UTF-8 bytes, not characters: 33 characters of three bytes make 99 and pass,
    // 34 make 102 and are refused. A command without an id counts as empty and is refused too.
    if (requestID.isEmpty() || requestID.size() > 100)
        throw GameError("走棋编号无效。");
    const QString idText = uuidText(room.id);
    const QString colour = actor ? QStringLiteral("blue") : QStringLiteral("red");
    const QString request = QString::fromUtf8(requestID);
    // Must come before the version check: a command sent again still carries the version from
    // before its first run and would be refused as outdated. The colour is part of the key, so
    // host and guest may use the same id.
    if (database.fetchScalar<qint64>(
            QStringLiteral("SELECT EXISTS(SELECT 1 FROM junqiRequest WHERE room=? AND actor=? AND id=?)"),
            {idText, colour, request})
        != 0)
        return;
    if (command.version != room.version)
        throw GameError("棋局已更新，请重新选择。");

    // Kept for the archive step, since a command may replace the game on the table.
    const JunqiRoom before = room;
    const bool wasOver = room.isGameOver();
    if (actor)
        room.apply(true, command);
    else
        room.applyHost(command);
    const bool isOver = room.isGameOver();
    // Only the command that ends the game settles the prize; later commands on a finished game
    // find wasOver set.
    if (!wasOver && isOver && room.difficulty)
        settlePrize(room, database);
    // applyFamilyInput reads this receipt to answer a repeated input without another write.
    if (actor)
        room.receipt = JunqiReceipt{request, std::nullopt};
    // Stored only after the rules accepted the command. A refusal throws earlier, so its id is not
    // used up.
    database.execute(QStringLiteral("INSERT INTO junqiRequest VALUES (?,?,?)"), {idText, colour, request});
    // A game that just ended is archived in its final state. One replaced while unfinished is
    // archived from `before`, as `room` already holds the next. A finished game that is replaced
    // was archived when it ended and is not stored twice.
    if (!wasOver && isOver)
        archiveIfAny(room, database);
    else if (room.gameID() != before.gameID() && !wasOver)
        archiveIfAny(before, database);
}

} // namespace

// Being a GameError, it reaches callers that show table refusals in the same way as those do.
DamagedBoardRoom::DamagedBoardRoom()
    : GameError(DamagedSaves::setAsideSentence.toStdString())
{
}

JunqiRoom BoardRoomStore::applyBoardCommand(TrainingStore &store, const QUuid &room,
                                            const std::optional<QString> &actor, const Command &command)
{
    // An empty name counts as no guest, so the command is played as the host's.
    const std::optional<QString> guest = actor && !actor->isEmpty() ? actor : std::nullopt;
    return updateBoardRoom(store, room, [&](JunqiRoom &table, Database &database) {
        applyCommandStep(table, guest, false, command, database);
    });
}

JunqiRoom BoardRoomStore::joinBoardRoom(TrainingStore &store, const QUuid &room, JunqiMode mode,
                                        const QString &invitation, const QString &player)
{
    return updateBoardRoom(store, room,
                           [&](JunqiRoom &table, Database &) { table.join(mode, invitation, player); });
}

JunqiRoom BoardRoomStore::applyFamilyInput(TrainingStore &store, const FamilyJunqiInput &input, const JunqiRoom &room)
{
    if (room.mode != JunqiMode::family || input.room != room.id)
        throw GameError("邀请已失效。");
    // Seats the player only when the caller's copy shows a free seat; the check below then looks
    // at whoever holds the seat in the result.
    JunqiRoom seated = room.hasOpponent()
        ? room
        : joinBoardRoom(store, room.id, JunqiMode::family, room.invitation, input.player);
    if (seated.opponent != input.player)
        throw GameError("另一位家长已入座。");
    const std::optional<QString> request = input.commandID();
    // An input without a command only takes the seat. One whose id is already on the receipt was
    // answered before, so the table goes back unchanged.
    if (!request || (seated.receipt && seated.receipt->id == *request))
        return seated;
    try {
        return applyBoardCommand(store, room.id, input.player, *input.command);
    } catch (const GameError &refusal) {
        const QString sentence = QString::fromUtf8(refusal.what());
        // The refusal left the first write as an exception, so a second write records it on the
        // table along with the command.
        return updateBoardRoom(store, room.id, [&](JunqiRoom &table, Database &) {
            table.recordFailure(*input.command, sentence);
        });
    }
}

JunqiRoom BoardRoomStore::applyComputerTurn(TrainingStore &store, const ComputerTurn &turn)
{
    // Goes through the same request and version checks as a player, so a turn worked out for an
    // older position is refused.
    return updateBoardRoom(store, turn.room, [&](JunqiRoom &table, Database &database) {
        applyCommandStep(table, computerPlayer, true, turn.command, database);
    });
}

// On a known id only the data changes, so the row keeps its rowid and with it its place in the
// loading order. Change rows and the seal are left to saveBoardRoom.
QByteArray BoardRoomStore::writeBoardRoomRow(const JunqiRoom &room, Database &database)
{
    const QByteArray data = Json::serialize(room.toJson());
    database.execute(QStringLiteral("INSERT INTO boardRoom (id,kind,data) VALUES (?,?,?)\n"
                                    "ON CONFLICT(id) DO UPDATE SET data=excluded.data"),
                     {uuidText(room.id), room.kind().rawValue(), data});
    return data;
}

QByteArray BoardRoomStore::saveBoardRoom(const JunqiRoom &room, Database &database)
{
    const QString idText = uuidText(room.id);
    const QByteArray data = writeBoardRoomRow(room, database);
    // The new base already contains these changes; left in place, they would be applied to it
    // again at the next read.
    database.execute(QStringLiteral("DELETE FROM boardRoomChange WHERE room=?"), {idText});
    RecordSeal::seal(RecordSeal::Store::boardRoom, idText, data, database);
    return data;
}

void BoardRoomStore::createChangeTable(Database &database)
{
    // The key on room and seq refuses two changes at the same place. Without IF NOT EXISTS, this
    // fails when the table is already there.
    database.execute(QStringLiteral("CREATE TABLE boardRoomChange (room TEXT NOT NULL, seq INTEGER NOT NULL, "
                                    "data BLOB NOT NULL, PRIMARY KEY(room, seq))"));
}

void BoardRoomStore::sealAsFound(Database &database)
{
    if (!RecordSeal::sealsAsFound(database))
        return;
    // A value that holds no bytes is sealed as empty; the next load still sets that row aside,
    // because readStoredRoom finds no base in it.
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT id, data FROM boardRoom")))
        RecordSeal::seal(RecordSeal::Store::boardRoom, row.text(0), storedBytes(row.value(1)).value_or(QByteArray()),
                         database);
}

void BoardRoomStore::saveBoardArchive(const JunqiArchive &archive, Database &database)
{
    database.execute(QStringLiteral("INSERT INTO junqiArchive (id,label,board,kind) VALUES (?,?,?,?)"),
                     {archive.id, archive.label, archive.board, archive.kind.rawValue()});
}

BoardRoomStore::StoredRooms BoardRoomStore::loadBoardRooms(TrainingStore &store)
{
    // What the cache already knew keeps its seal's running state.
    std::vector<std::pair<BoardRoomCache::Known, StoredBoardRoom>> vouched;
    // Loading takes a write, not a read, because damaged rows are moved to quarantine on the way.
    StoredRooms stored = store.write([&](Database &database) {
        StoredRooms found;
        for (const Row &row : database.fetchAll(QStringLiteral("SELECT id, kind, data FROM boardRoom ORDER BY rowid"))) {
            const QString idText = row.text(0);
            const std::optional<StoredBoardRoom> rows = readStoredRoom(idText, row.value(2), database);
            const std::optional<BoardRoomCache::Known> room =
                rows ? vouchedRoom(QUuid::fromString(idText), *rows, store.boardRooms(), database) : std::nullopt;
            if (!room) {
                // A kind text that matches no known game is not reported in setAside, though its
                // row is removed all the same.
                for (const BoardGameKind kind : BoardGameKind::allCases()) {
                    if (kind.rawValue() == row.text(1))
                        found.setAside.append(kind);
                }
                setBoardRoomAside(idText, row.value(2), database);
                continue;
            }
            found.rooms.append(room->room);
            vouched.emplace_back(*room, *rows);
        }
        return found;
    });
    // Filled only after the write has returned, so a load that throws changes nothing in the
    // cache.
    for (auto &[known, rows] : vouched)
        store.boardRooms().remember(known.room, std::move(rows), std::move(known.seal));
    return stored;
}

QList<JunqiRoom> BoardRoomStore::boardRooms(TrainingStore &store)
{
    return loadBoardRooms(store).rooms;
}

JunqiRoom BoardRoomStore::openBoardRoom(TrainingStore &store, BoardGameKind kind, JunqiMode mode,
                                        const std::optional<JunqiBinding> &binding,
                                        const std::optional<ComputerDifficulty> &difficulty, GoBoardSize goSize)
{
    return store.write([&](Database &database) {
        // The check for an open table shares one write with the insert that relies on it.
        ensureOpenable(kind, mode, binding, difficulty, database);
        JunqiRoom room = JunqiRoom::create(kind, mode, binding, difficulty, goSize);
        if (mode == JunqiMode::computer)
            seatComputer(room);
        // A new table is one base row without changes, and the bytes remembered are those just
        // written.
        store.boardRooms().remember(room, StoredBoardRoom{saveBoardRoom(room, database), {}});
        return room;
    });
}

JunqiRoom BoardRoomStore::updateBoardRoom(TrainingStore &store, const QUuid &id,
                                          const std::function<void(JunqiRoom &, Database &)> &change)
{
    // If the change throws, the cache is left alone: its entry still belongs to the rows from
    // before the command.
    BoardRoomCache &cache = store.boardRooms();
    std::optional<JunqiRoom> changed;
    std::optional<WrittenBoardRoom> written;
    const bool setAside = store.write([&](Database &database) {
        const QString idText = uuidText(id);
        const std::optional<Row> row =
            database.fetchOne(QStringLiteral("SELECT data FROM boardRoom WHERE id=?"), {idText});
        if (!row)
            throw GameError("这张棋桌已关闭。");
        std::optional<StoredBoardRoom> stored = readStoredRoom(idText, row->value(0), database);
        std::optional<BoardRoomCache::Known> known = stored ? vouchedRoom(id, *stored, cache, database) : std::nullopt;
        if (!known) {
            // Damage is reported by the return value, because an exception here would end the
            // write before the quarantine is kept.
            setBoardRoomAside(idText, row->value(0), database);
            return true;
        }
        changed = std::move(known->room);
        // Copied before the change runs, since the stored steps are the difference between the two
        // states.
        JunqiRoom before = *changed;
        change(*changed, database);
        // A closed table keeps no rows, so its seal goes as well and `written` stays empty.
        if (changed->closed) {
            deleteBoardRoomRows(idText, database);
            RecordSeal::forget(RecordSeal::Store::boardRoom, idText, database);
        } else {
            written = saveBoardRoomChange(*changed, std::move(before),
                                          WrittenBoardRoom{std::move(*stored), std::move(known->seal)}, cache, database);
        }
        return false;
    });
    // setAside has to be tested first: `changed` is empty when the table was set aside.
    if (setAside || changed->closed)
        cache.forget(id);
    if (setAside)
        throw DamagedBoardRoom();
    if (!changed->closed)
        cache.remember(*changed, std::move(written->stored), std::move(written->seal));
    return *changed;
}

JunqiRoom BoardRoomStore::closeBoardRoom(TrainingStore &store, const QUuid &id)
{
    return updateBoardRoom(store, id, [](JunqiRoom &room, Database &database) {
        room.closed = true;
        // Raised before the table is encoded, so the withdrawal holds the closed state under its
        // new version.
        ++room.version;
        const QString idText = uuidText(room.id);
        // Only a family table leaves a withdrawal, which boardWithdrawals returns until
        // removeBoardWithdrawal deletes it.
        if (room.mode == JunqiMode::family)
            database.execute(QStringLiteral("INSERT OR REPLACE INTO junqiWithdrawal VALUES (?,?)"),
                             {idText, Json::serialize(room.toJson())});
        // updateBoardRoom deletes the table and its changes but not the request ids, so they go
        // here.
        database.execute(QStringLiteral("DELETE FROM junqiRequest WHERE room=?"), {idText});
    });
}

QList<JunqiRoom> BoardRoomStore::boardWithdrawals(TrainingStore &store)
{
    return store.read([](Database &database) {
        return decodeRooms(database, QStringLiteral("SELECT data FROM junqiWithdrawal ORDER BY rowid"));
    });
}

void BoardRoomStore::removeBoardWithdrawal(TrainingStore &store, const QUuid &id)
{
    // An id without a withdrawal matches no row, so removing it twice does no harm.
    store.write([&](Database &database) {
        database.execute(QStringLiteral("DELETE FROM junqiWithdrawal WHERE id=?"), {uuidText(id)});
    });
}

QList<JunqiArchive> BoardRoomStore::boardArchives(TrainingStore &store, BoardGameKind kind)
{
    return store.read([&](Database &database) {
        QList<JunqiArchive> archives;
        // Newest first and at most 100: with 130 archives of a kind, the oldest 30 stay stored but
        // are not returned.
        const std::vector<Row> rows = database.fetchAll(
            QStringLiteral("SELECT id,label,board FROM junqiArchive WHERE kind=? ORDER BY rowid DESC LIMIT 100"),
            {kind.rawValue()});
        for (const Row &row : rows)
            archives.append(JunqiArchive{row.text(0), row.text(1), row.text(2), kind});
        return archives;
    });
}

} // namespace kivora
