#pragma once

#include "KivoraCore/BoardTables/FamilyJunqiInput.h"
#include "KivoraCore/BoardTables/JunqiArchive.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "junqi-rules/GameError.h"

#include <QList>

#include <functional>
#include <optional>

namespace kivora {

class Database;
class TrainingStore;

/// A stored table the program could not vouch for, now set aside: what() is the games'
/// damaged-save sentence (DamagedSaves::setAsideSentence).
class DamagedBoardRoom : public GameError {
public:
    DamagedBoardRoom();
};

/// The board tables of a child's training database: at most one stored table per game kind
/// in boardRoom, its JunqiRoom as JSON; the closed family tables not yet sent to the parent's
/// phone; and the archive of played games. Each operation is one read or one write
/// transaction of the store, so a failure anywhere leaves the database as it was.
///
/// The child shares the desktop account and may edit the file, so a stored table is vouched
/// for before it is used: its row must decode, which replays the game through its rules,
/// and a table that can pay a prize (the computer's) must carry its seal (RecordSeal, store
/// "boardRoom"), made at every write. A table that fails is kept aside in walletQuarantine,
/// removed, and pays nothing. The store's BoardRoomCache keeps each vouched table, so a move
/// does not decode and check the whole game again; and a move writes only what it changed
/// (BoardRoomChange, a row of "boardRoomChange"), the whole table again after 64 of them.
namespace BoardRoomStore {

/// The stored tables the program vouches for, oldest row first, and the kinds of those set
/// aside by this read.
struct StoredRooms {
    QList<JunqiRoom> rooms;
    QList<BoardGameKind> setAside;
};

/// Every stored table, in one write transaction that sets aside the rows it cannot vouch for.
StoredRooms loadBoardRooms(TrainingStore &store);
/// The rooms of loadBoardRooms.
QList<JunqiRoom> boardRooms(TrainingStore &store);
/// A new table of `kind` in `mode`, stored and returned (Go on a board of `goSize`); the
/// computer takes the guest seat of a computer table and lays out its Junqi pieces at once.
/// Throws GameError with the kind's title and "棋桌已打开。" while a table of the kind is
/// stored, "请先在家长管理中配对这台电脑。" for a family table without `binding`, and
/// "请选择电脑难度。" unless `difficulty` is given exactly for a computer table.
JunqiRoom openBoardRoom(TrainingStore &store, BoardGameKind kind, JunqiMode mode,
                        const std::optional<JunqiBinding> &binding, const std::optional<ComputerDifficulty> &difficulty,
                        GoBoardSize goSize);
/// Loads the table `id`, runs `change` on it in the same transaction and stores the result,
/// or deletes the table when the change closed it. Throws GameError "这张棋桌已关闭。" when no
/// table `id` is stored, DamagedBoardRoom when the stored table could not be vouched for
/// (it is set aside, `change` does not run); a failing change rolls everything back.
JunqiRoom updateBoardRoom(TrainingStore &store, const QUuid &id,
                          const std::function<void(JunqiRoom &, Database &)> &change);
/// Applies `command` to the stored table `room`: for the child in the host seat when
/// `actor` is empty, else for the guest `actor` (the local-network host's player). Checks
/// seat, request id and version; a request id already taken from that seat changes nothing;
/// a game that ends with the child beating the computer books the prize; a finished or
/// restarted game is archived. Throws GameError with the Part's sentences or the engine's;
/// a failure anywhere stores nothing.
JunqiRoom applyBoardCommand(TrainingStore &store, const QUuid &room, const std::optional<QString> &actor,
                            const Command &command);
/// Seats the guest `player` at the stored table `room` when it presents the invitation.
JunqiRoom joinBoardRoom(TrainingStore &store, const QUuid &room, JunqiMode mode, const QString &invitation,
                        const QString &player);
/// A parent's family input for the table `room` as the caller last saw it: seats the parent
/// on the first input, then applies the input's command for their seat. A command the game
/// refuses is kept as the table's failure receipt, not thrown. Throws GameError "邀请已失效。"
/// for an input of another table or a table that is not a family table, "另一位家长已入座。"
/// when another parent holds the seat.
JunqiRoom applyFamilyInput(TrainingStore &store, const FamilyJunqiInput &input, const JunqiRoom &room);
/// The computer's chosen command, applied for the guest "computer" of a computer table.
JunqiRoom applyComputerTurn(TrainingStore &store, const ComputerTurn &turn);

/// Closes and removes the table `id` with its request ids, keeping a closed family table as
/// a withdrawal; returns its final closed state.
JunqiRoom closeBoardRoom(TrainingStore &store, const QUuid &id);
/// The closed family tables not yet cleared, oldest first. One row that does not decode
/// fails the whole read.
QList<JunqiRoom> boardWithdrawals(TrainingStore &store);
void removeBoardWithdrawal(TrainingStore &store, const QUuid &id);
/// The newest 100 archived games of `kind`, newest first.
QList<JunqiArchive> boardArchives(TrainingStore &store, BoardGameKind kind);

/// Inside a write transaction: inserts or rewrites the row of `room` and its seal; returns
/// the row's bytes.
QByteArray saveBoardRoom(const JunqiRoom &room, Database &database);
/// The row alone, for the migrations that run before the seals exist.
QByteArray writeBoardRoomRow(const JunqiRoom &room, Database &database);
/// The migration "board-room-changes": the table of the changes written since a table's
/// JSON was last written whole.
void createChangeTable(Database &database);
/// Inside the migration "board-room-seals": seals the stored tables as found while
/// RecordSeal::sealsAsFound; otherwise the computer's tables stay unsealed and are set aside.
void sealAsFound(Database &database);
/// Inside a write transaction: adds `archive`; an id already archived fails.
void saveBoardArchive(const JunqiArchive &archive, Database &database);

} // namespace BoardRoomStore

} // namespace kivora
