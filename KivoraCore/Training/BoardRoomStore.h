#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"

#include <QList>

#include <optional>

namespace kivora {

class TrainingStore;

/// The board tables of a child's training database: at most one stored table per game kind
/// in boardRoom, its JunqiRoom as JSON. Each operation is one read or one write transaction
/// of the store.
namespace BoardRoomStore {

/// Every stored table, oldest row first. One row that does not decode fails the whole read.
QList<JunqiRoom> boardRooms(TrainingStore &store);
/// A new family-mode table of `kind` bound to `binding`, stored and returned (Go on a board
/// of `goSize`). Throws GameError with the kind's title and "棋桌已打开。" while a table of
/// the kind is stored, and "请先在家长管理中配对这台电脑。" without a binding.
JunqiRoom openFamilyBoardRoom(TrainingStore &store, BoardGameKind kind, const std::optional<JunqiBinding> &binding,
                              GoBoardSize goSize);

} // namespace BoardRoomStore

} // namespace kivora
